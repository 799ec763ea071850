/*
 * Reduces a name, perhaps a whole URL, to its host in ASCII form, converting a non-ASCII host with
 * libidn2 before PlainHostName. SignalDomainName then shortens that host to its registrable part
 * when RegistrablePart finds one.
 */
#include "db/SignalName.h"

#include <idn2.h>

#include <cstdlib>

#include "db/PublicSuffix.h"
#include "db/SignalRows.h"

namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

}  // namespace

std::string SignalHostName(std::string_view name) {
    // A URL or a host with a port or path reduces to its host.
    if (const std::size_t scheme = name.find("://"); scheme != std::string_view::npos)
        name.remove_prefix(scheme + 3);
    name = name.substr(0, name.find_first_of("/:?# \t\r\n"));
    if (name.empty())
        return {};
    if (IsAscii(name))
        return PlainHostName(name);
    char* ascii = nullptr;
    const std::string text(name);
    // A failed conversion yields an empty name; the converted text is allocated by libidn2 and
    // goes back through idn2_free.
    if (idn2_to_ascii_8z(text.c_str(), &ascii, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT) != IDN2_OK) {
        if (ascii)
            idn2_free(ascii);
        return {};
    }
    std::string host = PlainHostName(ascii);
    idn2_free(ascii);
    return host;
}

std::string SignalDomainName(std::string_view name) {
    const std::string host = SignalHostName(name);
    if (host.empty())
        return host;
    // When no registrable part is found, the whole host is returned.
    return RegistrablePart(host).value_or(host);
}
