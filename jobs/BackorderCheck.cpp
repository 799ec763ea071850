#include "jobs/BackorderCheck.h"

#include "base/TextFind.h"
#include "db/QueueCommand.h"
#include "jobs/BackorderClient.h"

namespace {

constexpr std::size_t kBatchSize = 5;

// The name the service knows: the domain without a "www." at its very start.
std::string ServiceName(std::string_view domain) {
    return std::string(text::StartsWith(domain, "www.") ? domain.substr(4) : domain);
}

}  // namespace

BackorderOutcome RunBackorderCheck(WorkList& list, BackorderClient& client, bool checkOnly,
                                   bool collect, const BackorderCheckCalls& calls) {
    BackorderOutcome outcome;
    std::vector<std::string> batch;
    std::vector<BackorderInfo> answers;
    for (;;) {
        batch.clear();
        while (batch.size() < kBatchSize) {
            const std::string domain = list.Pop();
            if (domain.empty()) {
                break;
            }
            batch.push_back(ServiceName(domain));
        }
        if (batch.empty() || (calls.stop != nullptr && calls.stop->load() != 0)) {
            break;
        }
        const int rc = batch.size() == 1 ? client.GetInfoForName(batch.front(), answers, calls.stop)
                                         : client.GetInfoForNames(batch, answers, calls.stop);
        if (rc == kBackorderStopped) {
            break;
        }
        if (rc == kBackorderOk) {
            // The answers are taken in the order of the names: an answer that is not for the
            // name expected next is skipped, and so, once a name is missing, are all that
            // follow it. A name without its answer keeps its row as it is.
            std::size_t position = 0;
            for (const BackorderInfo& answer : answers) {
                if (position == batch.size()) {
                    break;
                }
                if (answer.domainName != batch[position]) {
                    continue;
                }
                ++position;
                const std::string domain = "www." + answer.domainName;
                if (answer.available == "Available") {
                    calls.push(queue_command::SetBackorderAvailable(domain, 1));
                    if (collect) {
                        outcome.available.push_back(domain);
                    }
                } else if (checkOnly) {
                    calls.push(queue_command::SetBackorderAvailable(domain, 0));
                } else {
                    calls.push(queue_command::DeleteBackordered(domain));
                }
            }
        }
        calls.step();
    }
    return outcome;
}
