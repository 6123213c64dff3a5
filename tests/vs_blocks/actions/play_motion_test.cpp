// The play-motion blocks: what a target is asked (motion, part, packed
// blend and speed, looping, switches), "finish" only when linked and once
// per activation, an empty motion doing nothing, unlink taking the end
// callback back from every target, the ideal move of the ex block toward
// an object with its switches and "mov_fail", or toward the cover a linked
// cover evaluator chooses near the target within its clamped distance, and
// the level data's clamping, NaN and round trip.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <limits>
#include <string>
#include <vector>

#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "objects/base/object_doubles.h"
#include "../trigger_world.h"
#include "block_round_trip.h"
#include "core/strings/u_identifier.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/motion/vs_play_motion.h"
#include "vs_blocks/npc/cover_evaluators.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

// An object that records what the play-motion blocks ask of it.
class motion_player : public uobject {
public:
    // One recorded request. The values are copied out of the action while the call runs, so a test
    // checks what the target was asked at that moment, even after the block is activated again.
    struct play {
        std::string motion, part;
        float blend, speed;
        u32 options;
        u8 flags;
        serializable_callback on_end;
        uskeleton::variant destination;
        u32 switches[4];
        bool checks;
    };

    // Questions the action during the call: blend and speed come back through blend_time() and
    // speed(), so what is recorded is the value after packing, not the one written in the level
    // data. Each request adds one entry to plays.
    void vs_play_motion(const vs::iaction_play_motion* action, const serializable_vs_callback& callback) override
    {
        play made{action->animation.c_str(), action->bone_part.c_str(), action->blend_time(), action->speed(),
                  action->options, action->flags, callback, {}, {}, false};
        // The locator and the offset are received and dropped. The destination and the switches
        // start out empty and zero, so a block without an ideal move leaves a destination of kind
        // variant_empty.
        str_shared locator;
        float offset = 0;
        action->move_ideal(made.destination, locator, made.switches, offset);
        s32 mode = 0;
        // The failure delegate goes into a member of the player, not into the play, so a test can
        // call it later to stand for a movement that failed.
        made.checks = action->check_movement(on_fail, mode);
        plays.push_back(made);
    }
    void vs_play_motion_detach(const vs::iaction_play_motion* action) override
    {
        detached.push_back(action->animation.c_str());
    }
    void vs_unlink(const serializable_callback& callback) override { unlinked.push_back(callback); }

    // Adding a play can move the earlier ones in memory, so a reference into this vector holds
    // only until the next request.
    std::vector<play> plays;
    std::vector<std::string> detached;
    std::vector<serializable_callback> unlinked;
    fastdelegate::FastDelegate0<void> on_fail;
};
using player_object = uobject_t<motion_player, 1, 25>;

// The shared starting record: half a second of blend, double speed, looping mode 1 and no
// switches. Tests change single fields of it, so new values here shift the packed numbers they
// expect.
vfx::play_motion_record wave()
{
    vfx::play_motion_record record;
    record.animation = "wave";
    record.bone_part = "arms";
    record.blend = 0.5f;
    record.speed = 2;
    record.force_looped = 1;
    record.flags = 0;
    return record;
}

class play_motion : public trigger_test::trigger_world {
protected:
    // The objects leave the registry first, then the test drops its references, and only then does
    // the base fixture take its world down.
    void TearDown() override
    {
        for (auto& each : objects)
            registry->e_unregister(uobject::object_ref(each.get()), 0);
        objects.clear();
        trigger_world::TearDown();
    }
    // Every object gets the same name, so the id alone tells them apart. The returned reference
    // stays good because the objects vector holds the object until TearDown.
    motion_player& object_at(u16 id)
    {
        gtl::intrusive_ptr<player_object> made(new player_object);
        made->name(str_shared("door"));
        EXPECT_TRUE(registry->e_register(made.get(), id));
        objects.push_back(made);
        return *made;
    }
    // Loads a block from its level record and links its target output to one new entity reference
    // per id, so two ids give two targets on the same pin. The caller still has to run the graph
    // before activating.
    template <class Block>
    Block& block(const vfx::script_block& record, std::initializer_list<u16> ids)
    {
        auto& made = add(graph(), trigger_test::loaded<Block>(record));
        made.block_clsid(u_identifier(record.type.c_str()).value());
        for (const u16 id : ids) {
            auto& ref = add(graph(), new vs::entity_ref);
            ref.e_set_target(id);
            link(made.target, ref);
        }
        return made;
    }

    std::vector<gtl::intrusive_ptr<uobject>> objects;
};

// Two targets share one block, which shows both sides of the rule: the request goes to each
// target, while the end signal belongs to the block and comes once.
TEST_F(play_motion, every_target_plays_the_motion_with_the_blocks_parameters_and_finish_follows_once)
{
    auto& door = object_at(330);
    auto& gate = object_at(331);
    vfx::play_motion_record record = wave();
    record.flags = 7;
    auto& action = block<vs::action_play_motion>(vfx::play_motion_block(record), {330, 331});
    trigger_test::counter& finished = listen(action.finish);
    run(graph());
    action.activate();
    for (motion_player* each : {&door, &gate}) {
        ASSERT_EQ(each->plays.size(), 1u) << "played inside the signal, not deferred";
        const auto& played = each->plays[0];
        EXPECT_EQ(played.motion, "wave");
        EXPECT_EQ(played.part, "arms");
        // A blend step is 10 s / 127, about 0.0787 s. 0.5 s is 6.35 steps, which rounds to 6 and
        // reads back as about 0.472 s.
        EXPECT_NEAR(played.blend, 6 * 10.0f / 127, 1e-6) << "0.5 s packs to step 6";
        // Speed 0 to 500 is spread over 0 to 0xFFFFF. 2 / 500 * 1048575 is 4194.3, stored as 4194,
        // which reads back slightly below 2.
        EXPECT_FLOAT_EQ(played.speed, 1.9998569f) << "2 is stored as 4194";
        // The looping mode sits in bits 16 and 17 of the options and the three switches in bits 19
        // to 21, so flags 7 fills the whole switch field.
        EXPECT_EQ((played.options >> 16) & 3, 1u);
        EXPECT_EQ(played.options & (7u << 19), 7u << 19);
        EXPECT_EQ(played.flags, 7);
        EXPECT_EQ(played.on_end, action.end_callback());
        EXPECT_EQ(played.destination.kind(), uskeleton::variant_empty) << "no ideal move";
        EXPECT_FALSE(played.checks);
    }
    door.plays[0].on_end();
    gate.plays[0].on_end();
    EXPECT_EQ(finished.count, 1) << "the first end signals, once per activation";

    action.deactivate();
    // Deactivation is deferred, unlike activation: the target hears of the detach only once the
    // queue is processed.
    queue().process();
    EXPECT_EQ(door.detached, (std::vector<std::string>{"wave"}));
}

// Both blocks aim at the same object, so the single play it records must come from the block with
// a motion, and the empty detached list shows that the other one stayed silent on deactivation
// too.
TEST_F(play_motion, an_unlinked_finish_registers_no_callback_and_an_empty_motion_does_nothing)
{
    auto& door = object_at(332);
    auto& quiet = block<vs::action_play_motion>(vfx::play_motion_block(wave()), {332});
    vfx::play_motion_record empty = wave();
    empty.animation.clear();
    auto& nothing = block<vs::action_play_motion>(vfx::play_motion_block(empty), {332});
    trigger_test::counter& never = listen(nothing.finish);
    run(graph());
    quiet.activate();
    nothing.activate();
    nothing.deactivate();
    queue().process();
    ASSERT_EQ(door.plays.size(), 1u);
    // A default callback is the empty one. Nothing listens to this block's finish, so the target
    // is given nothing to call at the end.
    EXPECT_EQ(door.plays[0].on_end, serializable_callback());
    EXPECT_TRUE(door.detached.empty());
    EXPECT_EQ(never.count, 0);
}

TEST_F(play_motion, unlink_takes_the_end_callback_back_from_every_target_and_the_queues)
{
    auto& door = object_at(333);
    auto& gate = object_at(334);
    auto& action = block<vs::action_play_motion>(vfx::play_motion_block(wave()), {333, 334});
    listen(action.finish);
    run(graph());
    action.activate();
    const serializable_callback ended = action.end_callback();
    // The end is put into the timer queue by hand, 1000 ahead of the engine time, so that it is
    // still pending when the block is unlinked.
    engine.timing().queue().add(ended, engine.timing().engine_time() + 1000);
    action.unlink();
    // The callback is searched for rather than expected at a fixed place, so the check still holds
    // if unlink hands the target further callbacks.
    for (motion_player* each : {&door, &gate})
        EXPECT_NE(std::find(each->unlinked.begin(), each->unlinked.end(), ended), each->unlinked.end());
    u_vector<u32> due;
    // gettime fills the list with the times still held for this callback, so an empty list means
    // that no entry is left.
    engine.timing().queue().gettime(ended, due);
    EXPECT_EQ(due.size(), 0u) << "the timer queue no longer holds the end";
}

TEST_F(play_motion, the_ex_block_moves_toward_the_object_and_reports_a_failed_movement)
{
    auto& actor = object_at(335);
    object_at(336);
    vfx::motion_move_record move;
    move.object_attp_id = "hand";
    move.flags0 = 0x2F;  // switches 0, 1, 2 and 5, the movement check
    move.p2p_offset = 0.25f;
    auto& action = block<vs::action_play_motion_ex>(vfx::play_motion_ex_block(wave(), move), {335});
    auto& destination = add(graph(), new vs::entity_ref);
    destination.e_set_target(336);
    link(action.object, destination);
    EXPECT_EQ(trigger_test::pin_names(action),
              (std::vector<std::string>{"in activate", "in deactivate", "out object", "out target", "out finish",
                                        "out mov_fail"}));
    // Listening links the output, and it has to happen before the activation, since that is when
    // the target asks for the movement check.
    trigger_test::counter& failed = listen(action.mov_fail);
    run(graph());
    action.activate();
    ASSERT_EQ(actor.plays.size(), 1u);
    const auto& played = actor.plays[0];
    EXPECT_EQ(played.destination.kind(), uskeleton::variant_entity);
    EXPECT_EQ(played.switches[0], 1u);
    EXPECT_EQ(played.switches[1], 1u);
    EXPECT_EQ(played.switches[2], 1u);
    EXPECT_EQ(played.switches[3], 1u);
    ASSERT_TRUE(played.checks);
    actor.on_fail();
    EXPECT_EQ(failed.count, 1);

    // A block built without level data. Its timing of 0 means both no blend and a stored speed of
    // 0, and the switches start with bit 4 alone.
    vs::action_play_motion_ex defaults;
    EXPECT_EQ(defaults.flags0, 16);
    EXPECT_EQ(defaults.bone_part, str_shared("default"));
    EXPECT_EQ(defaults.timing, 0u);
    EXPECT_EQ(defaults.options, 0u);
}

// A distance above 10 m does not stop at 10 but drops to 1: 10 gives 10, while 10.5 and 25 give 1.
// Small, negative, NaN and infinite distances end at 1 as well.
TEST_F(play_motion, an_evaluator_radius_is_its_distance_within_1_to_10_m_and_1_m_above)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, float> rows[] = {{25, 1}, {10, 10}, {10.5f, 1}, {5, 5}, {0.5f, 1},
                                            {0, 1},  {-3, 1},  {nan, 1},   {inf, 1}};
    for (const auto& [distance, radius] : rows)
        EXPECT_EQ(vs::action_play_motion_ex::evaluator_radius(distance), radius) << distance;
}

// Covers at x 0, 2, 4 (the cover writer's chain); the actor 1.5 m before
// the first. A linked evaluator's distance 25 searches within 1 m and finds
// nothing; 5 finds the first cover; a cover reference linked first wins.
TEST_F(play_motion, the_ex_block_moves_toward_the_cover_a_linked_evaluator_chooses_near_the_target)
{
    const std::vector<u8> file = cover_files::level_file(cover_files::chain_level(3, false, 3));
    ASSERT_TRUE(ucover_manager->load_level_file(file.data(), u32(file.size())));
    auto& actor = object_at(337);
    // From x -1.5 the first cover at x 0 is 1.5 m away: outside the 1 m radius that distances 25
    // and 0 give, inside the 5 m of the middle row.
    actor.xform.c = {-1.5f, 0, 0, 1};
    auto& action = block<vs::action_play_motion_ex>(vfx::play_motion_ex_block(wave(), {}), {337});
    auto& evaluator = add(graph(), new vs::vs_cover_evaluator_nearest);
    ASSERT_TRUE(action.object.link(&evaluator.in));
    run(graph());
    struct row {
        float distance;
        u16 cover;
    };
    for (const row& each : {row{25, 0xFFFF}, row{5, 0}, row{0, 0xFFFF}}) {
        SCOPED_TRACE(each.distance);
        evaluator.rating.max_distance = each.distance;
        action.activate();
        ASSERT_FALSE(actor.plays.empty());
        // Taken anew after each activation, because the next play may move the vector's entries.
        const uskeleton::variant& destination = actor.plays.back().destination;
        if (each.cover == 0xFFFF) {
            EXPECT_EQ(destination.kind(), uskeleton::variant_empty) << "no cover: no ideal move, still played";
        } else {
            ASSERT_EQ(destination.kind(), uskeleton::variant_cover);
            EXPECT_EQ(destination.cover().get()->cover_id, each.cover);
        }
        // The clamped radius must not be written back into the evaluator, or a later search would
        // start from a changed distance.
        EXPECT_EQ(evaluator.distance(), each.distance) << "the search leaves the evaluator's own distance";
    }
    ucover_manager->unload_dynamic();
}

// Each row isolates the packing of the two timing fields. 0.03 s is 0.38 of a step and rounds to
// 0, 0.04 s is 0.51 and rounds to 1.
TEST_F(play_motion, level_data_clamps_blend_and_speed_reads_nan_as_zero_and_reads_back)
{
    struct row {
        const char* what;
        float blend, speed;
        u32 blend_step, speed_step;
    };
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const row rows[] = {
        {"12.5 s is 10 s", 12.5f, 0, 127, 0},
        {"0.03 s packs to none", 0.03f, 0, 0, 0},
        {"0.04 s packs to one step", 0.04f, 0, 1, 0},
        {"speed 2", 0, 2, 0, 4194},
        {"speed above 500", 0, 900, 0, 0xFFFFF},
        {"negative", -1, -1, 0, 0},
        {"NaN", nan, nan, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        vfx::play_motion_record record = wave();
        record.blend = r.blend;
        record.speed = r.speed;
        record.force_looped = 0xFF;
        record.flags = 0xFF;
        const std::unique_ptr<vs::action_play_motion> made(
            trigger_test::loaded<vs::action_play_motion>(vfx::play_motion_block(record)));
        // The blend step takes the low 7 bits of timing and the speed step everything above them,
        // so an overlong value in one would spill into the other if it were not clamped first.
        EXPECT_EQ(made->timing & 0x7F, r.blend_step);
        EXPECT_EQ(made->timing >> 7, r.speed_step);
        // Both bytes are stored as 0xFF, but just two looping bits and three switch bits may reach
        // the options, so the other option bits stay clear.
        EXPECT_EQ(made->options, (3u << 16) | (7u << 19)) << "only the low bits of the looping and switches";
    }
    action_test::reads_back<vs::action_play_motion>(vfx::play_motion_block(wave()));
    vfx::motion_move_record move;
    move.flags0 = 0x3F;
    action_test::reads_back<vs::action_play_motion_ex>(vfx::play_motion_ex_block(wave(), move));
}

} // namespace
