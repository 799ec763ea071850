/*
 * Answers public-suffix questions through libpsl, against one list that both functions share.
 */
#include "db/PublicSuffix.h"

#include <libpsl.h>

namespace {

const psl_ctx_t* SuffixList() {
    // Built once, on first use: the distribution's file, else libpsl's latest list, else its
    // built-in one.
    static const psl_ctx_t* const list = [] {
        const psl_ctx_t* loaded = psl_load_file("/usr/share/publicsuffix/public_suffix_list.dafsa");
        if (loaded == nullptr) {
            loaded = psl_latest(nullptr);
        }
        return loaded != nullptr ? loaded : psl_builtin();
    }();
    return list;
}

}  // namespace

std::optional<std::string> RegistrablePart(const std::string& host) {
    const char* registrable = psl_registrable_domain(SuffixList(), host.c_str());
    if (registrable == nullptr) {
        return std::nullopt;
    }
    return std::string(registrable);
}

bool IsIcannSuffix(const std::string& label) {
    // A nonzero result means a suffix; the flags keep only ICANN rules and leave out the "*" rule.
    return psl_is_public_suffix2(SuffixList(), label.c_str(),
                                 PSL_TYPE_ICANN | PSL_TYPE_NO_STAR_RULE) != 0;
}
