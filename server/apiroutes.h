// The JSON API under /newapi/: accounts, the book list, book downloads, covers and news.
#pragma once

#include <httplib.h>

struct ServerContext;

void addApiRoutes(httplib::Server& server, ServerContext& context);
