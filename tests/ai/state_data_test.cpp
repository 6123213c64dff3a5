// The brain's network word read back through its extractors: the two
// "none" values, the mental state table and fields that never bleed into
// their neighbours.

#include <gtest/gtest.h>

#include "ai/ai_types.h"

namespace state_data_cases {

// A word and what each extractor should read from it. The counters and the target come last and
// have defaults, so rows that expect 0 there can leave them out.
struct expected {
    const char* name;
    u64 word;
    s32 task;
    u32 scr, part;
    s32 data0;
    u32 mov_type, mstate;
    u32 part_counter = 0, jump_counter = 0;
    bool target = false;
};

TEST(state_data, every_field_reads_from_its_own_bits)
{
    // The rows place the fields, lowest bit first: task 0 to 4, script from 5, part from 13, its
    // counter from 21, data from 26, movement type from 32, jump counter from 34, mental code at
    // 42. In the all-ones row the task's 31 and the data's 63 read as -1, while 62 is still plain
    // data.
    const expected rows[] = {
        {"all zero", 0, 0, 0, 0, 0, 0, 0},
        {"all ones", ~u64(0), -1, 255, 255, -1, 3, 50, 31, 31, true},
        {"task 30 alone", 30, 30, 0, 0, 0, 0, 0},
        {"script 0xA5", u64(0xA5) << 5, 0, 0xA5, 0, 0, 0, 0},
        {"part 7 beside the part counter", u64(7) << 13 | u64(0x1F) << 21, 0, 0, 7, 0, 0, 0, 31},
        {"data 62 is data", u64(62) << 26, 0, 0, 0, 62, 0, 0},
        {"jump: type 2 beside the jump counter", u64(2) << 32 | u64(0x1F) << 34, 0, 0, 0, 0, 2, 0, 0, 31},
        {"mental code 1 is alert", u64(1) << 42, 0, 0, 0, 0, 0, 30},
        {"mental code 2", u64(2) << 42, 0, 0, 0, 0, 0, 40},
        {"mental code 3 is danger, the weapon beside it", u64(3) << 42 | u64(7) << 44, 0, 0, 0, 0, 0, 50},
        {"the target's id and flags touch nothing else", u64(0xFFFF) << 48 | u64(7) << 39, 0, 0, 0, 0, 0, 0, 0, 0, true},
    };
    for (const expected& r : rows) {
        const ai::state_data state{r.word};
        EXPECT_EQ(state.extract_task(), r.task) << r.name;
        EXPECT_EQ(state.extract_scr(), r.scr) << r.name;
        EXPECT_EQ(state.extract_part(), r.part) << r.name;
        EXPECT_EQ(state.extract_data0(), r.data0) << r.name;
        EXPECT_EQ(state.extract_mov_type(), r.mov_type) << r.name;
        // Codes 0 to 3 read as 0, 30, 40 and 50.
        EXPECT_EQ(state.extract_mstate(), r.mstate) << r.name;
        EXPECT_EQ(state.extract_part_counter(), r.part_counter) << r.name;
        EXPECT_EQ(state.extract_jump_counter(), r.jump_counter) << r.name;
        EXPECT_EQ(state.carries_target(), r.target) << r.name;
    }
}

} // namespace state_data_cases
