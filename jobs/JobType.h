#pragma once
// The kinds of job, by the numbers the program has always used for them.

enum class JobType : int {
    SearchEngine = 1,     // CSearchDomains: one engine's result pages for a keyword
    Crawl = 2,            // CSearchDomains2: a site crawled from a start address
    PageTest = 3,         // CAnalyzePages: the page filter's test of found pages
    Filter = 4,           // CFilterLinks: the filter's network tests
    RegistrarCheck = 5,   // CLinksRegAvail: registration availability
    Popularity = 6,       // CRegSnapNames: the popularity coordinator
    LinkCount = 7,        // CLinksPopular: link counts of domains on the engines
    ListingImport = 8,    // CDelSiteImport: the listing site's deleted domains
    Update = 9,           // CLinksUpdate: the grids' Update command
    Monitor = 10,         // CLinksMonitor: monitoring of the Main table
    RegistryCheck = 11,   // CRegistryCheck: DNS screen and the registry's RDAP answer
    DropListImport = 12,  // CDropListImport: a drop list from a file or a URL
    ZoneDiffImport = 13,  // CZoneDiffImport: the names that left a zone between two files
    CzdsImport = 14,      // CCzdsImport: zones from ICANN's zone-file service, then their diff
    ArchiveCheck = 15,    // CArchiveCheck: the web archive's captures of a domain
};
