/*
 * Defines the managerLog logging category, whose messages are tagged "Manager".
 */
#include "logging.h"

Q_LOGGING_CATEGORY(managerLog, "Manager")
