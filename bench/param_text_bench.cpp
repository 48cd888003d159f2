// What the progress window's redraw costs per poll: seven parameterised lines rebound and
// drawn into the in-memory screen (the terminal is not written here).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "twin/application.h"
#include "twin/dialog.h"
#include "twin/static_text.h"
#include "twin/terminal/headless_backend.h"

namespace {

// The first byte holds the length and the characters follow it. SetText copies no terminator, so
// the length byte is what marks the end of the text.
struct PText {
    unsigned char bytes[256] = {};
};
const unsigned char* TextOf(const void* entry) { return static_cast<const PText*>(entry)->bytes; }

// The length has to fit in one byte, so s may have at most 255 characters. "OUT.LVT" stores 7 and
// then its seven letters.
void SetText(PText& t, const char* s) {
    t.bytes[0] = static_cast<unsigned char>(std::strlen(s));
    std::memcpy(t.bytes + 1, s, t.bytes[0]);
}

void BM_ProgressLinesRedraw(benchmark::State& state) {
    twin::terminal::HeadlessBackend backend(80, 25);
    twin::Application app(backend, {});
    auto* window = app.insertWindow(std::make_unique<twin::Dialog>(twin::Rect(0, 0, 40, 15), "Progress"));
    window->options |= twin::ofCentered;
    PText texts[5];
    SetText(texts[0], "OUT.LVT");
    SetText(texts[1], "GAME    B");
    SetText(texts[2], "Reading data");
    SetText(texts[3], "B 8000 9FFF 8000");
    SetText(texts[4], "");
    // The second number goes up once per iteration, so one line gets a new value each time while
    // the other six are bound again to unchanged contents.
    std::int32_t numbers[2] = {1'000'000, 0};
    twin::ParamText* lines[7];
    twin::TextArg args[7];
    const int rows[7] = {2, 3, 5, 6, 8, 9, 10};
    for (int i = 0; i < 7; ++i) {
        lines[i] = window->insert(std::make_unique<twin::ParamText>(twin::Rect(2, rows[i], 39, rows[i] + 1),
                                                                    i == 2 || i == 3 ? "Count:         %d" : "Label:         %s", 1));
    }
    args[0] = twin::TextArg::Text(&TextOf, &texts[0]);
    args[1] = twin::TextArg::Text(&TextOf, &texts[1]);
    args[2] = twin::TextArg::Number(&numbers[0]);
    args[3] = twin::TextArg::Number(&numbers[1]);
    args[4] = twin::TextArg::Text(&TextOf, &texts[2]);
    args[5] = twin::TextArg::Text(&TextOf, &texts[3]);
    args[6] = twin::TextArg::Text(&TextOf, &texts[4]);
    for (auto _ : state) {
        ++numbers[1];
        for (int i = 0; i < 7; ++i) lines[i]->setParams(&args[i], 1);
        benchmark::DoNotOptimize(app.screen().cells().data());
    }
    // One item is a whole poll of seven lines, not a single line.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProgressLinesRedraw);

}  // namespace

BENCHMARK_MAIN();
