// The download queue: a second book waits its turn instead of cancelling the
// first, asking again never restarts a book on its way, and every end of a
// download (installed, cancelled, failed with or without a reason) leaves the
// state the pages show.
#include "downloadqueue.h"

#include <QTest>

using State = DownloadQueue::State;
Q_DECLARE_METATYPE(DownloadQueue::State)

class TestDownloadQueue : public QObject
{
    Q_OBJECT

private slots:
    void aSecondBookWaitsItsTurn()
    {
        DownloadQueue queue;
        QVERIFY(queue.enqueue(1));
        QCOMPARE(queue.takeNext(), 1u);
        QVERIFY(queue.enqueue(2));
        QVERIFY(queue.enqueue(3));
        QCOMPARE(queue.takeNext(), 0u);
        QCOMPARE(queue.entry(1).state, State::Transferring);
        QCOMPARE(queue.entry(2).state, State::Waiting);
        QCOMPARE(queue.activeCount(), 3);

        queue.finish(1, true);
        QCOMPARE(queue.entry(1).state, State::None);
        // In the order asked for.
        QCOMPARE(queue.takeNext(), 2u);
        queue.finish(2, true);
        QCOMPARE(queue.takeNext(), 3u);
        queue.finish(3, true);
        QCOMPARE(queue.takeNext(), 0u);
        QCOMPARE(queue.activeCount(), 0);
    }

    // Whatever stage a book has reached, asking for it again changes nothing.
    void askingAgainNeverRestarts_data()
    {
        QTest::addColumn<State>("stage");
        QTest::addRow("waiting") << State::Waiting;
        QTest::addRow("transferring") << State::Transferring;
        QTest::addRow("being prepared") << State::Preparing;
    }
    void askingAgainNeverRestarts()
    {
        QFETCH(State, stage);
        DownloadQueue queue;
        queue.enqueue(9);
        queue.takeNext();
        queue.enqueue(1);
        if (stage != State::Waiting) {
            queue.finish(9, true);
            QCOMPARE(queue.takeNext(), 1u);
            queue.setProgress(1, 40);
            if (stage == State::Preparing)
                queue.setPreparing(1);
        }
        const DownloadQueue::Entry before = queue.entry(1);
        QCOMPARE(before.state, stage);
        QVERIFY(!queue.enqueue(1));
        QCOMPARE(queue.entry(1).state, before.state);
        QCOMPARE(queue.entry(1).percent, before.percent);
        QCOMPARE(queue.activeCount(), stage == State::Waiting ? 2 : 1);
    }

    // All of a book's bytes are in: the next transfer starts while it is indexed,
    // and it can no longer be cancelled.
    void aBookBeingPreparedLetsTheNextTransferStart()
    {
        DownloadQueue queue;
        queue.enqueue(1);
        queue.enqueue(2);
        QCOMPARE(queue.takeNext(), 1u);
        queue.setPreparing(1);
        QCOMPARE(queue.entry(1).percent, 100);
        QCOMPARE(queue.takeNext(), 2u);
        QVERIFY(!queue.cancel(1));
        QCOMPARE(queue.entry(1).state, State::Preparing);
        queue.finish(1, true);
        QCOMPARE(queue.entry(2).state, State::Transferring);
        QCOMPARE(queue.transferring(), 2u);
    }

    // How a transfer ends, and what the book's page shows afterwards.
    void endings_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<State>("after");
        QTest::addColumn<QString>("shownReason");
        QTest::addRow("installed") << false << QString() << true << State::None << QString();
        QTest::addRow("cancelled by the reader") << true << QString() << false << State::None << QString();
        QTest::addRow("refused by the server") << false << QStringLiteral("Китоб сотиб олинмаган") << false
                                               << State::Failed << QStringLiteral("Китоб сотиб олинмаган");
        QTest::addRow("broken off by the network") << false << QString() << false << State::Failed << QString();
        // The cancel came too late: the bytes were in and the install ran.
        QTest::addRow("cancelled, then installed") << true << QString() << true << State::None << QString();
    }
    void endings()
    {
        QFETCH(bool, cancelled);
        QFETCH(QString, reason);
        QFETCH(bool, installed);
        QFETCH(State, after);
        QFETCH(QString, shownReason);
        DownloadQueue queue;
        queue.enqueue(5);
        queue.enqueue(6);
        QCOMPARE(queue.takeNext(), 5u);
        queue.setProgress(5, 70);
        if (cancelled)
            QVERIFY(queue.cancel(5));
        if (!reason.isEmpty())
            queue.setFailure(5, reason);
        queue.finish(5, installed);
        QCOMPARE(queue.entry(5).state, after);
        QCOMPARE(queue.entry(5).failure, shownReason);
        // Whatever the end, the waiting book goes next.
        QCOMPARE(queue.takeNext(), 6u);
    }

    void aWaitingBookCancelledNeverStarts()
    {
        DownloadQueue queue;
        queue.enqueue(1);
        queue.takeNext();
        queue.enqueue(2);
        QVERIFY(!queue.cancel(2));
        QCOMPARE(queue.entry(2).state, State::None);
        queue.finish(1, true);
        QCOMPARE(queue.takeNext(), 0u);
    }

    // A failed book asked for again waits as any other, its old reason gone;
    // a cancel that came too late does not turn its next failure into a cancel.
    void aFailedBookIsAskedForAgain()
    {
        DownloadQueue queue;
        queue.enqueue(1);
        queue.takeNext();
        QVERIFY(queue.cancel(1));
        queue.setPreparing(1);
        queue.setFailure(1, QStringLiteral("index"));
        queue.finish(1, false);
        QCOMPARE(queue.entry(1).state, State::Failed);
        QCOMPARE(queue.activeCount(), 0);

        QVERIFY(queue.enqueue(1));
        QCOMPARE(queue.entry(1).failure, QString());
        QCOMPARE(queue.takeNext(), 1u);
        queue.finish(1, false);
        QCOMPARE(queue.entry(1).state, State::Failed);
        queue.forget(1);
        QCOMPARE(queue.entry(1).state, State::None);
    }

    // Progress the network reports is kept within what a bar shows.
    void progressIsBounded()
    {
        DownloadQueue queue;
        queue.enqueue(1);
        queue.setProgress(1, 50);
        QCOMPARE(queue.entry(1).percent, 0); // not started: nothing to show
        queue.takeNext();
        queue.setProgress(1, -1);
        QCOMPARE(queue.entry(1).percent, -1);
        queue.setProgress(1, 250);
        QCOMPARE(queue.entry(1).percent, 100);
        // An end for a book never asked for changes nothing.
        queue.finish(77, false);
        QCOMPARE(queue.entry(77).state, State::None);
        QCOMPARE(queue.transferring(), 1u);
    }
};

QTEST_GUILESS_MAIN(TestDownloadQueue)
#include "tst_downloadqueue.moc"
