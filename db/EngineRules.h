#pragma once
// The rules every job shares for turning an engine's templates into requests and for reading
// its answer pages. Pure functions over byte strings; comparisons are case-sensitive.

#include <optional>
#include <string>
#include <string_view>

// Replaces every occurrence of `placeholder` in `text`, left to right, by `value` inserted
// unchanged (no encoding, no escaping). Returns the number of occurrences replaced.
int ReplacePlaceholder(std::string& text, std::string_view placeholder, std::string_view value);

// The domain as it is put into a listing or link query of `engineName`: for "DMOZ" a leading
// "www." is dropped, every other engine gets the domain as stored.
std::string_view DomainForEngine(std::string_view engineName, std::string_view domain);

// `Query` with "!K" replaced by the keyword; nullopt when the template has no "!K".
std::optional<std::string> BuildKeywordQuery(std::string_view query, std::string_view keyword);

// `QueryNext` for further page n (n = 0 for the first further page): "!K" by the keyword and
// "!X" by xstart + n * xstep. nullopt when "!K" or "!X" does not occur.
std::optional<std::string> BuildNextQuery(std::string_view queryNext, std::string_view keyword,
                                          int xstart, int xstep, int n);

// A listing or link query (`QueryListed`, `QueryLinkTo`) of engine `engineName` for a domain,
// with the DMOZ rule; the domain goes in form-encoded (base/UrlEncoding.h). nullopt when the
// template has no "!K".
std::optional<std::string> BuildDomainQuery(std::string_view templ, std::string_view engineName,
                                            std::string_view domain);

// Listed rule: 1 when the page shows the domain listed, 0 when not.
int ListedRule(std::string_view page, std::string_view listedSearchFor);

// Result-count rule. nullopt when the page has no "<body"/"<BODY" tag at an offset greater than
// 0 (the caller skips the engine). Otherwise the count text: empty when no count was found,
// else the digits with every "," removed and, when `searchFor` contains "Page", one "0" added.
std::optional<std::string> ResultCountRule(std::string_view page, std::string_view searchFor,
                                           int searchForNum, int linkToResPos);

// Integer value of a count text: its leading decimal digits (0 when there are none; saturates
// at the largest int).
int LeadingNumber(std::string_view text);
