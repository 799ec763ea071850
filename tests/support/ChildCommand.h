#pragma once
// The argument and environment vectors for starting a program of ours as a child process on a
// home folder of its own: HOME, XDG_CONFIG_HOME (home/config) and XDG_DATA_HOME (home/data),
// a plain PATH, and the extra "name=value" entries given (one for a variable named above
// replaces it). Nothing of the test's own environment (a proxy, the user's folders) reaches
// the child.

#include <string>
#include <vector>

class ChildCommand {
  public:
    ChildCommand(const std::string& program, const std::vector<std::string>& args,
                 const std::string& home, const std::vector<std::string>& extraEnv);
    ChildCommand(const ChildCommand&) = delete;
    ChildCommand& operator=(const ChildCommand&) = delete;

    const char* Program() const { return m_args.front().c_str(); }
    // Null-terminated, for posix_spawn; valid as long as this object lives.
    char* const* Argv() { return m_argv.data(); }
    char* const* Envp() { return m_envp.data(); }

  private:
    std::vector<std::string> m_args;
    std::vector<std::string> m_env;
    std::vector<char*> m_argv;
    std::vector<char*> m_envp;
};
