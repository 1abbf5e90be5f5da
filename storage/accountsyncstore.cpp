/*
 * Keeps the reader's bookmarks, notes and reading places in the local database, along with the
 * queue of changes that syncs them with a signed-in account's server. Every statement runs through
 * exec(), which prepares the named SQL from the "sync" document once per object and reuses it.
 * Multi-step work runs inside inTransaction(), which keeps all of a step or none of it. Local
 * edits show the new state through showItem() and queue it through enqueue(), and beginAccount()
 * hands queued and shown items to the account that signs in. changesToSend() and takeChanges()
 * pick at most one change per item and mark them sent; applyAnswer() and applyPage() then consume
 * the server's answer. Consuming an answer deletes acknowledged changes, records server sequence
 * numbers, rebases changes waiting behind them, shows server items no local change overrides, and
 * stores the cursor and sync time.
 */
#include "accountsyncstore.h"

#include "changeid.h"
#include "logmacros.h"
#include "sqlmap.h"
#include "storagelogging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Name of the SQL document that getSqlQuery looks every statement id up in.
const QString syncDoc = QStringLiteral("sync");

void bindItem(QSqlQuery& query, SyncKind kind, quint32 bookId, quint32 hadithId)
{
    // The kind is stored as its name text, which syncKindFromName turns back when rows are read.
    query.bindValue(QStringLiteral(":kind"), syncKindName(kind));
    query.bindValue(QStringLiteral(":book_id"), bookId);
    query.bindValue(QStringLiteral(":hadith_id"), hadithId);
}

void bindUser(QSqlQuery& query, quint64 userId)
{
    query.bindValue(QStringLiteral(":user_id"), userId);
}

// A list bound as one JSON text: statements over many rows read it with json_each.
QString jsonList(const QStringList& values)
{
    // Example: the ids a and b become the compact text ["a","b"].
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}

QString itemKey(SyncKind kind, quint32 bookId, quint32 hadithId)
{
    // Example: a bookmark of book 7, hadith 12 gives "<kind name>:7:12"; used to tell items apart
    // in hashes and sets.
    return QStringLiteral("%1:%2:%3").arg(syncKindName(kind)).arg(bookId).arg(hadithId);
}

} // namespace

AccountSyncStore::AccountSyncStore(const QSqlDatabase& connection)
    : m_db(connection)
{
}

// Binder and Reader are both optional. The reader runs only after a successful exec, and false
// means the statement could not be prepared or run.
bool AccountSyncStore::exec(const char* id, const Binder& bind, const Reader& read)
{
    // Each statement is prepared once per object: an answer's page runs thousands.
    auto prepared = m_prepared.find(id);
    if (prepared == m_prepared.end()) {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        if (!query.prepare(getSqlQuery(syncDoc, QLatin1String(id)))) {
            lCritical(dbManagerLog) << "sync statement not prepared:" << id << query.lastError().text();
            return false;
        }
        // Only a statement that prepared is cached, so a failed prepare is tried again on the next
        // call.
        prepared = m_prepared.emplace(id, query).first;
    }
    QSqlQuery& query = prepared->second;
    if (bind)
        bind(query);
    if (!query.exec()) {
        lCritical(dbManagerLog) << "sync statement failed:" << id << query.lastError().text();
        // Releasing the result on failure too leaves the cached statement ready for its next
        // binding.
        query.finish();
        return false;
    }
    if (read)
        read(query);
    // Done with its rows: the statement holds no read lock meanwhile.
    query.finish();
    return true;
}

// Helpers such as showItem, enqueue and takeChanges open no transaction of their own, so several
// of them compose into one here. A false from work, or a failed commit, rolls everything back.
bool AccountSyncStore::inTransaction(const std::function<bool()>& work, const char* what)
{
    if (!m_db.transaction()) {
        lCritical(dbManagerLog) << what << "could not begin:" << m_db.lastError().text();
        return false;
    }
    if (work() && m_db.commit())
        return true;
    lCritical(dbManagerLog) << what << "failed; nothing of it is kept";
    m_db.rollback();
    return false;
}

// Trims the text, then cuts it to at most maxNoteBytes of UTF-8 without splitting a character.
QString AccountSyncStore::boundedNote(const QString& text)
{
    QString note = text.trimmed();
    // Most notes fit, and they are returned without the per-character walk.
    if (note.toUtf8().size() <= maxNoteBytes)
        return note;
    int bytes = 0;
    int end = 0;
    while (end < note.size()) {
        // A surrogate pair is measured and kept or dropped as one character; a lone high surrogate
        // at the very end counts as one unit.
        const int length = note.at(end).isHighSurrogate() && end + 1 < note.size() ? 2 : 1;
        const int size = note.mid(end, length).toUtf8().size();
        // Example: with one byte of room left, a Cyrillic letter (two UTF-8 bytes) ends the note
        // before it.
        if (bytes + size > maxNoteBytes)
            break;
        bytes += size;
        end += length;
    }
    return note.left(end);
}

// ------------------------------------------------------ reader's changes ---

bool AccountSyncStore::bookmarkExists(quint32 bookId, quint32 hadithId, bool& exists)
{
    return exec(
        "selectBookmarkExists",
        [&](QSqlQuery& q) {
            q.bindValue(QStringLiteral(":book_id"), bookId);
            q.bindValue(QStringLiteral(":hadith_id"), hadithId);
        },
        [&](QSqlQuery& q) { exists = q.next() && q.value(0).toInt() > 0; });
}

bool AccountSyncStore::setBookmark(quint64 userId, quint32 bookId, quint32 hadithId, bool on)
{
    // Zero ids are refused before any write; false here means nothing was stored or queued.
    if (bookId == 0 || hadithId == 0)
        return false;
    return inTransaction(
        [&] {
            // The last field is the server sequence, 0 for a local edit. The change is queued even
            // when the bookmark already showed that state.
            const SyncItem item { SyncKind::Bookmark, bookId, hadithId, QString(), !on, 0 };
            bool changed = false;
            return showItem(item, changed) && enqueue(userId, SyncKind::Bookmark, bookId, hadithId, QString(), !on);
        },
        "setBookmark");
}

bool AccountSyncStore::setNote(quint64 userId, quint32 bookId, quint32 hadithId, const QString& text)
{
    if (bookId == 0 || hadithId == 0)
        return false;
    const QString note = boundedNote(text);
    return inTransaction(
        [&] {
            // A note that is empty after trimming is a removal, both shown and queued.
            const SyncItem item { SyncKind::Note, bookId, hadithId, note, note.isEmpty(), 0 };
            bool changed = false;
            return showItem(item, changed) && enqueue(userId, SyncKind::Note, bookId, hadithId, note, note.isEmpty());
        },
        "setNote");
}

bool AccountSyncStore::setPlace(quint64 userId, quint32 bookId, quint32 baabId, quint32 hadithId)
{
    if (bookId == 0 || baabId == 0)
        return false;
    return inTransaction(
        [&] {
            // A place belongs to a whole book, so its hadith id is 0. Its chapter and hadith
            // travel packed in the value, which showItem unpacks with readPlaceValue.
            const SyncItem item { SyncKind::Place, bookId, 0, placeValue(baabId, hadithId), false, 0 };
            bool changed = false;
            // The same place again (the window stores it often) queues nothing.
            return showItem(item, changed)
                && (!changed || enqueue(userId, SyncKind::Place, bookId, 0, item.value, false));
        },
        "setPlace");
}

QString AccountSyncStore::note(quint32 bookId, quint32 hadithId)
{
    // An empty string comes back both when there is no note and when the statement fails.
    QString text;
    exec(
        "selectNote",
        [&](QSqlQuery& q) {
            q.bindValue(QStringLiteral(":book_id"), bookId);
            q.bindValue(QStringLiteral(":hadith_id"), hadithId);
        },
        [&](QSqlQuery& q) {
            if (q.next())
                text = q.value(0).toString();
        });
    return text;
}

QHash<quint32, QString> AccountSyncStore::notesOfBook(quint32 bookId)
{
    QHash<quint32, QString> notes;
    exec(
        "selectNotesOfBook", [&](QSqlQuery& q) { q.bindValue(QStringLiteral(":book_id"), bookId); },
        [&](QSqlQuery& q) {
            while (q.next())
                notes.insert(q.value(0).toUInt(), q.value(1).toString());
        });
    return notes;
}

std::optional<AccountSyncStore::Place> AccountSyncStore::place(quint32 bookId)
{
    // std::nullopt means the book has no stored place, or the read failed.
    std::optional<Place> found;
    exec(
        "selectPlace", [&](QSqlQuery& q) { q.bindValue(QStringLiteral(":book_id"), bookId); },
        [&](QSqlQuery& q) {
            if (q.next())
                found = Place { q.value(0).toUInt(), q.value(1).toUInt() };
        });
    return found;
}

// ---------------------------------------------------------------- queue ---

qint64 AccountSyncStore::knownSeq(SyncKind kind, quint32 bookId, quint32 hadithId)
{
    // 0 when the item's server sequence has never been recorded; upsertKnownItems in applyPage
    // records it.
    qint64 seq = 0;
    exec(
        "selectKnown", [&](QSqlQuery& q) { bindItem(q, kind, bookId, hadithId); },
        [&](QSqlQuery& q) {
            if (q.next())
                seq = q.value(0).toLongLong();
        });
    return seq;
}

bool AccountSyncStore::hasPending(quint64 userId, SyncKind kind, quint32 bookId, quint32 hadithId)
{
    // True for any queued change of the item, whether or not it was sent already.
    bool found = false;
    exec(
        "selectPendingOfItem",
        [&](QSqlQuery& q) {
            bindUser(q, userId);
            bindItem(q, kind, bookId, hadithId);
        },
        [&](QSqlQuery& q) { found = q.next(); });
    return found;
}

bool AccountSyncStore::enqueue(
    quint64 userId, SyncKind kind, quint32 bookId, quint32 hadithId, const QString& value, bool removed)
{
    // Changes made while nobody is signed in wait under user 0 for the next account to sign in.
    QString waitingId;
    bool sentOne = false;
    // Column 1 equal to 1 marks a row already sent; any other row is still waiting, and its id is
    // kept.
    const bool read = exec(
        "selectPendingOfItem",
        [&](QSqlQuery& q) {
            bindUser(q, userId);
            bindItem(q, kind, bookId, hadithId);
        },
        [&](QSqlQuery& q) {
            while (q.next()) {
                if (q.value(1).toInt() == 1)
                    sentOne = true;
                else
                    waitingId = q.value(0).toString();
            }
        });
    if (!read)
        return false;
    // A change not sent yet takes the newer state: the server needs only the last one.
    if (!waitingId.isEmpty()) {
        return exec("updatePending", [&](QSqlQuery& q) {
            // A null value is stored as an empty string so the column always holds text.
            q.bindValue(QStringLiteral(":value"), value.isNull() ? QStringLiteral("") : value);
            q.bindValue(QStringLiteral(":removed"), removed ? 1 : 0);
            q.bindValue(QStringLiteral(":change_id"), waitingId);
        });
    }
    // Behind a change on its way, this one waits for its acknowledgement and
    // then builds on it (see applyAnswer).
    const qint64 base = knownSeq(kind, bookId, hadithId);
    return exec("insertPending", [&](QSqlQuery& q) {
        q.bindValue(QStringLiteral(":change_id"), ChangeId::next());
        bindUser(q, userId);
        bindItem(q, kind, bookId, hadithId);
        q.bindValue(QStringLiteral(":value"), value.isNull() ? QStringLiteral("") : value);
        q.bindValue(QStringLiteral(":removed"), removed ? 1 : 0);
        q.bindValue(QStringLiteral(":base_seq"), base);
        q.bindValue(QStringLiteral(":after_sent"), sentOne ? 1 : 0);
    });
}

quint64 AccountSyncStore::shownAccount(bool& ok)
{
    // Tells which account's items the local tables show; 0 means none, or that this could not be
    // told.
    quint64 account = 0;
    bool stored = false;
    ok = exec("selectShownAccount", {}, [&](QSqlQuery& q) {
        if (q.next()) {
            stored = true;
            account = q.value(0).toULongLong();
        }
    });
    if (!ok || stored)
        return account;
    // Kept by a version that did not record it: the one account that synced here, if there is one.
    QList<quint64> synced;
    ok = exec("selectStateUsers", {}, [&](QSqlQuery& q) {
        while (q.next())
            synced.append(q.value(0).toULongLong());
    });
    // Several synced accounts are ambiguous, so 0 is returned. A failed read also leaves the list
    // empty and ok false.
    return synced.size() == 1 ? synced.first() : 0;
}

bool AccountSyncStore::beginAccount(quint64 userId)
{
    // User 0 stands for the signed-out owner and cannot begin an account.
    if (userId == 0)
        return false;
    return inTransaction(
        [&] {
            bool ok = false;
            const quint64 shown = shownAccount(ok);
            QList<SyncItem> unowned;
            if (!ok
                || !exec(
                    "selectPendingOfUser", [&](QSqlQuery& q) { bindUser(q, 0); },
                    [&](QSqlQuery& q) {
                        while (q.next()) {
                            // Rows whose kind name is not recognised are left out of the move.
                            const std::optional<SyncKind> kind = syncKindFromName(q.value(0).toString());
                            if (kind)
                                unowned.append({ *kind, q.value(1).toUInt(), q.value(2).toUInt(), q.value(3).toString(),
                                    q.value(4).toInt() != 0, 0 });
                        }
                    }))
                return false;
            // takeOverFrom deletes this account's state row. The selectState check below then
            // finds none, so queueEverythingShown finds the moved items already pending and only
            // inserts a fresh state row.
            if (shown != 0 && shown != userId && !takeOverFrom(userId, unowned))
                return false;
            // What was changed while nobody was signed in joins this account, the latest change of
            // an item winning.
            for (const SyncItem& item : qAsConst(unowned)) {
                if (!enqueue(userId, item.kind, item.bookId, item.hadithId, item.value, item.removed))
                    return false;
            }
            // The user-0 rows are deleted only after all were queued again; any failure rolls
            // back, and they stay where they were.
            if (!unowned.isEmpty() && !exec("deletePendingOfUser", [&](QSqlQuery& q) { bindUser(q, 0); }))
                return false;
            bool known = false;
            if (!exec(
                    "selectState", [&](QSqlQuery& q) { bindUser(q, userId); }, [&](QSqlQuery& q) { known = q.next(); }))
                return false;
            if (!known && !queueEverythingShown(userId))
                return false;
            // Every sync begins here: the usual one (the same account, nothing made signed out)
            // writes nothing.
            return shown == userId || exec("updateShownAccount", [&](QSqlQuery& q) { bindUser(q, userId); });
        },
        "beginAccount");
}

bool AccountSyncStore::takeOverFrom(quint64 userId, const QList<SyncItem>& unowned)
{
    // The items shown are another account's: it keeps them (on its server, or queued here under
    // its id until its next sign-in) and none of them reaches this one. This account's come from
    // its server, all of them again. What nobody's account holds stays shown.
    if (!(exec("clearBookmarks") && exec("clearNotes") && exec("clearPlaces") && exec("clearKnown")
            && exec("deleteState", [&](QSqlQuery& q) { bindUser(q, userId); })))
        return false;
    // The unowned items were read before the tables were cleared, so changes made while signed out
    // survive the wipe and stay shown.
    for (const SyncItem& item : unowned) {
        bool changed = false;
        if (!showItem(item, changed))
            return false;
    }
    return true;
}

bool AccountSyncStore::queueEverythingShown(quint64 userId)
{
    // The first sync of the account here: what is kept here (bookmarks of older versions, changes
    // made without an account) joins it.
    QList<SyncItem> kept;
    const bool read = exec("selectAllBookmarks", {}, [&](QSqlQuery& q) {
        while (q.next())
            kept.append({ SyncKind::Bookmark, q.value(0).toUInt(), q.value(1).toUInt(), QString(), false, 0 });
    }) && exec("selectAllNotes", {}, [&](QSqlQuery& q) {
        while (q.next())
            kept.append({ SyncKind::Note, q.value(0).toUInt(), q.value(1).toUInt(), q.value(2).toString(), false, 0 });
    }) && exec("selectAllPlaces", {}, [&](QSqlQuery& q) {
        while (q.next())
            kept.append({ SyncKind::Place, q.value(0).toUInt(), 0, placeValue(q.value(1).toUInt(), q.value(2).toUInt()),
                false, 0 });
    });
    if (!read)
        return false;
    for (const SyncItem& item : qAsConst(kept)) {
        // Items with zero ids are skipped; only a place may have hadith id 0.
        if (item.bookId == 0 || (item.kind != SyncKind::Place && item.hadithId == 0))
            continue;
        // An item with a queued change is skipped, because enqueue would overwrite that waiting
        // change with the older shown state.
        if (hasPending(userId, item.kind, item.bookId, item.hadithId))
            continue;
        if (!enqueue(userId, item.kind, item.bookId, item.hadithId, item.value, false))
            return false;
    }
    // The state row marks the first sync as done, so beginAccount does not queue everything again.
    return exec("insertState", [&](QSqlQuery& q) { bindUser(q, userId); });
}

QList<PendingChange> AccountSyncStore::changesToSend(
    quint64 userId, int limit, const std::function<bool(const PendingChange&)>& fits)
{
    QList<PendingChange> changes;
    // Marking as sent happens inside the transaction, so on failure no change is left marked and
    // none is returned.
    if (!inTransaction([&] { return takeChanges(userId, limit, fits, changes); }, "changesToSend"))
        changes.clear();
    return changes;
}

bool AccountSyncStore::takeChanges(
    quint64 userId, int limit, const std::function<bool(const PendingChange&)>& fits, QList<PendingChange>& changes)
{
    QSet<QString> items;
    const bool read = exec(
        "selectSendable",
        [&](QSqlQuery& q) {
            bindUser(q, userId);
            q.bindValue(QStringLiteral(":limit"), limit);
        },
        [&](QSqlQuery& q) {
            while (q.next()) {
                PendingChange change;
                change.id = q.value(0).toString();
                const std::optional<SyncKind> kind = syncKindFromName(q.value(1).toString());
                // Rows with an unknown kind are neither sent nor marked sent.
                if (!kind)
                    continue;
                change.kind = *kind;
                change.bookId = q.value(2).toUInt();
                change.hadithId = q.value(3).toUInt();
                change.value = q.value(4).toString();
                change.removed = q.value(5).toInt() != 0;
                change.baseSeq = q.value(6).toLongLong();
                // One change per item in one exchange: the server orders them by arrival.
                const QString key = itemKey(change.kind, change.bookId, change.hadithId);
                // Example: rows A and B of one item and C of another: A goes, B is skipped, C goes
                // if it fits.
                if (items.contains(key))
                    continue;
                // The first change goes whatever its size: a request is never empty for it.
                if (fits && !fits(change) && !changes.isEmpty())
                    break;
                items.insert(key);
                changes.append(change);
            }
        });
    if (!read)
        return false;
    QStringList sent;
    for (const PendingChange& change : qAsConst(changes))
        sent << change.id;
    // With nothing taken there is nothing to mark.
    return sent.isEmpty()
        || exec("markSent", [&](QSqlQuery& q) { q.bindValue(QStringLiteral(":ids"), jsonList(sent)); });
}

qint64 AccountSyncStore::cursor(quint64 userId)
{
    qint64 value = 0;
    exec(
        "selectState", [&](QSqlQuery& q) { bindUser(q, userId); },
        [&](QSqlQuery& q) {
            // Column 0 of the state row is the cursor; no row gives 0.
            if (q.next())
                value = q.value(0).toLongLong();
        });
    return value;
}

QDateTime AccountSyncStore::lastSynced(quint64 userId)
{
    QDateTime when;
    exec(
        "selectState", [&](QSqlQuery& q) { bindUser(q, userId); },
        [&](QSqlQuery& q) {
            // Column 1 holds milliseconds since the epoch; a missing row or a null value gives an
            // invalid QDateTime.
            if (q.next() && !q.value(1).isNull())
                when = QDateTime::fromMSecsSinceEpoch(q.value(1).toLongLong());
        });
    return when;
}

int AccountSyncStore::pendingCount(quint64 userId)
{
    int total = 0;
    exec(
        "countPending", [&](QSqlQuery& q) { bindUser(q, userId); },
        [&](QSqlQuery& q) { total = q.next() ? q.value(0).toInt() : 0; });
    return total;
}

int AccountSyncStore::waitingCount(quint64 userId)
{
    int total = 0;
    exec(
        "countWaiting", [&](QSqlQuery& q) { bindUser(q, userId); },
        [&](QSqlQuery& q) { total = q.next() ? q.value(0).toInt() : 0; });
    return total;
}

// Makes the local tables show the item's state and writes only when that state differs. changed
// reports whether it did; false means a read or write failed, or a place value could not be read.
bool AccountSyncStore::showItem(const SyncItem& item, bool& changed)
{
    const auto bindBookHadith = [&](QSqlQuery& q) {
        q.bindValue(QStringLiteral(":book_id"), item.bookId);
        q.bindValue(QStringLiteral(":hadith_id"), item.hadithId);
    };
    switch (item.kind) {
    case SyncKind::Bookmark: {
        bool exists = false;
        if (!bookmarkExists(item.bookId, item.hadithId, exists))
            return false;
        // Example: a bookmark that exists and is to be removed gives exists == removed == true, so
        // changed is true and the row is deleted.
        changed = exists == item.removed;
        if (!changed)
            return true;
        return item.removed ? exec("deleteBookmarkOfItem", bindBookHadith)
                            : exec("insertBookmarkOfItem", bindBookHadith);
    }
    case SyncKind::Note: {
        const QString shown = note(item.bookId, item.hadithId);
        const QString wanted = item.removed ? QString() : item.value;
        changed = shown != wanted;
        if (!changed)
            return true;
        // A removed note and an empty note both delete the row.
        if (wanted.isEmpty())
            return exec("deleteNote", bindBookHadith);
        return exec("upsertNote", [&](QSqlQuery& q) {
            bindBookHadith(q);
            q.bindValue(QStringLiteral(":text"), wanted);
        });
    }
    case SyncKind::Place: {
        const std::optional<Place> shown = place(item.bookId);
        if (item.removed) {
            changed = shown.has_value();
            return !changed
                || exec("deletePlace", [&](QSqlQuery& q) { q.bindValue(QStringLiteral(":book_id"), item.bookId); });
        }
        Place wanted;
        // An unreadable packed value fails the step, and the surrounding transaction rolls back.
        if (!readPlaceValue(item.value, wanted.baabId, wanted.hadithId))
            return false;
        changed = !shown || shown->baabId != wanted.baabId || shown->hadithId != wanted.hadithId;
        return !changed || exec("upsertPlace", [&](QSqlQuery& q) {
            q.bindValue(QStringLiteral(":book_id"), item.bookId);
            q.bindValue(QStringLiteral(":baab_id"), wanted.baabId);
            q.bindValue(QStringLiteral(":hadith_id"), wanted.hadithId);
        });
    }
    }
    // Reached only by a kind outside the three handled above.
    return false;
}

bool AccountSyncStore::applyAnswer(quint64 userId, const SyncAnswer& answer, bool& localChanged, NextExchange* next)
{
    // The outputs are reset first, so every early return leaves them cleared.
    localChanged = false;
    if (next) {
        next->due = false;
        next->changes.clear();
    }
    // Nothing new: a write (and the disk's flush) only to renew the time, at most every few minutes.
    const QDateTime last = lastSynced(userId);
    // Example: an empty answer, the same cursor and a last sync two minutes ago is nothing new.
    // Six minutes ago would run applyPage only to renew the sync time.
    const bool nothingNew = answer.applied.isEmpty() && answer.items.isEmpty() && answer.cursor == cursor(userId)
        && last.isValid() && last.msecsTo(QDateTime::currentDateTime()) < 5 * 60 * 1000;
    // With nothing new, no further page and nothing waiting, the database is not touched at all.
    if (nothingNew && !answer.more && (!next || waitingCount(userId) == 0))
        return true;
    const bool ok = inTransaction(
        [&] {
            if (!nothingNew && !applyPage(userId, answer, localChanged))
                return false;
            if (!next)
                return true;
            next->due = answer.more || waitingCount(userId) > 0;
            // The next batch is taken in the same transaction, so its marking as sent commits or
            // rolls back together with this page.
            return !next->due || takeChanges(userId, next->limit, next->fits, next->changes);
        },
        "applyAnswer");
    if (!ok) {
        // The rollback undid everything, so the outputs must not report changes that were not
        // kept.
        localChanged = false;
        if (next) {
            next->due = false;
            next->changes.clear();
        }
    }
    return ok;
}

bool AccountSyncStore::acknowledge(quint64 userId, const QStringList& ids, QHash<QString, SyncItem>& acknowledged)
{
    // No ids means nothing to look up or delete, and that counts as success.
    if (ids.isEmpty())
        return true;
    const auto bindIds = [&](QSqlQuery& q) {
        bindUser(q, userId);
        q.bindValue(QStringLiteral(":ids"), jsonList(ids));
    };
    // Ids acknowledged before, or never this computer's, match nothing.
    return exec("selectPendingByIds", bindIds, [&](QSqlQuery& q) {
        while (q.next()) {
            const std::optional<SyncKind> kind = syncKindFromName(q.value(0).toString());
            if (!kind)
                continue;
            const SyncItem sent { *kind, q.value(1).toUInt(), q.value(2).toUInt(), q.value(3).toString(),
                q.value(4).toInt() != 0, q.value(5).toLongLong() };
            // A later row of the same item replaces an earlier one in the map.
            acknowledged.insert(itemKey(sent.kind, sent.bookId, sent.hadithId), sent);
        }
    }) && exec("deletePendingByIds", bindIds);
}

bool AccountSyncStore::followingItems(quint64 userId, QSet<QString>& keys)
{
    // Collects the item keys that the selectFollowing statement lists for this user, for the
    // rebase test in applyPage.
    return exec(
        "selectFollowing", [&](QSqlQuery& q) { bindUser(q, userId); },
        [&](QSqlQuery& q) {
            while (q.next()) {
                const std::optional<SyncKind> kind = syncKindFromName(q.value(0).toString());
                if (kind)
                    keys.insert(itemKey(*kind, q.value(1).toUInt(), q.value(2).toUInt()));
            }
        });
}

bool AccountSyncStore::applyPage(quint64 userId, const SyncAnswer& answer, bool& localChanged)
{
    // What this computer's acknowledged changes made of their items, and the
    // items that have a change waiting behind one of them.
    QHash<QString, SyncItem> acknowledged;
    QSet<QString> following;
    // Both are read before any item is shown, while the acknowledged rows and their followers
    // still describe the state before this page.
    if (!acknowledge(userId, answer.applied, acknowledged) || !followingItems(userId, following))
        return false;
    if (!answer.items.isEmpty()) {
        // Written out by hand: numbers stay integers (a JSON number of Qt is a double).
        QStringList known;
        for (const SyncItem& item : answer.items)
            known << QStringLiteral("[\"%1\",%2,%3,%4]")
                         .arg(syncKindName(item.kind))
                         .arg(item.bookId)
                         .arg(item.hadithId)
                         .arg(item.seq);
        const QString items = QLatin1Char('[') + known.join(QLatin1Char(',')) + QLatin1Char(']');
        if (!exec("upsertKnownItems", [&](QSqlQuery& q) { q.bindValue(QStringLiteral(":items"), items); }))
            return false;
    }
    for (const SyncItem& item : answer.items) {
        const QString key = itemKey(item.kind, item.bookId, item.hadithId);
        const auto mine = acknowledged.constFind(key);
        // A change made here after the acknowledged one builds on it when the
        // server's item is still what that change made of it.
        if (mine != acknowledged.cend() && following.contains(key) && mine->removed == item.removed
            && (item.removed || mine->value == item.value)) {
            if (!exec("rebaseFollowing", [&](QSqlQuery& q) {
                    q.bindValue(QStringLiteral(":base_seq"), item.seq);
                    bindUser(q, userId);
                    bindItem(q, item.kind, item.bookId, item.hadithId);
                }))
                return false;
        }
        // A change of this computer still on its way decides what is shown.
        if (hasPending(userId, item.kind, item.bookId, item.hadithId))
            continue;
        bool changed = false;
        if (!showItem(item, changed))
            return false;
        // Stays true once any item on the page changed what is shown.
        localChanged = localChanged || changed;
    }
    // Behind an acknowledged change whose item came on no page: it keeps
    // the older base, so the server keeps both texts rather than losing one.
    return exec("releaseFollowing", [&](QSqlQuery& q) { bindUser(q, userId); })
        && exec("updateState", [&](QSqlQuery& q) {
               bindUser(q, userId);
               // The cursor and time are stored last, only after every item of the page was
               // applied.
               q.bindValue(QStringLiteral(":cursor"), answer.cursor);
               q.bindValue(QStringLiteral(":synced_at"), QDateTime::currentMSecsSinceEpoch());
           });
}
