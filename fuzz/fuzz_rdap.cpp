// The RDAP answer classifier and the bootstrap reader over any text. The first byte picks the
// HTTP status the answer came with; the rest is the body, read as an answer and as a bootstrap
// file.
//
// Invariants: a date found is "YYYY-MM-DD"; only a 404 is available; a bootstrap server found
// for a name ends with "/" and begins with http:// or https://.

#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "jobs/RdapAnswer.h"
#include "jobs/RdapBootstrap.h"

namespace {

using fuzz::Check;

bool IsIsoDay(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    for (const std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int statuses[] = {200, 404, 429, 500, 503, 301};
    const int status = statuses[data[0] % 6];
    const std::string_view body = fuzz::AsText(data + 1, size - 1);

    const RdapFacts facts = ClassifyRdapAnswer(status, body);
    Check(facts.expires.empty() || IsIsoDay(facts.expires));
    Check(facts.created.empty() || IsIsoDay(facts.created));
    Check((facts.status == RegistryStatus::kAvailable) == (status == 404));
    const std::string day = RdapDateToUtcDay(body);
    Check(day.empty() || IsIsoDay(day));

    RdapBootstrap bootstrap;
    std::string error;
    if (bootstrap.AddBootstrapJson(body, error)) {
        for (const char* name : {"example.com", "a.b.co.uk", "xn--p1ai", "x"}) {
            const std::string server = bootstrap.ServerFor(name);
            Check(server.empty() || (server.back() == '/' && (server.rfind("http://", 0) == 0 ||
                                                              server.rfind("https://", 0) == 0)));
        }
    }
    bootstrap.AddServers(body);
    return 0;
}
