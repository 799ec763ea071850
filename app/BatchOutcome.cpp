/*
 * Turns a BatchOutcome into its one-line summary, naming at most kHostsNamed failed hosts and
 * counting the rest.
 */
#include "app/BatchOutcome.h"

namespace {

constexpr std::size_t kHostsNamed = 3;

}  // namespace

std::string BatchSummaryText(const BatchOutcome& outcome) {
    std::string text = outcome.stopped ? "Stopped: " : "Done: ";
    text += std::to_string(outcome.added) + " added, " + std::to_string(outcome.changed) +
            " changed, " + std::to_string(outcome.deleted) + " deleted.";
    if (!outcome.failures.empty()) {
        text += " Failed: ";
        for (std::size_t i = 0; i < outcome.failures.size() && i < kHostsNamed; ++i) {
            text += (i == 0 ? "" : "; ") + outcome.failures[i];
        }
        // With five failures the first three are joined by "; " and then "; 2 more hosts" follows;
        // exactly four gives "1 more host".
        if (outcome.failures.size() > kHostsNamed) {
            const std::size_t more = outcome.failures.size() - kHostsNamed;
            text += "; " + std::to_string(more) + (more == 1 ? " more host" : " more hosts");
        }
        text += '.';
    }
    if (outcome.allFailed) {
        text += " Every request failed.";
    }
    return text;
}
