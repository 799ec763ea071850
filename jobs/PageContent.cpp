#include "jobs/PageContent.h"

#include "base/TextFind.h"
#include "jobs/Extraction.h"

namespace {

constexpr std::size_t npos = text::npos;

bool IsClosingScriptTag(std::string_view page, std::size_t at) {
    constexpr std::string_view kTag = "</script";
    const std::string_view head = text::Mid(page, at, kTag.size());
    if (head.size() != kTag.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kTag.size(); ++i) {
        char c = head[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != kTag[i]) {
            return false;
        }
    }
    return true;
}

bool LooksLikeCode(std::string_view segment) {
    return text::PageHas(segment, "document.") || text::PageHas(segment, "var ") ||
           text::PageHas(segment, "if (") || text::PageHas(segment, "if(");
}

// Pass 1: the text between a ">" and the next "<", from `pos` on. Script code, parts of script
// strings and text that looks like code are left out.
void VisibleTextPass(std::string_view page, std::size_t pos, std::string_view including,
                     std::string_view excluding, PageContentFlags& flags) {
    for (std::size_t looked = 0; pos < page.size() && looked < page.size(); ++looked) {
        const std::size_t gt = text::FindChar(page, '>', pos);
        if (gt == npos) {
            return;
        }
        const std::size_t lt = text::FindChar(page, '<', gt + 1);
        if (lt == npos) {
            return;
        }
        if (lt == gt + 1) {
            pos = gt + 1;
            continue;
        }
        pos = lt + 1;
        if (IsClosingScriptTag(page, lt) || (page[lt - 2] == '(' && page[lt - 1] == '\'')) {
            continue;
        }
        const std::string_view segment = page.substr(gt + 1, lt - gt - 1);
        if (LooksLikeCode(segment)) {
            continue;
        }
        if (!including.empty() && !flags.includingFound && text::PageHas(segment, including)) {
            flags.includingFound = true;
            if (excluding.empty()) {
                return;
            }
        }
        if (!excluding.empty() && text::PageHas(segment, excluding)) {
            flags.excludingFound = true;
            return;
        }
    }
}

// Removes the tags of a script string into `out`; false when the string is dropped (a "<"
// with no ">" after it). After a tag is removed the search goes on as many characters past
// the removal point as the tag was long, so the characters it skips stay as they are.
// The working string is kept as `out` (done) followed by the untouched rest of `s` from `rest`,
// and the search always goes on at the end of `out`: no character is moved twice.
bool StripTags(std::string_view s, std::string& out) {
    out.clear();
    std::size_t rest = 0;
    for (;;) {
        const std::size_t lt = text::FindChar(s, '<', rest);
        if (lt == npos) {
            break;
        }
        const std::size_t gt = text::FindChar(s, '>', lt + 1);
        if (gt == npos) {
            return false;
        }
        if (gt == lt + 1) {
            out.append(s.substr(rest, gt - rest));
            rest = gt;
            continue;
        }
        out.append(s.substr(rest, lt - rest));
        const std::string_view skipped = text::Mid(s, gt + 1, gt - lt + 1);
        out.append(skipped);
        rest = gt + 1 + skipped.size();
        if (skipped.size() < gt - lt + 1) {
            break;  // the search would start past the end
        }
    }
    out.append(text::Mid(s, rest));
    return true;
}

enum class ScriptWalk { kNext, kEnd };

// Looks at the single-quoted strings of one script body.
ScriptWalk WalkScriptStrings(std::string_view script, std::string_view including,
                             std::string_view excluding, PageContentFlags& flags,
                             std::string& buffer) {
    std::size_t pos = 0;
    for (;;) {
        const std::size_t open = text::FindChar(script, '\'', pos);
        if (open == npos) {
            return ScriptWalk::kNext;
        }
        const std::size_t close = text::FindChar(script, '\'', open + 1);
        if (close == npos) {
            return ScriptWalk::kNext;
        }
        pos = close + 1;
        if (close == open + 1) {
            continue;
        }
        if (!StripTags(script.substr(open + 1, close - open - 1), buffer)) {
            continue;
        }
        if (buffer.find_first_of(">/=+}{") != std::string::npos) {
            continue;
        }
        if (!including.empty() && !flags.includingFound) {
            if (text::PageHas(buffer, including)) {
                flags.includingFound = true;
            }
            if (excluding.empty()) {
                return ScriptWalk::kNext;  // with only an including text, the first string decides
            }
        }
        if (!excluding.empty() && text::PageHas(buffer, excluding)) {
            flags.excludingFound = true;
            return ScriptWalk::kEnd;
        }
    }
}

// Pass 2: strings inside the page's scripts, from the start of the page.
void ScriptStringPass(std::string_view page, std::string_view including, std::string_view excluding,
                      PageContentFlags& flags) {
    std::string buffer;
    std::string_view rest = page;
    for (std::size_t looked = 0;;) {
        const std::size_t open = text::FindInPage(rest, "<script");
        if (open == npos) {
            return;
        }
        const std::size_t close = text::FindInPage(rest, "</script", open + 8);
        if (close == npos) {
            return;
        }
        const std::string_view script = rest.substr(open + 8, close - open - 8);
        rest = text::Mid(rest, close + 9);
        if (WalkScriptStrings(script, including, excluding, flags, buffer) == ScriptWalk::kEnd) {
            return;
        }
        if (flags.excludingFound || rest.empty() || (excluding.empty() && flags.includingFound)) {
            return;
        }
        if (++looked >= rest.size()) {
            return;
        }
    }
}

}  // namespace

void PageContentTest(std::string_view page, std::string_view including, std::string_view excluding,
                     PageContentFlags& flags) {
    if (including.empty() && excluding.empty()) {
        return;  // nothing to look for: the flags could not change
    }
    const std::size_t body = FindBody(page);
    if (body == npos) {
        return;
    }
    VisibleTextPass(page, body + 5, including, excluding, flags);
    if (flags.excludingFound || (excluding.empty() && flags.includingFound)) {
        return;
    }
    ScriptStringPass(page, including, excluding, flags);
}

bool PageAccepted(const PageContentFlags& flags, std::string_view including,
                  std::string_view excluding) {
    return (excluding.empty() || !flags.excludingFound) &&
           (including.empty() || flags.includingFound);
}

std::string ScriptRedirect(std::string_view page) {
    constexpr std::string_view kAssign = "document.location";
    std::string_view target;
    // An assignment at the very start of the text is not looked at.
    std::size_t from = 1;
    for (;;) {
        const std::size_t at = text::FindInPage(page, kAssign, from);
        if (at == npos) {
            break;
        }
        const std::size_t open = text::FindChar(page, '"', at + kAssign.size());
        if (open == npos) {
            break;
        }
        const std::size_t close = text::FindChar(page, '"', open + 1);
        if (close == npos) {
            break;  // an unclosed target ends the search; the last complete one stands
        }
        target = page.substr(open + 1, close - open - 1);
        from = open + 1;
    }
    return std::string(target);
}
