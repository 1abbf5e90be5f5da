// One book for the detail page. Created without parent and handed to QML.
#pragma once

#include "book.h"

#include <QObject>
#include <QUrl>

// Wraps one Book so the detail page can read its fields as constant properties; nothing changes
// after construction, so no NOTIFY signals are needed.
class BookQml : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool isBought READ isBought CONSTANT)
    Q_PROPERTY(QUrl imagePath READ imagePath CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(uint price READ price CONSTANT)
    Q_PROPERTY(bool isDownloaded READ isDownloaded CONSTANT)
    Q_PROPERTY(bool isReady READ isReady CONSTANT)
    Q_PROPERTY(uint lastDbVersion READ lastDbVersion CONSTANT)
    Q_PROPERTY(uint currentDbVersion READ currentDbVersion CONSTANT)
public:
    // Leaves m_book default-constructed, so the properties show whatever a default Book holds.
    explicit BookQml(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    // m_book is this object's own Book member, initialised from the argument.
    explicit BookQml(const Book& book, QObject* parent = nullptr)
        : QObject(parent)
        , m_book(book)
    {
    }

    uint id() const { return m_book.id(); }
    // Unlike the shelf model, name and description are returned as stored, not through shown().
    QString name() const { return m_book.name(); }
    bool isBought() const { return m_book.purchased(); }
    // Taken from Book::imagePath, not from the shelf model's coverUrl file check.
    QUrl imagePath() const { return m_book.imagePath(); }
    QString description() const { return m_book.description(); }
    uint price() const { return m_book.price(); }
    bool isDownloaded() const { return m_book.downloaded(); }
    bool isReady() const { return m_book.isReady(); }
    uint lastDbVersion() const { return m_book.lastDbVersion(); }
    uint currentDbVersion() const { return m_book.currentDbVersion(); }

private:
    Book m_book;
};
