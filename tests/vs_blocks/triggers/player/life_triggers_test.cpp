// The player's revival and surroundings triggers: a revive trigger joins a
// dying (or living) player's die-end list once, not a dead one's, and
// fires when the death ends; unlinking and destruction leave the list; its
// "resurrect" revives. The AI-map trigger by the brain's state bit. The
// object-is-close crossings as a table, its watches on link and unlink,
// its check, its distance kept squared. Two mouse-interest triggers on one
// entity: both begin, the first ends. The property-bit trigger's bit set
// and cleared as a table, its check, its list. Records read back; damaged
// ones keep the defaults.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "game/npc/human/net_human.h"
#include "game/player/player_brain_unit.h"
#include "objects/base/human.h"
#include "level/player_trigger_writer.h"
#include "support/log_capture.h"
#include "vEdiroz/services/user_properties.h"
#include "vs_blocks/trigger_world.h"
#include "vs_blocks/triggers/player/player_trigger_fixture.h"
#include "vs_blocks/triggers/player/vs_life_triggers.h"

namespace player_trigger_cases {

using life_triggers = player_triggers;

// The argument converts to the listener base, so the search compares pointers of the kind the list
// holds, whatever the trigger's own address is.
bool listed(const cplayer& player, const cplayer::die_end_listener* listener)
{
    const auto& list = player.die_end_listeners;
    return std::find(list.begin(), list.end(), listener) != list.end();
}

TEST_F(life_triggers, a_revive_trigger_waits_on_a_dying_or_living_player_only)
{
    struct row {
        const char* what;
        float health;
        u32 dying;
        bool links;
    };
    // Health alone does not decide. At health 0 a set dying mask means the end of the death is
    // still to come, while a mask of 0 leaves nothing to wait for.
    const row rows[] = {
        {"alive", 1, 0, true},
        {"dying", 0, 1, true},
        {"dead and not dying", 0, 0, false},
    };
    for (const row& r : rows) {
        hero->health = r.health;
        hero->dying_mask = r.dying;
        vs::core& graph = graph_of(nullptr);
        auto* made = new vs::trigger_revive;
        auto& trigger = add(graph, made);
        link(trigger.target, ref_to(graph, 640));
        run(graph);
        EXPECT_EQ(listed(*hero, &trigger), r.links) << r.what;
        // run() has already linked the trigger, so this second call must find the entry and add
        // none. The bound is "at most 1" because the dead row has 0.
        trigger.link();
        EXPECT_LE(hero->die_end_listeners.size(), 1u) << "listed once";
        // The trigger has left the list once the queue has been processed, so process() comes
        // before the check.
        trigger.on_deactivate();
        process();
        EXPECT_FALSE(listed(*hero, &trigger)) << r.what;
    }
    // The last row leaves the hero dead, so he is made living again before the fixture is torn
    // down.
    hero->health = 1;
    hero->dying_mask = 0;
}

TEST_F(life_triggers, the_revive_trigger_fires_at_the_death_end_and_leaves_when_it_goes)
{
    vs::core& graph = graph_of(nullptr);
    auto* made = new vs::trigger_revive;
    auto& trigger = add(graph, made);
    link(trigger.target, ref_to(graph, 640));
    tally& heard = tally_on(graph, trigger.event);
    run(graph);
    // Names and order are both compared, so a pin that is renamed, added or moved fails here.
    EXPECT_EQ(trigger_test::pin_names(trigger),
              (std::vector<std::string>{"in activate", "in deactivate", "in resurrect", "out Event", "out target",
                                        "out Initiator"}));
    ASSERT_TRUE(listed(*hero, &trigger));
    // The listener is called directly, with no real death played out, so the hit comes from this
    // one call.
    trigger.on_player_die_end(*hero);
    EXPECT_EQ(heard.hits, 1);

    hero->health = 0;
    trigger.on_resurrect();
    EXPECT_EQ(hero->health, 1.0f) << "resurrect gives a health of 1";

    {
        // This trigger belongs to no graph, so it is linked by hand and the closing brace destroys
        // it. Its destructor has to take it off the list, or the hero would keep a pointer to a
        // dead listener.
        vs::trigger_revive dropped;
        link(dropped.target, ref_to(graph, 640));
        dropped.link();
        ASSERT_TRUE(listed(*hero, &dropped));
    }
    EXPECT_EQ(hero->die_end_listeners.size(), 1u) << "a destroyed trigger withdrew, the other stays";
}

TEST_F(life_triggers, player_on_map_says_begin_or_end_by_the_brain)
{
    // The trigger reads its side from the brain, so the hero needs one before linking. The hero
    // owns it, and unit only borrows the pointer.
    hero->brain(std::make_unique<player_brain_unit>());
    auto* unit = static_cast<player_brain_unit*>(hero->brain());
    vs::core& graph = graph_of(nullptr);
    auto& trigger = linked(new vs::trigger_player_on_map, graph);
    EXPECT_EQ(trigger_test::pin_names(trigger),
              (std::vector<std::string>{"in activate", "in deactivate", "in check", "out Begin", "out End"}));
    tally& began = tally_on(graph, trigger.event);
    tally& ended = tally_on(graph, trigger.end_out);
    // Bit 4 of the state is still clear, which counts as Begin.
    hero->on_ai_map_state_changed();
    EXPECT_EQ(began.hits, 1);
    // Setting the bit directly tells nobody; on_check() has to read it afresh and answer End.
    unit->state |= 4;
    trigger.on_check();
    EXPECT_EQ(ended.hits, 1);
    trigger.on_deactivate();
    process();
    hero->on_ai_map_state_changed();
    // The sum stays at one Begin and one End, so the last state change reached neither output.
    EXPECT_EQ(began.hits + ended.hits, 2) << "unlinked";

    // A damaged save's "allow_end" never changes the pins the links count.
    vs::trigger_player_on_map damaged, loaded;
    // Each type has its own fixed allow_end, true here and false for the revive trigger. The
    // record carries the opposite value both times, and the loaded block must ignore it.
    damaged.allow_end = false;
    copy_through(damaged, loaded, true);
    EXPECT_TRUE(loaded.allow_end);
    vs::trigger_revive revive_damaged, revive_loaded;
    revive_damaged.allow_end = true;
    copy_through(revive_damaged, revive_loaded, true);
    EXPECT_FALSE(revive_loaded.allow_end);
}

TEST_F(life_triggers, object_is_close_crossings)
{
    // Both values are squared distances. A previous of -1 belongs to neither side, so the first
    // measure can fire either way: 1 comes in, 9 goes out.
    struct row {
        float previous, current;
        int in, out;
    };
    // The threshold's square is 4.
    const row rows[] = {
        {-1, 1, 1, 0}, {-1, 9, 0, 1}, {-1, 4, 0, 0}, {4, 1, 1, 0}, {4, 9, 0, 1},
        {1, 3, 0, 0},  {1, 9, 0, 1},  {9, 1, 1, 0},  {9, 16, 0, 0},
    };
    // Against 4, a value below is inside, a value above is outside, and 4 itself is neither. So -1
    // to 4 fires nothing, 4 to 1 comes in, 4 to 9 goes out, and 1 to 3 or 9 to 16 stays on its
    // side.
    for (const row& r : rows) {
        vs::core& graph = graph_of(nullptr);
        auto* made = new vs::trigger_object_is_close;
        made->threshold_sq = 4;
        auto& trigger = linked(made, graph);
        // The tallies are attached after linking, so they count only what check_object() fires.
        tally& in = tally_on(graph, trigger.came_in);
        tally& out = tally_on(graph, trigger.went_out);
        trigger.check_object(r.previous, r.current);
        EXPECT_EQ(in.hits, r.in) << r.previous << " -> " << r.current;
        EXPECT_EQ(out.hits, r.out) << r.previous << " -> " << r.current;
    }
}

TEST_F(life_triggers, object_is_close_watches_while_linked_and_checks_the_side)
{
    vs::core& graph = graph_of(nullptr);
    auto* made = new vs::trigger_object_is_close;
    made->threshold_sq = 4;
    auto& trigger = add(graph, made);
    link(trigger.object, ref_to(graph, 641));
    tally& in = tally_on(graph, trigger.came_in);
    tally& out = tally_on(graph, trigger.went_out);
    run(graph);
    // The object watched is entity 641, yet the watch is kept by the hero, the player whose
    // distance to it matters.
    ASSERT_EQ(hero->close_watches.size(), 1u) << "the level's player watches";
    // An offset of 1 gives a square of 1, below the threshold of 4. The offset of 3 further down
    // gives 9, above it.
    other_player->xform.c.x = hero->xform.c.x + 1;
    trigger.on_check();
    EXPECT_EQ(in.hits, 1);
    other_player->xform.c.x = hero->xform.c.x + 3;
    trigger.on_check();
    EXPECT_EQ(out.hits, 1);
    trigger.on_deactivate();
    process();
    EXPECT_EQ(hero->close_watches.size(), 0u);
    {
        // Linked by hand outside a graph, so that only its destructor can remove the watch from
        // the hero.
        vs::trigger_object_is_close dropped;
        link(dropped.object, ref_to(graph, 641));
        dropped.link();
        ASSERT_EQ(hero->close_watches.size(), 1u);
    }
    EXPECT_EQ(hero->close_watches.size(), 0u) << "a destroyed trigger's watch went";
}

TEST_F(life_triggers, two_mouse_interest_triggers_both_begin_and_the_first_ends)
{
    vs::core& graph = graph_of(nullptr);
    auto* first_made = new vs::trigger_mouse_interest;
    first_made->entity = u_link(641);
    // Only the first trigger gets a time, so the 1500 read back below can be traced to it.
    first_made->interest_time = 1500;
    auto* second_made = new vs::trigger_mouse_interest;
    second_made->entity = u_link(641);
    auto& first = linked(first_made, graph);
    auto& second = linked(second_made, graph);
    tally& first_begin = tally_on(graph, first.event);
    tally& first_end = tally_on(graph, first.ended);
    tally& second_begin = tally_on(graph, second.event);
    tally& second_end = tally_on(graph, second.ended);
    // The entity keeps the listeners in the order they linked, and that order decides which one
    // hears the end.
    ASSERT_EQ(other_player->mouse_interest_listeners.size(), 2u);
    other_player->on_mouse_interest();
    u32 ms = 0;
    // ms starts at 0, so the value has to be filled in by the call, with true as the sign that a
    // listener supplied it.
    EXPECT_TRUE(other_player->on_mouse_interest_timer(ms));
    EXPECT_EQ(ms, 1500u);
    other_player->on_mouse_interest_end();
    EXPECT_EQ(first_begin.hits, 1);
    EXPECT_EQ(second_begin.hits, 1);
    EXPECT_EQ(first_end.hits, 1);
    EXPECT_EQ(second_end.hits, 0);
    // The second trigger was never told of the end, so it still counts itself as interested.
    EXPECT_TRUE(second.interested);
    // Only the first withdraws; the one entry left is the second's.
    first.on_deactivate();
    process();
    EXPECT_EQ(other_player->mouse_interest_listeners.size(), 1u);
}

TEST_F(life_triggers, property_bit_hears_its_bit_set_and_cleared_and_checks_it)
{
    static const user_property table[] = {{0x10000001, 4, "VICTORY_POINTS"}, {}};
    const user_property* kept = engine_properties;
    // The table is a global that ties the id the trigger stores to the name set_property() takes.
    // The old pointer is put back at the end of the test.
    engine_properties = table;
    auto body = place<uobject_t<net_human, 0, 25>>(644, "body");
    body->health = 1;
    struct row {
        u8 idx;
        s32 from, to;
        int set, cleared;
    };
    // Bit 3 is worth 8. From 8 to 9 it stays set and from 1 to 2 it stays clear, so neither fires.
    // Bit 31 is the sign bit and still counts. Index 255 lies past the 32 bits, so even -1, with
    // all of them set, fires nothing.
    const row rows[] = {
        {3, 0, 8, 1, 0}, {3, 8, 0, 0, 1}, {3, 8, 9, 0, 0}, {3, 1, 2, 0, 0}, {31, 0, s32(0x80000000u), 1, 0},
        {255, 0, -1, 0, 0},
    };
    for (const row& r : rows) {
        vs::core& graph = graph_of(nullptr);
        auto* made = new vs::trigger_property_player;
        made->prop_id = 0x10000001;
        made->idx = r.idx;
        auto& trigger = linked(made, graph, 644);
        tally& set = tally_on(graph, trigger.bit_set);
        tally& cleared = tally_on(graph, trigger.bit_clear);
        ASSERT_TRUE(body->set_property(str_shared("VICTORY_POINTS"), r.from));
        // Seeding the start value can fire by itself: the third row goes from the 0 left by the
        // second row to 8, which sets bit 3. The tallies are cleared so that only the change under
        // test is counted.
        set.hits = cleared.hits = 0;
        ASSERT_TRUE(body->set_property(str_shared("VICTORY_POINTS"), r.to));
        EXPECT_EQ(set.hits, r.set) << int(r.idx) << ": " << r.from << " -> " << r.to;
        EXPECT_EQ(cleared.hits, r.cleared) << int(r.idx) << ": " << r.from << " -> " << r.to;
        (void)body->set_property(str_shared("OTHER"), 8);
        EXPECT_EQ(set.hits, r.set) << "another property";
        trigger.on_check();
        // The index is tested first because shifting a 32-bit value by 255 is undefined. The cast
        // to u32 makes bit 31 an ordinary bit.
        const bool bit_now = r.idx <= 31 && ((u32(r.to) >> r.idx) & 1);
        // A check reports the present side even without a change. In the row from 8 to 9, set goes
        // from 0 to 1; with index 255 neither output moves.
        EXPECT_EQ(set.hits, r.set + (r.idx <= 31 && bit_now ? 1 : 0));
        EXPECT_EQ(cleared.hits, r.cleared + (r.idx <= 31 && !bit_now ? 1 : 0));
        // The body is shared by all rows, so each trigger must be off its list before the next one
        // links.
        trigger.on_deactivate();
        process();
        EXPECT_TRUE(body->property_triggers.empty()) << "unlinked";
    }
    {
        vs::trigger_property_player dropped;
        vs::core& graph = graph_of(nullptr);
        link(dropped.target, ref_to(graph, 644));
        dropped.link();
        ASSERT_EQ(body->property_triggers.size(), 1u);
    }
    EXPECT_TRUE(body->property_triggers.empty()) << "a destroyed trigger withdrew";
    engine_properties = kept;
}

TEST_F(life_triggers, records_read_back_and_damaged_ones_keep_the_defaults)
{
    std::unique_ptr<vs::trigger_object_is_close> close(
        trigger_test::loaded<vs::trigger_object_is_close>(vfx::object_is_close_trigger_block(true, 3)));
    // The record holds the distance 3, while the block keeps its square.
    EXPECT_FLOAT_EQ(close->distance_sq(), 9);
    vs::trigger_object_is_close close_back;
    copy_through(*close, close_back, false);
    EXPECT_FLOAT_EQ(close_back.distance_sq(), 9) << "the root written, the square kept";

    // Saved again, a graph keeps its bytes: the root of a rounded square is
    // not always the distance it came from.
    for (const float distance : {0.0316227766f, 0.1f, 3.3f, 7.0f}) {
        std::unique_ptr<vs::trigger_object_is_close> first(
            trigger_test::loaded<vs::trigger_object_is_close>(vfx::object_is_close_trigger_block(true, distance)));
        vs::trigger_object_is_close second;
        copy_through(*first, second, false);
        const auto bytes_of = [](const vs::trigger_object_is_close& block) {
            return vfx::archive_bytes(0, [&](u_archive& out) { block.save_dynamic(out); });
        };
        // Bytes are compared because EXPECT_FLOAT_EQ tolerates a few units in the last place and
        // would let a small drift through with each save.
        EXPECT_EQ(bytes_of(second), bytes_of(*first)) << distance;
    }

    std::unique_ptr<vs::trigger_mouse_interest> mouse(
        trigger_test::loaded<vs::trigger_mouse_interest>(vfx::mouse_interest_trigger_block(true, 641, 250)));
    EXPECT_EQ(mouse->timer(), 250u);
    // The link is stored as an id, and 641 has to resolve to the same entity after loading and
    // again after the copy.
    EXPECT_EQ(ref_test::name_of(mouse->entity.object()), "other");
    vs::trigger_mouse_interest mouse_back;
    copy_through(*mouse, mouse_back, false);
    EXPECT_EQ(mouse_back.timer(), 250u);
    EXPECT_EQ(ref_test::name_of(mouse_back.entity.object()), "other");

    std::unique_ptr<vs::trigger_property_player> bit(
        trigger_test::loaded<vs::trigger_property_player>(vfx::property_bit_trigger_block(true, 0x10000001, 5)));
    vs::trigger_property_player bit_back;
    copy_through(*bit, bit_back, false);
    EXPECT_EQ(bit_back.prop_id, 0x10000001u);
    EXPECT_EQ(bit_back.idx, 5);

    // The capture opens before the three damaged loads, so the count at the end covers each of
    // them.
    support::log_capture log;
    // This record has none of the block's own data, so the index stays at no_bit and the trigger
    // watches no bit.
    std::unique_ptr<vs::trigger_property_player> bare_bit(
        trigger_test::loaded<vs::trigger_property_player>(vfx::trigger_block("triggers/engine/property_bit", true)));
    EXPECT_EQ(bare_bit->idx, vs::net_prop_bit_trigger::no_bit);
    // A NaN compares false with everything, so as a threshold it would silence both crossings. The
    // default square is kept instead.
    std::unique_ptr<vs::trigger_object_is_close> not_a_number(trigger_test::loaded<vs::trigger_object_is_close>(
        vfx::object_is_close_trigger_block(true, std::numeric_limits<float>::quiet_NaN())));
    EXPECT_FLOAT_EQ(not_a_number->distance_sq(), vs::trigger_object_is_close::default_distance_sq);
    std::unique_ptr<vs::trigger_mouse_interest> bare(
        trigger_test::loaded<vs::trigger_mouse_interest>(vfx::trigger_block("triggers/mouse interest", true)));
    EXPECT_EQ(bare->timer(), 0u);
    // One report for each damaged record: the missing bit, the NaN distance and the missing mouse
    // data.
    EXPECT_EQ(log.count("!G script"), 3);
}

} // namespace player_trigger_cases
