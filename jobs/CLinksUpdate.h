#pragma once
// Job 9: measures the selected rows of a grid again on all ten engines.

#include <cstddef>

#include "jobs/CRemeasureJob.h"

class CLinksUpdate : public CRemeasureJob {
  public:
    const char* ClassName() const override { return "CLinksUpdate"; }

  protected:
    bool NextDomain(std::string& entry, std::string& engines) override;
    int ConnectFactor() const override { return 4000; }
    std::string_view ReadErrorText() const override {
        return " Exception in ReadString of CLinksUpdate ";
    }

  private:
    std::size_t m_nNext = 0;
};
