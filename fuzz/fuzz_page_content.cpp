// The page-content test of the page-test job (the visible-text pass and the script-string
// pass) and the search for a script redirect. Input: the including text and the excluding
// text, one per line, then the page.

#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "jobs/Extraction.h"

namespace {

using fuzz::Check;

bool SameFlags(const PageContentFlags& a, const PageContentFlags& b) {
    return a.includingFound == b.includingFound && a.excludingFound == b.excludingFound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest = fuzz::AsText(data, size);
    const std::string_view including = fuzz::TakeLine(rest);
    const std::string_view excluding = fuzz::TakeLine(rest);
    const std::string_view page = rest;

    PageContentFlags flags;
    PageContentTest(page, including, excluding, flags);
    // A text that is not looked for is never reported found, and a page without a body is
    // not looked at.
    Check(!including.empty() || !flags.includingFound);
    Check(!excluding.empty() || !flags.excludingFound);
    if (FindBody(page) == std::string_view::npos) {
        Check(SameFlags(flags, PageContentFlags{}));
    }

    // The second fetch of the same page finds nothing new, and a flag once set stays set.
    PageContentFlags again = flags;
    PageContentTest(page, including, excluding, again);
    Check(SameFlags(again, flags));
    PageContentFlags set{true, true};
    PageContentTest(page, including, excluding, set);
    Check(set.includingFound && set.excludingFound);

    // The redirect target is the text between two double quotes of the page.
    const std::string target = ScriptRedirect(page);
    Check(target.find('"') == std::string::npos);
    if (!target.empty()) {
        Check(page.find('"' + target + '"') != std::string_view::npos);
        Check(page.find("document.location") != std::string_view::npos);
    }
    return 0;
}
