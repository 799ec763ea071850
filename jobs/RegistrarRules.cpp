#include "jobs/RegistrarRules.h"

#include "base/TextFind.h"
#include "base/UrlEncoding.h"

std::optional<RegistrarName> SplitForRegistrar(std::string_view domain) {
    const std::size_t prefix = text::StartsWith(domain, "www.") ? 4 : 0;
    const std::size_t dot = text::FindChar(domain, '.', prefix);
    if (dot == text::npos) {
        return std::nullopt;
    }
    return RegistrarName{domain.substr(prefix, dot - prefix), domain.substr(dot + 1),
                         domain.substr(prefix)};
}

std::string RegistrarUrl(std::string_view base, const RegistrarName& name) {
    // The parts are form-encoded so that no stored text can change the request's shape; a
    // plain domain name is sent as it is.
    return std::string(base) + "domains/Register.asp?SLD=" + FormEncode(name.secondLevel) +
           "&&TLD=" + FormEncode(name.extension);
}

bool RegistrarSaysAvailable(std::string_view page, const RegistrarName& name) {
    const std::string marker = "value=\"" + std::string(name.withoutPrefix) + "\"";
    const std::size_t at = page.find(marker);
    return at != std::string_view::npos && at > 0;
}
