// kestrova_soak: the jobs against a hostile web for a while, with checks after every batch.
//   kestrova_soak [--seed N] [--seconds S] [--quiet]
// Exit code 0 when every check held, 1 on the first failed check, 2 on a bad option.

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "SoakScenario.h"

namespace {

bool ParseNumber(const char* text, long long low, long long high, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

int Usage() {
    std::cerr << "usage: kestrova_soak [--seed N] [--seconds S] [--quiet]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    SoakOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        long long value = 0;
        if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--seed" && i + 1 < argc &&
                   ParseNumber(argv[i + 1], 0, 0xffffffffLL, value)) {
            options.seed = static_cast<std::uint32_t>(value);
            ++i;
        } else if (arg == "--seconds" && i + 1 < argc &&
                   ParseNumber(argv[i + 1], 1, 24 * 3600, value)) {
            options.seconds = static_cast<int>(value);
            ++i;
        } else {
            return Usage();
        }
    }
    SoakScenario scenario(options);
    return scenario.Run();
}
