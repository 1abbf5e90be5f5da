// Bookmarks, notes and reading places as this computer keeps them, and the
// account's side of their sync: every change made while signed in is queued
// (one waiting change per item, the latest wins) until the server acknowledges
// it; what the server sends is applied unless a change of this computer to the
// same item is still on its way. Works on a DbManager's connection, so it is
// used on that object's thread; its transactions begin by taking the write
// lock, waiting inside SQLite for another connection's writer.
#pragma once

#include "syncitem.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>
#include <map>
#include <optional>
#include <string>

class AccountSyncStore
{
public:
    // userId 0 is nobody signed in: changes wait under 0 for the next account that signs in.
    explicit AccountSyncStore(const QSqlDatabase& connection);

    // ---- What the reader does (userId: the signed-in account, or 0)
    bool setBookmark(quint64 userId, quint32 bookId, quint32 hadithId, bool on);
    // An empty or blank text removes the note. Texts are bounded at maxNoteBytes of UTF-8.
    bool setNote(quint64 userId, quint32 bookId, quint32 hadithId, const QString& text);
    bool setPlace(quint64 userId, quint32 bookId, quint32 baabId, quint32 hadithId);

    QString note(quint32 bookId, quint32 hadithId);
    QHash<quint32, QString> notesOfBook(quint32 bookId);
    struct Place
    {
        quint32 baabId = 0;
        quint32 hadithId = 0;
    };
    std::optional<Place> place(quint32 bookId);

    // ---- The exchange
    // Before an account's sync. Changes made while nobody was signed in join it.
    // At its first sync here, everything shown (bookmarks of older versions,
    // changes made without an account) is queued for it too. When the shown
    // items are another account's (it signed out, or its session lapsed, and this
    // one signed in), they are put away first: that account keeps them, on its
    // server or queued here under its id, and this one's come from its server.
    // Signing out changes nothing here: the items stay shown and usable.
    bool beginAccount(quint64 userId);
    // The account whose items are shown; 0 when they are no account's.
    quint64 shownAccount(bool& ok);
    // Up to limit changes for the next exchange, marked as sent: first those
    // sent before and not acknowledged (again, with the same ids), then new ones,
    // at most one per item. fits, when given, is asked for each in turn and ends
    // the list at the first it refuses (the first change is always taken), so a
    // request stays within a size; choosing and marking are one transaction.
    QList<PendingChange> changesToSend(
        quint64 userId, int limit, const std::function<bool(const PendingChange&)>& fits = {});
    qint64 cursor(quint64 userId);
    // The next exchange, taken with an answer: due says whether there is one
    // (the server has more, or changes wait), changes what it sends.
    struct NextExchange
    {
        int limit = 0;
        std::function<bool(const PendingChange&)> fits;
        bool due = false;
        QList<PendingChange> changes;
    };
    // Applies one page of an answer in one transaction: acknowledged changes
    // leave the queue, the items reach the shown tables (localChanged says
    // whether any did), the cursor moves. With next, the next exchange's changes
    // are taken (as changesToSend takes them) in the same transaction, so that a
    // page costs one flush to disk. Nothing is applied or taken when it fails.
    bool applyAnswer(quint64 userId, const SyncAnswer& answer, bool& localChanged, NextExchange* next = nullptr);
    // Changes not yet acknowledged by the server.
    int pendingCount(quint64 userId);
    // Changes not yet sent at all.
    int waitingCount(quint64 userId);
    // When the account's last exchange ended well here, as stored; invalid when
    // never. An exchange that brought nothing renews it only every five minutes.
    QDateTime lastSynced(quint64 userId);

    static constexpr int maxNoteBytes = 4000;
    // The longest start of text within maxNoteBytes of UTF-8, ending between characters.
    static QString boundedNote(const QString& text);

private:
    using Binder = std::function<void(QSqlQuery&)>;
    using Reader = std::function<void(QSqlQuery&)>;
    bool exec(const char* id, const Binder& bind = {}, const Reader& read = {});
    bool inTransaction(const std::function<bool()>& work, const char* what);
    bool enqueue(quint64 userId, SyncKind kind, quint32 bookId, quint32 hadithId, const QString& value, bool removed);
    qint64 knownSeq(SyncKind kind, quint32 bookId, quint32 hadithId);
    bool hasPending(quint64 userId, SyncKind kind, quint32 bookId, quint32 hadithId);
    // Parts of beginAccount, inside its transaction.
    bool takeOverFrom(quint64 userId, const QList<SyncItem>& unowned);
    bool queueEverythingShown(quint64 userId);
    // The bodies of changesToSend and applyAnswer, inside a transaction.
    bool takeChanges(quint64 userId, int limit, const std::function<bool(const PendingChange&)>& fits,
        QList<PendingChange>& changes);
    bool applyPage(quint64 userId, const SyncAnswer& answer, bool& localChanged);
    bool acknowledge(quint64 userId, const QStringList& ids, QHash<QString, SyncItem>& acknowledged);
    bool followingItems(quint64 userId, QSet<QString>& keys);
    // Makes the shown tables hold the item; changed says whether they did not already.
    bool showItem(const SyncItem& item, bool& changed);
    bool bookmarkExists(quint32 bookId, quint32 hadithId, bool& exists);

    QSqlDatabase m_db;
    std::map<std::string, QSqlQuery> m_prepared;
};
