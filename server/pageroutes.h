// Pages for the browser: purchase, terms and the password reset of a recovery e-mail.
#pragma once

#include <httplib.h>

struct ServerContext;

void addPageRoutes(httplib::Server& server, ServerContext& context);
