// Social sign-in: the providers' callbacks, the state check the reader polls, and the
// demo provider's own sign-in page.
#pragma once

#include <httplib.h>

struct ServerContext;

void addSocialRoutes(httplib::Server& server, ServerContext& context);
