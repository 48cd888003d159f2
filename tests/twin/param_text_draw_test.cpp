// Redrawing a parameterised text allocates nothing: the progress window rebinds and redraws
// its lines once per decoded byte.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "twin/dialog.h"
#include "twin/static_text.h"
#include "twin/support/headless_app.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};
// Out of line, so the compiler does not pair the replaced delete with the library's new.
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }
}  // namespace

// Every allocation of this test program passes here; only those made while counting count.
void* operator new(std::size_t size) {
    if (gCounting) ++gAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }

namespace {

struct PText {
    unsigned char bytes[256] = {};
};
const unsigned char* TextOf(const void* entry) { return static_cast<const PText*>(entry)->bytes; }

TEST(ParamTextDraw, RebindingAndRedrawingAllocatesNothing) {
    twin_test::HeadlessApp ui;
    auto* window = ui.app->insertWindow(std::make_unique<twin::Dialog>(twin::Rect(0, 0, 40, 15), "P"));
    ASSERT_NE(window, nullptr);
    auto* name = window->insert(std::make_unique<twin::ParamText>(twin::Rect(2, 2, 39, 3), "Name: %s", 1));
    auto* count = window->insert(std::make_unique<twin::ParamText>(twin::Rect(2, 3, 39, 4), "Count: %d", 1));
    PText text;
    text.bytes[0] = 200;
    for (int i = 1; i <= 200; ++i) text.bytes[i] = static_cast<unsigned char>(i % 2 ? 'a' : ' ');
    std::int32_t number = -123456;
    const twin::TextArg textArg = twin::TextArg::Text(&TextOf, &text);
    const twin::TextArg numberArg = twin::TextArg::Number(&number);

    // The counter sees allocations at all.
    gCounting = true;
    int* volatile probe = new int(1);
    delete probe;
    gCounting = false;
    ASSERT_EQ(gAllocations.load(), 1);

    gAllocations = 0;
    gCounting = true;
    for (int i = 0; i < 100; ++i) {
        number = i * 997 - 50000;
        name->setParams(&textArg, 1);
        count->setParams(&numberArg, 1);
    }
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_NE(ui.text(2, 4, 14).find("Count: 48703"), std::string::npos) << ui.text(2, 4, 20);
}

}  // namespace
