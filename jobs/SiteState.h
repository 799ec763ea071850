#pragma once
// How the filter reads the state of a domain's web site from one fetch of its home page
// (redirects not followed), as the site-state boxes of a filter name the states.

#include "jobs/CInternetSession.h"

// No state a box removes: the site answered in a way no box names.
inline constexpr int kSiteNoClass = 0;
// A status no box names: the domain is removed unless "URL ok" is checked.
inline constexpr int kSiteOtherStatus = -1;

// The class of a site by its answer: the bits of the state boxes any one of which removes the
// domain (one bit, or "Can't connect" with "file not found" for a site that could not be
// reached for a reason without a box of its own), kSiteNoClass or kSiteOtherStatus.
// `redirectChecked`: the "URL redirect" box is checked, so a 200 page without a body tag
// counts as a redirect and not as "URL ok". A fetch broken off by Stop has no class.
int SiteStateClass(const PageResult& page, bool redirectChecked);

// Whether a site of that class is removed by a filter with these state boxes checked.
bool SiteStateRemoves(int siteClass, int removeStatus);
