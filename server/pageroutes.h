// Pages for the browser: purchase, terms and the password reset of a recovery e-mail.
#pragma once

#include "httpmessage.h"

struct ServerContext;

void addPageRoutes(http::Router& router, ServerContext& context);
