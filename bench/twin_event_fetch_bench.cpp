// The cost of the application's non-waiting fetch, which a conversion calls once per decoded
// byte, alone and together with the redraw of seven lines in a window as the abort poll does.
// Goal: well under a microsecond per fetch on average.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "twin/application.h"
#include "twin/dialog.h"

namespace {

// A terminal with the real one's pacing that never has input: reads cost a system call's
// worth of nothing, flushes count the cells that changed.
class QuietTerminal : public twin::terminal::Backend {
public:
    twin::Point size() const override { return {80, 25}; }
    void flush(twin::terminal::ScreenBuffer& screen) override {
        ++flushes;
        screen.dirty = false;
    }
    void readInput(std::deque<twin::Event>&, int) override { ++reads; }
    long flushes = 0;
    long reads = 0;
};

struct Line : twin::View {
    explicit Line(const twin::Rect& r, const int* value) : View(r), value_(value) {}
    void draw() override {
        char text[64];
        const int n = std::snprintf(text, sizeof text, "Current sample: %d", *value_);
        writeStr(0, 0, std::string_view(text, static_cast<std::size_t>(n)), colors().staticText);
    }
    const int* value_;
};

twin::Application::Hooks Bars() {
    twin::Application::Hooks h;
    h.initStatusLine = [](const twin::Rect& r) {
        return std::make_unique<twin::StatusLine>(
            twin::Rect(0, r.b.y - 1, r.b.x, r.b.y),
            std::vector<twin::StatusDef>{{0, 0, {{"~Alt-X~ Exit", twin::kbAltX, twin::cmQuit}}}});
    };
    h.initMenuBar = [](const twin::Rect& r) {
        return std::make_unique<twin::MenuBar>(twin::Rect(0, 0, r.b.x, 1),
                                               std::vector<twin::MenuItem>{{"Read", 0, 100, 0}});
    };
    return h;
}

void BM_EmptyFetch(benchmark::State& state) {
    QuietTerminal term;
    twin::Application app(term, Bars());
    twin::Event e;
    for (auto _ : state) {
        app.getEvent(e);
        benchmark::DoNotOptimize(e);
    }
    state.counters["reads/s"] = benchmark::Counter(static_cast<double>(term.reads), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptyFetch);

void BM_PollLikeRedrawAndFetch(benchmark::State& state) {
    QuietTerminal term;
    twin::Application app(term, Bars());
    auto d = std::make_unique<twin::Dialog>(twin::Rect(0, 0, 40, 15), "Progress");
    d->options |= twin::ofCentered;
    int value = 0;
    std::vector<twin::View*> lines;
    for (int i = 0; i < 7; ++i) lines.push_back(d->insert(std::make_unique<Line>(twin::Rect(2, 2 + i, 39, 3 + i), &value)));
    app.insertWindow(std::move(d));
    // Another window over part of it, so the masking has work to do.
    app.insertWindow(std::make_unique<twin::Window>(twin::Rect(30, 5, 60, 12), "Other"));
    twin::Event e;
    for (auto _ : state) {
        ++value;
        for (twin::View* l : lines) l->drawView();
        app.getEvent(e);
        app.handleEvent(e);
        benchmark::DoNotOptimize(e);
    }
    state.counters["flushes/s"] = benchmark::Counter(static_cast<double>(term.flushes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PollLikeRedrawAndFetch);

}  // namespace

BENCHMARK_MAIN();
