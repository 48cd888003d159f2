/*
 * Builds a small recording report with known trouble spots, renders it with ReportHtml and
 * searches the page text for plots, links, counts and escaped input. Fixture prepares both sides
 * that the page draws on, the file record and the signal sketch, from the same byte positions.
 * Other tests take parts away or replace them: no sketch, no readable recording, or a real BASIC
 * program as the body.
 */
#include "rescue/output/html_report.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <string>

#include "files/test_files.h"
#include "rescue/output/html_page.h"

namespace korvel::rescue {
namespace {

std::size_t Count(const std::string& text, const std::string& pattern) {
    // A named variable, because the iterators keep a pointer to the regex and must not outlive it.
    // Matches are counted without overlap.
    const std::regex re(pattern);
    return static_cast<std::size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), re),
                                                  std::sregex_iterator()));
}

// The pattern needs one capture group, whose text is collected. Repeated values fold into one, so
// this tells which values occur and Count tells how often.
std::set<std::string> Captures(const std::string& text, const std::string& pattern) {
    std::set<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        found.insert((*it)[1].str());
    return found;
}

// One file whose body bytes begin every 700 samples from 10,000 on; the bytes at `doubtful`
// are flagged to the sketch and in the record.
struct Fixture {
    RecordingReport report;
    std::shared_ptr<SignalSketch> sketch = std::make_shared<SignalSketch>();

    Fixture(std::size_t body, const std::vector<std::size_t>& doubtful, const std::vector<std::size_t>& framing = {}) {
        report.Path = "side.wav";
        report.Result.Info.Rate = 44100;
        report.Result.Info.Channels = 1;
        // Leaves 10,000 samples before the first byte and 5,000 after the last one's 700: a body
        // of 200 gives 155,000 frames.
        report.Result.Info.Frames = 10'000 + static_cast<std::int64_t>(body) * 700 + 5000;
        TapeFile file;
        file.Type = kBinaryType;
        file.Position = 100;
        // Counted in sixteenths of a sample, so this is a half-wave of 15 samples, the same as in
        // the square wave made below.
        file.ShortHalf16 = 15 * 16;
        const char name[] = "GAME\0\0";
        for (int i = 0; i < 6; ++i) file.Name[i] = static_cast<std::uint8_t>(name[i]);
        file.HeaderPosition = 2000;
        std::vector<TapeEvent> events;
        TapeEvent pilot;
        pilot.Kind = TapeEventKind::PilotLocked;
        pilot.ShortHalf16 = file.ShortHalf16;
        events.push_back(pilot);
        for (std::size_t i = 0; i < body; ++i) {
            const std::uint64_t position = 10'000 + i * 700;
            const bool is_doubtful = std::find(doubtful.begin(), doubtful.end(), i) != doubtful.end();
            const bool is_framing = std::find(framing.begin(), framing.end(), i) != framing.end();
            file.Body.push_back(static_cast<std::uint8_t>(i));
            // A framing error takes precedence over doubt: a byte in both lists gets margin 0 and
            // is recorded under FramingErrors alone.
            file.Marks.push_back({position, is_framing ? 0.0f : is_doubtful ? 0.2f : 1.0f});
            // The record counts from the start of the file image, hence kBodyOffset, while
            // `doubtful` and `framing` are body indices.
            if (is_framing) file.FramingErrors.push_back(static_cast<std::uint32_t>(kBodyOffset + i));
            else if (is_doubtful) file.Doubtful.push_back(static_cast<std::uint32_t>(kBodyOffset + i));
            TapeEvent byte;
            byte.Kind = TapeEventKind::Byte;
            byte.Position = position;
            byte.Value = static_cast<std::uint8_t>(i);
            byte.Doubtful = is_doubtful;
            byte.FramingError = is_framing;
            events.push_back(byte);
        }
        file.Complete = true;
        std::vector<Sample> samples(static_cast<std::size_t>(report.Result.Info.Frames));
        // A square wave that changes sign every 15 samples.
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 15) % 2 ? 3000 : -3000;
        // The samples arrive in two parts with the events between them, so some events come before
        // their samples. With 200 bytes the first part ends at sample 77,500, while byte 120 lies
        // at 94,000.
        sketch->Smoothed({samples.data(), samples.size() / 2, 0, 4});
        sketch->Events(events);
        // Taking the size less the half, not the half again, keeps the last sample when the count
        // is odd.
        sketch->Smoothed({samples.data() + samples.size() / 2, samples.size() - samples.size() / 2,
                          samples.size() / 2, 4});
        sketch->Finished();
        // The file is copied in here, so changes for a test have to be made in
        // report.Result.Files. The lists that follow get one entry to match it.
        report.Result.Files.push_back(file);
        report.LvtNames.push_back("out/01-GAME.lvt");
        report.WriteErrors.emplace_back();
        report.Result.Sketches.push_back({ChannelUsed::Mono, sketch});
    }
};

TEST(ReportHtml, PlotsEveryTroubleSpotAtItsOffsetAndLinksToIt) {
    // With 16 bytes before the body, indices 3, 50, 77 and 120 become offsets 19, 66, 93 and 136.
    // Byte 50 starts at 10,000 + 50 * 700 = 45,000, which at 44,100 Hz is 1.020 s. The framing
    // error gets a plot just as the doubtful bytes do.
    Fixture fixture(200, {3, 50, 120}, {77});
    const std::string page = ReportHtml(fixture.report);
    EXPECT_EQ(Count(page, "<section class=\"card"), 1u);
    EXPECT_EQ(Captures(page, "<figure class=\"spot\" id=\"[^\"]+\" data-offset=\"(\\d+)\""),
              (std::set<std::string>{"19", "66", "93", "136"}));
    // Each spot's place in the recording, as a sound editor shows it.
    EXPECT_NE(page.find("data-sample=\"45000\""), std::string::npos);
    EXPECT_NE(page.find("место 00:01.020, сэмпл 45000"), std::string::npos);
    // Every link inside the page has its target, the strip's link to the card among them.
    const std::set<std::string> targets = Captures(page, "href=\"#([^\"]+)\"");
    const std::set<std::string> ids = Captures(page, " id=\"([^\"]+)\"");
    EXPECT_TRUE(targets.count("file-01"));
    EXPECT_TRUE(targets.count("spot-01-93"));
    for (const std::string& target : targets) EXPECT_TRUE(ids.count(target)) << target;
}

TEST(ReportHtml, ShowsAtMostItsShareOfSpotsAndCountsTheRest) {
    std::vector<std::size_t> doubtful;
    // The indices are spaced by 3 and must stay below the body's 100 bytes, which holds while
    // kSpotsPerFile is at most 29. A larger limit needs a longer body here.
    for (std::size_t i = 0; i < kSpotsPerFile + 5; ++i) doubtful.push_back(i * 3);
    Fixture fixture(100, doubtful);
    const std::string page = ReportHtml(fixture.report);
    EXPECT_EQ(Count(page, "<figure class=\"spot\""), kSpotsPerFile);
    EXPECT_NE(page.find("Ещё мест без графика: 5"), std::string::npos);
}

TEST(ReportHtml, FetchesNothingAndEscapesWhatComesFromOutside) {
    Fixture fixture(20, {1});
    // Brings in markup and an escape character. The markup must come out as entities and the
    // control character as the visible text \x1B.
    fixture.report.Path = "<script>alert(1)</script>\x1B[31m.wav";
    fixture.report.Result.Files[0].Name[0] = '<';
    fixture.report.Result.Files[0].Name[1] = 0x07;
    const std::string page = ReportHtml(fixture.report);
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;\\x1B[31m.wav"), std::string::npos);
    EXPECT_NE(page.find("&lt;\\x07ME"), std::string::npos);
    // The cast matters: where char is signed, the bytes of the page's Cyrillic text are negative
    // and would pass for control characters.
    for (char c : page) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << int(c);
    // The page forbids itself any load, and names nothing to load.
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(Count(page, "https?:|src=|url\\(|@import"), 0u);
}

// A BASIC program's card holds its listing, the line with a doubtful byte marked with the
// listing's note after it.
TEST(ReportHtml, ShowsABasicProgramsListingWithItsDoubtfulLineMarked) {
    const std::filesystem::path image = testfiles::CorpusDir() / "bstect.lvt";
    if (!std::filesystem::exists(image)) GTEST_SKIP() << "no " << image;
    const testfiles::Bytes bytes = testfiles::ReadBytes(image);
    Fixture fixture(1, {});
    TapeFile& file = fixture.report.Result.Files[0];
    file.Type = kBasicType;
    // Skips the image's header, since Body starts at kBodyOffset. The marks are then sized anew,
    // because the fixture made just one.
    file.Body.assign(bytes.begin() + kBodyOffset, bytes.end());
    file.Marks.assign(file.Body.size(), ByteMark{});
    // Body index 40. It should lead to one note and one highlighted line in the whole listing.
    file.Doubtful = {kBodyOffset + 40};
    const std::string page = ReportHtml(fixture.report);
    EXPECT_EQ(Count(page, "<details class=\"listing\""), 1u);
    EXPECT_NE(page.find("34 PRINT TAB(11);&quot;НАБЕРИТЕ ЧИСЛО И&quot;"), std::string::npos);
    EXPECT_EQ(Count(page, "<span class=\"note\">&#39;! [^<]*СОМНИТЕЛЬНЫЙ"), 1u);
    EXPECT_EQ(Count(page, "<span class=\"noted\">"), 1u);
}

// The plots' coordinates: one decimal, rounded, without printf.
TEST(HtmlPage, NumbersHaveOneDecimalRounded) {
    // 999.96 shows rounding that carries into the whole part, and -3.06 that negatives round by
    // size, to -3.1. The huge value checks that a number out of range gives plain "0".
    const struct {
        double value;
        const char* text;
    } cases[] = {{0, "0.0"}, {12.34, "12.3"}, {12.36, "12.4"}, {-3.06, "-3.1"},
                 {999.96, "1000.0"}, {760.0, "760.0"}, {1e30, "0"}};
    for (const auto& c : cases) EXPECT_EQ(Number(c.value), c.text) << c.value;
}

TEST(ReportHtml, AnUnopenableRecordingAndOneWithoutSketchStillMakeAPage) {
    RecordingReport unopened;
    unopened.Path = "gone.wav";
    unopened.Result.Result = Extraction::Outcome::CannotOpen;
    unopened.Result.Error = "No such file";
    const std::string none = ReportHtml(unopened);
    EXPECT_NE(none.find("Не открывается: No such file"), std::string::npos);
    EXPECT_NE(none.find("</html>"), std::string::npos);

    Fixture fixture(30, {2});
    // Without a sketch there is nothing to plot, but the card stays and its doubtful byte moves to
    // the count of spots shown without a plot.
    fixture.report.Result.Sketches.clear();
    const std::string plain = ReportHtml(fixture.report);
    EXPECT_EQ(Count(plain, "<section class=\"card"), 1u);
    EXPECT_EQ(Count(plain, "<figure class=\"spot\""), 0u);
    EXPECT_NE(plain.find("Ещё мест без графика: 1"), std::string::npos);
}

}  // namespace
}  // namespace korvel::rescue
