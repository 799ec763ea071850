#pragma once
// Marks, on a thread of its own and ahead of the flush that writes them, the queued inserts
// whose names are surely new, so that the flush writes those without asking the tables.
//
// The thread reads every name of Main and Temp once, through a read-only connection of its
// own. The flush holds the write lock from before the thread starts, so the thread reads the
// tables as the flush found them. It then walks the commands in the flush's order, adding
// each inserted name to what it knows, and stops marking at the first command that may
// delete or rename rows. The flush asks for the mark of the command it is about to write and
// never waits: a command the walk has not reached yet is asked of the tables.

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

class NameHashSet;

class InsertLookahead {
  public:
    // Starts the thread over `commands`, which stay unchanged until the object is gone.
    // `path`: the database file; `rows`: about how many names Main and Temp hold.
    InsertLookahead(std::string path, const std::vector<std::string>& commands, std::size_t rows);
    ~InsertLookahead();  // stops the walk and waits for the thread
    InsertLookahead(const InsertLookahead&) = delete;
    InsertLookahead& operator=(const InsertLookahead&) = delete;

    // True when the walk has passed command `index` and that command's name is surely new.
    bool SurelyNew(std::size_t index) const;
    // Waits until the walk has ended, at the last command or where it stopped marking.
    void Wait();

  private:
    void Walk();
    // Every name of Main and Temp into `names`; false when the file cannot be read.
    bool ReadNames(NameHashSet& names) const;

    const std::string path_;
    const std::vector<std::string>& commands_;
    const std::size_t rows_;
    std::vector<unsigned char> surelyNew_;  // written before reached_ passes the command
    std::atomic<std::size_t> reached_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
