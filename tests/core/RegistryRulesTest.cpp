// The registry check's pure rules: registrable domains, the RDAP bootstrap, the answer
// classifier over real registry answers, and how DNS and RDAP combine.

#include <gtest/gtest.h>

#include <string>

#include "FileText.h"
#include "jobs/DomainName.h"
#include "jobs/RdapAnswer.h"
#include "jobs/RdapBootstrap.h"

namespace {

std::string Fixture(const std::string& name) {
    return ReadFile(std::string(KESTROVA_SOURCE_DIR) + "/tests/fixtures/rdap/" + name);
}

}  // namespace

TEST(RegistrableDomain, NormalisedAndReducedByThePublicSuffixList) {
    struct Case {
        const char* input;
        const char* expected;  // nullptr: refused
    } cases[] = {
        {"example.com", "example.com"},
        {"WWW.Example.COM", "example.com"},
        {"www.shop.example.co.uk", "example.co.uk"},
        {"http://user@Deep.Sub.Example.com.au:8080/path?q=1", "example.com.au"},
        {"example.com.", "example.com"},
        {"bücher.de", "xn--bcher-kva.de"},
        {"www.BÜCHER.de", "xn--bcher-kva.de"},
        {"xn--bcher-kva.de", "xn--bcher-kva.de"},
        {"a.b.unknowntld", "b.unknowntld"},
        {"co.uk", nullptr},
        {"com", nullptr},
        {"", nullptr},
        {"exa mple.com", nullptr},
        {"a..b.com", nullptr},
        {"under_score.com", nullptr},
    };
    for (const Case& c : cases) {
        const auto got = RegistrableDomain(c.input);
        if (c.expected == nullptr) {
            EXPECT_FALSE(got.has_value()) << c.input << " gave " << got.value_or("");
        } else {
            // The "(none)" fallback turns an unexpected refusal into a readable mismatch instead
            // of an exception from value().
            EXPECT_EQ(got.value_or("(none)"), c.expected) << c.input;
        }
    }
}

TEST(RdapBootstrap, TheShippedFileAndTheExtraTable) {
    RdapBootstrap bootstrap;
    std::string error;
    ASSERT_TRUE(bootstrap.AddBootstrapJson(
        ReadFile(std::string(KESTROVA_SOURCE_DIR) + "/res/rdap/dns.json"), error))
        << error;
    EXPECT_EQ(bootstrap.ServerFor("example.com"), "https://rdap.verisign.com/com/v1/");
    // DomainUrl lowercases the name and appends "domain/<name>" to the server of its suffix.
    EXPECT_EQ(bootstrap.DomainUrl("Example.CZ"), "https://rdap.nic.cz/domain/example.cz");
    EXPECT_EQ(bootstrap.ServerFor("example.de"), "");  // the file lacks most ccTLDs

    // AddServers returns how many suffix-to-server pairs it accepted from the text.
    EXPECT_EQ(
        bootstrap.AddServers(ReadFile(std::string(KESTROVA_SOURCE_DIR) + "/res/rdap/servers.txt")),
        21);
    EXPECT_EQ(bootstrap.ServerFor("example.de"), "https://rdap.denic.de/");
    // services.ini pairs come last and win over the shipped ones.
    EXPECT_EQ(bootstrap.AddServers(" .de = http://127.0.0.1:9/ , bad, x=ftp://no, =http://a/"), 1);
    EXPECT_EQ(bootstrap.DomainUrl("example.de"), "http://127.0.0.1:9/domain/example.de");
}

TEST(RdapBootstrap, LongestMatchingLabelsWin) {
    RdapBootstrap bootstrap;
    std::string error;
    ASSERT_TRUE(bootstrap.AddBootstrapJson(
        R"({"version":"1.0","services":[
              [["uk"],["http://uk.example/","https://uk.example/base"]],
              [["co.uk","org.uk"],["https://co.uk.example/"]],
              [["bad"],[]],
              [["ftp"],["ftp://nope/"]]]})",
        error));
    // "co.uk" matches two labels and beats the one-label "uk" entry.
    EXPECT_EQ(bootstrap.ServerFor("example.co.uk"), "https://co.uk.example/");
    EXPECT_EQ(bootstrap.ServerFor("example.uk"), "https://uk.example/base/");  // https preferred
    // An entry with no URLs, or only non-http URLs, leaves its suffix without a server.
    EXPECT_EQ(bootstrap.ServerFor("example.bad"), "");
    EXPECT_EQ(bootstrap.ServerFor("example.ftp"), "");

    // Each broken input must fail and fill the error text: empty text, a top-level array, a
    // services object instead of an array, truncated JSON, and HTML.
    for (const char* broken : {"", "[]", "{\"services\":{}}", "{\"services\":[", "<html>"}) {
        RdapBootstrap other;
        EXPECT_FALSE(other.AddBootstrapJson(broken, error)) << broken;
        EXPECT_FALSE(error.empty());
    }
}

// Every fixture is classified as an HTTP 200 answer. The expiry and creation events are reduced to
// UTC days, and the registrar comes from the registrar entity's vCard name or, lacking one, its
// handle.
TEST(RdapAnswer, RealAnswersClassified) {
    struct Case {
        const char* file;
        RegistryStatus status;
        const char* expires;
        const char* created;
        const char* registrar;
    } cases[] = {
        {"verisign-google.com.json", RegistryStatus::kRegistered, "2028-09-14", "1997-09-15",
         "MarkMonitor Inc."},
        {"verisign-auto-renew.json", RegistryStatus::kGrace, "2028-09-14", "1997-09-15",
         "MarkMonitor Inc."},
        {"verisign-redemption.json", RegistryStatus::kRedemption, "2028-09-14", "1997-09-15",
         "MarkMonitor Inc."},
        {"verisign-pending-delete.json", RegistryStatus::kPendingDelete, "2028-09-14", "1997-09-15",
         "MarkMonitor Inc."},
        {"verisign-client-hold.json", RegistryStatus::kHold, "2028-09-14", "1997-09-15",
         "MarkMonitor Inc."},
        // +00:00 offsets; a registrar entity with a handle and no vCard.
        {"cznic-example.cz.json", RegistryStatus::kRegistered, "2019-08-30", "2004-08-30",
         "REG-INTERNET-CZ"},
        // A six-digit year is left empty, and the row is still classified.
        {"cznic-six-digit-year.json", RegistryStatus::kRegistered, "", "2004-08-30",
         "REG-INTERNET-CZ"},
        // The registrar entity has the roles "sponsor" and "registrar".
        {"afnic-lemonde.fr.json", RegistryStatus::kRegistered, "2025-06-09", "2005-08-02",
         "NAMESHIELD"},
    };
    for (const Case& c : cases) {
        const std::string body = Fixture(c.file);
        ASSERT_FALSE(body.empty()) << c.file;
        const RdapFacts facts = ClassifyRdapAnswer(200, body);
        EXPECT_EQ(facts.status, c.status) << c.file;
        EXPECT_EQ(facts.expires, c.expires) << c.file;
        EXPECT_EQ(facts.created, c.created) << c.file;
        EXPECT_EQ(facts.registrar, c.registrar) << c.file;
    }
}

// 404 means available whatever the body holds, and every other failing code is unknown. A 200
// counts only when the body is a JSON object whose objectClassName is "domain". Wrongly typed
// events or entities do not stop a registered verdict. Status words match across case and
// separators, and redemption outranks clientHold.
TEST(RdapAnswer, WhatIsNotARegistrationIsUnknown) {
    const std::string error = Fixture("error-ripe-501.json");
    struct Case {
        int status;
        std::string body;
        RegistryStatus expected;
    } cases[] = {
        {404, error, RegistryStatus::kAvailable},
        {404, "", RegistryStatus::kAvailable},
        {200, error, RegistryStatus::kUnknown},  // an error object with status 200
        {501, error, RegistryStatus::kUnknown},
        {429, "", RegistryStatus::kUnknown},
        {503, "", RegistryStatus::kUnknown},
        {200, "<html><body>Too many requests</body></html>", RegistryStatus::kUnknown},
        {200, "{\"objectClassName\":\"nameserver\"}", RegistryStatus::kUnknown},
        {200, "[1,2]", RegistryStatus::kUnknown},
        {200, "{\"objectClassName\":\"domain\",\"status\":\"active\",\"events\":7,\"entities\":{}}",
         RegistryStatus::kRegistered},
        {200, "{\"objectClassName\":\"domain\",\"status\":[\"Redemption_Period\",\"clientHold\"]}",
         RegistryStatus::kRedemption},
        {200, "{\"objectClassName\":\"domain\",\"status\":[\"renewPeriod\"]}",
         RegistryStatus::kGrace},
        {200, "{\"objectClassName\":\"domain\",\"status\":[\"server hold\"]}",
         RegistryStatus::kHold},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyRdapAnswer(c.status, c.body).status, c.expected)
            << c.status << " " << c.body.substr(0, 60);
    }
    // An unknown verdict carries a reason text.
    EXPECT_FALSE(ClassifyRdapAnswer(429, "").reason.empty());
}

// Offsets are applied before the day is taken. 23:30 at -02:00 is 01:30 UTC on the next day and
// year, and 01:00 at +05:30 is 19:30 UTC the day before. Fractions of a second and a bare date are
// accepted. Impossible dates, six-digit years, a missing zone, an offset without a colon, other
// formats and empty text all give an empty day.
TEST(RdapAnswer, DatesToTheUtcDay) {
    struct Case {
        const char* text;
        const char* day;
    } cases[] = {
        {"2028-09-14T04:00:00Z", "2028-09-14"},
        {"2019-08-30T12:00:00+00:00", "2019-08-30"},
        {"2024-06-12T22:09:39.881923Z", "2024-06-12"},
        {"2020-12-31T23:30:00-02:00", "2021-01-01"},
        {"2021-01-01T01:00:00+05:30", "2020-12-31"},
        {"2024-02-29T00:00:00Z", "2024-02-29"},
        {"2024-03-01", "2024-03-01"},
        {"2023-02-29T00:00:00Z", ""},
        {"202019-08-30T12:00:00+00:00", ""},
        {"2019-13-01T00:00:00Z", ""},
        {"2019-08-30T25:00:00Z", ""},
        {"2019-08-30T12:00:00", ""},
        {"2019-08-30T12:00:00+0000", ""},
        {"30.08.2019", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RdapDateToUtcDay(c.text), c.day) << c.text;
    }
}

// Available stands only when DNS was not asked or reports no such domain. A delegation, a failed
// lookup or no answer turns it into unknown, and every other registry status passes through
// unchanged.
TEST(RdapAnswer, AvailableOnlyWhenDnsAgrees) {
    using S = RegistryStatus;
    using D = DnsVerdict;
    struct Case {
        S rdap;
        D dns;
        S shown;
    } cases[] = {
        {S::kAvailable, D::kNotAsked, S::kAvailable},
        {S::kAvailable, D::kNoDomain, S::kAvailable},
        {S::kAvailable, D::kDelegated, S::kUnknown},
        {S::kAvailable, D::kFailed, S::kUnknown},
        {S::kAvailable, D::kNoAnswer, S::kUnknown},
        {S::kRedemption, D::kNoDomain, S::kRedemption},
        {S::kUnknown, D::kNoDomain, S::kUnknown},
        {S::kRegistered, D::kFailed, S::kRegistered},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombineWithDns(c.rdap, c.dns), c.shown)
            << RegistryStatusText(c.rdap) << " " << static_cast<int>(c.dns);
    }
    // RegAvailableFor gives 1 for available, 0 for a grace period and -1 for unknown.
    EXPECT_EQ(RegAvailableFor(S::kAvailable), 1);
    EXPECT_EQ(RegAvailableFor(S::kGrace), 0);
    EXPECT_EQ(RegAvailableFor(S::kUnknown), -1);
    EXPECT_EQ(RegistryStatusText(S::kPendingDelete), "pending delete");
}
