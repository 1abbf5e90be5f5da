// The server side of a TLS connection where OpenSSL reads and writes the non-blocking socket
// itself: no buffers of ours and no BIO pair between OpenSSL and the socket, so that an idle
// connection holds only OpenSSL's state (its record buffers are released while empty). An
// operation calls OpenSSL and, when OpenSSL wants the socket readable or writable first, waits
// for that with the socket's async_wait and calls again.
//
// It is a Beast AsyncReadStream and AsyncWriteStream (http::async_read and async_write work over
// it) with a handshake, a shutdown and a deadline like beast::tcp_stream's. At most one read and
// one write may be pending at a time, both on the socket's executor (a strand): OpenSSL's state
// is not locked. OpenSSL writes to the socket with write(): the process ignores SIGPIPE.
#pragma once

#include <boost/asio/compose.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_prefix.hpp>
#include <boost/system/error_code.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;

namespace http {

class TlsStream
{
public:
    using executor_type = boost::asio::ip::tcp::socket::executor_type;
    using error_code = boost::system::error_code;

    // Takes the accepted socket; the handshake is the server's.
    TlsStream(boost::asio::ip::tcp::socket socket, ssl_ctx_st* context);
    TlsStream(TlsStream&&) = default;
    TlsStream& operator=(TlsStream&&) = default;
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    executor_type get_executor() { return m_impl->socket.get_executor(); }
    boost::asio::ip::tcp::socket& socket() { return m_impl->socket; }

    // When the deadline passes the socket closes, whether an operation is pending or not (a
    // tcp_stream's binds only operations): what is pending ends with beast::error::timeout.
    void expires_at(std::chrono::steady_clock::time_point deadline);
    void expires_after(std::chrono::steady_clock::duration wait)
    {
        expires_at(std::chrono::steady_clock::now() + wait);
    }
    void expires_never();
    // Pending operations end with operation_aborted; the connection stays open.
    void cancel();
    // Frees OpenSSL's state of the connection (its buffers, a record half read): the socket stays
    // open for reading what the peer still sends, raw. Reads, writes and the shutdown then fail.
    void abandon();
    void close();

    // What OpenSSL said: done (with its bytes), wait for the socket, or failed.
    enum class Next { Done, WaitRead, WaitWrite, Failed };
    struct Step
    {
        Next next = Next::Done;
        std::size_t bytes = 0;
        error_code error;
    };

    struct Impl : std::enable_shared_from_this<Impl>
    {
        Impl(boost::asio::ip::tcp::socket s, ssl_ctx_st* c);
        ~Impl();
        // socketReady: the socket has been found readable since the operation began.
        Step handshake(bool& socketReady);
        Step read(void* data, std::size_t size, bool& socketReady);
        Step write(const void* data, std::size_t size);
        Step shutdown();
        // Reading, writing or shutting down before the handshake has begun OpenSSL's side.
        Step notStarted() const;
        // Why an operation finds the socket closed or cancelled.
        error_code stopped() const;

        // Sets the timer that closes the socket at `when`; the stream's deadline stays `until`.
        void arm(std::chrono::steady_clock::time_point when);

        boost::asio::ip::tcp::socket socket;
        boost::asio::steady_timer deadline;
        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max();
        ssl_ctx_st* context = nullptr;
        // Made once the client's first record (its hello) has come whole: a connection that sends a
        // piece of it and falls silent costs no OpenSSL state and no record buffer. Until then the
        // record's bytes gather here; OpenSSL reads them from memory, then the socket.
        ssl_st* ssl = nullptr;
        std::string hello;
        bool helloFromMemory = false;
        bool failedToStart = false;
        unsigned cancels = 0; // an operation started before a cancel() ends at its next wait
        bool timedOut = false;
    };

    // The server's handshake. A client that sends nothing for `silence` while it lasts is cut
    // (the socket closes, the handshake ends with beast::error::timeout), well before the deadline.
    template <class Token> auto async_handshake(std::chrono::steady_clock::duration silence, Token&& token)
    {
        return compose<false, void(error_code)>(
            [silence, socketReady = false](Impl& impl) mutable {
                const auto quiet = std::chrono::steady_clock::now() + silence;
                impl.arm(std::min(quiet, impl.until));
                return impl.handshake(socketReady);
            },
            token);
    }
    template <class Token> auto async_handshake(Token&& token)
    {
        return compose<false, void(error_code)>(
            [socketReady = false](Impl& impl) mutable { return impl.handshake(socketReady); }, token);
    }

    // Sends close_notify and waits for the peer's.
    template <class Token> auto async_shutdown(Token&& token)
    {
        return compose<false, void(error_code)>([](Impl& impl) { return impl.shutdown(); }, token);
    }

    // Into the first non-empty buffer of the sequence. With nothing buffered in OpenSSL the socket
    // is waited for first: a read OpenSSL starts allocates its 17 KiB record buffer and holds it
    // until data comes, which for an idle connection may be never.
    template <class MutableBuffers, class Token> auto async_read_some(const MutableBuffers& buffers, Token&& token)
    {
        boost::asio::mutable_buffer first;
        for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
             ++it) {
            first = *it;
            if (first.size() > 0)
                break;
        }
        return compose<true, void(error_code, std::size_t)>(
            [first, socketReady = false](
                Impl& impl) mutable { return impl.read(first.data(), first.size(), socketReady); },
            token);
    }

    // A sequence of small buffers (an answer's head and body) goes out as one record: they are
    // gathered into one block of at most recordBytes first.
    template <class ConstBuffers, class Token> auto async_write_some(const ConstBuffers& buffers, Token&& token)
    {
        boost::asio::const_buffer first;
        for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
             ++it) {
            first = *it;
            if (first.size() > 0)
                break;
        }
        std::vector<char> gathered;
        if (first.size() < recordBytes && boost::asio::buffer_size(buffers) > first.size()) {
            const auto prefix = boost::beast::buffers_prefix(recordBytes, buffers);
            gathered.resize(boost::asio::buffer_size(prefix));
            boost::asio::buffer_copy(boost::asio::buffer(gathered), prefix);
        }
        return compose<true, void(error_code, std::size_t)>(
            [first, gathered = std::move(gathered)](Impl& impl) {
                // The block may have moved with the operation: OpenSSL accepts a moved buffer.
                return gathered.empty() ? impl.write(first.data(), first.size())
                                        : impl.write(gathered.data(), gathered.size());
            },
            token);
    }

    static constexpr std::size_t recordBytes = 16 * 1024;

private:
    template <bool WithBytes, class Attempt> struct Operation
    {
        Operation(Impl& i, Attempt a)
            : impl(i)
            , attempt(std::move(a))
            , cancels(i.cancels)
        {
        }

        Impl& impl;
        Attempt attempt;
        unsigned cancels;
        bool finishing = false;
        Step result {};

        template <class Self> void operator()(Self& self)
        {
            if (finishing)
                return complete(self);
            next(self, true);
        }

        template <class Self> void operator()(Self& self, error_code waited)
        {
            if (!waited && cancels != impl.cancels)
                waited = boost::asio::error::operation_aborted;
            if (waited) {
                result = { Next::Failed, 0, impl.timedOut ? impl.stopped() : waited };
                return complete(self);
            }
            next(self, false);
        }

        template <class Self> void next(Self& self, bool first)
        {
            // A closed socket's descriptor may already belong to another connection: OpenSSL must
            // not touch it.
            result = impl.socket.is_open() ? attempt(impl) : Step { Next::Failed, 0, impl.stopped() };
            if (result.next == Next::WaitRead)
                return impl.socket.async_wait(boost::asio::ip::tcp::socket::wait_read, std::move(self));
            if (result.next == Next::WaitWrite)
                return impl.socket.async_wait(boost::asio::ip::tcp::socket::wait_write, std::move(self));
            if (!first)
                return complete(self);
            // Never complete inside the call that started the operation.
            finishing = true;
            boost::asio::post(impl.socket.get_executor(), std::move(self));
        }

        template <class Self> void complete(Self& self)
        {
            const error_code error = result.next == Next::Failed ? result.error : error_code();
            if constexpr (WithBytes)
                self.complete(error, error ? 0 : result.bytes);
            else
                self.complete(error);
        }
    };

    template <bool WithBytes, class Signature, class Attempt, class Token> auto compose(Attempt attempt, Token& token)
    {
        Impl& impl = *m_impl;
        return boost::asio::async_compose<Token, Signature>(
            Operation<WithBytes, Attempt>(impl, std::move(attempt)), token, impl.socket);
    }

    std::shared_ptr<Impl> m_impl;
};

} // namespace http
