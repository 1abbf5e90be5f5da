// The header of a kitaab or baab as QML shows it above a list. Created without
// parent and handed to QML, which owns it.
#pragma once

#include <QObject>

class BaabQML : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString uzTitle READ uzTitle CONSTANT)
    Q_PROPERTY(QString arTitle READ arTitle CONSTANT)
    Q_PROPERTY(uint orderNumber READ orderNumber CONSTANT)
    Q_PROPERTY(QString comment READ comment CONSTANT)
public:
    explicit BaabQML(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    BaabQML(const QString& uzTitle, const QString& arTitle, uint orderNumber, const QString& comment)
        : m_uzTitle(uzTitle)
        , m_arTitle(arTitle)
        , m_orderNumber(orderNumber)
        , m_comment(comment)
    {
    }

    QString uzTitle() const { return m_uzTitle; }
    QString arTitle() const { return m_arTitle; }
    uint orderNumber() const { return m_orderNumber; }
    QString comment() const { return m_comment; }

private:
    QString m_uzTitle;
    QString m_arTitle;
    uint m_orderNumber = 0;
    QString m_comment;
};
