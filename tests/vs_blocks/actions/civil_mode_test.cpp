// The civil-mode action's record: the mask from the slot choices in the
// slot tokens' order, a short section keeping what it held, and the record
// read back to the same bytes.

#include <gtest/gtest.h>

#include <memory>

#include "block_round_trip.h"
#include "support/log_capture.h"
#include "vs_blocks/actions/player/vs_civil_mode.h"

namespace {

TEST(civil_mode_action, the_mask_has_a_bit_for_each_allowed_choice_in_the_slot_token_order)
{
    struct row {
        const char* what;
        u8 flags0;
        u32 allowed, choices, mask;
        bool complaint;
    } rows[] = {
        {"every choice", 1, 0x3FFFFF, 22, 0x3FFFFF, false},
        {"none", 0, 0, 22, 0, false},
        {"shield and no slot are bits 20 and 21", 0, 0x300000, 22, 0x300000, false},
        {"the night vision alone", 0xFF, 0x20, 22, 0x20, false},
        {"a section of five choices keeps those", 0, 0x3FFFFF, 5, 0x1F, true},
    };
    for (const row& r : rows) {
        support::log_capture log;
        const std::unique_ptr<vs::action_civil_mode> block(
            trigger_test::loaded<vs::action_civil_mode>(vfx::civil_mode_block(r.flags0, r.allowed, r.choices)));
        EXPECT_EQ(block->mask, r.mask) << r.what;
        EXPECT_EQ(block->flags0, r.flags0) << r.what;
        EXPECT_EQ(log.has("civil mode with"), r.complaint) << r.what;
    }
}

TEST(civil_mode_action, its_record_reads_back_to_the_same_bytes)
{
    action_test::reads_back<vs::action_civil_mode>(vfx::civil_mode_block(1, 0x10041));
}

} // namespace
