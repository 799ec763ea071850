#include "jobs/Extraction.h"

#include <string.h>  // memmem

#include <array>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <set>
#include <unordered_set>

#include "base/TextFind.h"
#include "db/QueueCommand.h"
#include "jobs/RootZoneTld.h"

// The engines and directories the program queries, the deleted-domains listing site and a
// reference site; then advertising servers, content-delivery networks, portals, a search
// engine and a shop. Every entry ends with a comma; the candidate test is a substring test.
const std::string_view kExcludedDomains =
    "bing.com,google.com,aol.com,altavista.com,hotbot.com,alltheweb.com,alexa.com,yahoo.com,"
    "dmoz.org,looksmart.com,expireddomains.net,wikipedia.org,"
    "doubleclick.net,googlesyndication.com,akamaihd.net,cloudfront.net,msn.com,live.com,"
    "duckduckgo.com,amazon.com,adnxs.com,";
// Private and link-local IPv4 ranges.
const std::string_view kExcludedPrefix1 = "192.168.";
const std::string_view kExcludedPrefix2 = "169.254.";

namespace {

constexpr std::size_t npos = text::npos;

// Substring search with the bounds rules of text::Find: a search from past the end finds
// nothing, an empty needle is found where the search starts. Long texts go to glibc's memmem,
// linear whatever the page holds; in short ones (a candidate, a text segment) the plain search
// is faster than memmem's set-up.
std::size_t FindIn(std::string_view s, std::string_view what, std::size_t from = 0) {
    if (from > s.size() || s.size() - from < what.size()) {
        return npos;
    }
    if (what.empty()) {
        return from;
    }
    if (s.size() - from <= 512) {
        return s.find(what, from);
    }
    const void* hit = memmem(s.data() + from, s.size() - from, what.data(), what.size());
    return hit == nullptr ? npos
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
}

bool Has(std::string_view s, std::string_view what) {
    return FindIn(s, what) != npos;
}

// The 16 characters that end a host cut from a link.
constexpr std::array<bool, 256> kHostDelimiter = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : std::string_view("/\"<> ';,:)(&%+?\\")) {
        table[c] = true;
    }
    return table;
}();

// Offset of the first byte `c` in s[from, end), or npos: memchr, bounds-checked.
std::size_t FindByte(std::string_view s, char c, std::size_t from) {
    if (from >= s.size()) {
        return npos;
    }
    const void* hit = std::memchr(s.data() + from, c, s.size() - from);
    return hit == nullptr ? npos
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
}

// The first "http://" or "https://" starting at or after `from` (npos if none), and its length.
// Colons are rare in page text, so the search runs on them and looks around each one: the
// colon of a marker starting at `from` or later is at `from` + 4 or later, and the first
// colon that completes a marker belongs to the first marker.
std::size_t FindScheme(std::string_view page, std::size_t from, std::size_t& length) {
    for (std::size_t colon = FindByte(page, ':', from + 4); colon != npos;
         colon = FindByte(page, ':', colon + 1)) {
        if (page.substr(colon + 1, 2) != "//") {
            continue;
        }
        if (page.substr(colon - 4, 4) == "http") {
            length = 7;
            return colon - 4;
        }
        if (colon >= from + 5 && page.substr(colon - 5, 5) == "https") {
            length = 8;
            return colon - 5;
        }
    }
    return npos;
}

// The first "www." starting at or after `from`, found the same way from its dot.
std::size_t FindWww(std::string_view page, std::size_t from) {
    for (std::size_t dot = FindByte(page, '.', from + 3); dot != npos;
         dot = FindByte(page, '.', dot + 1)) {
        if (page.substr(dot - 3, 3) == "www") {
            return dot - 3;
        }
    }
    return npos;
}

// Walks the links of the body and calls `onHost` for each host of 4 characters or more.
// The positions of the next "http://" or "https://" and of the next "www." are remembered
// and searched again only once the scan has passed them; a marker found absent is never
// searched for again. Every pass moves the scan forward, so the walk is linear in the page.
template <typename OnHost>
int ScanLinksWith(std::string_view page, std::size_t bodyPos, OnHost&& onHost) {
    const std::size_t size = page.size();
    if (bodyPos >= size) {
        return 0;
    }
    std::size_t pos = bodyPos + 6 < size ? bodyPos + 6 : size;

    std::size_t httpLength = 0;
    std::size_t http = FindScheme(page, pos, httpLength);  // at or after pos, or npos
    std::size_t www = FindWww(page, pos);

    int links = 0;
    std::size_t passes = 0;
    const std::size_t scanned = size - pos;
    for (;;) {
        if (http < pos) {
            http = FindScheme(page, pos, httpLength);
        }
        if (www < pos) {
            www = FindWww(page, pos);
        }
        if (http == npos && www == npos) {
            break;
        }
        // Where the host begins. A "http://" at the very start of the remaining text counts
        // as not found when a "www." follows; with no "www." ahead the link itself is taken.
        std::size_t cut;
        if (http == npos || http == pos) {
            cut = www != npos ? www : http + httpLength;
        } else if (www == npos || www == pos) {
            cut = http + httpLength;
        } else if (http < www) {
            cut = http + httpLength;
        } else {
            cut = www;
        }

        std::size_t end = cut;
        while (end < size && !kHostDelimiter[static_cast<unsigned char>(page[end])]) {
            ++end;
        }
        if (end >= size) {
            break;
        }
        if (end - cut >= 4) {
            ++links;
            onHost(page.substr(cut, end - cut));
        }
        pos = end + 1;
        // Every pass moves the scan on, so it ends by itself; the pass count stays bounded
        // by the text scanned as a guard. (Bounding it by the text still left would drop the
        // last links of a long page of short links.)
        if (++passes >= scanned) {
            break;
        }
    }
    return links;
}

// Collects the accepted candidates of one page. The found list is "http://" + host + ","
// per candidate, and a candidate that occurs anywhere in it is a repeat. Hosts hold none of
// ':', '/' or ',', so "http://" + host can only occur at the start of an entry, and then only
// when host is a prefix of that entry's host: the ordered set answers that in log time.
// True for a dotted numeric address ("10.0.0.1"): its last label is all digits.
bool IsNumericAddress(std::string_view host) {
    const std::string_view last = host.substr(host.rfind('.') + 1);
    return !last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos;
}

class FoundList {
  public:
    explicit FoundList(const HarvestFilters& filters) : m_filters(filters) {}

    // "http://" + host, kept until the next call.
    std::string_view MakeCandidate(std::string_view host) {
        m_candidate.assign("http://").append(host);
        return m_candidate;
    }

    // Exclusion and URL-filter checks of the last candidate made.
    bool PassesFilters() const {
        if (IsExcludedCandidate(m_candidate)) {
            return false;
        }
        // A name under no top-level domain of the root zone (a favicon address read as a
        // host, "www.example.com.ico") cannot be registered: it is no candidate. Numeric
        // addresses are no names; the excluded prefixes above judge them.
        const std::string_view host = std::string_view(m_candidate).substr(7);
        if (!IsNumericAddress(host) && !HasRootZoneTld(host)) {
            return false;
        }
        if (!m_filters.urlIncluding.empty() && !Has(m_candidate, m_filters.urlIncluding)) {
            return false;
        }
        if (!m_filters.urlExcluding.empty() && Has(m_candidate, m_filters.urlExcluding)) {
            return false;
        }
        return true;
    }

    // Adds the host unless its candidate is in the list already; true when it was new.
    bool AddIfNew(std::string_view host) {
        const Entry entry = MakeEntry(host);
        const auto next = m_hosts.lower_bound(entry);
        if (next != m_hosts.end() && next->host.starts_with(host)) {
            return false;
        }
        m_hosts.insert(next, entry);
        m_scan.found.append("http://").append(host).push_back(',');
        m_scan.hosts.emplace_back(host);
        if (!m_filters.HasPageFilter()) {
            m_scan.pushes.push_back(queue_command::Insert(host));
        }
        return true;
    }

    PageScan Take(int linkCount) {
        m_scan.linkCount = linkCount;
        return std::move(m_scan);
    }

  private:
    // A host with its first 8 bytes as a big-endian number (zero-padded): most comparisons
    // are one integer comparison, ties fall back to the bytes, and the order stays the plain
    // byte order of the hosts.
    struct Entry {
        std::uint64_t head;
        std::string_view host;  // a view into the page being scanned
    };
    struct EntryLess {
        bool operator()(const Entry& a, const Entry& b) const {
            return a.head != b.head ? a.head < b.head : a.host < b.host;
        }
    };
    static Entry MakeEntry(std::string_view host) {
        std::uint64_t head = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            head = head << 8 | (i < host.size() ? static_cast<unsigned char>(host[i]) : 0u);
        }
        return {head, host};
    }

    const HarvestFilters& m_filters;
    std::string m_candidate;
    std::pmr::monotonic_buffer_resource m_arena;  // the set's nodes, freed at once
    std::pmr::set<Entry, EntryLess> m_hosts{&m_arena};
    PageScan m_scan;
};

// Every substring of the excluded-domain string that holds exactly one dot. A candidate's
// registrable domain holds exactly one dot, so its substring test is a single look-up here.
const std::unordered_set<std::string_view>& OneDotSubstrings() {
    static const std::unordered_set<std::string_view> substrings = [] {
        std::unordered_set<std::string_view> all;
        const std::string_view list = kExcludedDomains;
        std::size_t begin = 0;  // just after the previous dot
        for (std::size_t dot = list.find('.'); dot != npos; dot = list.find('.', dot + 1)) {
            const std::size_t next = list.find('.', dot + 1);
            const std::size_t end = next == npos ? list.size() : next;
            for (std::size_t from = begin; from <= dot; ++from) {
                for (std::size_t to = dot + 1; to <= end; ++to) {
                    all.insert(list.substr(from, to - from));
                }
            }
            begin = dot + 1;
        }
        return all;
    }();
    return substrings;
}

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
    return Has(segment, "document.") || Has(segment, "var ") || Has(segment, "if (") ||
           Has(segment, "if(");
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
        if (!including.empty() && !flags.includingFound && Has(segment, including)) {
            flags.includingFound = true;
            if (excluding.empty()) {
                return;
            }
        }
        if (!excluding.empty() && Has(segment, excluding)) {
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
            if (Has(buffer, including)) {
                flags.includingFound = true;
            }
            if (excluding.empty()) {
                return ScriptWalk::kNext;  // with only an including text, the first string decides
            }
        }
        if (!excluding.empty() && Has(buffer, excluding)) {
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
        const std::size_t open = FindIn(rest, "<script");
        if (open == npos) {
            return;
        }
        const std::size_t close = FindIn(rest, "</script", open + 8);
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

std::size_t FindBody(std::string_view page) {
    std::size_t at = FindIn(page, "<body");
    if (at == npos) {
        at = FindIn(page, "<BODY");
    }
    return at == 0 ? npos : at;
}

std::string_view RegistrableDomain(std::string_view candidate) {
    bool dotPassed = false;
    std::size_t start = candidate.size();
    while (start > 0) {
        const char c = candidate[start - 1];
        if (dotPassed && (c == '.' || c == '/')) {
            break;
        }
        if (c == '.') {
            dotPassed = true;
        }
        --start;
    }
    return candidate.substr(start);
}

bool IsExcludedCandidate(std::string_view candidate) {
    const std::string_view domain = RegistrableDomain(candidate);
    const std::size_t dot = domain.find('.');
    const bool excluded = dot != npos && domain.find('.', dot + 1) == npos
                              ? OneDotSubstrings().contains(domain)
                              : Has(kExcludedDomains, domain);
    return excluded || FindIn(candidate, kExcludedPrefix1, 1) != npos ||
           FindIn(candidate, kExcludedPrefix2, 1) != npos;
}

int ScanLinks(std::string_view page, std::size_t bodyPos,
              const std::function<void(std::string_view host)>& onHost) {
    return ScanLinksWith(page, bodyPos, [&](std::string_view host) {
        if (onHost) {
            onHost(host);
        }
    });
}

PageScan ScanResultPage(std::string_view page, std::string_view site,
                        const HarvestFilters& filters) {
    const std::size_t body = FindBody(page);
    if (body == npos) {
        return {};
    }
    FoundList list(filters);
    const int links = ScanLinksWith(page, body, [&](std::string_view host) {
        if (host.find('.') == npos) {
            return;
        }
        // A link to the engine itself; an empty site text is found in every candidate.
        if (Has(list.MakeCandidate(host), site)) {
            return;
        }
        if (list.PassesFilters()) {
            list.AddIfNew(host);
        }
    });
    return list.Take(links);
}

PageScan ScanCrawlPage(std::string_view page, std::string_view ownDomain,
                       const HarvestFilters& filters,
                       const std::function<bool(std::string_view command)>& alreadyQueued) {
    const std::size_t body = FindBody(page);
    if (body == npos) {
        return {};
    }
    FoundList list(filters);
    std::string command;
    const int links = ScanLinksWith(page, body, [&](std::string_view host) {
        if (host.find('.') == npos || Has(host, ownDomain)) {
            return;
        }
        if (alreadyQueued) {
            command.assign("A").append(host);
            if (alreadyQueued(command)) {
                return;
            }
        }
        list.MakeCandidate(host);
        if (list.PassesFilters()) {
            list.AddIfNew(host);
        }
    });
    return list.Take(links);
}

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
        const std::size_t at = FindIn(page, kAssign, from);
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
