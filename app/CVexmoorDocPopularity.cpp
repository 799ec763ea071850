// The document's start operations of link popularity and the backorder check.
#include "app/CVexmoorDoc.h"

void CVexmoorDoc::StartPopularity(std::unique_ptr<StJob> /*record*/, PopularityScope /*scope*/,
                                  const std::vector<std::string>& /*selected*/) {}
void CVexmoorDoc::DeleteBelowTotal(int /*n*/) {}
void CVexmoorDoc::StartBackorderCheck(std::unique_ptr<StJob> /*record*/) {}
