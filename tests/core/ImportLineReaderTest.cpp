/*
 * Checks that ImportLineReader, fed a file in pieces of any size, hands out the same lines as
 * DecodeImportLines reading the whole file at once, and that it drops and counts overlong lines
 * and lines holding control bytes. ReadInPieces is the one driver both tests share. It builds a
 * reader whose callback collects each line, feeds the bytes whole or in fixed pieces, calls
 * Finish, and only then reads Skipped. The order matters because a final line with no line ending,
 * such as last.org, is handed out only once Finish is called.
 */
#include "db/ImportLineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileText.h"
#include "db/DomainImport.h"

namespace {

// What one pass produced: the lines in the order the callback received them, and the reader's
// count of skipped lines.
struct Read {
    std::vector<std::string> lines;
    std::size_t skipped = 0;
};

// Feeds `bytes` in pieces of `piece` bytes (0: whole).
Read ReadInPieces(std::string_view bytes, std::size_t piece) {
    Read read;
    // The line arrives as a view, so it is copied into an owned string before the reader moves on.
    ImportLineReader reader([&](std::string_view line) { read.lines.emplace_back(line); });
    if (piece == 0) {
        reader.Feed(bytes);
    } else {
        // For a 5-byte file and piece 2 this feeds bytes [0,2), [2,4) and [4,5); substr clamps the
        // last piece to what is left.
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            reader.Feed(bytes.substr(at, piece));
        }
    }
    reader.Finish();
    read.skipped = reader.Skipped();
    return read;
}

}  // namespace

TEST(ImportLineReader, ReadsWhatTheWholeFileDecoderReadsWhereverThePiecesEnd) {
    const std::string files[] = {
        "www.a.com\r\nwww.b.com\n\nwww.c.com\rlast.org",
        "\xEF\xBB\xBFwww.bom.com\r\nwww.two.com\r\n",
        "caf\xE9.com\nna\xC3\xAFve.com\n",  // a Latin-1 line and a UTF-8 line
        Utf16File(u"www.a.com\r\nm\u00FCller.de\nx\U0001F600.com", false),
        Utf16File(u"www.a.com\r\nm\u00FCller.de\n\xD800.com", true),
        Utf16File(u"odd.com", false) + "\x41",  // half a unit at the end
        "\xFF\xFE",
        "\xEF\xBB",
        "a",
        "",
    };
    // The whole-file decoder sets the expected lines, so the streaming reader only has to agree
    // with it, including on the empty file, the lone byte-order marks and the odd trailing byte.
    for (const std::string& file : files) {
        const std::vector<std::string> expected = DecodeImportLines(file);
        // Pieces of 1, 2, 3 and 5 bytes split byte-order marks, CR LF pairs, multi-byte UTF-8
        // sequences and UTF-16 units across Feed calls at different points.
        for (const std::size_t piece : {0, 1, 2, 3, 5}) {
            SCOPED_TRACE(::testing::Message() << "piece " << piece << " file " << file);
            const Read read = ReadInPieces(file, piece);
            EXPECT_EQ(read.lines, expected);
            // None of these lines is overlong or holds a control byte, so nothing may be counted
            // as skipped.
            EXPECT_EQ(read.skipped, 0u);
        }
    }
}

TEST(ImportLineReader, OverlongLinesAndLinesWithControlBytesAreSkippedAndCounted) {
    // The cases show the limit: 253 characters are kept and 254 are skipped.
    const std::string longest(253, 'a');
    const std::string wide = [] {
        std::string text;
        for (int i = 0; i < 253; ++i) {
            // The result is 506 bytes but only 253 characters, and it is kept, so the limit counts
            // characters, not bytes.
            text += "\xC3\xA4";  // 253 characters of two bytes each
        }
        return text;
    }();
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> lines;
        std::size_t skipped;
    };
    const std::vector<Case> cases = {
        {"253 characters are kept", longest + "\n", {longest}, 0},
        {"254 are not", longest + "b\nwww.a.com\n", {"www.a.com"}, 1},
        {"253 wide characters", wide + "\n", {wide}, 0},
        {"a line of 3 MB", std::string(3 << 20, 'x') + "\nwww.a.com", {"www.a.com"}, 1},
        {"NUL", std::string("www.a\0b.com\nwww.c.com", 21), {"www.c.com"}, 1},
        {"tab", "www.a.com\t5\n", {}, 1},
        {"escape", "\x1B[31mwww.a.com\n", {}, 1},
        {"DEL", "www.a\x7F.com\n", {}, 1},
        {"C1 control as UTF-8", "www.a\xC2\x85.com\n", {}, 1},
        {"UTF-16 NUL", Utf16File(std::u16string(u"a\0b.com\nok.com", 14), false), {"ok.com"}, 1},
        {"UTF-16 overlong",
         Utf16File(std::u16string(300, u'x') + u"\nok.com", true),
         {"ok.com"},
         1},
    };
    for (const Case& c : cases) {
        // Piece 4096 makes the 3 MB line arrive over many Feed calls; it must still be skipped as
        // one line, and the next line must still be read.
        for (const std::size_t piece : {0, 1, 4096}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", piece " << piece);
            const Read read = ReadInPieces(c.file, piece);
            EXPECT_EQ(read.lines, c.lines);
            EXPECT_EQ(read.skipped, c.skipped);
        }
    }
}
