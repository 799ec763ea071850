#pragma once
// What the threads of one start of a check over the rows of a table share. Such a check's
// request is a kind of this one, so that adding a check adds no alternative to
// JobRecord::Data: each thread gets a Clone, and a job finds its own kind by a cast
// (CJobThread::Record).

#include <memory>

class TableJobRequest {
  public:
    virtual ~TableJobRequest() = default;
    virtual std::unique_ptr<TableJobRequest> Clone() const = 0;

  protected:
    TableJobRequest() = default;
    TableJobRequest(const TableJobRequest&) = default;
    TableJobRequest& operator=(const TableJobRequest&) = default;
};
