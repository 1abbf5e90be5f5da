// Ids of the account's queued changes. They are unique across computers
// (62 random bits) and sort in the order the changes were made (the time in
// milliseconds first, then a counter): the server acknowledges the oldest
// changes first, and ids in that order keep them together in the queue's
// index instead of scattered over all of its pages. The text has the form
// of a version 7 UUID.
#pragma once

#include <QString>

namespace ChangeId {

// The id for a time, a counter within that millisecond (12 bits) and random bits.
QString make(qint64 msecsSinceEpoch, quint16 sequence, quint64 random);
// A new id, later in order than every id this process made before.
QString next();

} // namespace ChangeId
