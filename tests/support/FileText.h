#pragma once
// Whole files read into a string, for comparing what the code under test wrote.

#include <string>

// The bytes of the file at `path`; empty when it cannot be read.
std::string ReadFile(const std::string& path);
