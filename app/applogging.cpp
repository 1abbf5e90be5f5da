/*
 * Defines the managerLog category, named "Manager", declared in applogging.h.
 */
#include "applogging.h"

Q_LOGGING_CATEGORY(managerLog, "Manager")
