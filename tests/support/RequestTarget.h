#pragma once
// What a request to a fake web asked for, as "host" + "path?query".

#include <httplib.h>

#include <string>

// Through a proxy the target is the whole address ("http://host/path"): the scheme is dropped.
// Sent directly, only the path: the Host header goes in front of it.
std::string RequestTarget(const httplib::Request& req);
