// A tiny HTTP/1.1 server on 127.0.0.1 for the tests: each path answers with a
// canned status, headers and body, never answers, closes half way, or drips the
// body a few bytes at a time. Over TLS too (CannedServer::Tls), with a
// certificate authority of its own made by the openssl command.
#pragma once

#include <QFile>
#include <QHash>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

// Hands out QSslSockets that start the server side of the handshake.
class TlsTcpServer : public QTcpServer
{
public:
    // When false, connections go through QTcpServer's own handling as plain sockets, and the
    // certificate and key are not used.
    bool tls = false;
    QSslCertificate certificate;
    QSslKey key;

protected:
    // Each accepted descriptor becomes a QSslSocket that is queued with addPendingConnection
    // before its handshake starts, so nextPendingConnection hands it out as a QTcpSocket and
    // readyRead later carries decrypted bytes.
    void incomingConnection(qintptr descriptor) override
    {
        if (!tls) {
            QTcpServer::incomingConnection(descriptor);
            return;
        }
        auto* socket = new QSslSocket(this);
        // A descriptor the socket cannot take is dropped, and that connection gets no socket.
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        // The server side asks no certificate of the client.
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        addPendingConnection(socket);
        socket->startServerEncryption();
    }
};

class CannedServer : public QObject
{
    Q_OBJECT
public:
    // How read() delivers a path's answer: Answer writes it all and closes; Never records the
    // request and writes nothing; CloseMidBody and HalfThenHang send the head and half the body,
    // then close or stay open; Drip sends the head at once and the body in timed pieces.
    enum class Mode { Answer, Never, CloseMidBody, HalfThenHang, Drip };
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        Mode mode = Mode::Answer;
        // When false no Content-Length header is written, so the client can only find the end of
        // the body by the connection closing.
        bool announceLength = true;
        // Drip: this many bytes of the body every dripIntervalMs.
        int dripBytes = 10;
        // The first piece goes out only after one interval, so with the default of 20 seconds a
        // client sees the head and then a long silence.
        int dripIntervalMs = 20000;
    };

    enum class Transport { Plain, Tls };

    // The system picks the port (listen on port 0), and url() reads it back; a failed certificate
    // build only warns, and the server still listens.
    explicit CannedServer(Transport transport = Transport::Plain)
        : m_tls(transport == Transport::Tls)
    {
        m_server.tls = m_tls;
        if (m_tls && !makeCertificates())
            qWarning("CannedServer: no certificate for TLS");
        connect(&m_server, &QTcpServer::newConnection, this, &CannedServer::accept);
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url() const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2/")
                        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                        .arg(m_server.serverPort()));
    }
    // The certificate authority a client must trust (TLS only).
    QString caFile() const { return m_tls ? m_certificates.filePath(QStringLiteral("ca.crt")) : QString(); }
    // Keyed by the URL path without its query, as read() looks it up; setting a path again
    // replaces its answer.
    void set(const QString& path, const Answer& answer) { m_answers.insert(path, answer); }
    void set(const QString& path, int status, const QByteArray& body)
    {
        Answer answer;
        answer.status = status;
        answer.body = body;
        set(path, answer);
    }
    // The answer to a path nothing was set for (404 "{}" unless set).
    void setFallback(const Answer& answer) { m_fallback = answer; }
    // Answers given in turn; the last one stays.
    void setSequence(const QString& path, const QList<Answer>& answers) { m_sequences.insert(path, answers); }
    // Request lines and bodies seen, in order.
    QList<QByteArray> requests() const { return m_requests; }
    // Counts stored requests whose text (request line, headers and body) contains a space followed
    // by path, e.g. "POST /newapi/ravsal HTTP/1.1" counts once for "/newapi/ravsal".
    int count(const QString& path) const
    {
        int n = 0;
        for (const QByteArray& request : m_requests)
            n += request.contains(" " + path.toLatin1()) ? 1 : 0;
        return n;
    }

private:
    bool makeCertificates()
    {
        const QString dir = m_certificates.path();
        const auto run = [&](std::initializer_list<const char*> words) {
            QStringList arguments;
            for (const char* word : words)
                arguments << QLatin1String(word);
            QProcess openssl;
            openssl.setWorkingDirectory(dir);
            openssl.start(QStringLiteral("openssl"), arguments);
            // A missing openssl, a run longer than 30 seconds or a non-zero exit all count as
            // failure.
            return openssl.waitForFinished(30000) && openssl.exitCode() == 0;
        };
        QFile extensions(m_certificates.filePath(QStringLiteral("san.ext")));
        if (!extensions.open(QIODevice::WriteOnly))
            return false;
        extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        extensions.close();
        if (!run({ "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                "-subj", "/CN=canned test authority", "-keyout", "ca.key", "-out", "ca.crt" })
            || !run({ "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
                "/CN=127.0.0.1", "-keyout", "server.key", "-out", "server.csr" })
            || !run({ "x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
                "-days", "2", "-extfile", "san.ext", "-out", "server.crt" }))
            return false;
        QFile certificate(m_certificates.filePath(QStringLiteral("server.crt")));
        QFile key(m_certificates.filePath(QStringLiteral("server.key")));
        if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            return false;
        m_server.certificate = QSslCertificate(&certificate, QSsl::Pem);
        // Read as an elliptic-curve key because it was made with -newkey ec; a key of another kind
        // would come out null and make this return false.
        m_server.key = QSslKey(&key, QSsl::Ec, QSsl::Pem);
        return !m_server.certificate.isNull() && !m_server.key.isNull();
    }

    void accept()
    {
        // Takes every pending connection on each signal, since several may be queued at once.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            // The socket deletes itself once either side has closed it.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // Called on each readyRead; bytes gather in the socket's buffer until a whole request is
    // there, so a request split over several reads is answered once.
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        // A head still without its blank line waits for more bytes.
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        int length = 0;
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toInt();
        }
        // A whole request is the head, the 4 bytes of "\r\n\r\n" and the body; e.g. a head ending
        // at 120 with length 42 needs 166 bytes.
        if (buffer.size() < end + 4 + length)
            return;
        const QByteArray request = buffer.left(end + 4 + length);
        // Bytes after this request stay in the buffer for the next one.
        buffer.remove(0, request.size());
        m_requests << request;
        const QByteArray firstLine = request.left(request.indexOf("\r\n"));
        // The second word of the request line, e.g. "/newapi/ravsal?x=1", whose query QUrl leaves
        // out of path().
        const QByteArray target = firstLine.split(' ').value(1);
        const QString path = QUrl(QString::fromLatin1(target)).path();
        QList<Answer>& sequence = m_sequences[path];
        // A sequence of two or more gives its first and drops it; a sequence down to one keeps
        // giving that one; with no sequence the path's set answer is used, else m_fallback.
        const Answer answer = !sequence.isEmpty() ? (sequence.size() > 1 ? sequence.takeFirst() : sequence.first())
                                                  : m_answers.value(path, m_fallback);
        // The request stays recorded, and the socket stays open with nothing written.
        if (answer.mode == Mode::Never)
            return;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Canned\r\n";
        for (const auto& header : answer.headers)
            response += header.first + ": " + header.second + "\r\n";
        if (answer.announceLength)
            response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        // Every answer tells the client the connection closes after it.
        response += "Connection: close\r\n\r\n";
        if (answer.mode == Mode::HalfThenHang) {
            socket->write(response + answer.body.left(answer.body.size() / 2));
            socket->flush();
            m_hanging << socket; // kept open until the server goes
            return;
        }
        if (answer.mode == Mode::Drip) {
            socket->write(response);
            auto* timer = new QTimer(socket);
            // The timer and this lambda belong to the socket and go when it is deleted; sent
            // counts the body bytes written so far.
            connect(timer, &QTimer::timeout, socket, [socket, timer, answer, sent = 0]() mutable {
                socket->write(answer.body.mid(sent, answer.dripBytes));
                sent += answer.dripBytes;
                // E.g. a 25-byte body with dripBytes 10 goes out as 10, 10 and 5 bytes over three
                // ticks, then the socket closes.
                if (sent >= answer.body.size()) {
                    timer->stop();
                    socket->disconnectFromHost();
                }
            });
            timer->start(answer.dripIntervalMs);
            m_hanging << socket;
            return;
        }
        // Unless announceLength is off, the client is told a Content-Length larger than the bytes
        // that arrive before the close.
        if (answer.mode == Mode::CloseMidBody) {
            socket->write(response + answer.body.left(answer.body.size() / 2));
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        socket->write(response + answer.body);
        socket->disconnectFromHost();
    }

    bool m_tls = false;
    QTemporaryDir m_certificates;
    TlsTcpServer m_server;
    QHash<QString, Answer> m_answers;
    // A path with no answer, sequence or fallback set gets status 404 with the body "{}".
    Answer m_fallback { 404, "{}", {}, Mode::Answer, true };
    QHash<QString, QList<Answer>> m_sequences;
    // Bytes not yet taken as a whole request, per socket, kept across readyRead calls.
    QHash<QTcpSocket*, QByteArray> m_buffers;
    // Each whole request as received, head and body, including those answered with Never.
    QList<QByteArray> m_requests;
    QList<QTcpSocket*> m_hanging;
};
