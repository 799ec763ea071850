#pragma once
// Runs another program and waits for it: its arguments passed as they are (no shell), its
// standard output and error read into one text.

#include <optional>
#include <string>
#include <vector>

struct ChildResult {
    int exitCode = -1;   // the program's exit code; -1 when it did not exit normally
    std::string output;  // what it wrote on stdout and stderr
};

// The full path of `program` found on PATH, nothing when PATH holds no such executable.
std::optional<std::string> FindOnPath(const std::string& program);

// Runs `argv` (argv[0] a full path) to its end. Nothing when it cannot be started.
std::optional<ChildResult> RunChild(const std::vector<std::string>& argv);
