// A news item of the publisher as the application database stores it.
#pragma once

#include <QString>

class NewsItem
{
public:
    quint32 id() const { return m_id; }
    void setId(quint32 id) { m_id = id; }
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    // Rich text.
    QString content() const { return m_content; }
    void setContent(const QString& content) { m_content = content; }
    // Time stamps as the server delivers them.
    quint64 addOn() const { return m_addOn; }
    void setAddOn(quint64 addOn) { m_addOn = addOn; }
    quint64 expireOn() const { return m_expireOn; }
    void setExpireOn(quint64 expireOn) { m_expireOn = expireOn; }

private:
    quint32 m_id = 0;
    QString m_title;
    QString m_content;
    quint64 m_addOn = 0;
    quint64 m_expireOn = 0;
};
