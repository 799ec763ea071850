#include "jobs/CRegSnapNames.h"

void CRegSnapNames::DoJob() {}
