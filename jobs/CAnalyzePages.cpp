/*
 * Fetches each host of a comma-separated found list and queues an insert command for every host
 * whose page passes the page including/excluding test. Each address gets a fresh session and up to
 * two fetches: the second follows a script redirect from a page without a body, or repeats the
 * address when the first did not open. One progress step is given per fetch, and the total is
 * topped up to ten at the end.
 */
#include "jobs/CAnalyzePages.h"

#include <algorithm>

#include "base/Log.h"
#include "db/QueueCommand.h"

void CAnalyzePages::DoJob() {
    const StHarvestJob& job = Job();
    // The comma count is the address count, so each address must end in a comma and any text after
    // the last comma is never read; "a,b,c" counts 2 and fetches a and b.
    m_nAddresses =
        static_cast<int>(std::count(job.strAddresses.begin(), job.strAddresses.end(), ','));
    const std::string_view including = job.strPageIncluding;
    const std::string_view excluding = job.strPageExcluding;

    std::size_t position = 0;
    for (int i = 0; i < m_nAddresses; ++i) {
        CInternetSession session(MakeSessionOptions(1000, 0));
        PageContentFlags flags;
        if (Stopped()) {
            break;
        }
        const std::size_t comma = job.strAddresses.find(',', position);
        if (comma == std::string::npos) {
            break;
        }
        const std::string address = job.strAddresses.substr(position, comma - position);
        position = comma + 1;

        std::string redirect;
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The redirect target is appended to the address rather than replacing it; on the
            // first attempt it is empty.
            const std::string url = address + redirect;
            const PageResult page = session.ReadPage(url);
            if (!page.opened && !page.stopped) {
                WriteLog("CInternetException in CAnalyzePages " + page.error.substr(0, 1024) +
                             "   " + url,
                         LOG_NO_VALUE, "");
            }
            StepProgress(1);
            if (!page.opened) {
                continue;  // the second fetch repeats the same address
            }
            if (page.readFailed) {
                WriteLog(url + " Exception in ReadString of CAnalyzePages ", LOG_NO_VALUE,
                         page.error);
            }
            if (FindBody(page.text) != std::string_view::npos) {
                PageContentTest(page.text, including, excluding, flags);
                break;
            }
            const std::string target = ScriptRedirect(page.text);
            if (target.empty()) {
                break;
            }
            redirect = target;
        }
        if (PageAccepted(flags, including, excluding) && address.size() > 7) {
            PushStrStack(queue_command::Insert(std::string_view(address).substr(7)));
        }
    }
    // Short lists are topped up to ten steps: three addresses get seven more. Ten or more get
    // none.
    if (m_nAddresses < 10) {
        StepProgress(10 - m_nAddresses);
    }
}
