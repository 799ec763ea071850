#pragma once
// What the three harvesting jobs share: their filters and the hand-off of a page's found
// hosts to a page-test job.

#include "jobs/CJobThread.h"
#include "jobs/Extraction.h"

class CHarvestJob : public CJobThread {
  protected:
    HarvestFilters Filters();
    // Pushes the commands of a scanned page and, when a page filter is set, hands its found
    // list to a page-test job.
    void HandOff(const PageScan& scan);
};
