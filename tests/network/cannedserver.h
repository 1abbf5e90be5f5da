// A tiny HTTP/1.1 server on 127.0.0.1 for the tests: each path answers with a
// canned status, headers and body, never answers, closes half way, or drips the
// body a few bytes at a time.
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

class CannedServer : public QObject
{
    Q_OBJECT
public:
    enum class Mode { Answer, Never, CloseMidBody, HalfThenHang, Drip };
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        Mode mode = Mode::Answer;
        bool announceLength = true;
        // Drip: this many bytes of the body every dripIntervalMs.
        int dripBytes = 10;
        int dripIntervalMs = 20000;
    };

    CannedServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &CannedServer::accept);
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }
    void set(const QString& path, const Answer& answer) { m_answers.insert(path, answer); }
    void set(const QString& path, int status, const QByteArray& body)
    {
        Answer answer;
        answer.status = status;
        answer.body = body;
        set(path, answer);
    }
    // Answers given in turn; the last one stays.
    void setSequence(const QString& path, const QList<Answer>& answers) { m_sequences.insert(path, answers); }
    // Request lines and bodies seen, in order.
    QList<QByteArray> requests() const { return m_requests; }
    int count(const QString& path) const
    {
        int n = 0;
        for (const QByteArray& request : m_requests)
            n += request.contains(" " + path.toLatin1()) ? 1 : 0;
        return n;
    }

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        int length = 0;
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toInt();
        }
        if (buffer.size() < end + 4 + length)
            return;
        const QByteArray request = buffer.left(end + 4 + length);
        buffer.remove(0, request.size());
        m_requests << request;
        const QByteArray firstLine = request.left(request.indexOf("\r\n"));
        const QByteArray target = firstLine.split(' ').value(1);
        const QString path = QUrl(QString::fromLatin1(target)).path();
        QList<Answer>& sequence = m_sequences[path];
        const Answer answer = !sequence.isEmpty() ? (sequence.size() > 1 ? sequence.takeFirst() : sequence.first())
                                                  : m_answers.value(path, Answer { 404, "{}", {}, Mode::Answer, true });
        if (answer.mode == Mode::Never)
            return;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Canned\r\n";
        for (const auto& header : answer.headers)
            response += header.first + ": " + header.second + "\r\n";
        if (answer.announceLength)
            response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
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
            connect(timer, &QTimer::timeout, socket, [socket, timer, answer, sent = 0]() mutable {
                socket->write(answer.body.mid(sent, answer.dripBytes));
                sent += answer.dripBytes;
                if (sent >= answer.body.size()) {
                    timer->stop();
                    socket->disconnectFromHost();
                }
            });
            timer->start(answer.dripIntervalMs);
            m_hanging << socket;
            return;
        }
        if (answer.mode == Mode::CloseMidBody) {
            socket->write(response + answer.body.left(answer.body.size() / 2));
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        socket->write(response + answer.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QString, QList<Answer>> m_sequences;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QByteArray> m_requests;
    QList<QTcpSocket*> m_hanging;
};
