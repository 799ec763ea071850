// The document's start operations of the registrar check, monitoring and the grids' Update.
#include "app/CVexmoorDoc.h"

void CVexmoorDoc::StartRegistrarCheck(std::unique_ptr<StJob> /*record*/) {}
void CVexmoorDoc::StartMonitoring() {}
void CVexmoorDoc::StartUpdate(const std::string& /*table*/,
                              const std::vector<std::string>& /*selected*/) {}
