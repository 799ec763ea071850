#pragma once
// Reads and writes a SQLite database file by its path, through a connection of its own, for
// tests that look past the code under test (or prepare rows it will find).

#include <string>
#include <vector>

// Runs `sql` (one or more statements, in order) on the database file at `path` and returns
// every row they produce, its values joined by "|" (NULL as "NULL"). Parameters ?1, ?2... take
// `params` as text. A file that does not open or a statement that does not prepare fails the
// current test.
std::vector<std::string> SqlRows(const std::string& path, const std::string& sql,
                                 const std::vector<std::string>& params = {});
