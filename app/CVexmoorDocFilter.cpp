// The document's start operation of the filter.
#include "app/CVexmoorDoc.h"

void CVexmoorDoc::StartFilter(std::unique_ptr<StFilter> /*filter*/) {}
