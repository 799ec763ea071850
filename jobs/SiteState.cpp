/*
 * Maps one home-page fetch to the state bits of a filter's site-state boxes, and decides whether a
 * filter's checked boxes remove a site of that class. SiteStateClass runs once per fetch;
 * SiteStateRemoves then tests its result against the filter's bit mask.
 */
#include "jobs/SiteState.h"

#include "base/TextFind.h"
#include "db/FilterRules.h"

int SiteStateClass(const PageResult& page, bool redirectChecked) {
    if (page.stopped) {
        return kSiteNoClass;
    }
    if (!page.opened) {
        switch (page.errorCode) {
            case kErrNameNotResolved:
                return kStateNameNotResolved;
            case kErrCannotConnect:
                return kStateCantConnect;
            case kErrConnectionReset:
                return kStateConnectionReset;
            default:
                // Any other failure to open gets both bits, so either box removes the site.
                return kStateCantConnect | kStateFileNotFound;
        }
    }
    const int status = page.status;
    if (status == 0) {
        return kSiteNoClass;  // an answer without a status that can be read
    }
    if (status == 100 || status == 200) {
        if (!redirectChecked) {
            return kStateUrlOk;
        }
        // A page without a body is taken for a script or meta redirect.
        const bool body = text::Contains(page.text, "<body") || text::Contains(page.text, "<BODY");
        // Only "<body" or "<BODY" is found, so a 200 whose tag is written "<Body" counts as a
        // redirect.
        return body ? kSiteNoClass : kStateUrlRedirect;
    }
    if (status == 301 || status == 302 || status == 303) {
        return kStateUrlRedirect;
    }
    if (status >= 401 && status <= 403) {
        return kStatePermissionDenied;
    }
    if (status == 404 || status == 405 || status == 410) {
        return kStateFileNotFound;
    }
    if (status >= 500 && status <= 504) {
        return kStateCantFindServer;
    }
    return kSiteOtherStatus;
}

bool SiteStateRemoves(int siteClass, int removeStatus) {
    if (siteClass == kSiteOtherStatus) {
        // For example, a filter with only "file not found" checked removes a site that answered
        // 418, but not if "URL ok" is also checked.
        return removeStatus != 0 && (removeStatus & kStateUrlOk) == 0;
    }
    // kSiteNoClass is 0, so no mask removes it.
    return (siteClass & removeStatus) != 0;
}
