// Stands between the reader and the publisher's server on loopback and passes
// the server's bytes on at a pace the test sets: a download can be caught half
// way, with every other request still answered. TLS passes through untouched.
#pragma once

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

class PacedRelay
{
public:
    bool listen(quint16 serverPort)
    {
        m_serverPort = serverPort;
        QObject::connect(&m_listener, &QTcpServer::newConnection, [this] { accept(); });
        QObject::connect(&m_tick, &QTimer::timeout, [this] { passOn(); });
        m_tick.start(20);
        return m_listener.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_listener.serverPort(); }
    // The server's bytes each connection passes on every 20 ms; 0 passes all at once.
    void setPace(qint64 bytesPerTick)
    {
        m_pace = bytesPerTick;
        passOn();
    }

private:
    struct Pair
    {
        QPointer<QTcpSocket> reader;
        QPointer<QTcpSocket> server;
        QByteArray toServer;
    };

    void accept()
    {
        while (QTcpSocket* reader = m_listener.nextPendingConnection()) {
            auto pair = std::make_unique<Pair>();
            Pair* p = pair.get();
            p->reader = reader;
            p->server = new QTcpSocket(reader);
            QObject::connect(reader, &QTcpSocket::readyRead, reader, [p] {
                p->toServer += p->reader->readAll();
                if (p->server->state() == QAbstractSocket::ConnectedState)
                    p->server->write(std::exchange(p->toServer, QByteArray()));
            });
            QObject::connect(p->server, &QTcpSocket::connected, reader,
                [p] { p->server->write(std::exchange(p->toServer, QByteArray())); });
            QObject::connect(p->server, &QTcpSocket::readyRead, reader, [this, p] {
                if (m_pace == 0)
                    p->reader->write(p->server->readAll());
            });
            QObject::connect(reader, &QTcpSocket::disconnected, reader, [p] { p->server->abort(); });
            p->server->connectToHost(QHostAddress::LocalHost, m_serverPort);
            m_pairs.push_back(std::move(pair));
        }
    }

    void passOn()
    {
        for (auto it = m_pairs.begin(); it != m_pairs.end();) {
            Pair& p = **it;
            if (!p.reader || !p.server) {
                it = m_pairs.erase(it);
                continue;
            }
            if (!p.server->isOpen()) { // still connecting
                ++it;
                continue;
            }
            const QByteArray bytes = m_pace == 0 ? p.server->readAll() : p.server->read(m_pace);
            if (!bytes.isEmpty())
                p.reader->write(bytes);
            // The server closed and everything it sent is passed on: so is the reader's side.
            if (p.server->state() == QAbstractSocket::UnconnectedState && p.server->bytesAvailable() == 0
                && p.reader->state() == QAbstractSocket::ConnectedState)
                p.reader->disconnectFromHost();
            ++it;
        }
    }

    QTcpServer m_listener;
    QTimer m_tick;
    quint16 m_serverPort = 0;
    qint64 m_pace = 0;
    std::vector<std::unique_ptr<Pair>> m_pairs;
};
