// Logging categories of the storage classes.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(dbManagerLog)
Q_DECLARE_LOGGING_CATEGORY(dbBookManagerLog)
Q_DECLARE_LOGGING_CATEGORY(dbIntroManagerLog)
