/*
 * Defines the network logging categories; each string names a category for output filtering.
 */
#include "networklogging.h"

Q_LOGGING_CATEGORY(networkManagerLog, "networkManager")
Q_LOGGING_CATEGORY(imageDownloaderLog, "imageDownloader")
Q_LOGGING_CATEGORY(networkTaskWorkerLog, "networkTaskWorkerLogCat")
Q_LOGGING_CATEGORY(updaterLog, "updaterLogCat")
Q_LOGGING_CATEGORY(abortMarkerLog, "Manager")
