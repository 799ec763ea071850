/*
 * Turns free text into the domain form the registries are asked about. HostOf strips a URL down to
 * its host. RegistrableDomain lowers it, converts Unicode through libidn2, checks its characters
 * and hands it to RegistrablePart. HasRootZoneTld checks a host's last label with IsIcannSuffix.
 */
#include "jobs/DomainName.h"

#include <idn2.h>

#include <cstdlib>

#include "db/PublicSuffix.h"
#include "jobs/RootZoneTld.h"

namespace {

bool IsAsciiNameChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

std::string_view HostOf(std::string_view input) {
    while (!input.empty() && (input.front() == ' ' || input.front() == '\t')) {
        input.remove_prefix(1);
    }
    while (!input.empty() && (input.back() == ' ' || input.back() == '\t' || input.back() == '\r' ||
                              input.back() == '\n')) {
        input.remove_suffix(1);
    }
    if (const auto scheme = input.find("://"); scheme != std::string_view::npos) {
        input.remove_prefix(scheme + 3);
    }
    input = input.substr(0, input.find_first_of("/?#"));
    if (const auto at = input.rfind('@'); at != std::string_view::npos) {
        input.remove_prefix(at + 1);
    }
    input = input.substr(0, input.find(':'));
    while (!input.empty() && input.back() == '.') {
        input.remove_suffix(1);
    }
    return input;
}

std::string_view TopLevelLabel(std::string_view domain) {
    const auto dot = domain.rfind('.');
    return dot == std::string_view::npos ? domain : domain.substr(dot + 1);
}

std::optional<std::string> RegistrableDomain(std::string_view input) {
    const std::string_view host = HostOf(input);
    // A host over 253 characters cannot be a DNS name.
    if (host.empty() || host.size() > 253) {
        return std::nullopt;
    }
    std::string lower;
    bool ascii = true;
    for (const char ch : host) {
        const auto c = static_cast<unsigned char>(ch);
        // Only ASCII capitals are lowered here; any byte of 0x80 or more sends the whole host
        // through IDNA instead.
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        ascii = ascii && c < 0x80;
    }
    std::string name;
    if (ascii) {
        name = std::move(lower);
    } else {
        uint8_t* converted = nullptr;
        const int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(lower.c_str()), &converted,
                                      IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
        if (rc != IDN2_OK || converted == nullptr) {
            idn2_free(converted);
            return std::nullopt;
        }
        name = reinterpret_cast<const char*>(converted);
        idn2_free(converted);
    }
    // Only letters, digits, hyphens and dots reach the registry; no empty label.
    for (const char ch : name) {
        if (!IsAsciiNameChar(static_cast<unsigned char>(ch))) {
            return std::nullopt;
        }
    }
    // HostOf has already removed trailing dots, so this catches a leading dot, an empty label
    // inside, and a single label such as "localhost".
    if (name.front() == '.' || name.find("..") != std::string::npos ||
        name.find('.') == std::string::npos) {
        return std::nullopt;
    }
    return RegistrablePart(name);
}

bool HasRootZoneTld(std::string_view host) {
    // Only one final dot is dropped: "a.." still ends in a dot and is refused below, as is a name
    // with no dot.
    if (host.ends_with('.')) {
        host.remove_suffix(1);
    }
    const auto dot = host.rfind('.');
    if (dot == std::string_view::npos || dot + 1 >= host.size()) {
        return false;  // a single label is no domain on the Internet
    }
    std::string label(host.substr(dot + 1));
    // ASCII-only lowering: "Example.COM" is looked up as "com".
    for (char& ch : label) {
        if (ch >= 'A' && ch <= 'Z') {
            ch = static_cast<char>(ch - 'A' + 'a');
        }
    }
    return IsIcannSuffix(label);
}
