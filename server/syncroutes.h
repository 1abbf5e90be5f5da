// The exchange that keeps an account's bookmarks, notes and reading places the
// same on every computer it reads on.
#pragma once

#include "httpmessage.h"

struct ServerContext;

void addSyncRoutes(http::Router& router, ServerContext& context);
