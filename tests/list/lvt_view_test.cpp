/*
 * Checks how bytes become an LvtView: which images are refused, which are accepted with an error,
 * and whether an accepted one is complete. ParseLvt is tried on images built in memory by Image,
 * and ReadLvt on real paths, including a directory and an endless device. An error does not always
 * mean that File is empty, so the two are checked separately.
 */
#include "list/lvt_view.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "files/test_files.h"

namespace korvel::list {
namespace {

using testfiles::Bytes;

// Builds the 16-byte header, nine bytes of signature, one of type and six of name padded with
// zeros, and puts the body behind it. An empty body leaves the bare header.
Bytes Image(std::uint8_t type, Bytes body) {
    Bytes image = {'L', 'V', 'O', 'V', '/', '2', '.', '0', '/', type, 'N', 'A', 'M', 'E', 0, 0};
    image.resize(image.size() + body.size());
    std::copy(body.begin(), body.end(), image.end() - static_cast<std::ptrdiff_t>(body.size()));
    return image;
}

TEST(ParseLvt, ImagesErrorsAndCompleteness) {
    const Bytes signature = {'L', 'V', 'O', 'V', '/', '2', '.', '0', '/'};
    Bytes cut_header = Image(0xD0, {});
    // Leaves the signature, the type and two letters of the name.
    cut_header.resize(12);
    const struct {
        const char* what;
        Bytes bytes;
        // Whether a File comes back; a binary short of its data still gives one, next to its
        // error.
        bool listed;
        const char* error;  // a part of the error, or "" for none
        // Here nullopt means that no rule exists for the type, which differs from false; for rows
        // without a File it is not compared.
        std::optional<bool> complete;
    } cases[] = {
        {"empty file", {}, false, "не образ LVT", std::nullopt},
        {"another file", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0, 0, 0, 0}, false,
         "не образ LVT", std::nullopt},
        {"a signature only in part", Bytes{'L', 'V', 'O'}, false, "оборван в заголовке: 3 байт из 16",
         std::nullopt},
        {"signature cut", Bytes{'L', 'V', 'X'}, false, "не образ LVT", std::nullopt},
        {"header cut", cut_header, false, "оборван в заголовке: 12 байт из 16", std::nullopt},
        {"signature alone", signature, false, "оборван в заголовке: 9 байт", std::nullopt},
        {"binary whole", Image(0xD0, {0x00, 0x40, 0x01, 0x40, 0x00, 0x40, 7, 8}), true, "", true},
        {"binary with more than announced", Image(0xD0, {0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 7, 8}),
         true, "", true},
        {"binary end below start", Image(0xD0, {0x00, 0x40, 0x00, 0x30, 0x00, 0x40}), true, "", true},
        {"binary short of its data", Image(0xD0, {0x00, 0x40, 0x09, 0x40, 0x00, 0x40, 7}), true,
         "адреса обещают 10 байт данных, а в файле 1", false},
        {"binary cut in its addresses", Image(0xD0, {0x00, 0x40, 0x09}), true,
         "оборван в адресах: 3 байт из 6", false},
        {"basic closed", Image(0xD3, {0x29, 0x17, 10, 0, 'A', 0, 0, 0}), true, "", true},
        {"basic without its end", Image(0xD3, {0x29, 0x17, 10, 0, 'A', 0}), true, "", false},
        {"text with its fill", Image(0xEA, {'\r', '\n', '1', ' ', 'A', '\r', '\n', 0x1A}), true, "", true},
        {"text cut before its fill", Image(0xEA, {'\r', '\n', '1', ' ', 'A'}), true, "", false},
        {"a type of no rule", Image(0x42, {1, 2, 3}), true, "", std::nullopt},
    };
    // Among the rows, LVO is a true beginning of the signature and so counts as cut off, while LVX
    // differs in its third byte and is no image. A binary at 4000-4000 needs one byte, so a second
    // is allowed. BASIC is complete only with the two zero bytes after its last line, and text
    // only with its 1A fill.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LvtRead read = ParseLvt(c.bytes);
        // A mismatch here ends the whole test, so later rows are not tried.
        ASSERT_EQ(read.File.has_value(), c.listed);
        if (*c.error == '\0') EXPECT_EQ(read.Error, "");
        else EXPECT_NE(read.Error.find(c.error), std::string::npos) << read.Error;
        if (read.File) {
            EXPECT_EQ(Complete(*read.File), c.complete);
        }
    }
}

TEST(ReadLvt, RealFiles) {
    testfiles::TempDir dir;
    testfiles::WriteBytes(dir / "a.lvt", Image(0xD3, {0, 0}));
    const LvtRead read = ReadLvt((dir / "a.lvt").string());
    ASSERT_TRUE(read.File);
    EXPECT_EQ(read.File->Type, 0xD3);
    EXPECT_EQ(std::string(read.File->Name, read.File->Name + 4), "NAME");
    // The 16-byte header plus the two zero bytes of an empty program.
    EXPECT_EQ(read.File->Size(), 18u);
    EXPECT_NE(ReadLvt((dir / "missing.lvt").string()).Error.find("не читается"), std::string::npos);
    // A directory exists but holds no bytes to read as an image, so it must give an error and no
    // File.
    EXPECT_FALSE(ReadLvt(dir.path().string()).File);
    EXPECT_FALSE(ReadLvt(dir.path().string()).Error.empty());
}

// A device that never ends, or a file longer than any side, is refused once it passes the
// largest image instead of filling memory; the largest image itself is still read.
TEST(ReadLvt, StopsAtTheLargestImage) {
    const LvtRead endless = ReadLvt("/dev/zero");
    EXPECT_FALSE(endless.File);
    // Zeros are no signature either, but the error has to be the one about length, which shows
    // that reading stopped at the limit.
    EXPECT_NE(endless.Error.find("длиннее"), std::string::npos) << endless.Error;

    testfiles::TempDir dir;
    std::vector<std::uint8_t> largest = Image(0x01, {});
    // The limit counts the whole file, header included, so the fill brings the total to exactly
    // kLargestImage.
    largest.resize(kLargestImage, 0x55);
    testfiles::WriteBytes(dir / "largest.lvt", largest);
    const LvtRead read = ReadLvt((dir / "largest.lvt").string());
    ASSERT_TRUE(read.File) << read.Error;
    EXPECT_EQ(read.File->Size(), kLargestImage);
    // One byte more has to be refused, which fixes the limit as inclusive.
    largest.push_back(0x55);
    testfiles::WriteBytes(dir / "longer.lvt", largest);
    EXPECT_FALSE(ReadLvt((dir / "longer.lvt").string()).File);
}

}  // namespace
}  // namespace korvel::list
