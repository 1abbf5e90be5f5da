// The signed-in user's profile as the application database stores it.
#pragma once

#include <QByteArray>
#include <QString>

// A plain value holder: no setter checks or converts what it is given, and a default-built Profile
// has id 0, region and city 0 and every text and byte field empty.
class Profile
{
public:
    quint64 id() const { return m_id; }
    void setId(quint64 id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QString surname() const { return m_surname; }
    void setSurname(const QString& surname) { m_surname = surname; }
    QString phone() const { return m_phone; }
    void setPhone(const QString& phone) { m_phone = phone; }
    QString login() const { return m_login; }
    void setLogin(const QString& login) { m_login = login; }
    QString sessionId() const { return m_sessionId; }
    void setSessionId(const QString& sessionId) { m_sessionId = sessionId; }
    int regionId() const { return m_regionId; }
    void setRegionId(int regionId) { m_regionId = regionId; }
    int cityId() const { return m_cityId; }
    void setCityId(int cityId) { m_cityId = cityId; }
    QString password() const { return m_password; }
    void setPassword(const QString& password) { m_password = password; }
    // The key pair is kept as raw bytes rather than text; nothing here ties the private key to the
    // public one.
    QByteArray privateKey() const { return m_privateKey; }
    void setPrivateKey(const QByteArray& key) { m_privateKey = key; }
    QByteArray publicKey() const { return m_publicKey; }
    void setPublicKey(const QByteArray& key) { m_publicKey = key; }

private:
    // Zero is the value before any setId call, so it cannot be told apart from a stored id of 0.
    quint64 m_id = 0;
    QString m_name;
    QString m_surname;
    QString m_phone;
    QString m_login;
    QString m_sessionId;
    int m_regionId = 0;
    int m_cityId = 0;
    QString m_password;
    QByteArray m_privateKey;
    QByteArray m_publicKey;
};
