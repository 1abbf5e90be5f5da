// Bookmarks, notes and places as this computer keeps them for the account's
// sync: the queue (one waiting change per item, ids kept until acknowledged),
// what an answer does to the shown tables, the first sync of an account, and
// whose items are shown when accounts sign out and in.
#include "accountsyncstore.h"
#include "changeid.h"
#include "dbmanager.h"
#include "sqlmap.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QThread>

#include <QtTest>
#include <memory>

namespace {

constexpr quint64 user = 42;

SyncItem item(SyncKind kind, quint32 book, quint32 hadith, const QString& value, qint64 seq, bool removed = false)
{
    return SyncItem { kind, book, hadith, value, removed, seq };
}

QString describe(const QList<PendingChange>& changes)
{
    QStringList parts;
    for (const PendingChange& c : changes)
        parts << QStringLiteral("%1:%2:%3=%4%5@%6")
                     .arg(syncKindName(c.kind))
                     .arg(c.bookId)
                     .arg(c.hadithId)
                     .arg(c.removed ? QStringLiteral("-") : QStringLiteral("+"))
                     .arg(c.value)
                     .arg(c.baseSeq);
    return parts.join(QLatin1Char(' '));
}

QStringList ids(const QList<PendingChange>& changes)
{
    QStringList list;
    for (const PendingChange& c : changes)
        list << c.id;
    return list;
}

// What SQLite plans for one of the sync statements, its steps joined by "; ".
QString planOf(const QSqlDatabase& connection, const QString& statementId)
{
    const QString sql = getSqlQuery(QStringLiteral("sync"), statementId);
    QSqlQuery query(connection);
    if (sql.isEmpty() || !query.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
        return QStringLiteral("not prepared: ") + query.lastError().text();
    static const QRegularExpression placeholder(QStringLiteral(":(\\w+)"));
    for (auto it = placeholder.globalMatch(sql); it.hasNext();) {
        const QString name = it.next().captured(0);
        query.bindValue(name,
            name == QLatin1String(":ids") || name == QLatin1String(":items") ? QVariant(QStringLiteral("[]"))
                                                                             : QVariant(1));
    }
    if (!query.exec())
        return QStringLiteral("not run: ") + query.lastError().text();
    QStringList steps;
    while (query.next())
        steps << query.value(3).toString();
    return steps.join(QLatin1String("; "));
}

} // namespace

class TestAccountSyncStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbManager> m_db;
    std::unique_ptr<AccountSyncStore> m_store;

private slots:
    void init()
    {
        TestSupport::freshAppDataLocation();
        m_db = std::make_unique<DbManager>();
        m_db->initDb();
        m_store = std::make_unique<AccountSyncStore>(m_db->connection());
    }
    void cleanup()
    {
        m_store.reset();
        m_db.reset();
    }

    // Without an account a change waits for the next one to sign in; a change
    // made while a change of the same item waits unsent replaces it, so the
    // server hears only the last state.
    void changesOfOneItemWaitAsOne()
    {
        QVERIFY(m_store->setBookmark(0, 3, 101, true));
        QCOMPARE(m_store->pendingCount(0), 1);
        QCOMPARE(m_db->getBookmarkList(3), QStringLiteral("101"));

        QVERIFY(m_store->beginAccount(user));
        QVERIFY(m_store->setBookmark(user, 3, 101, false));
        QVERIFY(m_store->setBookmark(user, 3, 101, true));
        QVERIFY(m_store->setNote(user, 3, 101, QStringLiteral("  биринчи  ")));
        QVERIFY(m_store->setNote(user, 3, 101, QStringLiteral("иккинчи")));
        QVERIFY(m_store->setPlace(user, 3, 11, 102));
        QVERIFY(m_store->setPlace(user, 3, 11, 102));
        QCOMPARE(m_store->pendingCount(user), 3);
        QCOMPARE(describe(m_store->changesToSend(user, 500)),
            QStringLiteral("bookmark:3:101=+@0 note:3:101=+иккинчи@0 place:3:0=+11:102@0"));
        QCOMPARE(m_store->note(3, 101), QStringLiteral("иккинчи"));
        QCOMPARE(m_store->place(3)->baabId, 11u);
    }

    // Sent and not acknowledged (the answer was lost): sent again with the same
    // ids. A change made meanwhile waits behind it, and takes the server's
    // number of the item once the first is acknowledged with the state it made.
    void unacknowledgedChangesGoAgainAndLaterOnesBuildOnThem()
    {
        QVERIFY(m_store->beginAccount(user));
        QVERIFY(m_store->setNote(user, 3, 7, QStringLiteral("A")));
        const QList<PendingChange> first = m_store->changesToSend(user, 500);
        QCOMPARE(first.size(), 1);
        QVERIFY(m_store->setNote(user, 3, 7, QStringLiteral("AB")));
        QCOMPARE(ids(m_store->changesToSend(user, 500)), ids(first));
        QCOMPARE(m_store->pendingCount(user), 2);

        bool changed = true;
        SyncAnswer answer;
        answer.applied = ids(first);
        answer.items = { item(SyncKind::Note, 3, 7, QStringLiteral("A"), 5) };
        answer.cursor = 5;
        QVERIFY(m_store->applyAnswer(user, answer, changed));
        QVERIFY(!changed); // the note shown is the newer one, still on its way
        QCOMPARE(m_store->note(3, 7), QStringLiteral("AB"));
        QCOMPARE(describe(m_store->changesToSend(user, 500)), QStringLiteral("note:3:7=+AB@5"));
        QCOMPARE(m_store->cursor(user), 5);
    }

    // The item came back changed by another computer after ours: the waiting
    // change keeps its older base, so the server keeps both texts.
    void aLaterChangeElsewhereKeepsTheOlderBase()
    {
        QVERIFY(m_store->beginAccount(user));
        QVERIFY(m_store->setNote(user, 3, 7, QStringLiteral("A")));
        const QList<PendingChange> first = m_store->changesToSend(user, 500);
        QVERIFY(m_store->setNote(user, 3, 7, QStringLiteral("AB")));
        SyncAnswer answer;
        answer.applied = ids(first);
        answer.items = { item(SyncKind::Note, 3, 7, QStringLiteral("C"), 6) };
        answer.cursor = 6;
        bool changed = false;
        QVERIFY(m_store->applyAnswer(user, answer, changed));
        QCOMPARE(describe(m_store->changesToSend(user, 500)), QStringLiteral("note:3:7=+AB@0"));
    }

    // What other computers did reaches the shown tables; a removal removes.
    void answersReachTheShownTables()
    {
        QVERIFY(m_store->beginAccount(user));
        SyncAnswer answer;
        answer.items = { item(SyncKind::Bookmark, 3, 101, {}, 1), item(SyncKind::Note, 3, 102, QStringLiteral("n"), 2),
            item(SyncKind::Place, 3, 0, QStringLiteral("11:102"), 3), item(SyncKind::Bookmark, 4, 5, {}, 4) };
        answer.cursor = 4;
        bool changed = false;
        QVERIFY(m_store->applyAnswer(user, answer, changed));
        QVERIFY(changed);
        QCOMPARE(m_db->getBookmarkList(3), QStringLiteral("101"));
        QCOMPARE(m_store->notesOfBook(3).value(102), QStringLiteral("n"));
        QCOMPARE(m_store->place(3)->hadithId, 102u);

        answer.items = { item(SyncKind::Bookmark, 3, 101, {}, 5, true), item(SyncKind::Note, 3, 102, {}, 6, true),
            item(SyncKind::Bookmark, 4, 5, {}, 7) };
        answer.cursor = 7;
        QVERIFY(m_store->applyAnswer(user, answer, changed));
        QVERIFY(changed);
        QCOMPARE(m_db->getBookmarkList(3), QString());
        QVERIFY(m_store->notesOfBook(3).isEmpty());
        QCOMPARE(m_db->getBookmarkList(4), QStringLiteral("5")); // once, not twice
        // The same page again changes nothing.
        QVERIFY(m_store->applyAnswer(user, answer, changed));
        QVERIFY(!changed);
        // Base numbers come from what was heard: a new change builds on seq 5.
        QVERIFY(m_store->setBookmark(user, 3, 101, true));
        QCOMPARE(describe(m_store->changesToSend(user, 500)), QStringLiteral("bookmark:3:101=+@5"));
    }

    // The first sync of an account here takes what was kept before (bookmarks
    // of older versions, notes and places made without an account); a second
    // beginning queues nothing again.
    void firstSyncTakesWhatWasKeptBefore()
    {
        m_db->insertHadith_Bookmark(101, 3); // as older versions stored it
        QVERIFY(m_store->setNote(0, 3, 102, QStringLiteral("эски изоҳ")));
        QVERIFY(m_store->setPlace(0, 3, 11, 0));
        QVERIFY(m_store->beginAccount(user));
        // Those made without an account first, as they were made; then what older versions kept.
        QCOMPARE(describe(m_store->changesToSend(user, 500)),
            QStringLiteral("note:3:102=+эски изоҳ@0 place:3:0=+11:0@0 bookmark:3:101=+@0"));
        QVERIFY(m_store->beginAccount(user));
        QCOMPARE(m_store->pendingCount(user), 3);
    }

    // Signing out (or a session the server no longer knows) changes nothing
    // here: the account's items stay shown and usable; what is changed meanwhile
    // joins the account at its next sign-in, building on what it heard.
    void signingOutKeepsEverythingAndTheSameAccountGoesOn()
    {
        QVERIFY(m_store->beginAccount(user));
        SyncAnswer answer;
        answer.items
            = { item(SyncKind::Bookmark, 3, 101, {}, 1), item(SyncKind::Note, 3, 101, QStringLiteral("n"), 2) };
        answer.cursor = 2;
        bool changed = false;
        QVERIFY(m_store->applyAnswer(user, answer, changed));
        // Signed out: a note is edited and a bookmark added without an account.
        QVERIFY(m_store->setNote(0, 3, 101, QStringLiteral("n, ўзгарди")));
        QVERIFY(m_store->setBookmark(0, 3, 7, true));
        QCOMPARE(m_db->getBookmarkList(3), QStringLiteral("7,101"));
        QCOMPARE(m_store->notesOfBook(3).value(101), QStringLiteral("n, ўзгарди"));
        QVERIFY(m_store->beginAccount(user));
        QCOMPARE(m_db->getBookmarkList(3), QStringLiteral("7,101"));
        QCOMPARE(m_store->cursor(user), 2);
        QCOMPARE(
            describe(m_store->changesToSend(user, 500)), QStringLiteral("note:3:101=+n, ўзгарди@2 bookmark:3:7=+@0"));
        QCOMPARE(m_store->pendingCount(0), 0);
    }

    // Another account signs in: the items shown are the one before's and none of
    // them reaches the new account; that one keeps its queue for its next
    // sign-in, when the same holds the other way round. What was made while
    // nobody was signed in stays shown and joins the account that signs in.
    void anotherAccountNeverGetsTheItemsOfTheOneBefore()
    {
        constexpr quint64 other = user + 1;
        QVERIFY(m_store->beginAccount(user));
        QVERIFY(m_store->setBookmark(user, 3, 101, true));
        QVERIFY(m_store->setNote(user, 3, 101, QStringLiteral("менинг изоҳим")));
        QVERIFY(m_store->setPlace(user, 3, 11, 101));
        SyncAnswer acknowledged;
        acknowledged.applied = ids(m_store->changesToSend(user, 1));
        acknowledged.items = { item(SyncKind::Bookmark, 3, 101, {}, 1) };
        acknowledged.cursor = 1;
        bool changed = false;
        QVERIFY(m_store->applyAnswer(user, acknowledged, changed));
        QCOMPARE(m_store->pendingCount(user), 2);
        QVERIFY(m_store->setBookmark(0, 3, 202, true)); // signed out
        bool ok = false;
        QCOMPARE(m_store->shownAccount(ok), user);

        QVERIFY(m_store->beginAccount(other));
        QCOMPARE(m_store->shownAccount(ok), other);
        QCOMPARE(m_db->getBookmarkList(3), QStringLiteral("202"));
        QVERIFY(m_store->notesOfBook(3).isEmpty());
        QVERIFY(!m_store->place(3));
        QCOMPARE(describe(m_store->changesToSend(other, 500)), QStringLiteral("bookmark:3:202=+@0"));
        QCOMPARE(m_store->pendingCount(user), 2);

        // Back to the first: the other's items go, this one's unacknowledged
        // changes go out again and everything comes from its server anew.
        QVERIFY(m_store->beginAccount(user));
        QCOMPARE(m_db->getBookmarkList(3), QString());
        QCOMPARE(m_store->cursor(user), 0);
        QCOMPARE(describe(m_store->changesToSend(user, 500)),
            QStringLiteral("note:3:101=+менинг изоҳим@0 place:3:0=+11:101@0"));
        QCOMPARE(m_store->pendingCount(other), 1);
    }

    // A data folder of an older version records no shown account: the one
    // account that synced here is taken for it.
    void theShownAccountOfAnOlderVersionIsTheOneThatSynced()
    {
        bool ok = false;
        QCOMPARE(m_store->shownAccount(ok), 0u);
        QVERIFY(ok);
        QVERIFY(m_store->beginAccount(user));
        QSqlQuery forget(m_db->connection());
        QVERIFY(forget.exec(QStringLiteral("DELETE FROM settings WHERE key = 'sync_shown_account'")));
        QCOMPARE(m_store->shownAccount(ok), user);
        // Signing out by the user keeps the record (the other settings go).
        QVERIFY(m_store->beginAccount(user));
        QVERIFY(m_db->clearSettings());
        QCOMPARE(m_store->shownAccount(ok), user);
    }

    // An answer taken with the next exchange: one transaction. The next changes
    // are marked as sent (they go again with the same ids if that exchange is
    // lost); an exchange is due while changes wait or the server has more.
    void theNextExchangeIsTakenWithTheAnswer()
    {
        QVERIFY(m_store->beginAccount(user));
        QVERIFY(m_store->setBookmark(user, 3, 1, true));
        QVERIFY(m_store->setBookmark(user, 3, 2, true));
        QVERIFY(m_store->setNote(user, 3, 3, QStringLiteral("n")));
        const QList<PendingChange> first = m_store->changesToSend(user, 2);
        QCOMPARE(first.size(), 2);

        SyncAnswer answer;
        answer.applied = ids(first);
        answer.items = { item(SyncKind::Bookmark, 3, 1, {}, 1), item(SyncKind::Bookmark, 3, 2, {}, 2) };
        answer.cursor = 2;
        AccountSyncStore::NextExchange next;
        next.limit = 500;
        bool changed = true;
        QVERIFY(m_store->applyAnswer(user, answer, changed, &next));
        QVERIFY(next.due);
        QCOMPARE(describe(next.changes), QStringLiteral("note:3:3=+n@0"));
        QCOMPARE(m_store->waitingCount(user), 0);
        QCOMPARE(ids(m_store->changesToSend(user, 500)), ids(next.changes));

        answer.applied = ids(next.changes);
        answer.items = { item(SyncKind::Note, 3, 3, QStringLiteral("n"), 3) };
        answer.cursor = 3;
        QVERIFY(m_store->applyAnswer(user, answer, changed, &next));
        QVERIFY(!next.due);
        QVERIFY(next.changes.isEmpty());
        QCOMPARE(m_store->pendingCount(user), 0);

        // Nothing waits, but the server has more: the next exchange only asks.
        answer.applied.clear();
        answer.items = { item(SyncKind::Bookmark, 4, 1, {}, 4) };
        answer.cursor = 4;
        answer.more = true;
        QVERIFY(m_store->applyAnswer(user, answer, changed, &next));
        QVERIFY(next.due);
        QVERIFY(next.changes.isEmpty());
    }

    // Acknowledged ids go to SQL as one JSON list: ids that are not this
    // account's, or are written to break out of the list, match nothing.
    void foreignOrOddAcknowledgementsChangeNothing()
    {
        QVERIFY(m_store->beginAccount(user));
        QVERIFY(m_store->beginAccount(user + 1));
        QVERIFY(m_store->setBookmark(user, 3, 1, true));
        QVERIFY(m_store->setBookmark(user + 1, 3, 2, true));
        const QList<PendingChange> mine = m_store->changesToSend(user, 500);
        const QList<PendingChange> theirs = m_store->changesToSend(user + 1, 500);
        QCOMPARE(mine.size(), 1);
        QCOMPARE(theirs.size(), 1);

        SyncAnswer answer;
        answer.applied = ids(theirs) << QStringLiteral("\"]") << QStringLiteral("x\", \"") + mine.first().id
                                     << QStringLiteral("') OR 1=1 --") << QStringLiteral("\\") << QStringLiteral("[]");
        answer.cursor = 0;
        bool changed = false;
        QVERIFY(m_store->applyAnswer(user, answer, changed));
        QCOMPARE(m_store->pendingCount(user), 1);
        QCOMPARE(m_store->pendingCount(user + 1), 1);
        QCOMPARE(ids(m_store->changesToSend(user, 500)), ids(mine));
    }

    // A page that cannot be applied takes nothing either: the waiting change
    // stays unsent, the acknowledged one stays queued, the cursor stays.
    void aFailedPageTakesNothing()
    {
        QVERIFY(m_store->beginAccount(user));
        QVERIFY(m_store->setBookmark(user, 3, 1, true));
        const QList<PendingChange> first = m_store->changesToSend(user, 500);
        QVERIFY(m_store->setBookmark(user, 3, 2, true));

        SyncAnswer answer;
        answer.applied = ids(first);
        // A place that is no place fails the page (readAnswer refuses it before this).
        answer.items = { item(SyncKind::Bookmark, 3, 1, {}, 1), item(SyncKind::Place, 3, 0, QStringLiteral("x"), 2) };
        answer.cursor = 2;
        AccountSyncStore::NextExchange next;
        next.limit = 500;
        bool changed = true;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("applyAnswer failed")));
        QVERIFY(!m_store->applyAnswer(user, answer, changed, &next));
        QVERIFY(!changed);
        QVERIFY(!next.due);
        QVERIFY(next.changes.isEmpty());
        QCOMPARE(m_store->cursor(user), 0);
        QCOMPARE(m_store->pendingCount(user), 2);
        QCOMPARE(m_store->waitingCount(user), 1);
    }

    // Every lookup of a page goes by an index: on the account's whole queue a
    // page of 500 took 50 ms instead of 5, and 10,000 queued changes took seconds.
    void pageStatementsGoByIndex_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("planned");
        const QString item
            = QStringLiteral("sqlite_autoindex_sync_pending_2 (user_id=? AND kind=? AND book_id=? AND hadith_id=?)");
        const QString byId = QStringLiteral("sqlite_autoindex_sync_pending_1 (change_id=?)");
        QTest::addRow("bookmark of an item") << "selectBookmarkExists"
                                             << "INDEX book_mark_item (book_id=? AND hadith_id=?)";
        QTest::addRow("bookmark removed") << "deleteBookmarkOfItem"
                                          << "INDEX book_mark_item (book_id=? AND hadith_id=?)";
        QTest::addRow("note of an item") << "selectNote"
                                         << "(book_id=? AND hadith_id=?)";
        QTest::addRow("changes of an item") << "selectPendingOfItem" << item;
        QTest::addRow("rebase") << "rebaseFollowing" << item;
        QTest::addRow("acknowledged read") << "selectPendingByIds" << byId;
        QTest::addRow("acknowledged removed") << "deletePendingByIds" << byId;
        QTest::addRow("marked as sent") << "markSent" << byId;
        QTest::addRow("next changes, in order") << "selectSendable"
                                                << "INDEX sync_pending_order (user_id=?)";
        QTest::addRow("waiting changes") << "countWaiting"
                                         << "sync_pending_order (user_id=? AND sent=?)";
        QTest::addRow("changes behind others") << "selectFollowing"
                                               << "INDEX sync_pending_following (user_id=?)";
        QTest::addRow("released") << "releaseFollowing"
                                  << "INDEX sync_pending_following (user_id=?)";
        QTest::addRow("known number") << "selectKnown"
                                      << "(kind=? AND book_id=? AND hadith_id=?)";
    }
    void pageStatementsGoByIndex()
    {
        QFETCH(QString, statement);
        QFETCH(QString, planned);
        const QString plan = planOf(m_db->connection(), statement);
        QVERIFY2(plan.contains(planned), qPrintable(plan));
        QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")), qPrintable(plan)); // no sorting of the whole queue
    }

    // Ids sort in the order the changes were made, also past 4096 in one
    // millisecond, and have the form of a version 7 UUID.
    void changeIdsSortInTheOrderTheyWereMade()
    {
        QCOMPARE(ChangeId::make(0x0123456789ABll, 5, ~0ull), QStringLiteral("01234567-89ab-7005-bfff-ffffffffffff"));
        QCOMPARE(ChangeId::make(1, 0x1FFF, 0), QStringLiteral("00000000-0001-7fff-8000-000000000000"));
        QStringList made;
        for (int i = 0; i < 10000; ++i)
            made << ChangeId::next();
        QStringList sorted = made;
        sorted.sort();
        QCOMPARE(sorted, made);
        QCOMPARE(QSet<QString>(made.cbegin(), made.cend()).size(), made.size());
        static const QRegularExpression form(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QVERIFY(form.match(made.last()).hasMatch());
    }

    void notesAreBoundedBetweenCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expectedBytes");
        QTest::addRow("short") << QStringLiteral("  изоҳ \n") << 8;
        QTest::addRow("latin at the bound") << QString(4000, QLatin1Char('a')) << 4000;
        QTest::addRow("cyrillic past it") << QString(2500, QChar(0x0436)) << 4000;
        QTest::addRow("emoji past it") << QString::fromUtf8("😀").repeated(1001) << 4000;
        QTest::addRow("odd cut") << (QStringLiteral("a") + QString(2500, QChar(0x0436))) << 3999;
    }
    // The window's and the network thread's connections change notes at once:
    // each change reads before it writes, in one transaction, and every one of
    // them lands (a transaction that began reading would fail at its first
    // write once the other connection had committed, instead of waiting).
    void twoConnectionsChangeAtOnceWithoutLoss()
    {
        const int perThread = 120;
        auto writer = [perThread](quint32 bookId, int* failures) {
            DbManager db;
            AccountSyncStore store(db.connection());
            for (int i = 1; i <= perThread; ++i) {
                if (!store.setNote(0, bookId, quint32(i), QStringLiteral("изоҳ %1").arg(i)))
                    ++*failures;
            }
        };
        int firstFailures = 0;
        int secondFailures = 0;
        std::unique_ptr<QThread> first(QThread::create(writer, 1u, &firstFailures));
        std::unique_ptr<QThread> second(QThread::create(writer, 2u, &secondFailures));
        first->start();
        second->start();
        QVERIFY(first->wait(120000));
        QVERIFY(second->wait(120000));
        QCOMPARE(firstFailures + secondFailures, 0);
        QCOMPARE(m_store->pendingCount(0), 2 * perThread);
        QCOMPARE(m_store->note(2, quint32(perThread)), QStringLiteral("изоҳ %1").arg(perThread));
    }

    void notesAreBoundedBetweenCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, expectedBytes);
        const QString bounded = AccountSyncStore::boundedNote(text);
        QCOMPARE(bounded.toUtf8().size(), expectedBytes);
        QCOMPARE(QString::fromUtf8(bounded.toUtf8()), bounded); // no half character
        QVERIFY(text.trimmed().startsWith(bounded));
    }

    void blankNoteRemovesAndBadIdsAreRefused()
    {
        QVERIFY(m_store->setNote(0, 3, 7, QStringLiteral("бор")));
        QVERIFY(m_store->setNote(0, 3, 7, QStringLiteral(" \n ")));
        QCOMPARE(m_store->note(3, 7), QString());
        QVERIFY(!m_store->setBookmark(0, 0, 7, true));
        QVERIFY(!m_store->setNote(0, 3, 0, QStringLiteral("x")));
        QVERIFY(!m_store->setPlace(0, 3, 0, 5));
    }
};

QTEST_GUILESS_MAIN(TestAccountSyncStore)
#include "tst_accountsyncstore.moc"
