#include "jobs/ZoneLine.h"

#include <libpsl.h>

#include <cctype>

namespace {

bool IsBlank(char c) {
    return c == '\t' || c == ' ';
}

// The next blank-separated field of `line` from `at`; `at` moves past it.
std::string_view NextField(std::string_view line, std::size_t& at) {
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    const std::size_t start = at;
    while (at < line.size() && !IsBlank(line[at]) && line[at] != '\r') {
        ++at;
    }
    return line.substr(start, at - start);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) {
            return false;
        }
    }
    return true;
}

bool IsClass(std::string_view field) {
    return EqualsNoCase(field, "in") || EqualsNoCase(field, "ch") || EqualsNoCase(field, "hs") ||
           EqualsNoCase(field, "cs");
}

bool IsTtl(std::string_view field) {
    if (field.empty()) {
        return false;
    }
    for (const char c : field) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// The owner of the record on `line` when its type is `type`.
std::string_view OwnerOfType(std::string_view line, std::string_view type) {
    if (line.empty() || IsBlank(line[0]) || line[0] == ';' || line[0] == '$') {
        return {};  // a continued owner, a comment or a directive
    }
    std::size_t at = 0;
    std::string_view owner = NextField(line, at);
    // TTL and class, each optional, in either order; then the type.
    std::string_view field = NextField(line, at);
    for (int i = 0; i < 2 && (IsTtl(field) || IsClass(field)); ++i) {
        field = NextField(line, at);
    }
    if (!EqualsNoCase(field, type)) {
        return {};
    }
    if (owner.ends_with('.')) {
        owner.remove_suffix(1);
    }
    return owner;
}

}  // namespace

std::string_view NsRecordOwner(std::string_view line) {
    return OwnerOfType(line, "ns");
}

std::string_view SoaOwner(std::string_view line) {
    return OwnerOfType(line, "soa");
}

std::string RegistrableZoneName(std::string_view owner, std::string_view tld) {
    if (owner.size() <= tld.size() + 1 || owner[owner.size() - tld.size() - 1] != '.') {
        return {};
    }
    std::string name(owner);
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (!EqualsNoCase(std::string_view(name).substr(name.size() - tld.size()), tld)) {
        return {};
    }
    const std::string_view below = std::string_view(name).substr(0, name.size() - tld.size() - 1);
    if (below.find('.') == std::string_view::npos) {
        return name;
    }
    // Deeper delegations (a registry that sells third-level names): the public suffix list
    // says which part is the registrable name.
    static const psl_ctx_t* const list =
        psl_builtin() != nullptr ? psl_builtin() : psl_latest(nullptr);
    const char* registrable =
        list != nullptr ? psl_registrable_domain(list, name.c_str()) : nullptr;
    if (registrable == nullptr) {
        return {};
    }
    return std::string(registrable);
}
