/*
 * Performs one blocking HTTPS exchange. fetch parses the address, builds a TLS client context that
 * trusts the system's default authorities and refuses anything below TLS 1.2, and runs an Exchange
 * on its own io_context until no work is left. Exchange chains resolve, connect, handshake, write
 * and read, each completion handler starting the next and holding a shared pointer so the Exchange
 * outlives its callbacks. A failing step records a message and closes the socket, which ends the
 * chain; only a complete read sets done, and fetch reports success from that flag alone.
 */
#include "httpsclient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <memory>

namespace http {

namespace {

    namespace net = boost::asio;
    namespace beast = boost::beast;
    namespace bhttp = boost::beast::http;
    using tcp = net::ip::tcp;
    using error_code = boost::system::error_code;

    // Provider answers are small JSON documents: nothing larger is read.
    constexpr std::uint64_t answerLimit = 1024 * 1024;

    bool splitUrl(const std::string& url, std::string& host, std::string& port, std::string& target)
    {
        const std::string scheme = "https://";
        if (url.compare(0, scheme.size(), scheme) != 0)
            return false;
        const auto slash = url.find('/', scheme.size());
        // Without a slash the count is huge and substr takes the rest of the address.
        const std::string authority = url.substr(scheme.size(), slash - scheme.size());
        target = slash == std::string::npos ? "/" : url.substr(slash);
        const auto colon = authority.rfind(':');
        const bool bracketed = !authority.empty() && authority.back() == ']';
        if (colon != std::string::npos && !bracketed) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        } else {
            host = authority;
            port = "443";
        }
        if (host.size() > 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        return !host.empty() && !port.empty();
    }

    // The steps of one request, each completion starting the next, on a private io_context.
    struct Exchange : std::enable_shared_from_this<Exchange>
    {
        // Keeps references to the caller's request and answer; they stay valid because fetch runs
        // the loop to its end before returning.
        Exchange(net::io_context& io, net::ssl::context& tls, const ClientRequest& r, ClientAnswer& a)
            : resolver(io)
            , stream(io, tls)
            , request(r)
            , answer(a)
        {
        }

        // host and target must be set before start: the host names the server for SNI and for the
        // certificate's name check.
        void start(const std::string& port)
        {
            // Returning here queues no work, so io.run returns at once and fetch reports this
            // error.
            if (!SSL_set_tlsext_host_name(stream.native_handle(), host.c_str())) {
                error = "cannot name the host for TLS";
                return;
            }
            stream.set_verify_mode(net::ssl::verify_peer);
            stream.set_verify_callback(net::ssl::host_name_verification(host));
            // The deadline sits on the TCP stream, so the connect and the handshake that follows
            // both run under it until send replaces it.
            beast::get_lowest_layer(stream).expires_after(request.connectTimeout);
            resolver.async_resolve(host, port,
                [self = shared_from_this()](const error_code& ec, const tcp::resolver::results_type& found) {
                    if (ec)
                        return self->fail("cannot find " + self->host, ec);
                    beast::get_lowest_layer(self->stream)
                        .async_connect(found, [self](const error_code& connected, const tcp::endpoint&) {
                            if (connected)
                                return self->fail("cannot connect to " + self->host, connected);
                            self->handshake();
                        });
                });
        }

        void handshake()
        {
            stream.async_handshake(net::ssl::stream_base::client, [self = shared_from_this()](const error_code& ec) {
                if (ec)
                    return self->fail("no TLS with " + self->host, ec);
                self->send();
            });
        }

        void send()
        {
            message.method_string(request.method);
            message.target(target);
            message.version(11);
            message.set(bhttp::field::host, host);
            // One request per connection, so the server is asked to close after its answer.
            message.set(bhttp::field::connection, "close");
            // insert adds the caller's fields beside Host and Connection instead of replacing
            // them.
            for (const auto& header : request.headers)
                message.insert(header.first, header.second);
            // A body is attached when present, and always for POST, where prepare_payload sets a
            // Content-Length even of 0; other methods without a body send no length.
            if (!request.body.empty() || request.method == "POST") {
                message.body() = request.body;
                message.prepare_payload();
            }
            beast::get_lowest_layer(stream).expires_after(request.readTimeout);
            bhttp::async_write(stream, message, [self = shared_from_this()](const error_code& ec, size_t) {
                if (ec)
                    return self->fail("cannot send to " + self->host, ec);
                // An answer over the limit makes the read fail, which is reported as no answer.
                self->parser.body_limit(answerLimit);
                bhttp::async_read(self->stream, self->buffer, self->parser, [self](const error_code& read, size_t) {
                    if (read)
                        return self->fail("no answer from " + self->host, read);
                    // status and body are written only here, so after any failure the answer keeps
                    // its earlier values.
                    self->answer.status = int(self->parser.get().result_int());
                    self->answer.body = std::move(self->parser.get().body());
                    self->done = true;
                    error_code ignored;
                    // Only the TCP socket is shut down, its error ignored, as the answer is
                    // already complete.
                    beast::get_lowest_layer(self->stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
                });
            });
        }

        void fail(const std::string& what, const error_code& ec)
        {
            error = what + ": " + ec.message();
            error_code ignored;
            // Closing the socket ends any outstanding operation, letting io.run return.
            beast::get_lowest_layer(stream).socket().close(ignored);
        }

        tcp::resolver resolver;
        beast::ssl_stream<beast::tcp_stream> stream;
        const ClientRequest& request;
        ClientAnswer& answer;
        std::string host;
        std::string target;
        bhttp::request<bhttp::string_body> message;
        beast::flat_buffer buffer;
        bhttp::response_parser<bhttp::string_body> parser;
        std::string error;
        bool done = false;
    };

} // namespace

bool fetch(const ClientRequest& request, ClientAnswer& answer, std::string& error)
{
    std::string host, port, target;
    if (!splitUrl(request.url, host, port, target)) {
        error = "not an https address: " + request.url;
        return false;
    }
    // Each call builds its own loop and TLS context and runs them on the calling thread, blocking
    // until the chain ends.
    net::io_context io;
    net::ssl::context tls(net::ssl::context::tls_client);
    tls.set_default_verify_paths();
    SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
    auto exchange = std::make_shared<Exchange>(io, tls, request, answer);
    exchange->host = host;
    exchange->target = target;
    exchange->start(port);
    io.run();
    if (!exchange->done) {
        // An empty error means the chain stopped without any step recording one.
        error = exchange->error.empty() ? "no answer from " + host : exchange->error;
        return false;
    }
    return true;
}

} // namespace http
