#pragma once
// A working database made from the built template in a temporary folder, opened by a
// database manager, with a few helpers to put rows in and read them back directly.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RecordingFrontEnd.h"
#include "TempDir.h"
#include "app/FrontEndEvents.h"
#include "db/CDomainDatabase.h"

class TestDatabase {
  public:
    explicit TestDatabase(std::size_t capacity = 100000);

    // Copies the template to `name` inside the folder and returns its path.
    std::string MakeDatabaseFile(const std::string& name) const;

    // Runs SQL on the open database through the manager; fails the test on error.
    void Exec(const std::string& sql);
    // The single value of a query (NULL -> "NULL"), read through a separate connection.
    std::string Value(const std::string& sql);
    std::int64_t Number(const std::string& sql);
    // Every URL of a table, sorted.
    std::vector<std::string> Urls(const std::string& table);

    TempDir dir;
    RecordingFrontEnd frontEnd;
    FrontEndEvents events{&frontEnd};
    std::string path;
    std::unique_ptr<CDomainDatabase> db;
};
