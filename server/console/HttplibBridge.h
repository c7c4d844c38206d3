#pragma once
// Serves a Router's handlers (HttpRequest/HttpResponse) from a cpp-httplib
// server, for the paths under `prefix`. `tls` says whether this listener is
// the HTTPS one.
#include <httplib.h>

#include <string>

#include "http/HttpTypes.h"

namespace bv::service {

void ServeRouterOn(httplib::Server& server, const Router& router, const std::string& prefix, bool tls);

}  // namespace bv::service
