// A book of the shelf as the application database stores it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Plain value holder: each setter stores its value as given, without checks.
class Book
{
public:
    quint32 id() const { return m_id; }
    void setId(quint32 id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    quint32 price() const { return m_price; }
    void setPrice(quint32 price) { m_price = price; }
    QString description() const { return m_description; }
    void setDescription(const QString& description) { m_description = description; }
    bool purchased() const { return m_purchased; }
    void setPurchased(bool purchased) { m_purchased = purchased; }
    bool downloaded() const { return m_downloaded; }
    void setDownloaded(bool downloaded) { m_downloaded = downloaded; }
    // The book database's key: 64 hexadecimal digits.
    QByteArray token() const { return m_token; }
    // Stored unchecked; nothing here enforces the 64-digit form.
    void setToken(const QByteArray& token) { m_token = token; }
    bool isReady() const { return m_isReady; }
    // No rule links isReady to downloaded or purchased here.
    void setIsReady(bool isReady) { m_isReady = isReady; }
    // The table of contents as rich text.
    QString content() const { return m_content; }
    void setContent(const QString& content) { m_content = content; }
    // The two version numbers are held side by side; nothing here compares them.
    quint32 currentDbVersion() const { return m_currentDbVersion; }
    void setCurrentDbVersion(quint32 version) { m_currentDbVersion = version; }
    quint32 lastDbVersion() const { return m_lastDbVersion; }
    void setLastDbVersion(quint32 version) { m_lastDbVersion = version; }
    QUrl imagePath() const { return m_imagePath; }
    void setImagePath(const QUrl& imagePath) { m_imagePath = imagePath; }

private:
    // A default Book has every number 0, every flag false, and every text, key and URL empty.
    quint32 m_id = 0;
    QString m_name;
    quint32 m_price = 0;
    QString m_description;
    bool m_purchased = false;
    bool m_downloaded = false;
    QByteArray m_token;
    bool m_isReady = false;
    QString m_content;
    quint32 m_currentDbVersion = 0;
    quint32 m_lastDbVersion = 0;
    QUrl m_imagePath;
};
