// When the account's bookmarks, notes and places are synced: at sign-in, some
// seconds after a change (changes close together make one sync), when the
// window becomes active again (not more often than once a minute), and every
// few minutes while signed in. It only says when (syncDue); the sync itself
// runs on the network thread and never blocks the window.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class SyncSchedule : public QObject
{
    Q_OBJECT
public:
    explicit SyncSchedule(QObject* parent = nullptr);

    // Intervals, in milliseconds; tests make them short.
    void setIntervals(int afterChange, int periodic, int activationGap);

    // Signed in: a sync now, then the periodic ones. Signed out: none.
    void setSignedIn(bool signedIn);
    bool isSignedIn() const { return m_signedIn; }
    void changed();
    void windowActivated();
    // A sync is asked for now (the reader, or the start).
    void now();

signals:
    void syncDue();

private:
    void due();

    QTimer m_soon;
    QTimer m_periodic;
    QElapsedTimer m_sinceLast;
    int m_activationGap = 60 * 1000;
    bool m_signedIn = false;
};
