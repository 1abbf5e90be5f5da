#include "tlsstream.h"

#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>

#include <cerrno>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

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

} // namespace

TlsStream::Impl::Impl(net::ip::tcp::socket s)
    : socket(std::move(s))
    , deadline(socket.get_executor())
{
}

TlsStream::Impl::~Impl()
{
    SSL_free(ssl);
}

TlsStream::TlsStream(net::ip::tcp::socket socket, ssl_ctx_st* context)
    : m_impl(std::make_shared<Impl>(std::move(socket)))
{
    Impl& impl = *m_impl;
    error_code failed;
    impl.socket.non_blocking(true, failed);
    if (failed)
        return;
    impl.ssl = SSL_new(context);
    if (!impl.ssl)
        return;
    // Record buffers are freed while empty; a write may end after whole records (Beast writes the
    // rest) and be retried from a moved buffer.
    SSL_set_mode(
        impl.ssl, SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_set_fd(impl.ssl, impl.socket.native_handle()) != 1) {
        SSL_free(impl.ssl);
        impl.ssl = nullptr;
        return;
    }
    SSL_set_accept_state(impl.ssl);
}

TlsStream::Step TlsStream::Impl::handshake(bool& socketReady)
{
    if (!ssl)
        return { Next::Failed, 0, net::error::no_memory };
    // The client speaks first: a connection that says nothing costs no record buffer.
    if (!socketReady && SSL_has_pending(ssl) == 0) {
        socketReady = true;
        return { Next::WaitRead, 0, {} };
    }
    ERR_clear_error();
    errno = 0;
    const int result = SSL_do_handshake(ssl);
    return result == 1 ? Step {} : outcome(ssl, result);
}

TlsStream::Step TlsStream::Impl::read(void* data, size_t size, bool& socketReady)
{
    if (!ssl)
        return { Next::Failed, 0, net::error::no_memory };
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
        return { Next::Failed, 0, net::error::no_memory };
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
        return { Next::Failed, 0, net::error::no_memory };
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

error_code TlsStream::Impl::stopped() const
{
    return timedOut ? error_code(boost::beast::error::timeout) : error_code(net::error::operation_aborted);
}

void TlsStream::expires_at(std::chrono::steady_clock::time_point when)
{
    m_impl->deadline.expires_at(when);
    // The handler may run after the stream is gone, or after a later deadline replaced this one.
    m_impl->deadline.async_wait([weak = std::weak_ptr<Impl>(m_impl)](const error_code& ec) {
        const auto impl = weak.lock();
        if (ec || !impl || impl->deadline.expiry() > std::chrono::steady_clock::now())
            return;
        impl->timedOut = true;
        error_code ignored;
        impl->socket.close(ignored);
    });
}

void TlsStream::expires_never()
{
    // Not cancel(): a handler already due would still find its expiry passed.
    m_impl->deadline.expires_at(std::chrono::steady_clock::time_point::max());
}

void TlsStream::cancel()
{
    ++m_impl->cancels;
    error_code ignored;
    m_impl->socket.cancel(ignored);
}

void TlsStream::close()
{
    error_code ignored;
    expires_never();
    m_impl->socket.close(ignored);
}

} // namespace http
