/*
 * Defines the two recursive locks declared in dbmutexes.h.
 */
#include "dbmutexes.h"

QRecursiveMutex appDbMutex;
QRecursiveMutex bookDbMutex;
