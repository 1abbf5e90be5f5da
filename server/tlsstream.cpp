#include "tlsstream.h"

#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>

#include <cerrno>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

namespace http {

namespace net = boost::asio;
using error_code = boost::system::error_code;

namespace {

    // A call that found the socket empty has allocated a 17 KiB record buffer that would be held for
    // the whole wait (a handshake waiting for the client's next flight). OpenSSL frees it only if it
    // holds no bytes; before 3.0.14 that check missed a record begun but not whole.
    void releaseEmptyBuffers(SSL* ssl)
    {
        static const bool safe = OpenSSL_version_num() >= 0x300000e0UL;
        if (safe && SSL_pending(ssl) == 0)
            SSL_free_buffers(ssl);
    }

    // What a failed OpenSSL call means. Called right after the call, errno untouched.
    TlsStream::Step outcome(SSL* ssl, int result)
    {
        const int savedErrno = errno;
        TlsStream::Step step;
        step.next = TlsStream::Next::Failed;
        switch (SSL_get_error(ssl, result)) {
        case SSL_ERROR_WANT_READ:
            step.next = TlsStream::Next::WaitRead;
            releaseEmptyBuffers(ssl);
            break;
        case SSL_ERROR_WANT_WRITE:
            step.next = TlsStream::Next::WaitWrite;
            break;
        case SSL_ERROR_ZERO_RETURN:
            // The peer's close_notify: the end of the stream, as asio::ssl reports it.
            step.error = net::error::eof;
            break;
        case SSL_ERROR_SYSCALL: {
            const unsigned long queued = ERR_peek_error();
            if (savedErrno != 0)
                step.error = error_code(savedErrno, boost::system::system_category());
            else if (queued != 0)
                step.error = error_code(int(queued), net::error::get_ssl_category());
            else
                step.error = net::ssl::error::stream_truncated; // closed without close_notify
            break;
        }
        case SSL_ERROR_SSL: {
            const unsigned long queued = ERR_peek_error();
            // OpenSSL 3 reports a peer that closed without close_notify as this reason.
            if (ERR_GET_LIB(queued) == ERR_LIB_SSL && ERR_GET_REASON(queued) == SSL_R_UNEXPECTED_EOF_WHILE_READING)
                step.error = net::ssl::error::stream_truncated;
            else
                step.error = error_code(int(queued), net::error::get_ssl_category());
            break;
        }
        default:
            break;
        }
        // A failure always carries an error: a read that ends with none and no bytes would be read again.
        if (step.next == TlsStream::Next::Failed && !step.error)
            step.error = net::ssl::error::unexpected_result;
        // The queue is the thread's, shared by every connection served on it.
        ERR_clear_error();
        return step;
    }

    // The largest first record a client may send: a hello of up to 16 KiB and its header.
    constexpr size_t helloRecordLimit = 5 + 16 * 1024 + 2048;

    enum class Gathered { More, Whole, Closed, Failed };

    // Reads what has come of the client's first record into `hello`, never past its end; More
    // when the socket is empty (drained: a wait ends with new bytes only). Bytes that are no TLS
    // handshake record count as whole: OpenSSL refuses them.
    Gathered gatherFirstRecord(int fd, std::string& hello, int& failure)
    {
        for (;;) {
            size_t whole = 5;
            if (hello.size() >= 5) {
                const auto byte = [&](size_t i) { return size_t(static_cast<unsigned char>(hello[i])); };
                whole = hello[0] != 0x16 ? hello.size() : std::min(helloRecordLimit, 5 + (byte(3) << 8 | byte(4)));
            }
            if (hello.size() >= whole)
                return Gathered::Whole;
            const size_t before = hello.size();
            hello.resize(whole);
            const ssize_t got = ::recv(fd, &hello[before], whole - before, MSG_DONTWAIT);
            hello.resize(before + size_t(std::max<ssize_t>(got, 0)));
            if (got == 0)
                return Gathered::Closed;
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return Gathered::More;
                failure = errno;
                return Gathered::Failed;
            }
        }
    }

} // namespace

TlsStream::Impl::Impl(net::ip::tcp::socket s, ssl_ctx_st* c)
    : socket(std::move(s))
    , deadline(socket.get_executor())
    , context(c)
{
}

TlsStream::Impl::~Impl()
{
    SSL_free(ssl);
}

TlsStream::TlsStream(net::ip::tcp::socket socket, ssl_ctx_st* context)
    : m_impl(std::make_shared<Impl>(std::move(socket), context))
{
    error_code failed;
    m_impl->socket.non_blocking(true, failed);
    m_impl->failedToStart = bool(failed);
}

namespace {

    // The server's side, reading the gathered first record from memory and writing to the socket.
    SSL* newServerSide(SSL_CTX* context, int fd, const std::string& firstRecord)
    {
        SSL* ssl = SSL_new(context);
        BIO* input = BIO_new(BIO_s_mem());
        BIO* output = BIO_new_socket(fd, BIO_NOCLOSE);
        if (!ssl || !input || !output
            || BIO_write(input, firstRecord.data(), int(firstRecord.size())) != int(firstRecord.size())) {
            SSL_free(ssl);
            BIO_free(input);
            BIO_free(output);
            return nullptr;
        }
        // Read whole: OpenSSL waits for more as it would on an empty socket.
        BIO_set_mem_eof_return(input, -1);
        SSL_set_bio(ssl, input, output);
        // Record buffers are freed while empty; a write may end after whole records (Beast writes
        // the rest) and be retried from a moved buffer.
        SSL_set_mode(
            ssl, SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        SSL_set_accept_state(ssl);
        return ssl;
    }

} // namespace

TlsStream::Step TlsStream::Impl::handshake(bool& socketReady)
{
    if (failedToStart)
        return { Next::Failed, 0, net::error::no_memory };
    // The client speaks first: a connection that says nothing costs no record buffer.
    if (!socketReady && (!ssl || SSL_has_pending(ssl) == 0)) {
        socketReady = true;
        return { Next::WaitRead, 0, {} };
    }
    const int fd = socket.native_handle();
    if (!ssl) {
        int failure = 0;
        switch (gatherFirstRecord(fd, hello, failure)) {
        case Gathered::More:
            return { Next::WaitRead, 0, {} };
        case Gathered::Closed:
            return { Next::Failed, 0, net::ssl::error::stream_truncated };
        case Gathered::Failed:
            return { Next::Failed, 0, error_code(failure, boost::system::system_category()) };
        case Gathered::Whole:
            break;
        }
        ssl = newServerSide(context, fd, hello);
        std::string().swap(hello);
        if (!ssl) {
            failedToStart = true;
            return { Next::Failed, 0, net::error::no_memory };
        }
        helloFromMemory = true;
    }
    for (;;) {
        ERR_clear_error();
        errno = 0;
        const int result = SSL_do_handshake(ssl);
        if (result == 1)
            return {};
        const int savedErrno = errno;
        const bool wantsMore = SSL_get_error(ssl, result) == SSL_ERROR_WANT_READ;
        errno = savedErrno;
        if (!wantsMore || !helloFromMemory)
            return outcome(ssl, result);
        // The first record is read: from now on OpenSSL reads the socket, which may already hold
        // the client's next bytes.
        helloFromMemory = false;
        BIO* input = BIO_new_socket(fd, BIO_NOCLOSE);
        if (!input)
            return { Next::Failed, 0, net::error::no_memory };
        SSL_set0_rbio(ssl, input);
    }
}

TlsStream::Step TlsStream::Impl::read(void* data, size_t size, bool& socketReady)
{
    if (!ssl)
        return notStarted();
    if (size == 0)
        return {};
    // Buffered bytes (plaintext, or a record read whole) may never make the socket readable again.
    if (!socketReady && SSL_has_pending(ssl) == 0) {
        socketReady = true;
        return { Next::WaitRead, 0, {} };
    }
    ERR_clear_error();
    errno = 0;
    size_t got = 0;
    const int result = SSL_read_ex(ssl, data, size, &got);
    return result == 1 ? Step { Next::Done, got, {} } : outcome(ssl, result);
}

TlsStream::Step TlsStream::Impl::write(const void* data, size_t size)
{
    if (!ssl)
        return notStarted();
    if (size == 0)
        return {};
    ERR_clear_error();
    errno = 0;
    size_t written = 0;
    const int result = SSL_write_ex(ssl, data, size, &written);
    return result == 1 ? Step { Next::Done, written, {} } : outcome(ssl, result);
}

TlsStream::Step TlsStream::Impl::shutdown()
{
    if (!ssl)
        return notStarted();
    // The first call sends close_notify (0: sent, the peer's not seen yet); the next ones wait
    // for the peer's.
    for (int call = 0; call < 2; ++call) {
        ERR_clear_error();
        errno = 0;
        const int result = SSL_shutdown(ssl);
        if (result == 1)
            return {};
        if (result < 0)
            return outcome(ssl, result);
    }
    return { Next::WaitRead, 0, {} };
}

TlsStream::Step TlsStream::Impl::notStarted() const
{
    return { Next::Failed, 0, failedToStart ? net::error::no_memory : net::error::not_connected };
}

error_code TlsStream::Impl::stopped() const
{
    return timedOut ? error_code(boost::beast::error::timeout) : error_code(net::error::operation_aborted);
}

void TlsStream::Impl::arm(std::chrono::steady_clock::time_point when)
{
    deadline.expires_at(when);
    if (when == std::chrono::steady_clock::time_point::max())
        return;
    // The handler may run after the stream is gone, or after a later deadline replaced this one.
    deadline.async_wait([weak = weak_from_this()](const error_code& ec) {
        const auto impl = weak.lock();
        if (ec || !impl || impl->deadline.expiry() > std::chrono::steady_clock::now())
            return;
        impl->timedOut = true;
        error_code ignored;
        impl->socket.close(ignored);
    });
}

void TlsStream::expires_at(std::chrono::steady_clock::time_point when)
{
    m_impl->until = when;
    m_impl->arm(when);
}

void TlsStream::expires_never()
{
    // Not cancel(): a handler already due would still find its expiry passed.
    m_impl->until = std::chrono::steady_clock::time_point::max();
    m_impl->deadline.expires_at(std::chrono::steady_clock::time_point::max());
}

void TlsStream::cancel()
{
    ++m_impl->cancels;
    error_code ignored;
    m_impl->socket.cancel(ignored);
}

void TlsStream::abandon()
{
    SSL_free(m_impl->ssl);
    m_impl->ssl = nullptr;
    std::string().swap(m_impl->hello);
}

void TlsStream::close()
{
    error_code ignored;
    expires_never();
    m_impl->socket.close(ignored);
}

} // namespace http
