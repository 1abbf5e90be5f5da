// When the account syncs: at sign-in, once after a burst of changes, at most once
// a gap when the window becomes active, periodically, and never when signed out.
#include "syncschedule.h"

#include <QtTest>

class TestSyncSchedule : public QObject
{
    Q_OBJECT
private slots:
    void whenSyncsAreDue()
    {
        SyncSchedule schedule;
        schedule.setIntervals(400, 2500, 1000);
        QSignalSpy due(&schedule, &SyncSchedule::syncDue);

        // Signed out: nothing is ever due.
        schedule.changed();
        schedule.windowActivated();
        schedule.now();
        QTest::qWait(600);
        QCOMPARE(due.count(), 0);

        schedule.setSignedIn(true);
        QCOMPARE(due.count(), 1); // at sign-in
        // Activation right after a sync: not again.
        schedule.windowActivated();
        QCOMPARE(due.count(), 1);
        // Five changes close together make one sync, after the last.
        for (int i = 0; i < 5; ++i) {
            schedule.changed();
            QTest::qWait(30);
        }
        QCOMPARE(due.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(due.count(), 2, 2000);
        QTest::qWait(1050);
        schedule.windowActivated(); // the gap has passed
        QCOMPARE(due.count(), 3);
        // Periodic: the next comes one period after the last sync of any kind.
        QTRY_COMPARE_WITH_TIMEOUT(due.count(), 4, 5000);

        schedule.setSignedIn(false);
        schedule.changed();
        QTest::qWait(800);
        QCOMPARE(due.count(), 4);
    }
};

QTEST_GUILESS_MAIN(TestSyncSchedule)
#include "tst_syncschedule.moc"
