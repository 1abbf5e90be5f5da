// The JSON API under /newapi/: accounts, the book list, book downloads, covers and news.
#pragma once

#include "httpmessage.h"

struct ServerContext;

void addApiRoutes(http::Router& router, ServerContext& context);
