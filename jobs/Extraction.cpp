#include "jobs/Extraction.h"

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
        if (!m_filters.urlIncluding.empty() &&
            !text::PageHas(m_candidate, m_filters.urlIncluding)) {
            return false;
        }
        if (!m_filters.urlExcluding.empty() && text::PageHas(m_candidate, m_filters.urlExcluding)) {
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

}  // namespace

std::size_t FindBody(std::string_view page) {
    std::size_t at = text::FindInPage(page, "<body");
    if (at == npos) {
        at = text::FindInPage(page, "<BODY");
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
                              : text::PageHas(kExcludedDomains, domain);
    return excluded || text::FindInPage(candidate, kExcludedPrefix1, 1) != npos ||
           text::FindInPage(candidate, kExcludedPrefix2, 1) != npos;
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
        if (text::PageHas(list.MakeCandidate(host), site)) {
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
        if (host.find('.') == npos || text::PageHas(host, ownDomain)) {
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
