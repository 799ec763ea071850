#include "ChildCommand.h"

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
    m_env.insert(m_env.end(), extraEnv.begin(), extraEnv.end());
    m_argv = Pointers(m_args);
    m_envp = Pointers(m_env);
}
