#include "jobs/DomainName.h"

#include <idn2.h>
#include <libpsl.h>

#include <cstdlib>

#include "jobs/RootZoneTld.h"

namespace {

// The distribution's list (the publicsuffix package) when it is there, else the newest list
// libpsl knows of. Loaded once and kept for the life of the process.
const psl_ctx_t* SuffixList() {
    static const psl_ctx_t* const list = [] {
        const psl_ctx_t* loaded = psl_load_file("/usr/share/publicsuffix/public_suffix_list.dafsa");
        if (loaded == nullptr) {
            loaded = psl_latest(nullptr);
        }
        return loaded != nullptr ? loaded : psl_builtin();
    }();
    return list;
}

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
    if (host.empty() || host.size() > 253) {
        return std::nullopt;
    }
    std::string lower;
    bool ascii = true;
    for (const char ch : host) {
        const auto c = static_cast<unsigned char>(ch);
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
    if (name.front() == '.' || name.find("..") != std::string::npos ||
        name.find('.') == std::string::npos) {
        return std::nullopt;
    }
    const char* registrable = psl_registrable_domain(SuffixList(), name.c_str());
    if (registrable == nullptr) {
        return std::nullopt;
    }
    return std::string(registrable);
}

bool HasRootZoneTld(std::string_view host) {
    if (host.ends_with('.')) {
        host.remove_suffix(1);
    }
    const auto dot = host.rfind('.');
    if (dot == std::string_view::npos || dot + 1 >= host.size()) {
        return false;  // a single label is no domain on the Internet
    }
    std::string label(host.substr(dot + 1));
    for (char& ch : label) {
        if (ch >= 'A' && ch <= 'Z') {
            ch = static_cast<char>(ch - 'A' + 'a');
        }
    }
    // Only the list's own entries count: its "*" rule would take any label at all.
    return psl_is_public_suffix2(SuffixList(), label.c_str(),
                                 PSL_TYPE_ICANN | PSL_TYPE_NO_STAR_RULE) != 0;
}
