// Logging categories of the network services.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(networkManagerLog)
Q_DECLARE_LOGGING_CATEGORY(imageDownloaderLog)
Q_DECLARE_LOGGING_CATEGORY(networkTaskWorkerLog)
Q_DECLARE_LOGGING_CATEGORY(updaterLog)
// The abort markers are written in the facade's category.
Q_DECLARE_LOGGING_CATEGORY(abortMarkerLog)
