#pragma once
// The body that the update job (9) and the monitoring job (10) share: each domain of a list is
// measured again on the engines named for it, one fetch per engine through one session for the
// whole job, and the new figures go back into the table the domain came from ("U" command).
// The two jobs differ only in where their domains come from, their connect time-out and the
// text of their read-error log line.

#include <string>
#include <string_view>

#include "jobs/CJobThread.h"

class CRemeasureJob : public CJobThread {
  protected:
    // The next domain as "Temp" or "Main" followed by the domain, and the engines to measure
    // it on, each name followed by ","; false when there is none left.
    virtual bool NextDomain(std::string& entry, std::string& engines) = 0;
    // Connect time-out as a multiple of the time-out setting (milliseconds per second).
    virtual int ConnectFactor() const = 0;
    // Put after the domain in the log line of a page whose reading broke off.
    virtual std::string_view ReadErrorText() const = 0;

    void DoJob() final;

  private:
    enum class Outcome { kMeasured, kEndJob };
    // Measures one domain and queues its command. kEndJob when an engine of its list has no
    // usable query: such a list cannot be measured, so the job gives up.
    Outcome MeasureDomain(CInternetSession& session, std::string_view table,
                          std::string_view domain, std::string_view engines);
};
