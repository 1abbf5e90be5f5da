// The update files: newest version, checksum line, package and updater bytes.
#pragma once

#include "httpmessage.h"

struct ServerContext;

void addUpdateRoutes(http::Router& router, ServerContext& context);
