/*
 * Builds the argument and environment vectors a child process is started with, then the
 * null-terminated pointer arrays into their strings.
 */
#include "ChildCommand.h"

#include <algorithm>

namespace {

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& entry : strings) {
        pointers.push_back(entry.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ChildCommand::ChildCommand(const std::string& program, const std::vector<std::string>& args,
                           const std::string& home, const std::vector<std::string>& extraEnv)
    : m_args{program},
      m_env{"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
            "XDG_DATA_HOME=" + home + "/data", "PATH=/usr/bin:/bin"} {
    m_args.insert(m_args.end(), args.begin(), args.end());
    // An extra entry for a variable set above (PATH, say) takes its place.
    for (const std::string& entry : extraEnv) {
        // The name keeps its '=', so "PATH=/opt" replaces the PATH entry, while "PATHX=1" does not
        // match it and is appended.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        const auto same = std::find_if(m_env.begin(), m_env.end(), [&name](const std::string& e) {
            return e.compare(0, name.size(), name) == 0;
        });
        if (same != m_env.end()) {
            *same = entry;
        } else {
            m_env.push_back(entry);
        }
    }
    // Pointers are taken only after both vectors are final, since a later insert could move the
    // strings they point into.
    m_argv = Pointers(m_args);
    m_envp = Pointers(m_env);
}
