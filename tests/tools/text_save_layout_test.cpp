// A BASIC program saved as text (type EA), laid out as half periods: on the machine's timing
// one name header, then every 256-byte block after a pilot of its own, the last filled with
// 1Ah; on castool's, one body. Read back from the halves: gaps, pilots and bytes in order.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/test_files.h"
#include "tools/test_signal_model.h"

namespace korvel::testsignal {
namespace {

namespace fs = std::filesystem;

// One stretch of a laid-out file: a gap (its seconds), a pilot (its periods) or bytes.
struct Piece {
    enum Kind { Gap, Pilot, Bytes } What;
    double Seconds = 0;
    std::size_t Periods = 0;
    std::vector<std::uint8_t> Data;
};

// Reads halves laid with the gap at the middle level: a period is two halves of +1 and -1,
// short below 500 us; a byte a long start period, eight bits (a long period a 0, two short
// a 1) and two stop bits.
std::vector<Piece> Pieces(const std::vector<Half>& h) {
    std::vector<Piece> out;
    std::size_t i = 0;
    auto is_long = [&](std::size_t at) { return h[at].Seconds + h[at + 1].Seconds > 800e-6; };
    while (i < h.size()) {
        if (h[i].Level == 0) {
            out.push_back({Piece::Gap, h[i].Seconds, 0, {}});
            ++i;
            continue;
        }
        if (i + 1 >= h.size()) break;
        if (!is_long(i)) {
            Piece pilot{Piece::Pilot, 0, 0, {}};
            EXPECT_NE(h[i].Marks & kPilotStart, 0) << "a pilot without its mark at " << i;
            while (i + 1 < h.size() && h[i].Level != 0 && !is_long(i)) {
                ++pilot.Periods;
                i += 2;
            }
            out.push_back(pilot);
            continue;
        }
        Piece bytes{Piece::Bytes, 0, 0, {}};
        while (i + 1 < h.size() && h[i].Level != 0 && is_long(i)) {
            i += 2;  // the start bit
            std::uint32_t value = 0;
            for (int bit = 0; bit < 10; ++bit) {
                if (is_long(i)) {
                    i += 2;
                } else {
                    value |= 1u << bit;
                    i += 4;
                }
            }
            EXPECT_EQ(value >> 8, 3u) << "stop bits of byte " << bytes.Data.size();
            bytes.Data.push_back(static_cast<std::uint8_t>(value));
        }
        out.push_back(bytes);
    }
    return out;
}

std::vector<Piece> LaidOut(const std::vector<std::uint8_t>& lvt, HalfTiming timing,
                           FileLayout layout) {
    HalfPeriodWriter writer(timing, layout, 0.0f, Conditions{}, 1);
    EXPECT_TRUE(writer.TapeFile(lvt));
    return Pieces(writer.Halves());
}

// A type EA image of `text_bytes` letters: signature, type, name, the text.
std::vector<std::uint8_t> TextImage(std::size_t text_bytes) {
    std::vector<std::uint8_t> lvt = {'L', 'V', 'O', 'V', '/', '2', '.', '0', '/', 0xEA,
                                     'T', 'E', 'X', 'T', ' ', ' '};
    for (std::size_t i = 0; i < text_bytes; ++i) lvt.push_back(static_cast<std::uint8_t>('A' + i % 26));
    return lvt;
}

TEST(TextSave, TheMachineSendsEachBlockAfterAPilotOfItsOwnAndFillsTheLastWith1A) {
    struct Case {
        std::size_t Text, Blocks;
    };
    for (const Case& c : {Case{300, 2}, Case{256, 1}, Case{0, 1}, Case{700, 3}}) {
        const auto lvt = TextImage(c.Text);
        const auto pieces = LaidOut(lvt, HalfTiming::Machine(), FileLayout::Machine());
        // lead, pilot, header, pause, then per block: pilot, bytes, gap (the last: the tail)
        ASSERT_EQ(pieces.size(), 4 + 3 * c.Blocks) << c.Text;
        EXPECT_EQ(pieces[1].Periods, 10240u);
        const std::vector<std::uint8_t> header(lvt.begin() + 9, lvt.begin() + 16);
        EXPECT_EQ(pieces[2].Data.size(), 16u);
        EXPECT_EQ(pieces[2].Data.back(), header.back());
        EXPECT_NEAR(pieces[3].Seconds, 1.42, 1e-9);
        std::vector<std::uint8_t> body;
        for (std::size_t b = 0; b < c.Blocks; ++b) {
            const Piece& pilot = pieces[4 + 3 * b];
            const Piece& block = pieces[5 + 3 * b];
            const Piece& after = pieces[6 + 3 * b];
            EXPECT_EQ(pilot.What, Piece::Pilot);
            EXPECT_EQ(pilot.Periods, 2560u);
            EXPECT_EQ(block.Data.size(), 256u);
            EXPECT_EQ(after.What, Piece::Gap);
            // The pause after a block and the gap before the next pilot; after the last, the
            // pause alone.
            EXPECT_NEAR(after.Seconds, b + 1 < c.Blocks ? 1.42 : 0.71, 1e-9);
            body.insert(body.end(), block.Data.begin(), block.Data.end());
        }
        ASSERT_EQ(body.size(), 256 * c.Blocks);
        EXPECT_TRUE(std::equal(lvt.begin() + 16, lvt.end(), body.begin())) << c.Text;
        EXPECT_TRUE(std::all_of(body.begin() + static_cast<long>(lvt.size() - 16), body.end(),
                                [](std::uint8_t v) { return v == 0x1A; }))
            << c.Text;
    }
}

TEST(TextSave, TheMachinesOwnSaveOfACorpusProgramComesOutAsItsFourteenBlocks) {
    const fs::path save = korvel::testfiles::CorpusDir() / ".." / "ea" / "bstect-save.lvt";
    if (!fs::exists(save)) GTEST_SKIP() << save << " is not there";
    const auto lvt = korvel::testfiles::ReadBytes(save);
    ASSERT_EQ((lvt.size() - 16) % 256, 0u);
    const auto pieces = LaidOut(lvt, HalfTiming::Machine(), FileLayout::Machine());
    std::vector<std::uint8_t> body;
    std::size_t pilots = 0;
    for (const Piece& p : pieces) {
        if (p.What == Piece::Pilot) ++pilots;
        if (p.What == Piece::Bytes && p.Data.size() == 256) body.insert(body.end(), p.Data.begin(), p.Data.end());
    }
    EXPECT_EQ(pilots, 1 + 14u);
    EXPECT_TRUE(std::equal(lvt.begin() + 16, lvt.end(), body.begin(), body.end()));
}

TEST(TextSave, CastoolSendsTheTextAsOneBodyAndOtherTypesAreNeverCutIntoBlocks) {
    const auto text = TextImage(700);
    const auto one = LaidOut(text, HalfTiming::Castool(), FileLayout::Castool());
    ASSERT_EQ(one.size(), 5u);  // pilot, header, pause, pilot, body
    EXPECT_EQ(one[3].Periods, 2596u);
    EXPECT_EQ(one[4].Data, std::vector<std::uint8_t>(text.begin() + 16, text.end()));

    auto binary = text;
    binary[9] = 0xD0;
    const auto machine = LaidOut(binary, HalfTiming::Machine(), FileLayout::Machine());
    ASSERT_EQ(machine.size(), 7u);  // lead, pilot, header, pause, pilot, body, tail
    EXPECT_EQ(machine[5].Data.size(), 700u);
}

}  // namespace
}  // namespace korvel::testsignal
