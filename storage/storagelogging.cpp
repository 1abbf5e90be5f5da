/*
 * Defines the storage logging categories; their rule names differ from the variable names.
 */
#include "storagelogging.h"

Q_LOGGING_CATEGORY(dbManagerLog, "dbManager")
Q_LOGGING_CATEGORY(dbBookManagerLog, "dbBookManagerLogCat")
Q_LOGGING_CATEGORY(dbIntroManagerLog, "dbIntroManagerLogCat")
