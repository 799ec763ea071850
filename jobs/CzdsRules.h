#pragma once
// Pure rules of the zone-file service client: its answers read, the TLD a zone link stands
// for, the names of the zone files kept per TLD and which of them go, and the age of a kept
// access token.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The bearer token of an authentication answer ({"accessToken": "...", ...}); nullopt when
// the answer holds none.
std::optional<std::string> CzdsTokenFromAnswer(std::string_view json);
// The zone links of the links answer (a JSON array of URLs); `ok` false when it is not one.
std::vector<std::string> CzdsLinksFromAnswer(std::string_view json, bool& ok);
// The TLD a zone link stands for ("https://host/czds/downloads/com.zone" gives "com"), in
// lower case; empty when the link's last segment is not "<label>.zone".
std::string CzdsLinkTld(std::string_view url);

// The TLDs of a comma-separated list as the user writes them ("com, .NET,org"): lower case,
// without dots, each once. The reason when an item is no TLD or the list names none.
std::optional<std::string> ReadTldList(std::string_view list, std::vector<std::string>& tlds);

// "<tld>-<day>.zone.gz": the name a zone file of that day is kept under.
std::string KeptZoneName(std::string_view tld, std::string_view day);
// The names of kept zone files of `tld` among `names` (other files are left out), oldest
// day first.
std::vector<std::string> KeptZoneFiles(std::string_view tld, const std::vector<std::string>& names);

// The kept token file's text: the user it was issued to, when (seconds since the epoch) and
// the token itself.
struct CzdsToken {
    std::string user;
    std::int64_t issued = 0;
    std::string token;
};
std::string FormatCzdsToken(const CzdsToken& token);
std::optional<CzdsToken> ParseCzdsToken(std::string_view text);
// True while a token issued at `issued` may still be used at `now` for `user`: issued to that
// user, less than 24 hours ago, and not in the future.
bool CzdsTokenFresh(const CzdsToken& token, std::string_view user, std::int64_t now);
