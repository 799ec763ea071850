#pragma once
// Reading the deleted-domains listing site's pages: the search page's cid, the form's sid,
// and a results page's entries and next-page fields.

#include <string>
#include <string_view>
#include <vector>

// The 11 characters after the first "cid=" (fewer at the end of the text; empty if none).
std::string ReadListingCid(std::string_view page);
// The form's session id: after the marker name="sid", the first "value =" from 10 characters
// after the marker; the text from 8 characters after "value =" up to the next double quote.
std::string ReadListingSid(std::string_view page);

// The hidden fields of the next-page form, kept between pages.
struct ListingNextPage {
    std::string s;
    std::string sp;
    std::string rf;
};

struct ListingPage {
    std::vector<std::string> commands;  // "Gwww." + domain + "," + note, in page order
    int entries = 0;                    // entries read (at most 100, skipped ones included)
    bool endLoop = false;               // no further page is to be asked for
};

// Parses a results page. With exactly 100 entries the next-page fields are read into `next`
// (a field not found keeps its value, and the fields after it are not read).
ListingPage ParseListingPage(std::string_view page, ListingNextPage& next);
