/*
 * Checks the steps that turn a text file into domains to import. DecodeImportLines makes UTF-8
 * lines out of raw bytes, whether the bytes are UTF-8, Latin-1 or UTF-16 with a byte-order mark.
 * TrimDomain cuts a text at its first delimiter, and ImportCandidate picks the domain out of a
 * line for IsImportableCandidate to accept or refuse. Each test runs a table of cases under
 * SCOPED_TRACE, so a failure names its case.
 */
#include "db/DomainImport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileText.h"

namespace {

using Lines = std::vector<std::string>;

TEST(DecodeImportLines, SplitsByteFilesOnEveryLineEnd) {
    struct Case {
        const char* name;
        std::string bytes;
        Lines expected;
    };
    // CR LF is one line end and LF CR is two, but empty lines are dropped, so both give the same
    // lines. The encoding is chosen per line: a line that is not valid UTF-8 (an overlong form, an
    // encoded surrogate or a cut-off sequence) is read as Latin-1, one character per byte. So the
    // lone E9 byte makes café, while the next line's valid ü is kept.
    const Case cases[] = {
        {"CR LF, LF and CR",
         "a.com\r\nb.com\nc.com\rd.com\r\n",
         {"a.com", "b.com", "c.com", "d.com"}},
        {"last line without a line end", "a.com\nb.com", {"a.com", "b.com"}},
        {"empty lines dropped", "\r\n\r\na.com\n\n\r\rb.com\n", {"a.com", "b.com"}},
        {"LF CR is two line ends", "a.com\n\rb.com", {"a.com", "b.com"}},
        {"UTF-8 mark skipped", "\uFEFFa.com\r\n", {"a.com"}},
        {"UTF-8 kept", "b\u00FCcher.de\n", {"b\u00FCcher.de"}},
        {"Latin-1 line converted", "caf\xE9.com\nb\u00FC.de", {"caf\u00E9.com", "b\u00FC.de"}},
        {"overlong form is not UTF-8", "\xC0\xAF.com", {"\xC3\x80\xC2\xAF.com"}},
        {"overlong three-byte form", "\xE0\x80\xAFx", {"\xC3\xA0\xC2\x80\xC2\xAFx"}},
        {"encoded surrogate is not UTF-8", "\xED\xA0\x80", {"\xC3\xAD\xC2\xA0\xC2\x80"}},
        {"truncated sequence is not UTF-8", "a\xE2\x82", {"a\xC3\xA2\xC2\x82"}},
        {"empty file", "", {}},
        {"only line ends", "\r\n\n\r", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeImportLines(c.bytes), c.expected);
    }
}

TEST(DecodeImportLines, DecodesUtf16WithItsMark) {
    struct Case {
        const char* name;
        std::string bytes;
        Lines expected;
    };
    // Passing true to Utf16File gives big-endian bytes. An unpaired surrogate or an odd byte left
    // at the end becomes U+FFFD, and a high surrogate just before CR LF is replaced without
    // swallowing the line end.
    const Case cases[] = {
        {"non-ASCII, no final line break",
         Utf16File(u"a.com\r\nb\u00FCcher.de\r\n\u65E5\u672C.jp"),
         {"a.com", "b\u00FCcher.de", "\u65E5\u672C.jp"}},
        {"surrogate pair joined", Utf16File(u"x\U0001F600.com\n"), {"x\U0001F600.com"}},
        {"LF and CR alone", Utf16File(u"a.com\nb.com\rc.com"), {"a.com", "b.com", "c.com"}},
        {"empty lines dropped", Utf16File(u"\r\n\r\na.com\r\n\r\n"), {"a.com"}},
        {"lone high surrogate", Utf16File(u"a\xD800-b\r\n"), {"a\uFFFD-b"}},
        {"high surrogate before a line end", Utf16File(u"a\xD83D\r\nb"), {"a\uFFFD", "b"}},
        {"lone low surrogate", Utf16File(u"\xDC00z"), {"\uFFFDz"}},
        {"half a unit at the end", Utf16File(u"a.com\r\nb") + "c", {"a.com", "b\uFFFD"}},
        {"mark only", Utf16File(u""), {}},
        {"big-endian",
         Utf16File(u"a.com\r\nb\u00FCcher.de\r\nx\U0001F600.com", true),
         {"a.com", "b\u00FCcher.de", "x\U0001F600.com"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeImportLines(c.bytes), c.expected);
    }
}

TEST(TrimDomain, CutsBeforeTheFirstDelimiter) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    // The text is cut before the first slash, comma, space, parenthesis, double quote, ?, +, &, :
    // or %, so a text starting with one of them gives the empty string.
    const Case cases[] = {
        {"example.com", "example.com"},
        {"example.com/path", "example.com"},
        {"example.com,next", "example.com"},
        {"example.com more", "example.com"},
        {"example.com(1)", "example.com"},
        {"example.com)", "example.com"},
        {"example.com\"", "example.com"},
        {"example.com?q=1", "example.com"},
        {"example.com+x", "example.com"},
        {"example.com&x", "example.com"},
        {"example.com:8080", "example.com"},
        {"example.com%20", "example.com"},
        {"a.com/b,c", "a.com"},
        {"/leading", ""},
        {"", ""},
        {"example.com\t", "example.com\t"},  // a tab is not a delimiter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TrimDomain(c.text), c.expected);
    }
}

TEST(ImportCandidate, TakesTheDomainOutOfALine) {
    struct Case {
        std::string_view line;
        std::string_view candidate;
        bool importable;
    };
    const Case cases[] = {
        {"http://www.example.com/path", "www.example.com", true},
        {"Visit http://example.com:8080/ now", "example.com", true},
        {"see www.example.com, it is fine", "www.example.com", true},
        {"https://www.example.com/", "www.example.com", true},
        {"example.com", "example.com", true},
        {"a.co", "a.co", true},
        {"a.c", "a.c", false},
        {"localhost", "localhost", false},
        {"http://", "", false},
        // Only "http://" is cut off: other schemes leave their name as the candidate.
        {"https://example.com/", "https", false},
        {"www.a.com http://b.com", "b.com", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ImportCandidate(c.line), c.candidate);
        EXPECT_EQ(IsImportableCandidate(ImportCandidate(c.line)), c.importable);
    }
}

}  // namespace
