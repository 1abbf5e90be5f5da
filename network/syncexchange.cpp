/*
 * Encodes queued changes into a request's JSON and checks a sync answer field by field before any
 * of it is used. readAnswer walks data.applied and data.items and passes each item to readItem,
 * which reads every number through readInteger. The first failure stops the read, puts its reason
 * in error and leaves the answer empty. changesJson also serves RequestBudget, which measures each
 * change as the request form would carry it.
 */
#include "syncexchange.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>

#include <cmath>

namespace SyncExchange {

namespace {

    // The largest integer a JSON number carries exactly.
    constexpr double maxExactInteger = 9007199254740992.0;

    // True only for a finite whole JSON number within low..high, which is then written to out.
    // 3.5, the string "7" and NaN all fail, and with low 1 a 0 fails too.
    bool readInteger(const QJsonValue& value, double low, double high, qint64& out)
    {
        if (!value.isDouble())
            return false;
        const double number = value.toDouble();
        if (!std::isfinite(number) || number != std::floor(number) || number < low || number > high)
            return false;
        out = static_cast<qint64>(number);
        return true;
    }

    // Fills item from one answer object and checks kind, ids, sequence number, removed flag and
    // value against the rules of its kind.
    bool readItem(const QJsonValue& value, qint64 cursor, SyncItem& item, QString& error)
    {
        if (!value.isObject()) {
            error = QStringLiteral("an item is not an object");
            return false;
        }
        const QJsonObject object = value.toObject();
        const std::optional<SyncKind> kind = syncKindFromName(object.value(QLatin1String("kind")).toString());
        if (!kind) {
            error = QStringLiteral("an item has an unknown kind");
            return false;
        }
        item.kind = *kind;
        qint64 book = 0;
        qint64 hadith = 0;
        if (!readInteger(object.value(QLatin1String("book")), 1, 4294967295.0, book)) {
            error = QStringLiteral("an item names no book");
            return false;
        }
        // A place names only a book, so its hadith is not read and hadithId stays 0.
        if (item.kind != SyncKind::Place
            && !readInteger(object.value(QLatin1String("hadith")), 1, 4294967295.0, hadith)) {
            error = QStringLiteral("an item names no hadith");
            return false;
        }
        item.bookId = static_cast<quint32>(book);
        item.hadithId = static_cast<quint32>(hadith);
        // The sequence number must come after the request's cursor: with cursor 10, seq 11 passes
        // and seq 10 fails.
        if (!readInteger(
                object.value(QLatin1String("seq")), static_cast<double>(cursor) + 1, maxExactInteger, item.seq)) {
            error = QStringLiteral("an item has no sequence number after the cursor");
            return false;
        }
        const QJsonValue removed = object.value(QLatin1String("removed"));
        if (!removed.isBool()) {
            error = QStringLiteral("an item does not say whether it was removed");
            return false;
        }
        item.removed = removed.toBool();
        const QJsonValue text = object.value(QLatin1String("value"));
        // A missing value reads as empty text; a value of any other non-string type is refused.
        if (!text.isString() && !text.isUndefined()) {
            error = QStringLiteral("an item's value is not text");
            return false;
        }
        // Removed items and bookmarks keep no text, whatever the answer sent.
        item.value = item.removed || item.kind == SyncKind::Bookmark ? QString() : text.toString();
        if (item.removed)
            return true;
        // The bound is counted in UTF-8 bytes, so 4000 Cyrillic letters at two bytes each already
        // use 8000 of the 8064.
        if (item.kind == SyncKind::Note && (item.value.isEmpty() || item.value.toUtf8().size() > maxItemValueBytes)) {
            error = QStringLiteral("a note is empty or too long");
            return false;
        }
        quint32 baab = 0;
        quint32 placeHadith = 0;
        // Only the check matters here; the baab and hadith that readPlaceValue parses are not
        // kept.
        if (item.kind == SyncKind::Place && !readPlaceValue(item.value, baab, placeHadith)) {
            error = QStringLiteral("a place is no place");
            return false;
        }
        return true;
    }

} // namespace

QByteArray changesJson(const QList<PendingChange>& changes)
{
    QJsonArray list;
    for (const PendingChange& change : changes) {
        // Book and hadith ids go in as qint64, so every quint32 value up to 4294967295 stays a
        // whole JSON number.
        QJsonObject object { { QStringLiteral("id"), change.id }, { QStringLiteral("kind"), syncKindName(change.kind) },
            { QStringLiteral("book"), static_cast<qint64>(change.bookId) },
            { QStringLiteral("removed"), change.removed }, { QStringLiteral("base"), change.baseSeq } };
        // hadith is left out for places, and value for removed changes and bookmarks, matching
        // what readItem accepts in items.
        if (change.kind != SyncKind::Place)
            object.insert(QStringLiteral("hadith"), static_cast<qint64>(change.hadithId));
        if (!change.removed && change.kind != SyncKind::Bookmark)
            object.insert(QStringLiteral("value"), change.value);
        list.append(object);
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

bool RequestBudget::take(const PendingChange& change)
{
    // As the form carries it: percent-encoded, with the comma between changes.
    const int size = int(QUrl::toPercentEncoding(QString::fromUtf8(changesJson({ change }))).size()) + 3;
    // A change that would pass maxRequestBytes is refused and not counted, so a later, smaller
    // change may still fit. For example, with 520000 bytes used, a change measuring 8000 is
    // refused, while one of 4000 is taken.
    if (m_used + size > maxRequestBytes)
        return false;
    m_used += size;
    return true;
}

bool readAnswer(const QJsonObject& root, qint64 cursor, SyncAnswer& answer, QString& error)
{
    // answer is reset first and receives the read result only at the end, so a refusal never
    // leaves a half-read answer behind.
    answer = SyncAnswer();
    const QJsonValue dataValue = root.value(QLatin1String("data"));
    if (!dataValue.isObject()) {
        error = QStringLiteral("the answer has no data");
        return false;
    }
    const QJsonObject data = dataValue.toObject();
    const QJsonValue applied = data.value(QLatin1String("applied"));
    const QJsonValue items = data.value(QLatin1String("items"));
    if (!applied.isArray() || !items.isArray()) {
        error = QStringLiteral("the answer lists no applied changes or items");
        return false;
    }
    // Const arrays: iterating a temporary one would copy it (detach) first.
    const QJsonArray appliedList = applied.toArray();
    const QJsonArray itemList = items.toArray();
    if (appliedList.size() > maxChanges || itemList.size() > maxItems) {
        error = QStringLiteral("the answer lists more than it may");
        return false;
    }
    SyncAnswer read;
    for (const QJsonValue& id : appliedList) {
        // Each applied id must be a non-empty string of at most 64 characters.
        if (!id.isString() || id.toString().isEmpty() || id.toString().size() > 64) {
            error = QStringLiteral("an applied change has no id");
            return false;
        }
        read.applied.append(id.toString());
    }
    // highest starts at the cursor and becomes the largest seq read. With cursor 10 and items 11
    // and 15, the new cursor must be at least 15.
    qint64 highest = cursor;
    for (const QJsonValue& value : itemList) {
        SyncItem item;
        if (!readItem(value, cursor, item, error))
            return false;
        highest = qMax(highest, item.seq);
        read.items.append(item);
    }
    if (!readInteger(data.value(QLatin1String("cursor")), static_cast<double>(highest), maxExactInteger, read.cursor)) {
        error = QStringLiteral("the cursor is missing or before the items");
        return false;
    }
    const QJsonValue more = data.value(QLatin1String("more"));
    if (!more.isBool() && !more.isUndefined()) {
        error = QStringLiteral("\"more\" is not true or false");
        return false;
    }
    // An absent "more" reads as false.
    read.more = more.toBool(false);
    // A page that promises more must bring items and move the cursor past the one sent. Otherwise
    // the next request would ask for the same page again.
    if (read.more && (read.items.isEmpty() || read.cursor <= cursor)) {
        error = QStringLiteral("more pages promised without moving on");
        return false;
    }
    answer = read;
    return true;
}

} // namespace SyncExchange
