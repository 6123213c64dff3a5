// The take-cover trigger on the cover manager's listeners: fired for the
// linked covers only, after the deferred list's processing point, serving
// the character as its target, saved with a pending firing, and leaving the
// manager and the list when it goes. The orientation trigger's nine ranges,
// its bearing from real objects (the camera deciding for the controlled
// entity), and the quantised widths of its level data.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/refs/cover_refs.h"
#include "vs_blocks/refs/entity_refs.h"
#include "vs_blocks/trigger_world.h"
#include "vs_blocks/triggers/vs_cover_triggers.h"

namespace {

using trigger_test::bytes;
using vs::trigger_orientation;

// Fixture for the take-cover tests. The tests send events straight to the global cover manager and
// step the deferred queue by hand, so they can look at the state between an event and its firing.
class cover_triggers : public trigger_test::trigger_world {
protected:
    // A take-cover trigger linked to references of the covers, a listener
    // and a block that takes the trigger's character as its target.
    struct cover_graph {
        // Plain pointers to blocks that were added to the fixture's graph; a test reads them and
        // must not delete them.
        vs::trigger_take_cover* trigger;
        trigger_test::counter* heard;
        ref_test::target_user* user;
    };
    // Builds one trigger with a cover reference per id in the list and runs the graph, after which
    // the trigger is registered with the cover manager. Every call adds another set of blocks to
    // the same graph, so a test that calls it in a loop has to unlink the earlier trigger itself.
    cover_graph make_cover_graph(std::initializer_list<u16> covers)
    {
        auto& trigger = add(graph(), new vs::trigger_take_cover);
        // As the registry stamps it: a saved firing is restored onto this type only.
        trigger.block_clsid(u_identifier("triggers/game/take_cover").value());
        for (u16 id : covers)
            link(trigger.cover_out, add(graph(), trigger_test::loaded<vs::cover_ref>(vfx::cover_ref_block(id))));
        auto& user = add(graph(), new ref_test::target_user);
        // The user takes its target from the trigger's npc_ref, so its targets show which
        // character the trigger currently holds.
        EXPECT_TRUE(user.target.link(&trigger.npc_ref));
        auto& heard = listen(trigger.event);
        run(graph());
        return {&trigger, &heard, &user};
    }

    // The tests use ids 0 to 2 of this table. Events carry weak pointers into it, so it has to
    // stay in place for the whole test.
    ref_test::cover_table covers{3, {}};
};

// Gives the manager's event the address of the table's own entry, so the cover can be matched by
// identity with what a cover reference resolves to.
gtl::weak_ptr<ucover::cover> cover_at(ref_test::cover_table& table, u16 id)
{
    return gtl::weak_ptr<ucover::cover>(&table[id]);
}

TEST_F(cover_triggers, a_character_at_a_linked_cover_fires_occupied_after_the_processing_point)
{
    struct cover_case {
        const char* name;
        std::initializer_list<u16> linked;
        bool with_other_block;
        int fired;
        std::string npc;
    };
    // The event below is always for cover 1. Linking {2} therefore gives no firing, while {2, 1}
    // gives exactly one, although the matching reference is the second in the list.
    const cover_case cases[] = {
        {"no cover linked", {}, false, 0, ""},
        {"another cover", {2}, false, 0, ""},
        {"one of the linked covers", {2, 1}, false, 1, "npc"},
        {"a block that is no cover reference is passed over", {1}, true, 1, "npc"},
    };
    auto npc = spawn(301, "npc");
    for (const cover_case& each : cases) {
        SCOPED_TRACE(each.name);
        cover_graph made = make_cover_graph(each.linked);
        // Puts a block of another type among the links of cover_out; the search for a match must
        // step over it and still count the real cover once.
        if (each.with_other_block)
            link(made.trigger->cover_out, add(graph(), new vs::entity_self));
        ucover_manager->on_pass_cover(cover_at(covers, 1), nullptr, uobject::object_ref(npc.get()));
        EXPECT_EQ(made.heard->count, 0) << "never inside the cover manager's call";
        // The event only queues the firing; the output runs here, which is why the count is
        // checked on both sides of this call.
        queue().process();
        EXPECT_EQ(made.heard->count, each.fired);
        EXPECT_EQ(made.user->targets(), (ref_test::strings{each.npc}));
        // The graph and the manager are shared by all cases, so this case's trigger is taken off
        // the manager before the next case sends its event.
        made.trigger->unlink();
    }
}

// Each event queues its own firing, but the trigger holds a single character in current_npc. The
// second event overwrites the first before either firing runs, so the count is 2 and the user sees
// only "second".
TEST_F(cover_triggers, two_events_before_the_processing_point_fire_twice_with_the_second_character)
{
    cover_graph made = make_cover_graph({0});
    auto first = spawn(301, "first");
    auto second = spawn(302, "second");
    ucover_manager->on_pass_cover(cover_at(covers, 0), nullptr, uobject::object_ref(first.get()));
    ucover_manager->on_pass_cover(cover_at(covers, 0), nullptr, uobject::object_ref(second.get()));
    queue().process();
    EXPECT_EQ(made.heard->count, 2);
    EXPECT_EQ(made.user->targets(), (ref_test::strings{"second"}));
}

TEST_F(cover_triggers, the_trigger_listens_once_while_on_and_leaves_the_manager_and_the_list_when_it_goes)
{
    // Running the graph has already linked the trigger, so the count starts at 1 and the explicit
    // link that follows is the repeated one.
    cover_graph made = make_cover_graph({0});
    EXPECT_EQ(ucover_manager->listener_count(), 1u);
    made.trigger->link();
    EXPECT_EQ(ucover_manager->listener_count(), 1u) << "a second link does not listen twice";
    made.trigger->unlink();
    EXPECT_EQ(ucover_manager->listener_count(), 0u);
    // The state is set while the trigger is unlinked, so the next link finds it off and must not
    // register it with the manager.
    made.trigger->state = vs::trigger_abstract::state_off;
    made.trigger->link();
    EXPECT_EQ(ucover_manager->listener_count(), 0u) << "off";

    // This trigger is not handed to add(), so the test owns it and can delete it while it is still
    // linked and has a firing queued.
    auto* doomed = new vs::trigger_take_cover;
    auto& reference = add(graph(), trigger_test::loaded<vs::cover_ref>(vfx::cover_ref_block(0)));
    link(doomed->cover_out, reference);
    doomed->link();
    auto npc = spawn(301, "npc");
    ucover_manager->on_pass_cover(cover_at(covers, 0), nullptr, uobject::object_ref(npc.get()));
    // These two checks stop the test if the setup failed; the zeros after the delete would
    // otherwise prove nothing.
    ASSERT_EQ(ucover_manager->listener_count(), 1u);
    ASSERT_EQ(queue().pending(), 1u);
    delete doomed;
    EXPECT_EQ(ucover_manager->listener_count(), 0u);
    EXPECT_EQ(queue().pending(), 0u);
    // There is no expectation after this call: it repeats the event once the trigger is gone, when
    // a listener left in the manager would be called through a dangling pointer.
    ucover_manager->on_pass_cover(cover_at(covers, 0), nullptr, uobject::object_ref(npc.get()));
}

TEST_F(cover_triggers, a_game_saved_before_the_firing_restores_it_with_the_character)
{
    cover_graph made = make_cover_graph({1});
    auto npc = spawn(301, "npc");
    ucover_manager->on_pass_cover(cover_at(covers, 1), nullptr, uobject::object_ref(npc.get()));
    // Saves between the event and the processing point, so the queued firing and the character
    // both have to come through the archive. Restoring the firing relies on the class id stamped
    // in make_cover_graph.
    save_and_load({made.trigger});
    EXPECT_EQ(made.trigger->current_npc.get(), npc.get());
    // Exactly one firing may be pending: none would lose the event, and two would fire the output
    // twice after a load.
    ASSERT_EQ(queue().pending(), 1u);
    queue().process();
    EXPECT_EQ(made.heard->count, 1);
}

TEST_F(cover_triggers, saved_characters_resolve_by_id_and_damage_keeps_none)
{
    auto npc = spawn(301, "npc");
    struct state_case {
        const char* name;
        bytes data;
        const uobject* current;
        bool logged;
    };
    // The last id written decides the character. The "none" case also writes 301 in the list
    // before it, yet expects null, so an id in that list must not be taken for the current
    // character.
    const state_case cases[] = {
        {"a living character", vfx::archive_bytes(0, [](u_archive& out) { vfx::write_take_cover_state(out, 1, {}, 301); }),
         npc.get(), false},
        {"an absent id", vfx::archive_bytes(0, [](u_archive& out) { vfx::write_take_cover_state(out, 1, {}, 999); }),
         nullptr, false},
        {"none", vfx::archive_bytes(0, [](u_archive& out) { vfx::write_take_cover_state(out, 1, {301}, 0xFFFF); }),
         nullptr, false},
        {"cut before the character",
         vfx::archive_bytes(0, [](u_archive& out) { vfx::write_trigger_state(out, 1, 0); }), nullptr, true},
    };
    for (const state_case& each : cases) {
        SCOPED_TRACE(each.name);
        support::log_capture log;
        auto& trigger = add(graph(), new vs::trigger_take_cover);
        // Starts with a character already held, so the null expected in the last three cases shows
        // that loading clears the old value instead of leaving it.
        trigger.current_npc = uobject::object_ref(npc.get());
        archive_test::reading in(each.data);
        trigger.load_active(*in, 0);
        EXPECT_EQ(trigger.current_npc.get(), each.current);
        // Only the cut record is logged. An id that matches no living object is an ordinary result
        // and gives null quietly.
        EXPECT_EQ(log.has("!G"), each.logged);
    }
}

// ---- orientation ----

struct widths {
    float fwd, bwd, lft, rgt;
};

// The order is forward, backward, left, right, and the widths are stored as given, with no
// quantising, so the range cases work on exact numbers.
trigger_orientation with_widths(widths set)
{
    trigger_orientation made;
    made.fwd_ang = set.fwd;
    made.bwd_ang = set.bwd;
    made.lft_ang = set.lft;
    made.rgt_ang = set.rgt;
    return made;
}

// Each main sector is centred on its direction and reaches half its width to either side, with
// positive angles to the left. The four diagonals take the gaps between them.
TEST(orientation, the_nine_ranges_are_tested_in_order_with_both_ends_included)
{
    constexpr float q = trigger_orientation::default_width;
    constexpr float pi = 3.1415927f;
    struct range_case {
        widths set;
        float u;
        trigger_orientation::sector expected;
    };
    // With all widths 0.5, forward ends at 0.25 and left runs from about 1.32 to 1.82, so 0.6 is
    // forward-left; backward starts near 2.89, so 2.5 is backward-left. With forward 2.5 and left
    // 1.0, forward ends at 1.25 and left starts near 1.07: 1.2 lies in both and goes to forward,
    // which is tested first, and 1.26 goes to left.
    const range_case cases[] = {
        {{q, q, q, q}, 0.0f, trigger_orientation::fwd},
        {{q, q, q, q}, q * 0.5f, trigger_orientation::fwd},  // the border: tested first
        {{q, q, q, q}, -q * 0.5f, trigger_orientation::fwd},
        {{q, q, q, q}, q, trigger_orientation::lft},
        {{q, q, q, q}, -q, trigger_orientation::rgt},
        {{q, q, q, q}, 3.0f, trigger_orientation::bwd},
        {{q, q, q, q}, -pi, trigger_orientation::bwd},
        {{q, q, q, q}, -3.0f, trigger_orientation::bwd},
        {{0.5f, 0.5f, 0.5f, 0.5f}, 0.6f, trigger_orientation::fwd_lft},
        {{0.5f, 0.5f, 0.5f, 0.5f}, -0.6f, trigger_orientation::fwd_rgt},
        {{0.5f, 0.5f, 0.5f, 0.5f}, 2.5f, trigger_orientation::bwd_lft},
        {{0.5f, 0.5f, 0.5f, 0.5f}, -2.5f, trigger_orientation::bwd_rgt},
        // Forward and left together wider than a half turn: no forward-left.
        {{2.5f, 0.5f, 1.0f, 0.5f}, 1.2f, trigger_orientation::fwd},
        {{2.5f, 0.5f, 1.0f, 0.5f}, 1.26f, trigger_orientation::lft},
        // Sixty-degree front and left: 50 degrees front-left, 75 left.
        {{1.0471976f, q, 1.0471976f, q}, 0.87266463f, trigger_orientation::fwd_lft},
        {{1.0471976f, q, 1.0471976f, q}, 1.3089969f, trigger_orientation::lft},
        // Widths of nothing leave gaps where nothing fires.
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0.5f, trigger_orientation::fwd_lft},
        {{0.0f, 0.0f, 0.0f, 0.0f}, -1.0f, trigger_orientation::fwd_rgt},
    };
    for (const range_case& each : cases)
        EXPECT_EQ(with_widths(each.set).sector_of(each.u), each.expected) << each.u;
    // 4.0 is more than a half turn, and sector_of does not wrap its argument, so the caller has to
    // pass a bearing between minus pi and pi.
    EXPECT_EQ(with_widths({0.5f, 0.5f, 0.5f, 0.5f}).sector_of(4.0f), trigger_orientation::no_sector);
}

// Fixture that turns the trigger's separate outputs into a list of names, so a test can compare
// everything one check fired in a single expectation.
class orientation_checks : public trigger_test::trigger_world {
protected:
    void place(uobject& item, float x, float z) { item.xform.c = {x, 0.0f, z, 1.0f}; }

    // The names of the outputs fired by one check.
    std::vector<std::string> check(trigger_orientation& trigger)
    {
        std::vector<std::string> fired;
        // The first call attaches a counter to each output and later calls reuse it. An output
        // that already has a link gets no counter, so the trigger's outputs must be left alone
        // before the first check, and one fixture can follow only one trigger.
        for (u32 i = 0; i < trigger_orientation::sector_count; ++i)
            counts[i] = trigger.outputs[i].size() ? counts[i] : &listen(trigger.outputs[i]);
        // The counters keep adding up over calls, so the firings of this check are found as the
        // difference from these values.
        std::vector<int> before;
        for (auto* each : counts)
            before.push_back(each->count);
        trigger.check();
        // The names are matched to the outputs by index, so this order has to follow the trigger's
        // sectors. The result comes in this order too, not in the order of firing.
        static const char* names[] = {"fwd", "bwd", "lft", "rgt", "fwd_lft", "fwd_rgt", "bwd_lft", "bwd_rgt"};
        for (u32 i = 0; i < trigger_orientation::sector_count; ++i)
            if (counts[i]->count != before[i])
                fired.push_back(names[i]);
        return fired;
    }

    // Null until the first check() fills them.
    trigger_test::counter* counts[trigger_orientation::sector_count] = {};
};

TEST_F(orientation_checks, the_bearing_of_who_from_the_target_picks_the_sector)
{
    auto target = spawn(301, "target");
    auto who = spawn(302, "who");
    auto& trigger = add(graph(), new trigger_orientation);
    auto& target_ref = add(graph(), new vs::entity_ref);
    target_ref.e_set_target(301);
    auto& who_ref = add(graph(), new vs::entity_ref);
    who_ref.e_set_target(302);
    link(trigger.target, target_ref);
    link(trigger.who, who_ref);
    run(graph());
    place(*target, 0.0f, 0.0f);

    struct place_case {
        float x, z;
        std::vector<std::string> fired;
    };
    // The target stands at the origin and faces +z, so +x is on its right and -x on its left.
    const place_case cases[] = {
        {0.0f, 5.0f, {"fwd"}}, {0.0f, -5.0f, {"bwd"}}, {5.0f, 0.0f, {"rgt"}},
        {-5.0f, 0.0f, {"lft"}}, {0.0f, 0.0f, {"fwd"}},  // the same place: bearing 0
    };
    for (const place_case& each : cases) {
        place(*who, each.x, each.z);
        EXPECT_EQ(check(trigger), each.fired) << each.x << ", " << each.z;
    }

    // The level's player faces where the camera looks, not where its body does.
    support::player_level level;
    level.the_player = target.get();
    // The level is a local object, so the global pointer must be put back before the test ends.
    // The checks in between are EXPECTs, which let the restoring lines run even after a failure.
    igame_level* previous = std::exchange(g_level, &level);
    const _vector camera_was = engine.camera().direction;
    // With the camera along +x, an entity at +z lies to the left. By the body's facing the same
    // place gave "fwd" above, so the result shows which direction was used.
    engine.camera().direction = {1.0f, 0.0f, 0.0f, 0.0f};
    place(*who, 0.0f, 5.0f);
    EXPECT_EQ(check(trigger), (std::vector<std::string>{"lft"}));
    engine.camera().direction = camera_was;
    g_level = previous;

    // The reference still names id 302, but no object answers to it now, so the check must end
    // without firing any output.
    destroy(who);
    EXPECT_TRUE(check(trigger).empty()) << "nothing to locate";
}

TEST(orientation, widths_are_read_on_a_grid_of_a_65536th_turn_and_any_value_reduces_to_it)
{
    // One step is a whole turn divided by 65536, and 10430.378 is the inverse, the number of steps
    // in a radian.
    const float step = 0.0000958738f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct quantum_case {
        const char* name;
        float radians;
        float expected;
    };
    // The value is cut toward zero and then wrapped: -1.5 steps becomes -1, which wraps to 65535,
    // and 70000 steps leaves 70000 - 65536 = 4464. 400 degrees is about 72817.8 steps, cut to
    // 72817, which leaves 7281.
    const quantum_case cases[] = {
        {"a quarter turn", 1.5707964f, 16384 * step},
        {"a whole turn wraps to nothing", 6.2831855f, 0.0f},
        {"one step below zero wraps to the top", -step * 1.5f, 65535 * step},
        {"beyond one turn", 70000 / 10430.378f, 4464 * step},
        {"400 degrees: about 40", 6.981317f, 7281 * step},
        {"not a number", nan, 0.0f},
        {"infinite", inf, 0.0f},
        {"minus infinite", -inf, 0.0f},
        {"beyond 32 bits", 1.0e30f, 0.0f},
        {"beyond 32 bits, negative", -1.0e30f, 0.0f},
    };
    // The tolerance is a hundredth of a step, so a result that is off by a single step fails.
    for (const quantum_case& each : cases)
        EXPECT_NEAR(vs::quantise_angle(each.radians), each.expected, step * 0.01f) << each.name;

    // Goes through every step of the turn. The first result need not be step k, since float
    // rounding may drop it by one, but quantising that result again must change nothing; otherwise
    // a width could shrink with each save and load.
    u32 drifted = 0;
    for (u32 k = 0; k < 65536; ++k) {
        const float stored = vs::quantise_angle(float(k) / 10430.378f);
        drifted += vs::quantise_angle(stored) != stored;
    }
    EXPECT_EQ(drifted, 0u) << "a stored width reads back unchanged";
}

TEST(orientation, level_data_keeps_quantised_widths_and_damage_keeps_the_held_ones)
{
    using trigger_test::loaded;
    // The last two widths test the wrap on loading: a whole turn becomes 0, and -1 becomes about
    // 5.28, which is a whole turn less one radian.
    std::unique_ptr<trigger_orientation> read(loaded<trigger_orientation>(vfx::orientation_block(1.0f, 2.0f, 6.2831855f, -1.0f)));
    EXPECT_EQ(read->fwd_ang, vs::quantise_angle(1.0f));
    EXPECT_EQ(read->bwd_ang, vs::quantise_angle(2.0f));
    EXPECT_EQ(read->lft_ang, 0.0f);
    EXPECT_GT(read->rgt_ang, 5.0f);

    const bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { read->save_dynamic(out); });
    std::unique_ptr<trigger_orientation> again(new trigger_orientation);
    again->load_dynamic(*ref_test::reader_of(saved), 20);
    EXPECT_EQ(again->rgt_ang, read->rgt_ang) << "a quantised width reads back unchanged";

    support::log_capture log;
    // Only the last two bytes are missing, yet the forward width is expected to stay at its
    // default too, so a short record is refused as a whole and not applied up to the cut.
    const bytes cut(saved.begin(), saved.end() - 2);
    std::unique_ptr<trigger_orientation> damaged(new trigger_orientation);
    damaged->load_dynamic(*ref_test::reader_of(cut), 20);
    EXPECT_EQ(damaged->fwd_ang, trigger_orientation::default_width);
    EXPECT_TRUE(log.has("!G"));
}

// "range" 1: "set", then 0.5 m away "stand", 1.5 m away "move". Nothing
// before a "set", for a gone target, or with a range of -1 set.
class move_checks : public trigger_test::trigger_world {
protected:
    // Moves an object along x only, so the distance from the set point is simply the difference of
    // two x values.
    static void place(uobject& item, float x) { item.xform.c = {x, 0.0f, 0.0f, 1.0f}; }
};

TEST_F(move_checks, a_move_trigger_answers_stand_or_move_after_a_set)
{
    auto crate = spawn(301, "crate");
    auto& trigger = add(graph(), new vs::trigger_move);
    auto& crate_ref = add(graph(), new vs::entity_ref);
    crate_ref.e_set_target(301);
    link(trigger.target, crate_ref);
    auto& stood = listen(trigger.stand);
    auto& moved = listen(trigger.move);
    run(graph());
    EXPECT_EQ(alignof(vs::trigger_move) % 16, 0u);
    // Running the graph must not arm the trigger; only on_set does, which is why the first check
    // below answers nothing.
    EXPECT_EQ(trigger.active_range, vs::trigger_move::not_set);
    place(*crate, 2.0f);
    trigger.on_check();
    EXPECT_EQ(stood.count + moved.count, 0) << "no set yet";
    trigger.on_set();
    // The counts are running totals. The set point is x = 2, so 2.5 is 0.5 away and stands, 3.5 is
    // 1.5 away and moves, and 3.0 is exactly 1 away and stands, so the range includes its end. At
    // 3.5 the crate is just 1 from its previous place, so the distance is taken from the set point
    // and not from the last check.
    const struct {
        float x;
        int stand, move;
    } steps[] = {{2.5f, 1, 0}, {3.5f, 1, 1}, {3.0f, 2, 1}};
    for (const auto& each : steps) {
        place(*crate, each.x);
        trigger.on_check();
        EXPECT_EQ(stood.count, each.stand) << each.x;
        EXPECT_EQ(moved.count, each.move) << each.x;
    }
    trigger.range = -1.0f;
    trigger.on_set();
    trigger.on_check();
    // The total stays at the 2 stands and 1 move counted above.
    EXPECT_EQ(stood.count + moved.count, 3) << "a range of -1 answers nothing";

    using trigger_test::loaded;
    // A range of 0 is a real value and must be kept, unlike -1. Saving the loaded trigger then has
    // to give back the same record byte for byte.
    std::unique_ptr<vs::trigger_move> read(loaded<vs::trigger_move>(vfx::move_trigger_block(0.0f)));
    EXPECT_EQ(read->range, 0.0f);
    EXPECT_EQ(ref_test::block_record(vfx::move_trigger_block(0.0f)),
              vfx::archive_bytes(0, [&](u_archive& out) { read->save_dynamic(out); }));
    support::log_capture log;
    std::unique_ptr<vs::trigger_move> damaged(new vs::trigger_move);
    // The record ends before the range, so the trigger keeps its default of 1 and logs the damage.
    damaged->load_dynamic(*ref_test::reader_of(ref_test::block_record({"position only", {}})), 20);
    EXPECT_EQ(damaged->range, 1.0f);
    EXPECT_TRUE(log.has("!G script [unknown]: damaged move trigger"));
}

} // namespace
