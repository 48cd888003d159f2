// The static text's wrapping and the parameterised text's formatting and binding.
#include "twin/static_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "twin/dialog.h"
#include "twin/support/headless_app.h"

namespace {

using twin_test::Cp;
using Rows = std::vector<std::string>;

TEST(WrapText, BreaksAtTheLastBlankThatFits) {
    struct Case {
        const char* text;
        int width;
        int maxRows;
        Rows rows;
    };
    const Case cases[] = {
        {"one two three", 7, -1, {"one two", "three"}},
        {"one two three", 8, -1, {"one two", "three"}},      // the blank at the break is skipped
        {"abc   def", 5, -1, {"abc", "def"}},                 // so are several
        {"abcde fg", 5, -1, {"abcde", "fg"}},                 // a word that ends at the edge fits
        {"abcdefghij", 4, -1, {"abcd", "efgh", "ij"}},        // a word longer than a row is cut
        {"ab abcdefghij", 4, -1, {"ab", "abcd", "efgh", "ij"}},
        {"  indented", 20, -1, {"  indented"}},               // leading blanks stay
        {"one\ntwo", 20, -1, {"one", "two"}},
        {"one two three four", 7, 2, {"one two", "three"}},   // rows beyond the view are not shown
        {"", 10, -1, {}},
        {"\x03" "mid", 7, -1, {"  mid"}},                      // centred
    };
    for (const Case& c : cases) EXPECT_EQ(twin::WrapText(c.text, c.width, c.maxRows), c.rows) << c.text;
}

TEST(WrapText, ProgressLineHoldsALabelAndANameUpTo22Characters) {
    const std::string label = Cp("Записывается:  ");
    const std::string fits(22, 'N');
    EXPECT_EQ(twin::WrapText(label + fits, 37, 1), Rows{label + fits});
    // One more and the name moves to the second row, which the line does not have.
    EXPECT_EQ(twin::WrapText(label + fits + "N", 37, 1), Rows{Cp("Записывается:")});
    EXPECT_EQ(twin::WrapText(label + std::string(255, 'N'), 37, 2), (Rows{Cp("Записывается:"), std::string(37, 'N')}));
}

// Over many random texts of words, blanks and newlines: no row is wider than the view, and
// every character but the blanks and newlines at breaks shows, in order.
TEST(WrapText, LosesNothingButBreakBlanksAndFitsTheWidth) {
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int len = static_cast<int>(next() % 40);
        for (int i = 0; i < len; ++i) {
            const std::uint32_t r = next() % 10;
            text += r < 6 ? static_cast<char>('a' + next() % 3) : r < 9 ? ' ' : '\n';
        }
        const int width = 1 + static_cast<int>(next() % 12);
        const Rows rows = twin::WrapText(text, width);
        std::string kept, shown;
        for (char ch : text)
            if (ch != ' ' && ch != '\n') kept += ch;
        for (const std::string& row : rows) {
            EXPECT_LE(static_cast<int>(row.size()), width) << '"' << text << "\" width " << width;
            for (char ch : row)
                if (ch != ' ') shown += ch;
        }
        EXPECT_EQ(shown, kept) << '"' << text << "\" width " << width;
    }
    EXPECT_TRUE(twin::WrapText("text", 0).empty());
}

// A length-prefixed text buffer like the program's.
struct PText {
    unsigned char bytes[256] = {};
    void set(const std::string& cp866) {
        bytes[0] = static_cast<unsigned char>(cp866.size());
        std::copy(cp866.begin(), cp866.end(), bytes + 1);
    }
};
const unsigned char* TextOf(const void* entry) { return static_cast<const PText*>(entry)->bytes; }

std::string Format(const twin::ParamText& text) {
    char buffer[256];
    return std::string(text.formatted(buffer));
}

class ParamTextTest : public ::testing::Test {
protected:
    twin_test::HeadlessApp ui;
};

TEST_F(ParamTextTest, FormatsReferencedTextsAndNumbersAtEachCall) {
    PText name;
    std::int32_t count = 0;
    twin::ParamText text(twin::Rect(0, 0, 37, 1), "%s has %d bytes, 100%%", 2);
    const twin::TextArg args[] = {twin::TextArg::Text(&TextOf, &name), twin::TextArg::Number(&count)};
    text.setParams(args, 2);
    name.set("TAPE");
    count = 1234;
    EXPECT_EQ(Format(text), "TAPE has 1234 bytes, 100%");
    // Read by reference: a change shows at the next format without binding again.
    name.set("OTHER");
    count = -5;
    EXPECT_EQ(Format(text), "OTHER has -5 bytes, 100%");
    count = INT32_MIN;
    EXPECT_EQ(Format(text), "OTHER has -2147483648 bytes, 100%");
    count = INT32_MAX;
    EXPECT_EQ(Format(text), "OTHER has 2147483647 bytes, 100%");
}

TEST_F(ParamTextTest, UnboundDirectivesShowNothing) {
    std::int32_t n = 7;
    twin::ParamText text(twin::Rect(0, 0, 37, 1), "a%db%sc%dd", 2);
    EXPECT_EQ(Format(text), "abcd");
    const twin::TextArg one = twin::TextArg::Number(&n);
    text.setParams(&one, 1);
    EXPECT_EQ(Format(text), "a7bcd");
    // A text directive bound to a number shows nothing either.
    const twin::TextArg two[] = {twin::TextArg::Number(&n), twin::TextArg::Number(&n)};
    text.setParams(two, 2);
    EXPECT_EQ(Format(text), "a7bcd");
}

TEST_F(ParamTextTest, CutAt255CharactersAndNeverPast) {
    PText name;
    name.set(std::string(255, 'N'));
    twin::ParamText text(twin::Rect(0, 0, 37, 1), Cp("Записывается:  %s and more"), 1);
    const twin::TextArg arg = twin::TextArg::Text(&TextOf, &name);
    text.setParams(&arg, 1);
    char buffer[257];
    buffer[255] = buffer[256] = '#';
    const std::string_view out = text.formatted(reinterpret_cast<char(&)[256]>(buffer));
    EXPECT_EQ(out.size(), 255u);
    EXPECT_EQ(std::string(out), Cp("Записывается:  ") + std::string(240, 'N'));
    EXPECT_EQ(buffer[255], '#');
    EXPECT_EQ(buffer[256], '#');
}

TEST_F(ParamTextTest, BindingRedrawsAtOnceAndALongNameLeavesTheLabelAlone) {
    auto* dialog = ui.app->insertWindow(std::make_unique<twin::Dialog>(twin::Rect(0, 0, 41, 6), "T"));
    ASSERT_NE(dialog, nullptr);
    auto* line = dialog->insert(
        std::make_unique<twin::ParamText>(twin::Rect(2, 2, 39, 3), Cp("Записывается:  %s"), 1));
    PText name;
    name.set(std::string(22, 'N'));
    const twin::TextArg arg = twin::TextArg::Text(&TextOf, &name);
    line->setParams(&arg, 1);
    // The dialog is at (0,1) on the screen; its row 2 is screen row 3.
    EXPECT_EQ(ui.row(3).rfind("║", 0), 0u);
    // The line ends in column 38; column 39 is the dialog's interior, 40 its frame.
    EXPECT_NE(ui.row(3).find("Записывается:  " + std::string(22, 'N') + " ║"), std::string::npos) << ui.row(3);
    name.set(std::string(23, 'N'));
    line->setParams(&arg, 1);
    EXPECT_NE(ui.row(3).find("Записывается:" + std::string(25, ' ') + "║"), std::string::npos) << ui.row(3);
    EXPECT_EQ(ui.row(4).find('N'), std::string::npos);
    EXPECT_EQ(ui.cell(3, 3).attr, 0x70);  // static text in a gray dialog
}

}  // namespace
