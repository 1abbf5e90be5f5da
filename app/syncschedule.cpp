#include "syncschedule.h"

SyncSchedule::SyncSchedule(QObject* parent)
    : QObject(parent)
{
    m_soon.setSingleShot(true);
    setIntervals(3000, 5 * 60 * 1000, 60 * 1000);
    connect(&m_soon, &QTimer::timeout, this, &SyncSchedule::due);
    connect(&m_periodic, &QTimer::timeout, this, &SyncSchedule::due);
}

void SyncSchedule::setIntervals(int afterChange, int periodic, int activationGap)
{
    m_soon.setInterval(afterChange);
    m_periodic.setInterval(periodic);
    m_activationGap = activationGap;
}

void SyncSchedule::setSignedIn(bool signedIn)
{
    m_signedIn = signedIn;
    m_soon.stop();
    if (!signedIn) {
        m_periodic.stop();
        return;
    }
    due();
}

void SyncSchedule::changed()
{
    // Every change restarts the wait: typing a note is one sync, not one a letter.
    if (m_signedIn)
        m_soon.start();
}

void SyncSchedule::windowActivated()
{
    if (m_signedIn && (!m_sinceLast.isValid() || m_sinceLast.elapsed() >= m_activationGap))
        due();
}

void SyncSchedule::now()
{
    if (m_signedIn)
        due();
}

void SyncSchedule::due()
{
    m_soon.stop();
    m_sinceLast.start();
    // The periodic sync counts from the last one of any kind.
    m_periodic.start();
    emit syncDue();
}
