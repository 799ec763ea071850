/*
 * Parses arguments against a table of known long options, keeping each given option with its value
 * and every other argument as positional. Parse clears both lists first, so it can be called
 * again, and it stops at the first error it finds. Has, Value and ValueOr search the given options
 * linearly and see only the last parse.
 */
#include "cli/CliArgs.h"

#include <algorithm>

bool CliArgs::Parse(std::span<const std::string> args, std::span<const CliOption> options,
                    std::string& error) {
    m_given.clear();
    m_positional.clear();
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // After "--" everything is positional. Before it, a lone "-" is positional, while any
        // longer argument starting with a single '-' is rejected, since only long options exist.
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
                error = "unknown option " + arg;
                return false;
            }
            m_positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name = std::string_view(arg).substr(2);
        std::optional<std::string> inlineValue;
        // The name ends at the first '=': "--out=a=b" gives the name out and the value "a=b".
        if (const auto equals = name.find('='); equals != std::string_view::npos) {
            inlineValue = std::string(name.substr(equals + 1));
            name = name.substr(0, equals);
        }
        const auto known = std::find_if(options.begin(), options.end(),
                                        [name](const CliOption& o) { return o.name == name; });
        if (known == options.end()) {
            error = "unknown option --" + std::string(name);
            return false;
        }
        // An option given twice fails the parse, even when both copies carry the same value.
        if (Find(name) != nullptr) {
            error = "--" + std::string(name) + " is given twice";
            return false;
        }
        Given given{std::string(name), {}};
        if (known->takesValue) {
            if (inlineValue) {
                given.value = std::move(*inlineValue);
            } else if (i + 1 < args.size()) {
                // The next argument is the value whatever it looks like: "--cond2 -1".
                given.value = args[++i];
            } else {
                error = "--" + given.name + " needs a value";
                return false;
            }
        } else if (inlineValue) {
            error = "--" + given.name + " takes no value";
            return false;
        }
        m_given.push_back(std::move(given));
    }
    return true;
}

const CliArgs::Given* CliArgs::Find(std::string_view name) const {
    const auto it = std::find_if(m_given.begin(), m_given.end(),
                                 [name](const Given& g) { return g.name == name; });
    return it == m_given.end() ? nullptr : &*it;
}

bool CliArgs::Has(std::string_view name) const {
    return Find(name) != nullptr;
}

std::optional<std::string> CliArgs::Value(std::string_view name) const {
    const Given* given = Find(name);
    if (given == nullptr) {
        return std::nullopt;
    }
    // For an option that takes no value, this returns an empty string rather than nothing, so Has
    // is the test for whether it was given.
    return given->value;
}

std::string CliArgs::ValueOr(std::string_view name, std::string_view fallback) const {
    const Given* given = Find(name);
    // The fallback applies only when the option is absent; a given option with an empty value
    // returns that empty string.
    return given == nullptr ? std::string(fallback) : given->value;
}
