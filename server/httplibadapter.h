// Serves a Router's routes on cpp-httplib (the engine being replaced).
#pragma once

#include "httpmessage.h"

#include <httplib.h>

namespace http {

void mountOnHttplib(const Router& router, httplib::Server& server);

} // namespace http
