#include "rescue/signal/slot_hand_off.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace korvel::rescue {
namespace {

// Every slot made reaches the consumer once, in order, and never while the producer may
// still write it; after the last, the last is handed out again.
TEST(SlotHandOff, PassesEverySlotInOrderAndHoldsTheLast) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{8}}) {
        SlotHandOff hand_off(size);
        std::vector<int> slots(size, -1);
        constexpr int kCount = 5000;
        std::thread producer([&] {
            for (int i = 0; i < kCount; ++i) {
                const auto place = hand_off.Free();
                ASSERT_TRUE(place);
                slots[*place] = i;
                hand_off.Made(i == kCount - 1);
            }
        });
        for (int i = 0; i < kCount; ++i) {
            const auto place = hand_off.Next();
            ASSERT_TRUE(place) << "slot " << i;
            ASSERT_EQ(slots[*place], i) << size << " slots";
        }
        producer.join();
        const auto again = hand_off.Next();
        ASSERT_TRUE(again);
        EXPECT_EQ(slots[*again], kCount - 1);
    }
}

// Stopping wakes a producer that waits for a free slot and a consumer that waits for a made
// one; neither gets a slot after.
TEST(SlotHandOff, StoppingWakesBothSides) {
    SlotHandOff full(2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(full.Free());
        full.Made(false);
    }
    bool producer_got = true;
    std::thread producer([&] { producer_got = full.Free().has_value(); });
    SlotHandOff empty(2);
    bool consumer_got = true;
    std::thread consumer([&] { consumer_got = empty.Next().has_value(); });
    full.Stop();
    empty.Stop();
    producer.join();
    consumer.join();
    EXPECT_FALSE(producer_got);
    EXPECT_FALSE(consumer_got);
    EXPECT_FALSE(full.Next());
}

}  // namespace
}  // namespace korvel::rescue
