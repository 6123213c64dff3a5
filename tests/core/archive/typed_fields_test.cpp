// Moments and deadlines stored relative to the game time.

#include <gtest/gtest.h>

#include "core/archive/archive_fields.h"
#include "core/archive/archive_fixtures.h"

using namespace archive_test;
using namespace archive_fields;

namespace {

// ---- moments and deadlines -------------------------------------------------

TEST(TypedFieldTimes, MomentsAreStoredAsTheirAge)
{
    struct time_case {
        u32 moment, now, stored;
    };
    // The stored age is now - moment in wrapping 32-bit arithmetic: 0x100 - 0xFFFFFF00 gives
    // 0x200. Two values at the top are reserved, 0xFFFFFFFF for "never" and 0xFFFFFFFE for a
    // moment of 0. Ages of -1 and -2 would collide with them, so they are moved to 0xFFFFFFFD,
    // which is also what -3 gives by itself.
    const time_case cases[] = {
        {1'000'000 - 2'500, 1'000'000, 2'500},
        {1'000'000, 1'000'000, 0},
        {0xFFFFFFFFu, 1'000'000, 0xFFFFFFFFu},
        {0, 1'000'000, 0xFFFFFFFEu},
        {0xFFFFFF00u, 0x100, 0x200},            // the age wraps around
        {1'000'001, 1'000'000, 0xFFFFFFFDu},     // 1 ms ahead would read as "never"
        {1'000'002, 1'000'000, 0xFFFFFFFDu},     // 2 ms ahead would read as 0
        {1'000'003, 1'000'000, 0xFFFFFFFDu},
    };
    for (const time_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "moment " << c.moment << " now " << c.now);
        EXPECT_EQ(encode_time(c.moment, c.now), c.stored);
    }
    // Decoding subtracts the age from the clock of the loading side: 40'000 - 2'500 = 37'500. The
    // moment keeps its age, not its absolute value.
    EXPECT_EQ(decode_time(2'500, 40'000), 37'500u);
    EXPECT_EQ(decode_time(0xFFFFFFFFu, 40'000), 0xFFFFFFFFu);
    EXPECT_EQ(decode_time(0xFFFFFFFEu, 40'000), 0u);
    EXPECT_EQ(decode_time(0x200, 0x100), 0xFFFFFF00u);

    const bytes data = write_archive(0x10, [](u_archive& out) { save_time(out, "t", 1'000'000 - 2'500, 1'000'000); });
    EXPECT_EQ(data, image().u8v(0x10).u32v(2'500).get());
    reading in(data);
    EXPECT_EQ(load_time(*in, "t", 40'000), 37'500u);
}

TEST(TypedFieldTimes, DeadlinesAreStoredAsTheTimeLeft)
{
    EXPECT_EQ(encode_timer(0, 5'000), 0u);
    EXPECT_EQ(encode_timer(7'000, 5'000), 2'000u);
    EXPECT_EQ(encode_timer(5'000, 5'000), 0xFFFFFFFFu) << "due now is expired";
    EXPECT_EQ(encode_timer(4'000, 5'000), 0xFFFFFFFFu);
    // The full time left would be 0xFFFFFFFF, which means expired, so it is lowered by one.
    EXPECT_EQ(encode_timer(0xFFFFFFFFu, 0), 0xFFFFFFFEu);

    struct load_case {
        u32 stored, now, before, after;
    };
    // Loading adds the time left to the new clock. 0xFFFFFFF0 + 0x20 would wrap to 0x10, a
    // deadline long past, so it is held at 0xFFFFFFFF; 0xFFFFFFDF + 0x20 reaches that value
    // exactly.
    const load_case cases[] = {
        {2'000, 40'000, 0, 42'000},
        {0, 40'000, 0, 0},                          // unset stays unset
        {0xFFFFFFFFu, 40'000, 0, 0},                // expired: the fresh object's timer stays
        {0xFFFFFFFFu, 40'000, 123, 123},
        {0xFFFFFFF0u, 0x20, 0, 0xFFFFFFFFu},        // does not fit 32 bits
        {0xFFFFFFDFu, 0x20, 0, 0xFFFFFFFFu},
    };
    for (const load_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << " now " << c.now);
        u32 timer = c.before;
        decode_timer(c.stored, c.now, timer);
        EXPECT_EQ(timer, c.after);
    }

    const bytes data = write_archive(0x34, [](u_archive& out) {
        save_timer(out, "a", 7'000, 5'000);
        save_timer(out, "b", 4'000, 5'000);
    });
    reading in(data);
    // Both need a starting value, because an expired timer leaves its variable untouched: "b" was
    // already due when saved, so second keeps its 0.
    u32 first = 0, second = 0;
    load_timer(*in, "a", 40'000, first);
    load_timer(*in, "b", 40'000, second);
    EXPECT_EQ(first, 42'000u);
    EXPECT_EQ(second, 0u);
}

} // namespace
