#pragma once
// Finding and selecting a grid's rows by their domain, as a user would pick them.

#include <string>
#include <vector>

class DomainGrid;

// The row showing `url`, or -1.
int RowOf(const DomainGrid* grid, const std::string& url);

// Selects exactly the rows of `urls` (whole rows); a domain the grid does not show fails the
// current test.
void SelectRows(DomainGrid* grid, const std::vector<std::string>& urls);
