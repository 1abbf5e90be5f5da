// Process-wide locks that serialise database work inside the process; they
// exist before main() runs.
#pragma once

#include <QRecursiveMutex>

// Held by every typed operation of every DbManager object.
extern QRecursiveMutex appDbMutex;
// Held by every operation of every DbBookManager object.
extern QRecursiveMutex bookDbMutex;
