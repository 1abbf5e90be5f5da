// The update files: newest version, checksum line, package and updater bytes.
#pragma once

#include <httplib.h>

struct ServerContext;

void addUpdateRoutes(httplib::Server& server, ServerContext& context);
