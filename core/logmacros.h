// Logging with the calling function's short name as the message context, so
// that log lines read "[category]  [function] text". File and line are never
// passed. Use these instead of qCDebug() and friends in the program's classes.
#pragma once

#include <QLoggingCategory>

#define RAVSAL_LOG_AS(level, enabled, category, function)                                                              \
    for (bool ravsalLogEnabled = category().enabled(); ravsalLogEnabled; ravsalLogEnabled = false)                     \
    QMessageLogger(nullptr, 0, function, category().categoryName()).level()

#define lDebug(category) RAVSAL_LOG_AS(debug, isDebugEnabled, category, __func__)
#define lInfo(category) RAVSAL_LOG_AS(info, isInfoEnabled, category, __func__)
#define lWarning(category) RAVSAL_LOG_AS(warning, isWarningEnabled, category, __func__)
#define lCritical(category) RAVSAL_LOG_AS(critical, isCriticalEnabled, category, __func__)

// The same, for code that logs on behalf of another function (a request's
// answer is read by one shared handler but logged under the request's own handler name).
#define lDebugIn(category, function) RAVSAL_LOG_AS(debug, isDebugEnabled, category, function)
#define lInfoIn(category, function) RAVSAL_LOG_AS(info, isInfoEnabled, category, function)
#define lWarningIn(category, function) RAVSAL_LOG_AS(warning, isWarningEnabled, category, function)
#define lCriticalIn(category, function) RAVSAL_LOG_AS(critical, isCriticalEnabled, category, function)
