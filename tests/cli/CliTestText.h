#pragma once
// Text helpers for the tests that run kestrova-cli: a run described for a failure message, and
// its tab- and line-separated output taken apart.

#include <string>
#include <vector>

#include "CliProcess.h"

// The exit code and both outputs of a run, for the message of a failed check.
std::string Describe(const CliResult& run);

// `text` cut at every `separator`; a separator at the very end adds no empty part.
std::vector<std::string> Split(const std::string& text, char separator);
