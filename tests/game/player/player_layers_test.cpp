// The player's two saved layers and its life between levels: the placement
// as a level writes it (its fields, the set-up it does, saved back), the
// save-game state's shapes (timers, randomised controls, "dlc_" levels,
// the crouch bit, the ammunition sets of both versions), the listener
// registration, and what unload_dynamic stops.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "game/hud/dialog_mode.h"
#include "level/entity_list_writer.h"
#include "game/items/player_items.h"
#include "game/player/player_static_params.h"
#include "level/level_state_writers.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_server.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "support/null_hud.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/level/igame_level.h"

namespace player_layers_cases {

// named_level must return a dialog_mode by reference, so a real object has to exist. Its two
// overrides do nothing, and no dialog opened by the code under test shows up in the results.
class quiet_dialog final : public dialog_mode {
public:
    void activate(const str_shared&, bool, const locale&, const locale&, bool, bool) override {}
    void deactivate() override {}
};

// A level with a name of its own that keeps what it is told to control
// and view.
class named_level final : public igame_level {
public:
    explicit named_level(const char* name) : m_name(name) {}
    const str_shared& name() const override { return m_name; }
    uobject* controlled_entity() const override { return m_controlled; }
    uobject* viewed_entity() const override { return m_viewed; }
    void control_entity(uobject* object) override { m_controlled = object; }
    void view_entity(uobject* object) override { m_viewed = object; }
    dialog_mode& dialog() override { return m_dialog; }

    // Plain pointers that hold no reference. They are public so that a test can read what the
    // player did through control_entity and view_entity, or put the level into a chosen state
    // before the step it checks.
    uobject* m_controlled = nullptr;
    uobject* m_viewed = nullptr;

private:
    str_shared m_name;
    quiet_dialog m_dialog;
};

// Adds nothing to cplayer. It gives uobject_t a kind to wrap, and it can also stand bare on the
// stack, without _construct or a class record, as the medkit test needs.
class test_player_kind : public cplayer {};
using test_player = uobject_t<test_player_kind, 0, 25>;

// A plain object with no behaviour of its own. It serves as the target of a saved link and as the
// "somebody else" that a level plays or views.
class linked_kind : public uobject {};
using linked = uobject_t<linked_kind, 1, 25>;

// A playing sound that counts its stops.
class counted_feedback final : public usound::play_feedback {
public:
    // Default parameters are enough because nothing is played. stop ignores its argument and does
    // not call the base, so the counter is the one trace a stop leaves.
    counted_feedback() : play_feedback(usound::play_params{}) {}
    void stop(float) override { ++stops; }
    int stops = 0;
};

// Written straight after the last field of a layer. A loader that reads one field too few or too
// many is then out of step and finds something else here, which shows an error that the single
// field checks could miss.
constexpr u32 sentinel = 0x5EA1ED;
constexpr u16 layer_version = 30;

u_archive_ptr reading(const vfx::bytes& bytes)
{
    // The reader is built from a bare pointer and a size, so the callers keep the bytes alive for
    // the whole load. A temporary passed to load_placement or load_state lasts until the full
    // expression ends, which covers the sentinel read too.
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

class player_layers : public ::testing::Test {
protected:
    player_layers()
    {
        // The globals point at members of the fixture and are set before a test makes its first
        // player, since construction already reaches the game for the listener registration.
        g_entities = &registry;
        g_game = &game;
        g_level = &level;
        // Moves time off its start. Times are u32 here, and the timer test uses now() - 1, which
        // would wrap to 0xFFFFFFFF if now() were zero.
        clock.advance(10000);
        // These two values come back through the class record and not through a stream: 0.75 is
        // what a placed player's fall_time must hold, and 3000 is added to now() after a state
        // load.
        record.fall_time = 0.75f;
        record.after_load_damage_restore_timeout = 3000;
    }
    ~player_layers() override
    {
        // A destructor body runs before the members are destroyed, so the globals are cleared
        // while the objects behind them still exist. The registry is disconnected while g_entities
        // still points at it.
        g_level = nullptr;
        g_game = nullptr;
        registry.disconnect();
        g_entities = nullptr;
    }

    // The order matters: _construct first, then the record. The record should be filled in before
    // this call, as the boost_threshold test does, so that the player is given the final values.
    gtl::intrusive_ptr<test_player> make_player()
    {
        gtl::intrusive_ptr<test_player> made(new test_player);
        made->_construct();
        made->current_params(record);
        return made;
    }
    // The placement as a level writes it (after the spawn record), then
    // the sentinel.
    static vfx::bytes placement(const vfx::player_dynamic_fields& fields, u8 options)
    {
        // The calls follow the order in which load_dynamic reads: the heads from the player down
        // to the entity, then the spawn parts, then the player's own fields. One entity value
        // feeds both its head and its spawn part, so the two agree.
        return vfx::archive_bytes(options, [&](u_archive& out) {
            vfx::write_player_head(out, fields);
            vfx::entity_spawn_fields entity;
            vfx::write_entity_head(out, entity);
            vfx::write_object_spawn(out, {.name = "hero"});
            vfx::write_effect_spawn(out, {});
            vfx::write_entity_spawn(out, entity);
            vfx::write_player_dynamic(out, fields);
            out.w_u32(0, "after", "u32", sentinel);
        });
    }
    static vfx::bytes saved_state(const vfx::player_active_fields& fields, u8 options)
    {
        // The object's own state comes before the player's, as load_active expects. Swapping the
        // two would put the loader out of step from the first field.
        return vfx::archive_bytes(options, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 300});
            vfx::write_player_active(out, fields);
            out.w_u32(0, "after", "u32", sentinel);
        });
    }
    // Loads the bytes into `player`; whether the sentinel came next.
    static bool load_placement(cplayer& player, const vfx::bytes& bytes)
    {
        u_archive_ptr in = reading(bytes);
        player.load_dynamic(*in, layer_version);
        // The sentinel is read before failed() is asked, so a stream that ends too early is caught
        // by that last read as well.
        return in->r_u32(0, "after") == sentinel && !in->failed();
    }
    // The version must match the form the bytes were written in. The writer takes it from
    // fields.version and the loader from this argument, so a row for version 26 has to set both.
    static bool load_state(cplayer& player, const vfx::bytes& bytes, u16 version = layer_version)
    {
        u_archive_ptr in = reading(bytes);
        player.load_active(*in, version);
        return in->r_u32(0, "after") == sentinel && !in->failed();
    }
    // Exact checks such as now() + 200 hold because the clock is moved by hand: no time passes
    // between a load and the comparison.
    u32 now() const { return engine.timing().engine_time(); }

    level_test::manual_clock clock;
    entities_server registry;
    support::plain_game game;
    named_level level{"l01_intro"};
    cplayer::static_params record;
};

TEST_F(player_layers, the_placement_reads_every_field_sets_the_player_up_and_saves_back)
{
    // The link's target has to be in the registry before the load, because the id is looked up
    // there. With 40 registered and 41 not, one placement covers both a link that resolves and one
    // that does not.
    gtl::intrusive_ptr<linked> hands(new linked);
    ASSERT_TRUE(registry.e_register(hands.get(), 40));
    vfx::player_dynamic_fields fields;
    fields.reviving = true;
    fields.tired_for_sprint = true;
    fields.links[cplayer::hands] = 40;
    fields.links[cplayer::torch] = 41;  // nobody has it
    fields.suit_luminocity = 0.5f;
    fields.mp_class_type = 3;
    fields.def_restore_rate = 0.25f;
    fields.private_data = {"zeta", "alpha"};
    fields.achievements = {{"scout", 2, 5}, {"hunter", 0, 9}};
    fields.points_data = {{7, "first"}};
    fields.spend_filters = true;
    fields.money_loot_cent = 0.1f;
    fields.min_loot_money = 12;
    // Ten different values, 0.5 to 9.5, make a shifted read visible. They also feed the set-up
    // checks: lean_step is expected to be 3.5, the value of lean[3], and lean_reach 2.0, the sum
    // of lean[0] and lean[1].
    for (int i = 0; i < 10; ++i)
        fields.lean[i] = float(i) + 0.5f;
    fields.check_static = true;
    fields.seen_weapon_items = {{0xAB, 0x3}};

    // Levels keep sections in place, with short or long links, with or
    // without a string table.
    for (const u8 options : {u8(0x10), u8(0x12), u8(0x14)}) {
        SCOPED_TRACE(testing::Message() << "options " << int(options));
        // A level that already has a player keeps it, so what the last pass left is cleared.
        // Otherwise this pass's player would not take control and the checks on the level would
        // fail.
        level.m_controlled = level.m_viewed = nullptr;
        level.player_object = nullptr;
        gtl::intrusive_ptr<test_player> player = make_player();
        // An assertion and not an expectation: once the fields are out of step, the checks below
        // would report noise. Some of them also index into vectors that a failed load may leave
        // empty.
        ASSERT_TRUE(load_placement(*player, placement(fields, options))) << "the fields and no more";
        EXPECT_TRUE(player->reviving);
        EXPECT_TRUE(player->tired_for_sprint);
        EXPECT_EQ(player->links[cplayer::hands].object.get(), hands.get());
        EXPECT_TRUE(player->links[cplayer::hands].resolved);
        EXPECT_EQ(player->links[cplayer::torch].id, 41);
        // An id that nobody has does not fail the load. The link keeps 41 but stays unresolved,
        // and that is what decides its fate in the save below.
        EXPECT_FALSE(player->links[cplayer::torch].resolved);
        EXPECT_EQ(player->mp_class_type(), 3u);
        ASSERT_EQ(player->private_data.size(), 2u);
        // Looked up by key, since the names were written as "zeta", "alpha" and their order in the
        // container is no part of the check.
        EXPECT_NE(player->private_data.find(str_shared("alpha")), player->private_data.end());
        EXPECT_NE(player->private_data.find(str_shared("zeta")), player->private_data.end());
        ASSERT_EQ(player->achievement_data.size(), 2u);
        EXPECT_EQ(player->achievement_data[0].border, 5);
        ASSERT_EQ(player->points_data.size(), 1u);
        EXPECT_STREQ(player->points_data[0].comments.c_str(), "first");
        EXPECT_EQ(player->min_loot_money, 12u);
        EXPECT_TRUE(player->lean_check_static);
        ASSERT_EQ(player->seen_weapon_items.size(), 1u);
        EXPECT_EQ(player->seen_weapon_items[0].items_mask, 3u);
        // The set-up.
        EXPECT_EQ(player->lean_step, 3.5f) << "the corner fix step";
        EXPECT_EQ(player->lean_reach, 0.5f + 1.5f);
        EXPECT_EQ(player->fall_time, 0.75f) << "the class's";
        EXPECT_EQ(player->last_collision, 0xFFFFFFFFu);
        EXPECT_EQ(player->timer_net_physics, now() + 200);
        EXPECT_EQ(player->luminocity_alt.x, v3f_max.x);
        EXPECT_EQ(level.controlled_entity(), player.get()) << "single play: the player takes control";
        EXPECT_EQ(level.viewed_entity(), player.get());
        EXPECT_EQ(level.player_object, player.get());
        EXPECT_EQ(level.use_refresh_threshold.load(), now() + 5 * engine.timing().delta_ms())
            << "every object refreshes its use marks for the placed player";

        // Saved and loaded again: the same fields, the resolved link by id.
        const vfx::bytes again = vfx::archive_bytes(options, [&](u_archive& out) {
            // save_dynamic has to produce the whole sequence that placement() builds by hand,
            // heads and spawn parts included, because the result goes back through load_placement
            // and its sentinel check.
            player->save_dynamic(out);
            out.w_u32(0, "after", "u32", sentinel);
        });
        // Made while the first player is still the level's, so the same load also shows that a
        // second player does not take control away.
        gtl::intrusive_ptr<test_player> copy = make_player();
        ASSERT_TRUE(load_placement(*copy, again));
        EXPECT_EQ(copy->links[cplayer::hands].id, 40);
        EXPECT_EQ(copy->links[cplayer::torch].id, 0xFFFF) << "a link that never resolved is not kept";
        EXPECT_EQ(copy->achievement_data.size(), 2u);
        EXPECT_EQ(copy->lean[9], 9.5f);
        EXPECT_EQ(copy->seen_weapon_items[0].weapon_id, 0xABu);
        EXPECT_EQ(level.controlled_entity(), player.get()) << "a level with a player keeps it";
        copy->unload_dynamic();
        player->unload_dynamic();
    }
}

// The arms' section of the placement names the suit's arms model: an
// empty name keeps the arms, one that cannot be made (no renderer here)
// keeps them with a line, and either way the fields after it are read.
TEST_F(player_layers, the_placements_suit_arms_are_read_in_their_place)
{
    for (const char* suit : {"", "suit_arms_b"}) {
        SCOPED_TRACE(suit);
        vfx::player_dynamic_fields fields;
        // With no renderer both names leave the model null, so the null check alone cannot tell
        // whether the section was read. The flag written after it, and the sentinel, show that.
        fields.suit_visual = suit;
        fields.tired_for_sprint = true;
        gtl::intrusive_ptr<test_player> player = make_player();
        ASSERT_TRUE(load_placement(*player, placement(fields, 0x10))) << "the fields and no more";
        EXPECT_TRUE(player->tired_for_sprint) << "read after the arms' section";
        EXPECT_EQ(player->items().arms().arms_record().hud.hud_model, nullptr) << "the arms kept";
        player->unload_dynamic();
    }
}

TEST_F(player_layers, a_placement_whose_counts_outrun_its_bytes_loads_what_is_there)
{
    vfx::player_dynamic_fields fields;
    fields.achievements = {{"scout", 2, 5}};
    // The count claims 16777215 entries where one was written. The result of the load is dropped,
    // since reads past that entry no longer line up with the fields and the sentinel cannot be
    // expected.
    fields.achievement_count = 0xFFFFFF;
    gtl::intrusive_ptr<test_player> player = make_player();
    (void)load_placement(*player, placement(fields, 0x10));
    // Keeping the one real entry or none are both accepted. What must not happen is a list sized
    // by the claimed count.
    EXPECT_LE(player->achievement_data.size(), 1u);
    player->unload_dynamic();
}

TEST_F(player_layers, the_saved_state_keeps_its_shapes)
{
    // One shape of the saved state. The level's name and the version tell the loader which shape
    // to read, while the fields tell the writer which to write, so the two sides of a row must
    // agree.
    struct row {
        const char* what;
        const char* level;
        u16 version;
        vfx::player_active_fields fields;
    };
    vfx::player_active_fields plain;
    vfx::player_active_fields random = plain;
    // This bit says that the six control values follow. With it set, rnd_ctrl[5] must load as 10 +
    // 5 = 15; without it the expected value is 0.
    random.flags0 = 0x80;
    for (u32 i = 0; i < 6; ++i)
        random.rnd_ctrl[i] = 10 + i;
    vfx::player_active_fields dlc = plain;
    // Changes what the writer puts out. The loader learns the same from the "dlc_" at the start of
    // the level's name, so the rows that use this flag also name a dlc level.
    dlc.dlc = true;
    vfx::player_active_fields crouch = plain;
    // 0x811 is 0x800 + 0x10 + 0x01, and the load masks it with 0x10, leaving 0x10. The latch is
    // expected to be set because the saved value was not zero.
    crouch.state_target = 0x811;
    vfx::player_active_fields subst = plain;
    // Both lists hold a duplicate on purpose: "ak" has two substitutes and "shells" is there
    // twice. Three entries in each must load as two.
    subst.ammo_subst = {{"ak", "ak_gold"}, {"ak", "ak_rusty"}, {"bolt", "bolt_fire"}};
    subst.ammo_spawns = {"shells", "bullets", "shells"};
    vfx::player_active_fields old_subst = subst;
    // The same content in the older form. The checks further down do not differ between the two
    // versions, so both forms must end in the same sets of ids.
    old_subst.version = 26;
    vfx::player_active_fields survival = plain;
    survival.survival = true;
    vfx::player_active_fields watches = plain;
    watches.watches[0] = {.flags0 = 0x01, .anim = "watch_time_in", .anim_mark = 5};
    watches.watches[1] = {.anim = "watch_idle"};
    watches.watch_states[0] = {.state = 3, .target = 5, .input = 5};
    // 200 does not fit in seven bits, so it must load as no_state, while the small values beside
    // it come through unchanged.
    watches.watch_states[1] = {.state = 200, .target = 1, .input = 1};
    vfx::player_active_fields dlc_watches = watches;
    dlc_watches.dlc = true;
    const row rows[] = {
        {"plain", "l01_intro", 30, plain},
        {"randomised controls", "l01_intro", 30, random},
        {"a dlc level", "dlc_tower1", 30, dlc},
        {"the crouch bit", "l01_intro", 30, crouch},
        {"ammunition by id", "l01_intro", 30, subst},
        {"ammunition by name", "l01_intro", 26, old_subst},
        {"survival", "l01_intro", 30, survival},
        {"the watches' motions", "l01_intro", 30, watches},
        {"a dlc level holds no watches", "dlc_tower1", 30, dlc_watches},
    };
    for (const row& r : rows) {
        // A level list's form and a save's.
        for (const u8 options : {u8(0x10), u8(0x34)}) {
            SCOPED_TRACE(testing::Message() << r.what << ", options " << int(options));
            // The level is put in place before the player is made, so construction and load see
            // the same name. It lives for one pass, which is why g_level goes back to the
            // fixture's level at the end of the pass.
            named_level here(r.level);
            g_level = &here;
            gtl::intrusive_ptr<test_player> player = make_player();
            // The survival mode is global and outlasts a row. Clearing it first means that the
            // check below shows what this load set and not what an earlier one left behind.
            net_core::net_survival_mode(false);
            ASSERT_TRUE(load_state(*player, saved_state(r.fields, options), r.version)) << "its fields and no more";
            EXPECT_EQ(player->rnd_ctrl[5], r.fields.flags0 & 0x80 ? 15u : 0u);
            EXPECT_EQ(player->state_target, r.fields.state_target & 0x10) << "only the crouch bit survives";
            EXPECT_EQ(player->crouch_latch, r.fields.state_target != 0);
            EXPECT_EQ(net_core::net_survival_mode(), r.fields.survival);
            EXPECT_EQ(player->items().timer_Oska().worn, r.fields.survival && !r.fields.dlc);
            player_items& items = player->items();
            // A dlc level's stream holds no watches: they stay as made; the
            // arms keep no saved state.
            const auto name = [](const str_shared& held) { return std::string(held.size() ? held.c_str() : ""); };
            player_timer& watch = items.timer();
            EXPECT_EQ(name(watch.hud_anim_name()), r.fields.dlc ? "" : r.fields.watches[0].anim);
            EXPECT_EQ(watch.hud_anim_tag(), r.fields.dlc ? -1 : s32(r.fields.watches[0].anim_mark));
            EXPECT_EQ(watch.anim_running(), !r.fields.dlc && (r.fields.watches[0].flags0 & 0x01));
            EXPECT_EQ(name(items.timer_Oska().hud_anim_name()), r.fields.dlc ? "" : r.fields.watches[1].anim);
            EXPECT_EQ(name(items.arms().hud_anim_name()), "");
            // Each watch's operable part comes first; a state past seven bits
            // reads as none.
            const auto kept = [&](u8 saved) {
                // Gives the state expected after a load. For a saved 3 the smaller of 3 and
                // no_state is 3; for 200 it is no_state. On a dlc level nothing was read, so
                // no_state is what a fresh watch holds.
                return r.fields.dlc ? operable_item::no_state : std::min(saved, operable_item::no_state);
            };
            EXPECT_EQ(watch.current_state(), kept(r.fields.watch_states[0].state));
            EXPECT_EQ(watch.target_state(), kept(r.fields.watch_states[0].target));
            EXPECT_EQ(items.timer_Oska().current_state(), kept(r.fields.watch_states[1].state));
            EXPECT_EQ(items.timer_Oska().target_state(), kept(r.fields.watch_states[1].target));
            if (!r.fields.ammo_subst.empty()) {
                ASSERT_EQ(player->ammo_subst.size(), 2u);
                // The set is keyed by the crc of the name and holds the crc of the substitute, so
                // "ak" is looked up by number and its value compared with that of "ak_gold".
                const auto* ak = player->ammo_subst.find(str_shared("ak").crc());
                ASSERT_NE(ak, player->ammo_subst.end());
                EXPECT_EQ(ak->second, str_shared("ak_gold").crc()) << "the first pair of a key holds";
                EXPECT_EQ(player->ammo_spawns.size(), 2u) << "one of each";
            }
            EXPECT_EQ(player->after_load_damage_restore, now() + 3000);
            g_level = &level;
        }
    }
    net_core::net_survival_mode(false);
}

TEST_F(player_layers, timers_are_kept_as_the_time_left)
{
    vfx::player_active_fields fields;
    // The stream holds the time left: 1500 becomes now() + 1500. The two fields below hold the
    // special values, 0xFFFFFFFF for a timer that has run out and 0 for one that was not set.
    fields.heap_timer = 1500;
    fields.timer_last_shot = 0xFFFFFFFF;
    fields.damaged_for_sprint_timer = 0;
    gtl::intrusive_ptr<test_player> player = make_player();
    // Recognisable values from before the load. Finding 77 and 55 afterwards shows that the loader
    // left the timers alone and did not write a zero or a time into them.
    player->timer_last_shot = 77;
    player->damaged_for_sprint_timer = 55;
    ASSERT_TRUE(load_state(*player, saved_state(fields, 0x34)));
    EXPECT_EQ(player->heap_timer, now() + 1500);
    EXPECT_EQ(player->timer_last_shot, 77u) << "a timer that had run out keeps the placement's value";
    EXPECT_EQ(player->damaged_for_sprint_timer, 55u) << "an unset one too";

    player->heap_timer = now() + 1500;
    // One step in the past is enough for the save to count the timer as run out. The copy then
    // keeps the 0 it was made with.
    player->timer_last_shot = now() - 1;
    player->timer_net_physics = 0;
    // Differs from 1 by about a millionth, so the save must compare with a tolerance. An exact
    // comparison would see a changed speed and write the blend of 4.
    player->speed_target.factors[2] = 1.000001f;
    player->vs_speed_blend = 4;
    player->mouse_inert_blend = 3;
    const vfx::bytes bytes = vfx::archive_bytes(0x34, [&](u_archive& out) { player->save_active(out); });
    gtl::intrusive_ptr<test_player> copy = make_player();
    // Time passes between save and load. Had heap_timer been saved as a point in time, it would
    // now fall short of now() + 1500; saved as time left, it counts from the moment of loading.
    clock.advance(500);
    u_archive_ptr in = reading(bytes);
    copy->load_active(*in, layer_version);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(copy->heap_timer, now() + 1500) << "saved as 1500";
    EXPECT_EQ(copy->timer_last_shot, 0u) << "saved as run out";
    EXPECT_EQ(copy->vs_speed_blend, 0.0f) << "a neutral target speed saves no blend";
    EXPECT_EQ(copy->mouse_inert_blend, 0.0f) << "the default inertia saves no blend";
}

TEST_F(player_layers, the_player_hears_tracks_from_construction_to_destruction)
{
    ASSERT_NE(game.cameras, nullptr);
    // Counted against a baseline, so listeners that the game registers for itself do not matter.
    const u32 before = game.cameras->track_listener_count();
    {
        // The inner scope holds the one reference the test has. Leaving it destroys the player,
        // which must take its registration away with it.
        gtl::intrusive_ptr<test_player> player = make_player();
        EXPECT_EQ(game.cameras->track_listener_count(), before + 1);
        EXPECT_NE(player->brain(), nullptr) << "the player's own brain";
    }
    EXPECT_EQ(game.cameras->track_listener_count(), before);
}

TEST_F(player_layers, unloading_stops_every_sound_of_the_player_and_lets_the_level_go)
{
    for (const bool viewed : {false, true}) {
        SCOPED_TRACE(viewed ? "the level's view" : "another object");
        gtl::intrusive_ptr<test_player> player = make_player();
        gtl::intrusive_ptr<counted_feedback> playing[cplayer::sound_count];
        for (u32 i = 0; i < cplayer::sound_count; ++i) {
            // The array keeps a second reference to each sound, so the stop counts can still be
            // read after unload_dynamic, even if the player lets go of its own.
            playing[i] = new counted_feedback;
            player->sounds[i].feedback = playing[i];
        }
        player->health_particles[0] = str_shared("blood");
        gtl::intrusive_ptr<linked> other(new linked);
        // Either the player or the other object is both played and viewed. Unloading may clear the
        // level's player and the gas mask only in the first case: the target falls from 0.5 to 0
        // there and stays at 0.5 in the second.
        level.player_object = viewed ? static_cast<uobject*>(player.get()) : other.get();
        level.m_viewed = viewed ? static_cast<uobject*>(player.get()) : other.get();
        engine.camera().gasmask_target = engine.camera().gasmask_current = 0.5f;
        player->unload_dynamic();
        for (u32 i = 0; i < cplayer::sound_count; ++i)
            EXPECT_EQ(playing[i]->stops, 1) << "sound " << i << " (the 66-99 breathing is 4)";
        EXPECT_EQ(player->health_particles[0].size(), 0u);
        EXPECT_EQ(player->links[cplayer::hands].id, 0xFFFF);
        EXPECT_EQ(level.player_object, viewed ? nullptr : other.get());
        EXPECT_EQ(engine.camera().gasmask_target, viewed ? 0.0f : 0.5f);
        // Both objects die at the end of the pass, so the level must not go on pointing at them.
        level.player_object = nullptr;
        level.m_viewed = nullptr;
    }
    // The engine's camera does not belong to the fixture, so a value left here would carry over
    // into later tests.
    engine.camera().gasmask_target = engine.camera().gasmask_current = 0;
}

TEST_F(player_layers, clearing_the_state_and_the_survival_watches)
{
    gtl::intrusive_ptr<test_player> player = make_player();
    // Moves each value off what clear_state is expected to leave. Without this, the checks below
    // could pass on a player that was not cleared at all.
    player->hit_dir = 3;
    player->mouse_inertion_factor = 4;
    player->delta_time_smooth = 1;
    player->movement_brake = 0;
    player->speed_current.factors[1] = 2;
    player->speed_target.factors[6] = 3;
    player->state_real = 0x11;
    player->clear_state(0);
    EXPECT_EQ(player->hit_dir, 0xFFFFFFFFu);
    EXPECT_EQ(player->mouse_inertion_factor, 1.0f);
    EXPECT_EQ(player->delta_time_smooth, 0.05f);
    EXPECT_EQ(player->movement_brake, 1.0f);
    EXPECT_EQ(player->state_real, 0u);
    // A neutral factor is 1, so the current and target factors add up to 2. Among the seven are
    // current[1] and target[6], set to 2 and 3 above.
    for (u32 i = 0; i < 7; ++i)
        EXPECT_EQ(player->speed_current.factors[i] + player->speed_target.factors[i], 2.0f) << i;

    // The two watches trade places. Switching back is tested too, because turning survival off has
    // to return the ordinary watch and not merely remove the other.
    player->load_survival_mode(true);
    EXPECT_TRUE(player->items().timer_Oska().worn);
    EXPECT_FALSE(player->items().timer().worn);
    player->load_survival_mode(false);
    EXPECT_FALSE(player->items().timer_Oska().worn);
    EXPECT_TRUE(player->items().timer().worn);
}

TEST_F(player_layers, the_small_answers_read_the_class_and_the_body)
{
    record.boost_threshold = 50;
    gtl::intrusive_ptr<test_player> player = make_player();
    // The threshold of 50 is exclusive: 40 allows the medkit, while exactly 50 already refuses it.
    for (const auto& [health, medkit] : {std::pair{40.0f, true}, std::pair{50.0f, false}, std::pair{60.0f, false}}) {
        player->health = health;
        EXPECT_EQ(player->can_use_medkit(), medkit) << health;
    }
    test_player_kind bare;
    // A health of 1 would be low enough for a medkit under the record above, so the refusal comes
    // from the absent record.
    bare.health = 1;
    EXPECT_FALSE(bare.can_use_medkit()) << "no record attached";
    EXPECT_FALSE(player->should_apply_fx()) << "a body would; the player does not";
}

// Journals the game updates the HUD is given: shown, and for which human.
class journal_hud final : public support::null_hud {
public:
    void update(bool shown, human* player, const engine_camera& camera) override
    {
        // Recorded before the call is passed on to the base, so the journal does not depend on
        // what the base does.
        calls.push_back({shown, player});
        support::null_hud::update(shown, player, camera);
    }
    struct call {
        bool shown;
        human* player;
    };
    std::vector<call> calls;
};

TEST_F(player_layers, the_level_player_gives_the_hud_its_game_update_shown_while_alive)
{
    journal_hud hud;
    game.hud = &hud;
    gtl::intrusive_ptr<test_player> player = make_player();
    gtl::intrusive_ptr<test_player> other = make_player();
    // calls and shown are separate because a dead level player still sends its update, with shown
    // false, while a human the level does not play sends none.
    struct row {
        const char* what;
        bool is_level_player;
        float health;
        size_t calls;
        bool shown;
    };
    for (const row& r : {row{"the living level player", true, 100, 1, true},
                         row{"the dead level player", true, 0, 1, false},
                         row{"a human the level does not play", false, 100, 0, false}}) {
        hud.calls.clear();
        level.player_object = r.is_level_player ? static_cast<uobject*>(player.get()) : other.get();
        player->health = r.health;
        // Asked directly as well as through the update below, so that hud_visible and the flag
        // handed to the HUD cannot drift apart.
        EXPECT_EQ(player->hud_visible(), r.shown) << r.what;
        _matrix xform = player->xform;
        player->update_xform(16, xform);
        // Must stop the test on a mismatch, since calls[0] is read next and does not exist if no
        // update came.
        ASSERT_EQ(hud.calls.size(), r.calls) << r.what;
        if (r.calls) {
            EXPECT_EQ(hud.calls[0].shown, r.shown) << r.what;
            EXPECT_EQ(hud.calls[0].player, player.get()) << r.what;
        }
    }
    // The fixture's level and game outlive the local players and HUD, so both pointers are cleared
    // before those go out of scope.
    level.player_object = nullptr;
    game.hud = nullptr;
}

} // namespace player_layers_cases
