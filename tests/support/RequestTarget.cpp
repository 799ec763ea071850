#include "RequestTarget.h"

std::string RequestTarget(const httplib::Request& req) {
    if (req.target.rfind("http://", 0) == 0) {
        return req.target.substr(7);
    }
    return req.get_header_value("Host") + req.target;
}
