// Social sign-in: the providers' callbacks, the state check the reader polls, and the
// demo provider's own sign-in page.
#pragma once

#include "httpmessage.h"

struct ServerContext;

void addSocialRoutes(http::Router& router, ServerContext& context);
