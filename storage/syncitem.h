// A bookmark, note or reading place as the account's sync knows it, and a
// change made on this computer that the server has not acknowledged yet.
// An item is known on every computer by its kind, book and hadith (a place by
// its book alone, hadith 0).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class SyncKind { Bookmark, Note, Place };

// "bookmark", "note", "place": the names the server uses.
QString syncKindName(SyncKind kind);
std::optional<SyncKind> syncKindFromName(const QString& name);

// A place's value as it travels: "baab:hadith", hadith 0 for a baab's start.
QString placeValue(quint32 baabId, quint32 hadithId);
// False unless value is "baab:hadith" with a baab of at least 1.
bool readPlaceValue(const QString& value, quint32& baabId, quint32& hadithId);

struct SyncItem
{
    SyncKind kind = SyncKind::Bookmark;
    quint32 bookId = 0;
    quint32 hadithId = 0;
    // A note's text; a place's "baab:hadith"; empty for a bookmark.
    QString value;
    bool removed = false;
    // The server's order of changes for the account.
    qint64 seq = 0;
};

struct PendingChange
{
    // Chosen here; the server applies a change id once, so sending it again is harmless.
    QString id;
    SyncKind kind = SyncKind::Bookmark;
    quint32 bookId = 0;
    quint32 hadithId = 0;
    QString value;
    bool removed = false;
    // The item's sequence number as this computer last saw it (0: never).
    qint64 baseSeq = 0;
};

// One page of the server's answer to an exchange.
struct SyncAnswer
{
    QStringList applied;
    QList<SyncItem> items;
    qint64 cursor = 0;
    bool more = false;
};
