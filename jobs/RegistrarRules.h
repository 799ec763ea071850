#pragma once
// How a domain is put to the registrar's availability page, and how its answer is read.

#include <optional>
#include <string>
#include <string_view>

struct RegistrarName {
    std::string_view secondLevel;    // from after a leading "www." up to the first "."
    std::string_view extension;      // everything after that "." ("co.uk" stays whole)
    std::string_view withoutPrefix;  // the domain without its leading "www."
};

// Splits a domain; nullopt when there is no "." after the prefix (such a domain is skipped).
std::optional<RegistrarName> SplitForRegistrar(std::string_view domain);

// base + "domains/Register.asp?SLD=" + name + "&&TLD=" + extension (the base ends in "/").
std::string RegistrarUrl(std::string_view base, const RegistrarName& name);

// The page shows the domain available when "value=\"" + domain without "www." + "\"" occurs at
// an offset greater than 0.
bool RegistrarSaysAvailable(std::string_view page, const RegistrarName& name);
