/*
 * Walks the listing site's search as a browser would: it reads the cid from the search page and
 * the sid from the form page, posts the filter fields once, then posts Next Page requests carrying
 * the s, sp and rf values parsed from the previous page. Each page's commands from
 * ParseListingPage go to the string stack. The walk ends on the parser's endLoop, an empty s, a
 * stop, or kMaxPasses passes, with a progress step for each page that opened.
 */
#include "jobs/CDelSiteImport.h"

#include "base/TextFind.h"
#include "base/UrlEncoding.h"
#include "jobs/ListingParser.h"
#include "jobs/StListingRequest.h"

const std::string CDelSiteImport::kAgent =
    "Mozilla/4.0 (compatible;\tMSIE 6.0b; Windows NT 5.0; .NET\tCLR\t1.0.2914)";
const std::string CDelSiteImport::kAccept =
    "image/gif, image/x-xbitmap,\timage/jpeg,\timage/pjpeg, application/msword, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, */*";

namespace {

// Caps the Next Page requests at 50, counting passes whose page failed to open or held no results.
constexpr int kMaxPasses = 50;

// A result page must be over 500 characters, hold a body tag in all-lower or all-upper case, and
// contain the word Displaying; a mixed-case tag such as <Body fails.
bool HasResults(std::string_view page) {
    const bool body = page.find("<body") != std::string_view::npos ||
                      page.find("<BODY") != std::string_view::npos;
    return page.size() > 500 && body && page.find("Displaying") != std::string_view::npos;
}

}  // namespace

void CDelSiteImport::DoJob() {
    const StListingRequest* request = Record<StListingRequest>();
    if (request == nullptr) {
        return;
    }
    // The host comes from the services configuration and is always reached over plain http.
    const std::string base = "http://" + m_pDoc->Services().ListingHost + "/";

    SessionOptions options = MakeSessionOptions(1000, 1000);
    options.agent = kAgent;
    CInternetSession session(options);
    const std::vector<std::string> getHeaders = {"Accept: " + kAccept};

    // The search page gives the cid, the form page the sid; requests go on with empty values
    // when the site gives none.
    const PageResult search = session.GetRaw(base + "search.shtml", getHeaders);
    NoteRequest(base, search);
    // Only a failed search page ends the job here; a failed form page just leaves sid empty.
    if (!search.opened) {
        return;  // no connection
    }
    const std::string cid = ReadListingCid(search.text);
    const PageResult form = session.GetRaw(base + "search.shtml?cid=" + cid, getHeaders);
    NoteRequest(base, form);
    const std::string sid = form.opened ? ReadListingSid(form.text) : std::string();

    const std::vector<std::string> postHeaders = {"Accept: " + kAccept,
                                                  "Referer: " + base + "search.shtml?cid=" + cid};
    // The same encoded filter fields go with the first post and with every Next Page post.
    const std::string filterFields =
        "&dz=-1&dt=" + FormEncode(request->strStatus) + "&db=" + FormEncode(request->strDays) +
        "&stt1=" + FormEncode(request->strCond1) + "&str1=" + FormEncode(request->strText1) +
        "&stt2=" + FormEncode(request->strCond2) + "&str2=" + FormEncode(request->strText2) +
        "&lct=0&xh=0&xd=0";
    const std::string browse = base + "cgi-bin/browse.pl";

    const PageResult first = session.Post(
        browse,
        "cid=" + FormEncode(cid) + filterFields + "&Submit=Show+Domains&sid=" + FormEncode(sid),
        postHeaders);
    NoteRequest(base, first);
    if (!first.opened) {
        return;
    }
    // ParseListingPage fills next with the values that the following Next Page post sends.
    ListingNextPage next;
    ListingPage parsed = ParseListingPage(first.text, next);
    for (const std::string& command : parsed.commands) {
        PushStrStack(command);
    }
    StepProgress(1);
    bool ended = parsed.endLoop;

    for (int pass = 0; pass < kMaxPasses && !ended && !Stopped(); ++pass) {
        // An empty s means the last page gave no way on.
        if (next.s.empty()) {
            break;
        }
        const PageResult page =
            session.Post(browse,
                         "nextpage=Next+Page&cid=" + FormEncode(cid) + "&sid=" + FormEncode(sid) +
                             "&s=" + FormEncode(next.s) + "&sp=" + FormEncode(next.sp) +
                             filterFields + "&rf=" + FormEncode(next.rf),
                         postHeaders);
        NoteRequest(base, page);
        if (!page.opened) {
            continue;  // the same page is asked for again in the next pass
        }
        // An opened page without results costs a pass and a step but leaves next unchanged, so the
        // same request goes out again.
        if (!HasResults(page.text)) {
            StepProgress(1);
            continue;
        }
        parsed = ParseListingPage(page.text, next);
        for (const std::string& command : parsed.commands) {
            // A stop partway through a page keeps the commands already pushed and drops the rest
            // of that page.
            if (Stopped()) {
                ended = true;
                break;
            }
            PushStrStack(command);
        }
        // Once a stop has set ended, the parser's endLoop cannot clear it.
        ended = ended || parsed.endLoop;
        StepProgress(1);
    }
}
