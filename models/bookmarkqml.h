// One place in the book (kitaab, baab, hadith with their numbers) for the
// bookmark page's header and for jumping there. Handed to QML, which owns it.
#pragma once

#include "bookitems.h"

#include <QObject>

// Exposes seven properties to QML: the ids locate the place, the order numbers are what the header
// shows.
class BookmarkQML : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint kitaabId READ kitaabId WRITE setKitaabId NOTIFY kitaabIdChanged)
    Q_PROPERTY(QString kitaabName READ kitaabName WRITE setKitaabName NOTIFY kitaabNameChanged)
    Q_PROPERTY(uint baabId READ baabId WRITE setBaabId NOTIFY baabIdChanged)
    Q_PROPERTY(uint hadithId READ hadithId WRITE setHadithId NOTIFY hadithIdChanged)
    Q_PROPERTY(uint kitaabOrderNumber READ kitaabOrderNumber WRITE setKitaabOrderNumber NOTIFY kitaabOrderNumberChanged)
    Q_PROPERTY(uint baabOrderNumber READ baabOrderNumber WRITE setBaabOrderNumber NOTIFY baabOrderNumberChanged)
    Q_PROPERTY(uint hadithOrderNumber READ hadithOrderNumber WRITE setHadithOrderNumber NOTIFY hadithOrderNumberChanged)
public:
    explicit BookmarkQML(QObject* parent = nullptr);
    // A QObject cannot be copied itself, so this builds a fresh parentless object holding the same
    // place values.
    BookmarkQML(const BookmarkQML& other);
    // Marked explicit so a Bookmark is never turned into this object implicitly when passed as an
    // argument.
    explicit BookmarkQML(const Bookmark& bookmark, QObject* parent = nullptr);

    uint kitaabId() const { return m_kitaabId; }
    // Returned as stored; this class does not put the name into the reader's alphabet.
    QString kitaabName() const { return m_kitaabName; }
    uint baabId() const { return m_baabId; }
    uint hadithId() const { return m_hadithId; }
    uint kitaabOrderNumber() const { return m_kitaabOrderNumber; }
    uint baabOrderNumber() const { return m_baabOrderNumber; }
    uint hadithOrderNumber() const { return m_hadithOrderNumber; }

    // The values are fixed at construction; the setters store without notifying.
    void setKitaabId(uint value) { m_kitaabId = value; }
    void setKitaabName(const QString& value) { m_kitaabName = value; }
    void setBaabId(uint value) { m_baabId = value; }
    void setHadithId(uint value) { m_hadithId = value; }
    void setKitaabOrderNumber(uint value) { m_kitaabOrderNumber = value; }
    void setBaabOrderNumber(uint value) { m_baabOrderNumber = value; }
    void setHadithOrderNumber(uint value) { m_hadithOrderNumber = value; }

signals:
    // Declared for the NOTIFY clauses; since the setters never emit them, QML sees a new value
    // only when it reads the property again.
    void kitaabIdChanged(uint kitaabId);
    void kitaabNameChanged(const QString& kitaabName);
    void hadithIdChanged(uint hadithId);
    void baabIdChanged(uint baabId);
    void kitaabOrderNumberChanged(uint kitaabOrderNumber);
    void baabOrderNumberChanged(uint baabOrderNumber);
    void hadithOrderNumberChanged(uint hadithOrderNumber);

private:
    // A default-constructed object keeps these zeros and an empty name until the setters run.
    uint m_kitaabId = 0;
    QString m_kitaabName;
    uint m_baabId = 0;
    uint m_hadithId = 0;
    uint m_kitaabOrderNumber = 0;
    uint m_baabOrderNumber = 0;
    uint m_hadithOrderNumber = 0;
};
