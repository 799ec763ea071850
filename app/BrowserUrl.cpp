/*
 * Checks the scheme prefix without regard to case, then that a host follows, then every byte of
 * the whole address.
 */
#include "app/BrowserUrl.h"

#include "base/PlainText.h"

bool IsBrowserUrl(std::string_view url) {
    std::string_view rest;
    if (StartsWithNoCase(url, "http://")) {
        rest = url.substr(7);
    } else if (StartsWithNoCase(url, "https://")) {
        rest = url.substr(8);
    } else {
        return false;
    }
    if (rest.empty() || rest.front() == '/' || rest.front() == '\\') {
        return false;
    }
    for (const char c : url) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;  // a control byte could end the address early for some handler
        }
    }
    return true;
}
