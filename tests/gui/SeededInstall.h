#pragma once
// An install folder for a GUI test, made the program's own and filled with the rows the test
// starts from.

#include <QString>
#include <string>
#include <vector>

// Runs `statements` in order on the database file at `path`. False (with a warning naming the
// step) when the file does not open or a statement fails.
bool SeedDatabase(const std::string& path, const std::vector<std::string>& statements);

// Lays out an install folder at `folder` from the template, makes it the install folder with
// default settings, and runs `statements` on its default database. False when a step fails.
bool MakeSeededInstall(const QString& folder, const std::vector<std::string>& statements);
