// The cover evaluator blocks: one input "in" that does nothing and no
// outputs; found behind a pin only at the link asked for, a cover reference
// first winning; their fields read in the writer's order with the
// construction defaults, the equidistant kind storing two of them, a
// damaged record keeping the defaults.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../trigger_world.h"
#include "level/script_writer.h"
#include "support/log_capture.h"
#include "vs_blocks/npc/cover_evaluators.h"
#include "vs_blocks/refs/cover_refs.h"
#include "vs_blocks/refs/target_ref.h"

namespace cover_evaluator_cases {

using bytes = std::vector<u8>;

// Saves a block to bytes, which lets the tests compare all its stored fields at once with a
// written record.
bytes level_data_of(const vs::block& item)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { item.save_dynamic(out); });
}

// Gives the constructors of all evaluator kinds one function type, so a table can hold them. The
// caller owns the result.
template <class T>
vs::vs_cover_evaluator* make()
{
    return new T;
}

class cover_evaluators : public trigger_test::trigger_world {};

TEST_F(cover_evaluators, in_does_nothing_and_a_pin_finds_the_evaluator_only_at_its_own_link)
{
    auto& evaluator = add(graph(), new vs::vs_cover_evaluator_hide);
    auto& heard = add(graph(), new trigger_test::counter);
    auto& asking = add(graph(), new trigger_test::counter);
    // The order of linking gives the link index that is asked for below: the cover reference is
    // link 0 of "first_cover" and the evaluator link 1, while "first_evaluator" has the evaluator
    // at 0.
    vs::pin_output first_cover, first_evaluator;
    auto& cover = add(graph(), new vs::cover_ref);
    EXPECT_EQ(trigger_test::pin_names(evaluator), (std::vector<std::string>{"in in"}));
    ASSERT_TRUE(first_cover.link(&cover.connection));
    ASSERT_TRUE(first_cover.link(&evaluator.in));
    ASSERT_TRUE(first_evaluator.link(&evaluator.in));
    ASSERT_TRUE(first_evaluator.link(&heard.in));
    run(graph());

    // Called directly as well as through the pin; neither call may reach the counter by way of the
    // evaluator, so the 1 below comes from the counter's own link.
    evaluator.in();
    first_evaluator.signal();
    EXPECT_EQ(heard.count, 1) << "the evaluator passes nothing on and the signal goes on";
    EXPECT_EQ(vs::target_ref::get_target_evaluator(first_evaluator, 0), &evaluator);
    EXPECT_EQ(vs::target_ref::get_target_evaluator(first_evaluator, 1), nullptr) << "a counter is no evaluator";
    // The evaluator at link 1 is not searched for: only the link asked for is looked at, so
    // callers must pass the right index.
    EXPECT_EQ(vs::target_ref::get_target_evaluator(first_cover, 0), nullptr) << "link 0 is the cover reference";
    EXPECT_EQ(vs::target_ref::get_target_evaluator(first_cover, 1), &evaluator);
    EXPECT_EQ(asking.dcast_cover_evaluator(), nullptr);
}

TEST_F(cover_evaluators, fields_read_in_the_writers_order_and_fresh_blocks_hold_the_defaults)
{
    vfx::near_enemy_evaluator_record near;
    // The values differ from the defaults, so a field that is skipped on reading can't pass
    // unnoticed.
    near.dist_coef = 2, near.fwd_coef = 3, near.check_enemy_accessibility = true, near.enemy_dir_coef = 0.5f;
    vfx::mp_evaluator_record mp;
    mp.friend_bonus = 4, mp.max_enemy_dist = 40, mp.cover_group = "east", mp.result_deviation = 0.25f;
    mp.group_bonus = 7;
    struct row {
        vfx::script_block record;
        vs::vs_cover_evaluator* (*make)();
    };
    // Each record is paired with the kind that must read it. "near enemy" and "near player" share
    // one record layout, as do the "mp" kinds by their writer.
    const row rows[] = {
        {vfx::nearest_evaluator_block(12.5f, 2, 0, 3), &make<vs::vs_cover_evaluator_nearest>},
        {vfx::near_enemy_evaluator_block("near enemy", near),
         &make<vs::vs_cover_evaluator_nearenemy>},
        {vfx::near_enemy_evaluator_block("near player", near),
         &make<vs::vs_cover_evaluator_nearplayer>},
        {vfx::mp_evaluator_block("mp/near", mp), &make<vs::vs_cover_evaluator_mp_near>},
        {vfx::mp_evaluator_block("mp/far", mp), &make<vs::vs_cover_evaluator_mp_far>},
        {vfx::mp_evaluator_block("mp/equidistant", mp), &make<vs::vs_cover_evaluator_mp_equidistant>},
        {vfx::cover_evaluator_block("escape"), &make<vs::vs_cover_evaluator_escape>},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.record.type);
        const std::unique_ptr<vs::vs_cover_evaluator> made(each.make());
        made->load_dynamic(*ref_test::reader_of(ref_test::block_record(each.record)), 20);
        // Reading and saving again must give the same bytes, which checks the order of reading and
        // of writing together.
        EXPECT_EQ(level_data_of(*made), ref_test::block_record(each.record)) << "read back as written";
        // A second block that reads nothing, so the values seen are those of construction.
        const std::unique_ptr<vs::vs_cover_evaluator> copy(each.make());
        // The sign is tested apart, since isinf() is true for both infinities. Minus infinity as
        // the minimum distance excludes no distance.
        EXPECT_TRUE(std::isinf(copy->configured().min_distance) && copy->configured().min_distance < 0);
        EXPECT_EQ(copy->configured().npc, nullptr);
        EXPECT_EQ(copy->configured().target, nullptr);
    }

    const vs::vs_cover_evaluator_nearest nearest;
    EXPECT_EQ(nearest.distance(), 0.0f) << "\"max_distance\" 0 by default";
    EXPECT_GT(vs::vs_cover_evaluator_hide().distance(), 1e30f) << "a kind without a distance: unbounded";

    // The record was made with friend bonus 4 and greatest enemy distance 40, yet the block shows
    // 10 and 20: only the group name and the deviation are taken over.
    vs::vs_cover_evaluator_mp_equidistant equidistant;
    equidistant.load_dynamic(
        *ref_test::reader_of(ref_test::block_record(vfx::mp_evaluator_block("mp/equidistant", mp))), 20);
    const ai_cover_evaluator_mp& kept = equidistant.rating;
    EXPECT_EQ(kept.cover_group, str_shared("east"));
    EXPECT_EQ(kept.result_deviation, 0.25f);
    EXPECT_EQ(kept.friend_bonus, 10.0f) << "the friend and enemy fields stay at their defaults";
    EXPECT_EQ(kept.min_friend_dist, 0.0f);
    EXPECT_EQ(kept.max_friend_dist, 10.0f);
    EXPECT_EQ(kept.enemy_bonus, 10.0f);
    EXPECT_EQ(kept.min_enemy_dist, 10.0f);
    EXPECT_EQ(kept.max_enemy_dist, 20.0f);
    // Loading stores the group's name only; no index has been looked up for "east" at this point.
    EXPECT_EQ(kept.group_index, ucover::cover::no_group);
}

TEST_F(cover_evaluators, a_damaged_record_keeps_the_defaults_with_one_line)
{
    support::log_capture log;
    bytes cut = ref_test::block_record(vfx::nearest_evaluator_block(7, 2, 2, 2));
    // Three bytes off the end leave the last value incomplete while the start of the record is
    // still whole.
    cut.resize(cut.size() - 3);
    vs::vs_cover_evaluator_nearest made;
    made.load_dynamic(*ref_test::reader_of(cut), 20);
    // The block is compared as a whole with a default record: values read before the break, such
    // as the distance 7, must not stay behind in a half-loaded block.
    EXPECT_EQ(level_data_of(made), ref_test::block_record(vfx::nearest_evaluator_block(0))) << "the construction defaults";
    EXPECT_EQ(log.count("damaged cover evaluator"), 1);
}

} // namespace cover_evaluator_cases
