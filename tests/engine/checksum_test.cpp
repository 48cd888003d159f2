// The hexadecimal formatters, the header summary and the checksum read back from an LVT file.
#include <gtest/gtest.h>

#include "engine/checksum.h"
#include "support/engine_fixture.h"
#include "support/faulty_files.h"

namespace korvel {
namespace {

using testing::Bytes;

TEST(Hex, FixedWidthUpperCaseDigits) {
    EXPECT_EQ(Hex2(0x0A), "0A");
    EXPECT_EQ(Hex2(0x00), "00");
    EXPECT_EQ(Hex2(0x9F), "9F");
    EXPECT_EQ(Hex2(0xFF), "FF");
    EXPECT_EQ(Hex4(0x00FF), "00FF");
    EXPECT_EQ(Hex4(0xABCD), "ABCD");
    EXPECT_EQ(Hex4(0x1000), "1000");
}

TEST(HeaderSummary, TypeLetterAndThreeAddresses) {
    struct Case {
        std::uint8_t type;
        std::uint16_t start, end, run;
        const char* expected;
    } cases[] = {
        {0xD3, 0x4000, 0x7FFF, 0x4000, "C:4000,7FFF,4000"},
        {0xD0, 0x7C9C, 0xA352, 0x9A3E, "B:7C9C,A352,9A3E"},
        {0x00, 0x0000, 0x0000, 0x0000, "?:0000,0000,0000"},
        {0xD1, 0xFFFF, 0x0001, 0x00A0, "?:FFFF,0001,00A0"},
    };
    for (const Case& c : cases) {
        const PText text = HeaderSummary(c.type, c.start, c.end, c.run);
        EXPECT_EQ(text.view(), c.expected);
        EXPECT_EQ(text.Length, 16);
    }
}

class DataChecksumTest : public ::testing::Test {
protected:
    // The checksum text of an LVT file holding `data` after its 22 header bytes.
    std::string ChecksumOf(const Bytes& data, std::uint16_t last_index) {
        Bytes file(22, 0xEE);  // header bytes must not count
        for (std::uint8_t byte : data) file.push_back(byte);
        const auto path = dir_ / "sum.lvt";
        testing::WriteBytes(path, file);
        FileAccess& files = SystemFiles();
        const FileAccess::Handle h = files.OpenExisting(path.string());
        EXPECT_NE(h, FileAccess::NoFile);
        files.Seek(h, 5);  // wherever the run left the position
        const std::string text{DataChecksum(files, h, last_index).view()};
        files.Close(h);
        return text;
    }
    testing::TempDir dir_;
};

TEST_F(DataChecksumTest, TotalsInFourOrSixDigits) {
    EXPECT_EQ(ChecksumOf({0x00}, 0), "0000");
    EXPECT_EQ(ChecksumOf(Bytes(257, 0xFF), 256), "FFFF");            // 257 x 255 = 0xFFFF
    EXPECT_EQ(ChecksumOf(Bytes{0xFF, 0x01} , 1), "0100");
    Bytes reach_10000(257, 0xFF);
    reach_10000.push_back(0x01);
    EXPECT_EQ(ChecksumOf(reach_10000, 257), "010000");
    EXPECT_EQ(ChecksumOf(Bytes(65536, 0xFF), 0xFFFF), "FF0000");
}

TEST_F(DataChecksumTest, SumsOnlyTheBytesCountedAndTheBytesThere) {
    // L = 0 reads exactly one byte; bytes after the counted ones are not summed.
    EXPECT_EQ(ChecksumOf({0x12, 0x34, 0x56}, 0), "0012");
    EXPECT_EQ(ChecksumOf({0x12, 0x34, 0x56}, 1), "0046");
    // A copy that stopped early: the file holds fewer bytes than L + 1.
    EXPECT_EQ(ChecksumOf({0x10, 0x20}, 0x00FF), "0030");
    EXPECT_EQ(ChecksumOf({}, 0xFFFF), "0000");
}

TEST_F(DataChecksumTest, AFailingReadAddsNothingAndIsNotReported) {
    const auto path = dir_ / "sum.lvt";
    Bytes file(22, 0);
    file.push_back(1);
    file.push_back(2);
    file.push_back(3);
    testing::WriteBytes(path, file);
    testing::FaultyFiles files;
    const FileAccess::Handle h = files.OpenExisting(path.string());
    files.FailCall(testing::FileOp::Read, 1);
    files.FailCall(testing::FileOp::Seek, 1);
    EXPECT_EQ(DataChecksum(files, h, 2).view(), "0000");
    files.Close(h);
}

}  // namespace
}  // namespace korvel
