#pragma once
// The page-content and script-redirect tests of the page-test job. Pure functions over the page
// text (the page with its line breaks removed); every match is a case-sensitive byte
// comparison.

#include <string>
#include <string_view>

// The page-content test of one address. The flags start cleared for each address and are
// kept across its two fetches.
struct PageContentFlags {
    bool includingFound = false;
    bool excludingFound = false;
};
void PageContentTest(std::string_view page, std::string_view including, std::string_view excluding,
                     PageContentFlags& flags);
// Whether an address passes: (no excluding text or it was not found) and (no including text or
// it was found).
bool PageAccepted(const PageContentFlags& flags, std::string_view including,
                  std::string_view excluding);

// The last double-quoted target assigned to "document.location" in a page without a body
// (empty when there is none).
std::string ScriptRedirect(std::string_view page);
