// The bundled example recording converts back to the bundled tape image.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/progress_info.h"
#include "engine/read_tape.h"
#include "support/engine_fixture.h"
#include "support/scripted_host.h"

namespace korvel {
namespace {

TEST(Examples, TheBundledRecordingHoldsTheBundledImage) {
    const std::filesystem::path examples = std::filesystem::path(KORVEL_SOURCE_DIR) / "examples";
    // The sample buffer and the progress texts are set up before the run, which ReadTape then
    // makes without a window.
    ASSERT_TRUE(AllocateSampleBuffer());
    BindProgressTexts();
    testing::TempDir dir;
    testing::ScriptedHost host;
    host.Source = (examples / "SOUND001.WAV").string();
    host.Target = (dir / "OUT.LVT").string();
    EXPECT_EQ(ReadTape(host).End, RunEnd::Complete);
    EXPECT_TRUE(host.Errors.empty());
    const testing::Bytes image = testing::ReadBytes(examples / "DEMO.LVT");
    // 22 header bytes and 256 data bytes. The fatal check comes first, so an empty or shortened
    // image cannot pass by matching an equally short output.
    ASSERT_EQ(image.size(), 22u + 256u);
    EXPECT_EQ(testing::ReadBytes(dir / "OUT.LVT"), image);
    // Holds the bundled recording below 1 MiB, 1,048,576 bytes.
    EXPECT_LT(std::filesystem::file_size(examples / "SOUND001.WAV"), 1u << 20);
}

}  // namespace
}  // namespace korvel
