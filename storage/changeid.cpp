/*
 * Makes change ids as hexadecimal text in five dash-separated groups. The text is built from 48
 * bits of time, a 12-bit sequence and random bits, plus fixed marker bits.
 */
#include "changeid.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>

namespace ChangeId {

QString make(qint64 msecsSinceEpoch, quint16 sequence, quint64 random)
{
    // Only the low 48 bits of the time are kept, in 12 hex digits.
    const quint64 time = quint64(msecsSinceEpoch) & 0xFFFFFFFFFFFFull;
    const QString hex = QStringLiteral("%1%2%3")
                            .arg(time, 12, 16, QLatin1Char('0'))
                            .arg(0x7000u | (sequence & 0x0FFFu), 4, 16, QLatin1Char('0'))
                            .arg((random & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull, 16, 16, QLatin1Char('0'));
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(hex.left(8), hex.mid(8, 4), hex.mid(12, 4), hex.mid(16, 4), hex.mid(20));
}

QString next()
{
    // Shared by every thread, so the mutex keeps lastTime and sequence consistent.
    static QMutex mutex;
    static qint64 lastTime = 0;
    static quint16 sequence = 0;
    QMutexLocker lock(&mutex);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A clock set back, or more than 4096 ids in one millisecond, borrows the next
    // millisecond rather than breaking the order.
    if (now > lastTime) {
        lastTime = now;
        sequence = 0;
    } else if (++sequence > 0x0FFF) {
        ++lastTime;
        sequence = 0;
    }
    // Time comes first and the sequence after it, both at fixed width, so ids from next() sort as
    // text in the order they were made.
    return make(lastTime, sequence, QRandomGenerator::system()->generate64());
}

} // namespace ChangeId
