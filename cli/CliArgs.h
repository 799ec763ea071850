#pragma once
// A small option parser for the command-line program: "--name value", "--name=value", flags
// ("--name"), positional arguments, and "--" before positional arguments that begin with "-".
// An option the command does not know, a missing value, an option given twice or a value
// given to a flag is a usage error.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct CliOption {
    std::string_view name;  // without the leading "--"
    bool takesValue = true;
};

class CliArgs {
  public:
    // Parses `args` against `options`. False with a one-line reason in `error`.
    bool Parse(std::span<const std::string> args, std::span<const CliOption> options,
               std::string& error);

    bool Has(std::string_view name) const;
    // The value of an option that takes one, when it was given.
    std::optional<std::string> Value(std::string_view name) const;
    std::string ValueOr(std::string_view name, std::string_view fallback) const;
    const std::vector<std::string>& Positional() const { return m_positional; }

  private:
    struct Given {
        std::string name;
        std::string value;
    };
    const Given* Find(std::string_view name) const;

    std::vector<Given> m_given;
    std::vector<std::string> m_positional;
};
