#include "jobs/CRemeasureJob.h"

#include <optional>

#include "base/TextFind.h"
#include "db/DbResult.h"
#include "db/EngineRules.h"
#include "db/QueueCommand.h"
#include "jobs/Extraction.h"

namespace {

// The length of the table name at the start of a work-list entry ("Temp" or "Main").
constexpr std::size_t kTableLength = 4;

// What an engine's page says about a domain: for a directory 1 (listed) or 0 by the listed
// rule, for a search engine the count (0 when the page shows none), as an integer so that no
// text of the page reaches the command. Nothing when the page has no body to read.
std::optional<int> PageValue(std::string_view page, int directory, std::string_view searchFor,
                             int searchForNum, int linkToResPos) {
    if (directory != 0) {
        if (FindBody(page) == text::npos) {
            return std::nullopt;
        }
        return ListedRule(page, searchFor);
    }
    const std::optional<std::string> count =
        ResultCountRule(page, searchFor, searchForNum, linkToResPos);
    if (!count) {
        return std::nullopt;
    }
    return LeadingNumber(*count);
}

}  // namespace

void CRemeasureJob::DoJob() {
    CInternetSession session(MakeSessionOptions(ConnectFactor(), 0));
    std::string entry;
    std::string engines;
    while (!Stopped() && NextDomain(entry, engines)) {
        if (entry.empty()) {
            break;
        }
        const std::string_view table = text::Left(entry, kTableLength);
        const std::string_view domain = text::Mid(entry, kTableLength);
        if (MeasureDomain(session, table, domain, engines) == Outcome::kEndJob) {
            return;
        }
        StepProgress(1);
    }
}

CRemeasureJob::Outcome CRemeasureJob::MeasureDomain(CInternetSession& session,
                                                    std::string_view table, std::string_view domain,
                                                    std::string_view engines) {
    if (domain.empty()) {
        return Outcome::kMeasured;  // nothing to ask the engines about
    }
    const std::string readFailed = std::string(domain) + std::string(ReadErrorText());
    std::vector<QueueAssignment> items;
    std::string_view rest = engines;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (name.empty()) {
            continue;
        }
        // A Stop between engines still writes what this domain has got so far.
        if (Stopped()) {
            break;
        }
        int directory = 0;
        std::string query;
        std::string searchFor;
        int searchForNum = 0;
        int linkToResPos = 0;
        if (m_pDoc->GetLinkToQuery(name, directory, query, searchFor, searchForNum, linkToResPos) !=
            DBR_OK) {
            return Outcome::kEndJob;
        }
        const std::optional<std::string> url = BuildDomainQuery(query, name, domain);
        if (!url) {
            break;  // a template without the domain's place: no engine after it either
        }
        const PageResult page = FetchPage(session, *url, readFailed);
        if (!page.opened || page.stopped) {
            continue;  // the column keeps its value
        }
        const std::optional<int> value =
            PageValue(page.text, directory, searchFor, searchForNum, linkToResPos);
        if (!value) {
            continue;
        }
        queue_command::AddCount(items, name, *value);
    }
    if (!items.empty()) {
        PushStrStack(queue_command::SetCountsIn(table, domain, items));
    }
    return Outcome::kMeasured;
}
