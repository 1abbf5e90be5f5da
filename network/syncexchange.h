// The sync exchange's two halves as data, free of I/O: the changes a request
// carries, and the checked reading of an answer. The answer comes from the
// network, so nothing of it is trusted: an answer that is not exactly what the
// server sends is refused whole, with the reason for the log.
#pragma once

#include "syncitem.h"

#include <QByteArray>
#include <QJsonObject>

namespace SyncExchange {

// The most changes one request carries (the server's bound).
constexpr int maxChanges = 500;
// Bounds on what an answer may hold.
constexpr int maxItems = 1000;
// Two texts of a note kept side by side, and the line between them.
constexpr int maxItemValueBytes = 2 * 4000 + 64;

// The "changes" field: [{"id","kind","book","hadith","value","removed","base"}].
QByteArray changesJson(const QList<PendingChange>& changes);

// The most a request's form body carries: the publisher's server reads up to
// 1 MiB for the exchange, and proxies in front of it often refuse more.
constexpr int maxRequestBytes = 512 * 1024;

// Adds changes while the request's form body stays within maxRequestBytes.
class RequestBudget
{
public:
    // base: the bytes of the other fields.
    explicit RequestBudget(int base)
        : m_used(base)
    {
    }
    // Whether the change still fits; if so it is counted.
    bool take(const PendingChange& change);

private:
    int m_used;
};

// Reads an answer's object ({"data": {"applied", "items", "cursor", "more"}})
// for a request sent with cursor. False with a reason when anything is off:
// missing or mistyped fields, an unknown kind, ids out of range, a note past
// its bound, a place that is no place, an item at or before the cursor, a
// cursor that goes back, or more pages promised without moving on.
bool readAnswer(const QJsonObject& root, qint64 cursor, SyncAnswer& answer, QString& error);

} // namespace SyncExchange
