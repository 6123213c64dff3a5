// Scripts hear and drive the player: the trigger lists (order, unlinking
// from inside a call, a trigger destroyed while linked, a list gone
// first), the gold-spend record, the low-ammunition rule, the timed speed
// factors, random controls, leans; money paid from boxes with change,
// achievements, seen attachments, grenade warnings, the HUD projection;
// and the next-level reset without a player.

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game/cameras/ccamera_base.h"
#include "game/cgame/cgame.h"
#include "game/cgame/hit_stats.h"
#include "game/items/inventory.h"
#include "game/items/player_items.h"
#include "game/npc/human/net_human.h"
#include "game/player/player_new.h"
#include "game/player/player_brain_unit.h"
#include "game/player/player_static_params.h"
#include "game/player/script/player_script.h"
#include "game/records/level_table_recs.h"
#include "game/weapons/weapon_ammo.h"
#include "game_data/weapon_data_writer.h"
#include "network/net_core.h"
#include "objects/base/animation_doubles.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_info.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "uRender/front/font.h"
#include "core/math/constants.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/xbox_state.h"

namespace player_script_cases {

using script_player = uobject_t<cplayer, 0, 25>;

// A test trigger of several kinds: it writes what it hears into a shared
// journal, and may unlink itself, another, or link a newcomer from its call.
struct journal_trigger final : vs::itrigger_torch, vs::itrigger_gold_spend, vs::itrigger_low_ammo,
                               vs::itrigger_player_die {
    // The journal is held by reference and the name as a bare pointer, so both must outlive the
    // trigger. The tests pass the fixture's journal and string literals.
    journal_trigger(std::vector<std::string>& journal, const char* name) : journal(journal), name(name) {}
    // The entry is written before act(), so a trigger that unlinks itself still shows that it was
    // told.
    void trigger(int value) override
    {
        journal.push_back(std::string(name) + " torch " + std::to_string(value));
        act();
    }
    void on_check(const money_spend& spend, u8 kind) override
    {
        last_spend = spend;
        last_kind = kind;
        journal.push_back(std::string(name) + " spend");
    }
    void trigger() override { journal.push_back(std::string(name) + " low ammo"); }
    // Answers the field a test sets; the low-ammunition rule asks it to decide whether this
    // listener waits for a forced call.
    bool once() const override { return only_forced; }
    void trigger(const hit_info&) override { journal.push_back(std::string(name) + " died"); }

    // The casts pick the torch interface out of the several this type inherits, each of which can
    // be linked in a list of its own. The newcomer is linked last, after the removals, so it joins
    // a list that has already shrunk during the walk.
    void act()
    {
        if (unlink_self)
            list->remove(static_cast<vs::itrigger_torch*>(this));
        if (unlink_other)
            list->remove(static_cast<vs::itrigger_torch*>(unlink_other));
        if (link_new)
            list->add(static_cast<vs::itrigger_torch*>(link_new));
    }

    std::vector<std::string>& journal;
    const char* name;
    // Must point at the list before the unlink or link fields are used, because act() follows it
    // without a check.
    vs::listener_list_base* list = nullptr;
    bool unlink_self = false, only_forced = false;
    journal_trigger* unlink_other = nullptr;
    journal_trigger* link_new = nullptr;
    money_spend last_spend;
    u8 last_kind = 0;
};

vs::itrigger_torch* as_torch(journal_trigger& t) { return &t; }

class player_script : public ::testing::Test {
protected:
    // The timer queue belongs to the global engine, so timers left by another test are dropped
    // first. The player goes on reading this record: tests below change its fields after this call
    // and expect the new values to count.
    player_script()
    {
        engine.timing().queue().clear();
        clock.advance(1000);
        player->current_params(record);
    }
    // Timers still pending are dropped while the player exists, before the member that holds it is
    // released.
    ~player_script() override { engine.timing().queue().clear(); }
    // The engine time moves on by `ms` in frames of 100 ms, the timers
    // running after each.
    void frames(u32 ms)
    {
        // A span that is no multiple of 100 is rounded up: frames(250) runs three frames and moves
        // the clock by 300 ms.
        for (u32 step = 0; step < ms; step += 100) {
            clock.advance(100);
            engine.timing().queue().execute(engine.timing().engine_time());
        }
    }
    level_test::manual_clock clock;
    // Declared before the player so that it is destroyed after it.
    cplayer::static_params record;
    gtl::intrusive_ptr<script_player> player{new script_player};
    std::vector<std::string> journal;
};

TEST_F(player_script, torch_listeners_hear_in_link_order_and_unlinking_inside_a_call_is_safe)
{
    journal_trigger a(journal, "a"), b(journal, "b"), c(journal, "c"), d(journal, "d"), late(journal, "late");
    auto& torch = player->script_triggers.torch;
    // Every trigger learns its list here, although only some will act on it later in the test.
    for (journal_trigger* t : {&a, &b, &c, &d}) {
        t->list = &torch;
        ASSERT_TRUE(torch.add(as_torch(*t)));
    }
    EXPECT_TRUE(torch.add(as_torch(a))) << "linking twice keeps one entry";
    EXPECT_EQ(torch.size(), 4u);
    player->notify_torch(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"a torch 1", "b torch 1", "c torch 1", "d torch 1"}));

    // b leaves from its call, takes c (not told yet) with it and links a
    // newcomer: d is told once, c and the newcomer not in this walk.
    journal.clear();
    // The walk stands at b when the list loses b and c and gains late at its end. A walk that
    // followed the list as it now is would go on to late, and one that kept the old members would
    // call c.
    b.unlink_self = true;
    b.unlink_other = &c;
    b.link_new = &late;
    late.list = &torch;
    player->notify_torch(false);
    EXPECT_EQ(journal, (std::vector<std::string>{"a torch 0", "b torch 0", "d torch 0"}));
    // Four entries, less b and c, plus the newcomer: a, d, late.
    EXPECT_EQ(torch.size(), 3u);
    EXPECT_FALSE(b.vs::itrigger_torch::linked());

    // d unlinks a, told earlier in the walk: nobody is told twice or skipped.
    journal.clear();
    // The list is a, d, late and the walk stands at the second place when a goes. The others move
    // down by one, so a bare index stepping on to the third place would miss late; the walk has to
    // allow for removals behind it.
    d.unlink_other = &a;
    player->notify_torch(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"a torch 1", "d torch 1", "late torch 1"}));
    journal.clear();
    // d still has a as its unlink_other and asks for the removal again. Removing a trigger that is
    // no longer linked must change nothing.
    player->notify_torch(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"d torch 1", "late torch 1"}));

    // A trigger destroyed while linked withdraws.
    {
        // The inner scope ends the trigger's life while it is linked. Without the withdrawal in
        // its destructor the list would hold a pointer to a dead local, and the next notify_torch
        // would call through it.
        journal_trigger brief(journal, "brief");
        ASSERT_TRUE(torch.add(as_torch(brief)));
        EXPECT_EQ(torch.size(), 3u);
    }
    EXPECT_EQ(torch.size(), 2u);
    journal.clear();
    player->notify_torch(false);
    EXPECT_EQ(journal, (std::vector<std::string>{"d torch 0", "late torch 0"}));
}

TEST_F(player_script, a_trigger_outliving_its_player_is_unlinked)
{
    // Declared outside the inner scope so that the player and its lists go first. If the list did
    // not unlink its members on the way out, the survivor's own destructor would later try to
    // withdraw from a list that is gone.
    journal_trigger survivor(journal, "survivor");
    {
        gtl::intrusive_ptr<script_player> brief{new script_player};
        ASSERT_TRUE(brief->script_triggers.torch.add(as_torch(survivor)));
        EXPECT_TRUE(survivor.vs::itrigger_torch::linked());
    }
    EXPECT_FALSE(survivor.vs::itrigger_torch::linked()) << "the list went first and forgot it";
}

// A pneumatic-weapon trigger that may take another out of the list.
struct pneumo_counter final : cplayer::pneumo_listener {
    explicit pneumo_counter(cplayer& player) : player(player) {}
    // The removal happens inside the call, while notify_pneumo is still walking the same list. The
    // size is read anew on each pass of the loop, since erase() shortens the list under it.
    void trigger() override
    {
        ++told;
        if (unlink)
            for (u32 i = 0; i < player.pneumo_listeners.size(); ++i)
                if (player.pneumo_listeners[i] == unlink)
                    player.pneumo_listeners.erase(i);
    }
    // The hide and railgun calls leave the count alone, so a notification sent to the wrong one
    // shows as a missing count.
    void on_hide_weapon() override {}
    void railgun_check() override {}
    void check_subj() override { ++told; }
    cplayer& player;
    int told = 0;
    pneumo_listener* unlink = nullptr;
};

TEST_F(player_script, a_pneumatic_trigger_leaving_from_a_call_leaves_the_others_told_once)
{
    pneumo_counter a(*player), b(*player);
    ASSERT_TRUE(player->pneumo_listeners.push_back(&a));
    ASSERT_TRUE(player->pneumo_listeners.push_back(&b));
    // The list is a, b. Both are told, and b then erases a, which lies behind the walk, so both
    // counts stand at 1 and the list holds b alone.
    b.unlink = &a;
    player->notify_pneumo(0, true);
    EXPECT_EQ(a.told, 1);
    EXPECT_EQ(b.told, 1) << "b took a out after a was told: nobody twice";
    // Pushed back at the end, a now follows b. The second call tells b, then a, and a erases b:
    // both counts are 2. The third call finds only a, which reaches 3, and its request to erase b
    // again finds nothing.
    ASSERT_TRUE(player->pneumo_listeners.push_back(&a));
    a.unlink = &b;
    b.unlink = nullptr;
    player->notify_pneumo(0, true);
    EXPECT_EQ(b.told, 2) << "b before a in the list now: told, then taken out";
    player->notify_pneumo(0, true);
    EXPECT_EQ(a.told, 3);
    EXPECT_EQ(b.told, 2) << "b is gone";
}

TEST_F(player_script, a_gold_spend_files_minus_the_amount_by_kind)
{
    journal_trigger t(journal, "t");
    ASSERT_TRUE(player->script_triggers.gold_spend.add(&t));
    struct row {
        u8 kind;
        s32 expected[4];
    } rows[] = {{1, {-50, 0, 0, 0}}, {4, {0, -50, 0, 0}}, {2, {0, 0, -50, 0}}, {8, {0, 0, 0, -50}},
                {3, {0, 0, 0, 0}},   {0, {0, 0, 0, 0}}};
    for (const row& r : rows) {
        player->notify_gold_spend(50, r.kind);
        EXPECT_EQ(t.last_kind, r.kind);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(t.last_spend.values[i], r.expected[i]) << "kind " << int(r.kind) << " place " << i;
    }
    // The amount is stored negated. Minus INT_MIN would be 2147483648, one more than an int can
    // hold, so the result stops at 2147483647.
    EXPECT_EQ(vs::itrigger_gold_spend::money_spend::of(INT_MIN, 1).values[0], INT_MAX)
        << "the smallest amount does not overflow";
}

TEST_F(player_script, low_ammo_reaches_once_listeners_only_when_forced)
{
    journal_trigger always(journal, "always"), once(journal, "once");
    // The unforced call passes over this listener because its once() answers true; the forced call
    // reaches both, in link order.
    once.only_forced = true;
    ASSERT_TRUE(player->script_triggers.low_ammo.add(&always));
    ASSERT_TRUE(player->script_triggers.low_ammo.add(&once));
    player->notify_low_ammo(false);
    EXPECT_EQ(journal, (std::vector<std::string>{"always low ammo"}));
    journal.clear();
    player->notify_low_ammo(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"always low ammo", "once low ammo"}));
}

TEST_F(player_script, the_death_listeners_hear_the_killing_hit)
{
    journal_trigger t(journal, "t");
    ASSERT_TRUE(player->script_triggers.player_die.add(&t));
    hit_info h;
    // The hit is handed straight to die(), so the test covers the notification and not the way
    // damage is worked out. The word in the journal shows that the overload taking a hit was
    // called.
    h.power = 1;
    player->health = 0.01f;
    ASSERT_TRUE(player->die(h));
    EXPECT_EQ(journal, (std::vector<std::string>{"t died"}));
}

TEST_F(player_script, a_timed_half_speed_holds_then_goes_back_with_its_blend)
{
    // The arguments are the factor, the blend in, the time it holds and the blend out. With a
    // blend of 0 the current factors take the value at once, without a frame passing.
    player->vs_actor_movement_set(0.5f, 0, 2000, 300);
    for (float f : player->speed_current.factors)
        EXPECT_FLOAT_EQ(f, 0.5f) << "no blend: at once";
    // Nineteen frames end at 1,900 ms, before the timer of 2,000; the next two pass it. frames()
    // runs timers but not the player's own update, so after the reset the targets have changed
    // while the current factors have not begun to move.
    frames(1900);
    EXPECT_FLOAT_EQ(player->speed_target.factors[0], 0.5f) << "1,900 ms: still slowed";
    frames(200);
    for (float f : player->speed_target.factors)
        EXPECT_FLOAT_EQ(f, 1.0f) << "the reset's targets are the defaults";
    EXPECT_FLOAT_EQ(player->speed_current.factors[0], 0.5f) << "the current factors blend";
    // Blends are kept as a rate per second: 300 ms gives 1000 / 300, about 3.33.
    EXPECT_NEAR(player->vs_speed_blend, 1000.0f / 300.0f, 1e-4f);

    // A script movement holding the speeds keeps them past the timer.
    player->vs_actor_movement_set(0.5f, 0, 500, 300);
    cplayer::movement_action held;
    for (float& f : held.speed_factor)
        f = 0.25f;
    player->vs_actor_movement_set(held);
    frames(700);
    EXPECT_FLOAT_EQ(player->speed_target.factors[0], 0.25f);
    player->vs_actor_movement_reset(&held, 0);
    EXPECT_FLOAT_EQ(player->speed_current.factors[0], 1.0f) << "the action's own reset is at once with 0 ms";
    EXPECT_FALSE(player->script_movement);
}

// A script movement limits the current camera and overrides the mouse
// inertia over its blend; its own reset gives both back.
TEST_F(player_script, a_script_movement_limits_the_camera_and_sets_the_mouse_inertia_until_its_reset)
{
    // These limits are both applied to the camera and reachable through its params, which is where
    // the reset finds them again after the script's narrower ones.
    ccamera_base::static_params own;
    own.lim_yaw = {-2, 2};
    own.lim_pitch = {-1, 1};
    ccamera_base camera{gtl::weak_ptr<uobject>(player.get())};
    camera.params = &own;
    camera.set_limits(own.lim_yaw, {0, 0}, own.lim_pitch, {0, 0}, -1.0f, -1.0f);
    player->active_camera = &camera;
    const float usual = player->def_player_moust_inert();
    // Current and target start out equal, so any difference seen later comes from the script
    // movement.
    player->mouse_inert = player->mouse_inert_tgt = usual;

    cplayer::movement_action walk;
    walk.blend_time = 500;
    walk.mouse_inertion = 0.3f;
    walk.cam_limit = {-0.5f, 0.5f};
    walk.cam_limit_pitch = {-0.2f, 0.4f};
    player->vs_actor_movement_set(walk);
    EXPECT_FLOAT_EQ(player->mouse_inert_tgt, 0.3f);
    // A blend of 500 ms is a rate of 1000 / 500 = 2 per second.
    EXPECT_FLOAT_EQ(player->mouse_inert_blend, 2.0f) << "reached over the 500 ms blend";
    EXPECT_FLOAT_EQ(player->mouse_inert, usual) << "not at once";
    EXPECT_FLOAT_EQ(camera.blended_limits().yaw.y, 0.5f);
    EXPECT_FLOAT_EQ(camera.blended_limits().pitch.y, 0.4f);

    player->vs_actor_movement_reset(&walk, 0);
    EXPECT_FLOAT_EQ(player->mouse_inert, usual) << "0 ms: back at once";
    EXPECT_FLOAT_EQ(camera.blended_limits().yaw.y, 2.0f) << "the class's limits again";

    // A default action asks for neither limits nor inertia and must leave both as they are, not
    // set them to zero.
    cplayer::movement_action plain;
    player->vs_actor_movement_set(plain);
    EXPECT_FLOAT_EQ(camera.blended_limits().yaw.y, 2.0f) << "no limits asked: none set";
    EXPECT_FLOAT_EQ(player->mouse_inert_tgt, usual) << "no inertia asked: none set";
    // The camera is a local and the player belongs to the fixture, which lives longer, so the
    // pointer is cleared before the camera goes.
    player->active_camera = nullptr;
}

// Ignoring the camera's turns keeps the heading the head had when they
// began to be ignored; turning the head meanwhile does not change it.
TEST_F(player_script, ignoring_the_cameras_turns_keeps_the_heading_of_that_moment)
{
    player->head_angles(0, 0.75f, 0);
    cplayer::movement_action still;
    // The heading is taken when this flag goes from off to on. A second action that also has it
    // set is no such change, so 0.75 survives the head's turn to -1.
    still.ignore_cam_rot = true;
    player->vs_actor_movement_set(still);
    EXPECT_FLOAT_EQ(player->last_dir, 0.75f);
    player->head_angles(0, -1.0f, 0);
    player->vs_actor_movement_set(still);
    EXPECT_FLOAT_EQ(player->last_dir, 0.75f) << "already ignored: the heading stays";
    cplayer::movement_action free;
    // An action without the flag ends the ignoring. The next one that sets it is a new beginning
    // and takes the heading of that moment, -1.
    player->vs_actor_movement_set(free);
    player->vs_actor_movement_set(still);
    EXPECT_FLOAT_EQ(player->last_dir, -1.0f);
}

TEST_F(player_script, small_factors_stop_and_slow_speed_ignores_ffff)
{
    // A factor as small as 0.04 counts as a stop and becomes exactly 0. The test goes by size and
    // not by sign, as -0.3 is kept for moving backwards.
    player->vs_actor_movement_set(0.04f, 0);
    EXPECT_FLOAT_EQ(player->speed_current.factors[0], 0.0f);
    player->vs_actor_movement_set(-0.3f, 200);
    EXPECT_FLOAT_EQ(player->speed_target.factors[0], -0.3f);
    // A blend of 200 ms is 1000 / 200 = 5 per second.
    EXPECT_FLOAT_EQ(player->vs_speed_blend, 5.0f);
    player->movement_brake = 0.3f;
    player->vs_action_slow_speed(0xFFFF);
    EXPECT_FLOAT_EQ(player->movement_brake, 0.3f);
    // A time in milliseconds sets the brake to full and lets it fall at 1000 / 250 = 4 per second.
    // The value 0xFFFF before it leaves the brake at 0.3, where an ordinary time would have set it
    // to 1.
    player->vs_action_slow_speed(250);
    EXPECT_FLOAT_EQ(player->movement_brake, 1.0f);
    EXPECT_FLOAT_EQ(player->movement_brake_decr, 4.0f);
    // The reset stops the decrease by setting its rate to 0.
    player->vs_action_slow_speed_reset();
    EXPECT_FLOAT_EQ(player->movement_brake_decr, 0.0f);
}

TEST_F(player_script, random_controls_fill_and_shuffle_once)
{
    player->vs_set_rnd_ctrls(true);
    std::vector<u32> first(player->rnd_ctrl, player->rnd_ctrl + 6);
    // The order after the shuffle cannot be foretold, so a sorted copy is compared: no action may
    // be lost or doubled, or the player could not perform it while the controls are mixed.
    std::vector<u32> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<u32>{1, 2, 3, 4, 11, 12})) << "the six actions, each once";
    // Scripts may switch this on repeatedly. A new shuffle on each call would change the controls
    // under the player's hands.
    player->vs_set_rnd_ctrls(true);
    EXPECT_EQ(std::vector<u32>(player->rnd_ctrl, player->rnd_ctrl + 6), first) << "already on: no second shuffle";
    player->vs_set_rnd_ctrls(false);
    EXPECT_EQ(player->flags0 & player_flags0::rnd_ctrls, 0);
    EXPECT_EQ(std::vector<u32>(player->rnd_ctrl, player->rnd_ctrl + 6), first) << "off keeps the table";
}

TEST_F(player_script, leans_follow_the_detected_side)
{
    player->target_lean_state = 0;
    EXPECT_EQ(player->vs_action_lean_on(4), 0) << "nothing detected";
    // With side 2 detected, asking for 1 is refused, while 4 accepts the side that is there: the
    // allowed state becomes 2, the detected value, and not the 4 that was passed.
    player->target_lean_state = 2;
    EXPECT_EQ(player->vs_action_lean_on(1), 0);
    EXPECT_EQ(player->vs_action_lean_on(4), 1);
    EXPECT_EQ(player->allowed_lean_state, 2);
    EXPECT_FALSE(player->vs_action_lean_off(4)) << "a side is still detected";
    player->target_lean_state = 0;
    // With nothing detected, leaning off depends on the present lean: the request for 2 does not
    // fit state 1 and changes nothing, the request for 1 does and clears the allowed state.
    player->lean_state = 1;
    EXPECT_FALSE(player->vs_action_lean_off(2));
    EXPECT_TRUE(player->vs_action_lean_off(1));
    EXPECT_EQ(player->allowed_lean_state, 0);
}

TEST_F(player_script, a_script_move_marks_the_player_and_clear_use_forgets_the_object)
{
    gtl::intrusive_ptr<script_player> used{new script_player}, kept{new script_player};
    // The slots used are 2 and 5 with empty ones before and between them, so the search has to go
    // past empty entries and may not end at the first.
    player->used_ring[2] = gtl::weak_ptr<uobject>(used.get());
    player->used_ring[5] = gtl::weak_ptr<uobject>(kept.get());
    player->vs_clear_use(used.get());
    EXPECT_EQ(player->used_ring[2].get(), nullptr);
    EXPECT_EQ(player->used_ring[5].get(), kept.get());
    EXPECT_TRUE(player->already_used(kept.get()));
    EXPECT_FALSE(player->already_used(used.get()));

    uobject::vs_move_params params;
    params.flags = 0x01;
    player->vs_move(m4f_identity, {1, 2, 3}, params, serializable_vs_callback());
    EXPECT_NE(player->flags0 & player_flags0::script_move, 0);
    EXPECT_FLOAT_EQ(player->xform.c.x, 1.0f);
    EXPECT_FLOAT_EQ(player->xform.c.z, 3.0f);
}

TEST_F(player_script, a_script_move_keeps_the_heads_turn_while_the_camera_rides_with_a_share)
{
    support::controlling_level level;
    level.controlled = player.get();
    g_level = &level;
    gtl::intrusive_ptr<script_player> carrier{new script_player};
    carrier->health = 1;
    ccamera_base camera{gtl::weak_ptr<uobject>(player.get())};
    // Attached to the carrier, the camera applies its rotation share, which decides whether
    // vs_move adds the head's turn back.
    camera._att_entity = gtl::weak_ptr<uobject>(carrier.get());
    player->active_camera = &camera;
    struct row {
        float share;
        float head_yaw_after;
    };
    // Head 1.0 against a body at 0.2: the turn 0.8 is added again after the
    // move with a share other than 1; a full share leaves the head.
    for (const row& r : {row{0.5f, 1.8f}, row{1.0f, 1.0f}}) {
        camera._use_rotation = r.share;
        player->head = {0, 1.0f, 0};
        player->body_angles = {0, 0.2f, 0};
        player->vs_move(m4f_identity, {0, 0, 0}, uobject::vs_move_params{}, serializable_vs_callback());
        EXPECT_NEAR(player->head.y, r.head_yaw_after, 1e-5f) << r.share;
    }
    // The same sum as above with the body at 0.2: the turn is 2.8, the new yaw 5.8, and less one
    // full turn it comes to about -0.483.
    player->head = {0, 3.0f, 0};
    camera._use_rotation = 0.5f;
    player->vs_move(m4f_identity, {0, 0, 0}, uobject::vs_move_params{}, serializable_vs_callback());
    EXPECT_NEAR(player->head.y, 5.8f - 2 * 3.14159265f, 1e-4f) << "wrapped into -pi..pi";
    // The camera, the carrier and the level are locals, while the player lives on in the fixture;
    // neither pointer may outlast the test.
    player->active_camera = nullptr;
    g_level = nullptr;
}

// A level whose suit table holds one suit, id 2.
class suit_level final : public igame_level {
public:
    const str_shared& name() const override { return str_shared::empty; }
    uobject* controlled_entity() const override { return nullptr; }
    uobject* player() const override { return nullptr; }
    dialog_mode& dialog() override { return m_dialog; }
    // Null for an index the table lacks. The last case of the next test wears suit 7 to get this
    // answer.
    const suit_type_rec* suit_type(u32 index) const override { return index == 2 ? &suit : nullptr; }
    suit_type_rec suit;

private:
    support::quiet_dialog m_dialog;
};

TEST_F(player_script, a_worn_suit_sets_the_luminosity_and_the_step_sounds_of_its_mode)
{
    suit_level level;
    // Each move gets a pair, the usual sound and the survival one, numbered so that a result names
    // its place: 10 is the usual sound of move 0, 21 the survival sound of move 1, and 15 and 16
    // the usual ones of moves 5 and 6.
    for (u32 m = 0; m < suit_type_rec::move_count; ++m)
        level.suit.sound_types[m] = {10 + m, 20 + m};
    level.suit.luminocity = 0.4f;
    level.suit.timer_locator = str_shared("suit_watch");
    g_level = &level;
    // The body's graph: a runner that records the requests sent to it.
    object_test::test_scripted body_graph;
    player->on_scripted(&body_graph, nullptr, nullptr, nullptr);
    // Wearing a suit only notes its number. The table is read in serial_update_suit(), which
    // applies the luminosity, the locator and the sounds.
    player->vs_action_wear_suit(2);
    EXPECT_EQ(player->suit_type, 2u);
    player->serial_update_suit();
    ASSERT_EQ(body_graph.requests.size(), 1u) << "the body's graph is asked for the new model's action";
    EXPECT_EQ(body_graph.requests[0].name, str_shared("player"));
    EXPECT_TRUE(body_graph.requests[0].end.empty()) << "untracked";
    // The recorder is taken off here, so the later suit updates are not sent to it.
    player->on_scripted(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(player->suit_luminocity, 0.4f);
    EXPECT_EQ(player->items().timer().locator(), str_shared("suit_watch")) << "both watches sit at the suit's locator";
    EXPECT_EQ(player->items().timer_Oska().locator(), str_shared("suit_watch"));
    EXPECT_EQ(player->sound_type_walk(), 10u);
    EXPECT_EQ(player->sound_type_landing(0), 15u);
    EXPECT_EQ(player->sound_type_landing(100), 16u) << "a loud landing";
    // The mode is global and is switched off again right after the update, yet the run sound stays
    // 21. The choice is thus made when the suit is updated and kept, not made anew when a sound is
    // asked for.
    net_core::net_survival_mode(true);
    player->serial_update_suit();
    net_core::net_survival_mode(false);
    EXPECT_EQ(player->sound_type_run(), 21u) << "the survival sounds in survival mode";
    player->suit_type = 7;
    // The stored suit's value is changed as well, so a lookup that fell back to suit 2 would show
    // 0.9 instead of the old 0.4.
    level.suit.luminocity = 0.9f;
    player->serial_update_suit();
    EXPECT_FLOAT_EQ(player->suit_luminocity, 0.4f) << "a suit the table lacks changes nothing";
    g_level = nullptr;
}

// A font that keeps the lines queued at its cursor.
class statistics_font final : public urender::font {
public:
    void set_color(u32) override {}
    void reset_size() override {}
    float get_size(bool) const override { return 1; }
    void set_h_alignment(urender::h_alignment) override {}
    void out_set(float, float) override {}
    bool out_prev(const char*, ...) override { return true; }
    void out(float, float, const char*, ...) override {}
    void render(rendermode, int) override {}
    // Keeps the finished text and not the format, so tests can compare what would be drawn. A line
    // beyond 127 characters is cut to fit the buffer. Text sent through the other output calls is
    // ignored.
    bool out_next(const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        char line[128];
        std::vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        lines.emplace_back(line);
        return true;
    }
    std::vector<std::string> lines;
};

// The debug statistics: light, health and stamina, slow motion, and the
// distance picked along the view only when something lies on it (nothing
// does here); no level, no lines.
TEST_F(player_script, the_statistics_show_light_health_stamina_and_slow_motion)
{
    statistics_font font;
    player->_statistics(font);
    EXPECT_TRUE(font.lines.empty()) << "no level";

    suit_level level;
    g_level = &level;
    player->health = 0.5f;
    player->stamina = 0.25f;
    player->_statistics(font);
    // Cleared before the ASSERT, which leaves the test at once when it fails and would otherwise
    // leave the global pointing at a dead local.
    g_level = nullptr;
    ASSERT_EQ(font.lines.size(), 3u) << "nothing picked along the view";
    // rfind with position 0 tests for a beginning. The figure behind the label is left open, while
    // the health line is compared in full.
    EXPECT_EQ(font.lines[0].rfind("luminosity:     ", 0), 0u) << font.lines[0];
    EXPECT_EQ(font.lines[1], "health/stamina: 0.50/0.25");
    EXPECT_EQ(font.lines[2].rfind("slowmo:         ", 0), 0u) << font.lines[2];
}

TEST_F(player_script, standing_still_unaimed_the_dispersion_is_the_base)
{
    // The player stands still, so the velocity factor of 3 adds nothing and the plain base or
    // aimed value comes through.
    record.disp_base = 0.7f;
    record.disp_aim = 0.2f;
    record.disp_vel_factor = 3;
    record.disp_crouch_factor = 1;
    record.disp_crouch_no_acc_factor = 1;
    EXPECT_FLOAT_EQ(player->weapon_accuracy(0), 0.7f);
    EXPECT_FLOAT_EQ(player->weapon_accuracy(1), 0.2f);
    player->state_real = player_state::crouch;
    // A crouch factor of 1 doubles the dispersion: the two factors take 0.7 to 1.4 and then to
    // 2.8.
    EXPECT_FLOAT_EQ(player->weapon_accuracy(0), 0.7f * 2 * 2) << "crouched and not running";
}

TEST_F(player_script, achievements_saturate_and_unknown_names_are_never_kept)
{
    // The row with a null name ends the table. The table is static because xbox_state goes on
    // using it after the call, until it is set back to null at the end.
    static const achievement_token table[] = {{"ach_demo", 3}, {nullptr, 0}};
    xbox_state::set_achievement_table(table);
    const str_shared name("ach_demo");
    EXPECT_FALSE(player->update_achievement(str_shared("ach_nowhere"), 10, 1));
    EXPECT_TRUE(player->achievement_data.empty()) << "neither table lists it";
    // The arguments are the border and the step. INT_MAX - 1 stays one short of the border, so
    // this call answers false, and the 5 of the next would pass the largest int; the sum stops at
    // INT_MAX, which is the border, and the achievement is finished.
    EXPECT_FALSE(player->update_achievement(name, INT_MAX, INT_MAX - 1));
    EXPECT_TRUE(player->update_achievement(name, INT_MAX, 5)) << "saturates at the border instead of wrapping";
    ASSERT_EQ(player->achievement_data.size(), 1u);
    EXPECT_EQ(player->achievement_data[0].value, INT_MAX);
    // A step of 0 is a reset for an unfinished achievement, as shown below, but must not undo a
    // finished one.
    EXPECT_FALSE(player->update_achievement(name, INT_MAX, 0)) << "a finished one stays finished";
    EXPECT_EQ(player->achievement_data[0].value, INT_MAX);
    EXPECT_TRUE(player->check_achievement(name, INT_MAX));

    // Set by hand to 4 of 10, an unfinished state, since the entry above is finished and would no
    // longer react to a reset.
    player->achievement_data[0].value = 4;
    player->achievement_data[0].border = 10;
    EXPECT_FALSE(player->update_achievement(name, 10, 0));
    EXPECT_EQ(player->achievement_data[0].value, 0) << "increment 0 resets an unfinished one";
    EXPECT_FALSE(player->update_achievement(name, 10, -1));
    EXPECT_EQ(player->achievement_data[0].value, 0) << "a step back stops at no progress";
    xbox_state::set_achievement_table(nullptr);
}

TEST_F(player_script, the_profile_side_of_achievements_follows_the_tables)
{
    static const achievement_token table[] = {{"ach_demo", 3}, {nullptr, 0}};
    xbox_state::set_achievement_table(table);
    EXPECT_FALSE(player->check_profile_ach(str_shared("ach_nowhere")));
    // Marking an unlisted name must leave no trace; if it were stored, the check that follows
    // would answer true.
    player->mark_profile_ach(str_shared("ach_nowhere"));
    EXPECT_FALSE(player->check_profile_ach(str_shared("ach_nowhere"))) << "a name no table lists is never marked";
    EXPECT_FALSE(player->check_profile_ach(str_shared("ach_demo"))) << "listed, not unlocked yet";
    xbox_state::set_achievement_table(nullptr);
}

TEST_F(player_script, the_small_services_answer_as_the_book_says)
{
    record.convergence = 0.3f;
    player->current_params(record);
    EXPECT_FLOAT_EQ(player->convergence(), 0.3f) << "no active item: the class's convergence";
    EXPECT_TRUE(player->ammo_spend(7, 3, 0));

    _vector at = {0, 0, 0, 1};
    // Asking before a position was given answers false. A position given once is handed out once,
    // so one fire is not placed twice.
    EXPECT_FALSE(player->flamethrower_fire_pos(at));
    player->make_fucking_hell({1, 2, 3, 1}, 9);
    ASSERT_TRUE(player->flamethrower_fire_pos(at));
    EXPECT_FLOAT_EQ(at.y, 2);
    EXPECT_FALSE(player->flamethrower_fire_pos(at)) << "the position is taken once";

    // An object the AI sees counts once the complete brain looks at it.
    gtl::intrusive_ptr<script_player> made(new script_player);
    script_player& other = *made;
    // The visibility is changed through this local later in the test, as the object reads it by
    // pointer.
    uobject::static_params seen;
    seen.visible_for_ai = 1;
    other.params = &seen;
    player->brain(std::make_unique<player_brain_unit>());
    // The object is visible to the AI, but the new brain has no interest in it yet, so both
    // conditions have to hold before the answer is true.
    EXPECT_FALSE(player->is_valid_for_me(&other));
    player->brain()->memory.visual()->add_interest(gtl::weak_ptr<uobject>(&other), 0xFFFF, 10, 1, 1, 0, 0, {}, nullptr);
    EXPECT_TRUE(player->is_valid_for_me(&other));
    // Dropping the sound part leaves the visual interest in place, yet the answer turns false: the
    // memory must be complete before it is consulted.
    player->brain()->memory.drop(base_memory_manager::sound_part);
    EXPECT_FALSE(player->is_valid_for_me(&other)) << "an incomplete memory answers nothing";
    seen.visible_for_ai = 0;
    // A new brain, as the old one lost a part and would answer false for that reason alone. With
    // the interest added again, hiding from the AI is the one thing that differs.
    player->brain(std::make_unique<player_brain_unit>());
    player->brain()->memory.visual()->add_interest(gtl::weak_ptr<uobject>(&other), 0xFFFF, 10, 1, 1, 0, 0, {}, nullptr);
    EXPECT_FALSE(player->is_valid_for_me(&other)) << "nor does an object hidden from the AI";
    player->brain(nullptr);
    // The params local is destroyed before the object, which was declared earlier, so the pointer
    // is taken back first.
    other.params = nullptr;
}

// The watch's figures: the script delay runs down by the frame times its
// boost (whole milliseconds, never below 0), else the gas mask's.
TEST_F(player_script, the_watch_runs_the_script_delay_down_by_its_boost)
{
    struct step {
        u32 time;
        float boost;
        u32 delta_ms;
        u32 left, seconds;
    };
    // The loss is the frame time by the boost, cut to whole milliseconds: 1001 x 0.5 is 500.5, so
    // 2000 becomes 1499. It stops at 0 when 500 is taken from 100. A negative boost adds time, and
    // 400 more than UINT32_MAX - 10 stops at UINT32_MAX instead of wrapping. Seconds are rounded
    // down, so 900 ms shows as 0.
    for (const step& c : {step{4500, 1, 16, 4484, 4}, step{1500, 2, 300, 900, 0}, step{100, 1, 500, 0, 0},
                          step{2000, 0.5f, 1001, 1499, 1}, step{UINT32_MAX - 10, -4, 100, UINT32_MAX, UINT32_MAX / 1000}}) {
        player->delay_timer = {c.time, true, c.boost};
        // The outputs start with values that are wrong for every row, so one that is left
        // unwritten is noticed.
        u32 seconds = 7, mode = 7;
        bool spend = true;
        player->update_timer_info(c.delta_ms, seconds, spend, mode);
        EXPECT_EQ(player->delay_timer.time, c.left) << c.time << " by " << c.delta_ms << " x " << c.boost;
        EXPECT_EQ(seconds, c.seconds) << c.time;
        EXPECT_FALSE(spend);
        EXPECT_EQ(mode, 2u);
    }
    // With the delay off the figures come from the gas mask. Without a mask the time and mode are
    // 0, but the spending flag is still passed on.
    player->delay_timer.on = false;
    player->spend_filters = true;
    u32 seconds = 7, mode = 7;
    bool spend = false;
    player->update_timer_info(100, seconds, spend, mode);
    EXPECT_EQ(seconds, 0u) << "no mask worn: no filter time";
    EXPECT_TRUE(spend);
    EXPECT_EQ(mode, 0u) << "no mask worn";
}

// The aim-assist records wear off by the frame's time at the class's
// reduction (the transform step's second step).
TEST_F(player_script, hit_statistics_wear_off_at_the_assist_reduction)
{
    record.mp_assist_reduce = 2;
    player->current_params(record);
    gtl::intrusive_ptr<script_player> shooter(new script_player);
    // Both record holders are null at first, and the step has to pass over them.
    player->process_hit_stats(1) /* no records yet */;
    player->received_damage = std::make_unique<hit_stats>();
    player->dealt_damage = std::make_unique<hit_stats>();
    player->received_damage->add(gtl::weak_ptr<uobject>(shooter.get()), 1.0f);
    player->dealt_damage->add(gtl::weak_ptr<uobject>(shooter.get()), 3.0f);
    // A quarter of a second at a reduction of 2 takes 0.5 from each value: 1 becomes 0.5 and 3
    // becomes 2.5. After the second step the first value is exactly 0, which is enough for its
    // record to be dropped, while the other stands at 2.
    player->process_hit_stats(0.25f);
    ASSERT_EQ(player->received_damage->stats().size(), 1u);
    EXPECT_FLOAT_EQ(player->received_damage->stats()[0].value, 0.5f);
    EXPECT_FLOAT_EQ(player->dealt_damage->stats()[0].value, 2.5f);
    player->process_hit_stats(0.25f);
    EXPECT_EQ(player->received_damage->stats().size(), 0u) << "worn off: dropped";
    ASSERT_EQ(player->dealt_damage->stats().size(), 1u);
    EXPECT_FLOAT_EQ(player->dealt_damage->stats()[0].value, 2.0f);
}

// The network class's change reaches the inventory.
TEST_F(player_script, a_changed_network_class_updates_the_inventorys_restrictions)
{
    struct class_inventory final : inventory {
        void update_class_restrictions() override { ++updates; }
        int updates = 0;
    };
    // Overrides the accessor through which the player reaches its inventory, so the counting one
    // is found. The accessor is const but returns a pointer that can be written through, hence the
    // cast.
    struct classed_player : cplayer {
        ::inventory* player_inventory() const override { return const_cast<class_inventory*>(&items); }
        class_inventory items;
    };
    gtl::intrusive_ptr<uobject_t<classed_player, 0, 25>> classed(new uobject_t<classed_player, 0, 25>);
    classed->on_mp_class_changed();
    EXPECT_EQ(classed->items.updates, 1);
    player->on_mp_class_changed();
}

// The player keeps only profile properties (32-bit rows of the game's
// property table): their values come from and go to the profile; a script
// property of another name is never kept by the player.
TEST_F(player_script, the_player_keeps_profile_properties_and_the_profile_holds_their_values)
{
    // The game is a global that other tests may have set, so the former value is kept and put back
    // before the local game goes.
    igame* const before = g_game;
    cgame game;
    g_game = &game;
    std::unique_ptr<xbox_state> made;
    // An existing profile is shared and used as it is; a new one is made only when there is none.
    // Because it may be shared, the property is removed first, so that the value starts from 0
    // whatever ran before.
    if (!xbox_state::instance)
        made = std::make_unique<xbox_state>();
    xbox_state& profile = *xbox_state::instance;
    const str_shared points("VICTORY_POINTS"), score("LEADERBOARD_SCORE"), plain("door_opened");
    const u32 points_id = 0x10000001;
    profile.remove_property(points_id);

    ASSERT_NE(player->find_property(points), nullptr) << "a profile property is added to the list";
    EXPECT_EQ(player->find_property(points)->value, 0);
    // The profile is changed without the player's knowledge. The next find_property must fetch the
    // 12 and not answer the 0 it kept.
    ASSERT_TRUE(profile.set_property(points_id, 12));
    EXPECT_EQ(player->find_property(points)->value, 12) << "refreshed from the profile";
    EXPECT_TRUE(player->set_property(points, 30));
    s32 value = 0;
    ASSERT_TRUE(profile.get_property(points_id, value));
    EXPECT_EQ(value, 30) << "a set reaches the profile";
    EXPECT_TRUE(player->get_profile_prop(points, value));
    EXPECT_EQ(value, 30);
    EXPECT_TRUE(player->set_profile_prop(points, 31));
    EXPECT_EQ(player->find_property(points)->value, 31);

    EXPECT_EQ(player->find_property(plain), nullptr);
    EXPECT_FALSE(player->set_property(plain, 1)) << "the player keeps no script property";
    EXPECT_EQ(player->find_property(score), nullptr) << "a 64-bit row is no profile property";
    EXPECT_FALSE(player->get_profile_prop(plain, value));
    EXPECT_FALSE(player->remove_profile_prop(score));
    // An entry of another name that got into the list (the human's own
    // call) is dropped when asked for.
    ASSERT_NE(player->add_property_inner(plain, 5), nullptr);
    EXPECT_EQ(player->find_property(plain), nullptr);
    EXPECT_EQ(player->find_property_inner(plain), nullptr);

    EXPECT_TRUE(player->remove_property(points));
    // Searched with the inner call on purpose: find_property would add the name again with 0, as
    // at the start of this test, and the removal could not be seen.
    EXPECT_EQ(player->find_property_inner(points), nullptr);
    EXPECT_FALSE(profile.get_property(points_id, value)) << "removed from the profile as well";
    g_game = before;
}

TEST(human_properties, a_missing_name_reads_as_a_new_0_and_removing_always_answers_true)
{
    gtl::intrusive_ptr<uobject_t<net_human, 0, 25>> body(new uobject_t<net_human, 0, 25>);
    // Starts at 7 so that the 0 is known to be written by the call. Reading the missing name also
    // makes its entry, which set_property then reuses, so the list holds one.
    s32 value = 7;
    EXPECT_TRUE(body->get_property(str_shared("alarm"), value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(body->set_property(str_shared("alarm"), 3));
    ASSERT_EQ(body->properties.size(), 1u) << "one entry for the name";
    EXPECT_EQ(body->properties[0].value, 3);
    EXPECT_TRUE(body->remove_property(str_shared("alarm")));
    EXPECT_TRUE(body->properties.empty());
    EXPECT_TRUE(body->remove_property(str_shared("alarm")));
}

TEST_F(player_script, points_seen_items_and_grenade_times)
{
    // The points add up under different names: 30 and 15 pass a demand for 45 but not for 46.
    player->add_points_data(30, str_shared("a"));
    player->add_points_data(15, str_shared("b"));
    EXPECT_TRUE(player->check_private_data(45));
    EXPECT_FALSE(player->check_private_data(46));

    EXPECT_TRUE(player->is_weapon_item_new(3, 77));
    // Seen items are kept as bits, one mask per second argument: 3 sets bit 3 for 77, and 35 falls
    // on the same bit because 35 - 32 = 3. Neither another item nor 78 is affected.
    player->set_weapon_item_as_seen(3, 77);
    EXPECT_FALSE(player->is_weapon_item_new(3, 77));
    EXPECT_FALSE(player->is_weapon_item_new(35, 77)) << "bits wrap at 32";
    EXPECT_TRUE(player->is_weapon_item_new(4, 77));
    EXPECT_TRUE(player->is_weapon_item_new(3, 78));

    gtl::intrusive_ptr<script_player> npc{new script_player};
    npc->friend_type = 2;
    player->friend_type = 3;
    // The friend types differ, so the throw starts the enemy time. At 10,000 ms the thrown warning
    // is not given, yet a new throw is barred all the same: the two questions use the same time
    // with different rules.
    record.timeout_grenade_enemy = 10000;
    player->notify_grenade_thrown(npc.get());
    EXPECT_FALSE(player->grenade_thrown(npc.get())) << "a timeout below 15,000 ms";
    EXPECT_FALSE(player->can_throw_grenade(npc.get()));
    record.timeout_grenade_enemy = 40000;
    player->notify_grenade_thrown(npc.get());
    EXPECT_TRUE(player->grenade_thrown(npc.get()));
    EXPECT_FALSE(player->can_throw_grenade(nullptr));
    // Equal friend types make the thrower a friend, whose time was never started here.
    npc->friend_type = 3;
    EXPECT_TRUE(player->can_throw_grenade(npc.get())) << "a friend has its own time, not running";
}

// Money boxes carried by the player: a box made by the class registry's
// manager holds `count` of the money ammunition.
class money_boxes : public player_script {
protected:
    using ammo_manager = object_manager<weapon_ammo, 1, 25>;
    // The money is the inventory's: the body that carries the boxes is
    // one that takes control and so holds the player's inventory.
    using carrier_player = uobject_t<player_new, 0, 25>;
    // The level must be in place before the body takes control, and the destructor undoes both in
    // reverse order.
    money_boxes()
    {
        g_level = &level;
        body->init_control();
    }
    ~money_boxes() override
    {
        body->deinit_control();
        g_level = nullptr;
    }
    gtl::intrusive_ptr<weapon_ammo> carried_box(s32 count)
    {
        static const vfx::ammo_record_fields money = {.cartridge = {.flags0 = 0x10}};
        // The record is loaded on the first box only; a second box in the same test uses the
        // cached one.
        if (records.cached() == 0) {
            const vfx::bytes data = vfx::ammo_static_record(money);
            records.load_static_data({CLSID_AMMO, 1},
                                     create_u_archive_stream(support::owning_reader(data.data(), data.size())));
        }
        gtl::intrusive_ptr<weapon_ammo> box(static_cast<weapon_ammo*>(records.object_instance(1)));
        // The count is set before the box gets its parent. Joining the inventory pours the box
        // into one already carried, so a count set afterwards would miss that.
        box->box_curr(count);
        box->set_parent(gtl::weak_ptr<uobject>(body.get()), parent_context{});
        return box;
    }
    support::player_level level;
    ammo_manager records{CLSID_AMMO};
    gtl::intrusive_ptr<carrier_player> body{new carrier_player};
};

TEST_F(money_boxes, paying_50_from_boxes_of_30_and_40_leaves_20)
{
    // The boxes are made in the order written, so the 40 are poured into the first, which then
    // holds 70.
    const auto first = carried_box(30), second = carried_box(40);
    ASSERT_EQ(body->money_count(), 70);
    EXPECT_EQ(first->box_curr(), 70) << "the player's inventory pours a box into the one of its kind it carries";
    body->money_spend(0);
    EXPECT_EQ(body->money_count(), 70) << "a spend of 0 visits nothing";
    body->money_spend(50);
    EXPECT_EQ(first->box_curr(), 20);
    EXPECT_EQ(body->money_count(), 20);
    // The 20 left are taken and the other 10 are not owed: the box stops at 0 and does not go
    // negative.
    body->money_spend(30);
    EXPECT_EQ(first->box_curr(), 0) << "more than carried: what is there is paid, the rest stays unpaid";
    // The boxes leave the body while it and its inventory still exist, before the fixture gives up
    // control.
    first->set_parent(gtl::weak_ptr<uobject>(), parent_context{});
    second->set_parent(gtl::weak_ptr<uobject>(), parent_context{});
}

TEST(player_hud_projection, is_answered_by_value_from_its_inputs)
{
    // The angle is in degrees and vertical: 1 / tan(45) = 1 scales y, and the aspect of 2 halves
    // that to 0.5 for x. Depth is scaled by far / (far - near) = 100 / 99.9.
    const _matrix a = hud_projection(90, 2, 0.1f, 100);
    EXPECT_NEAR(a.i.x, 0.5f, 1e-5f);
    EXPECT_NEAR(a.j.y, 1.0f, 1e-5f);
    EXPECT_NEAR(a.k.z, 100 / 99.9f, 1e-5f);
    EXPECT_FLOAT_EQ(a.k.w, 1);
    EXPECT_NEAR(a.c.z, -0.1f * 100 / 99.9f, 1e-5f);
    const _matrix b = hud_projection(60, 1, 0.1f, 100);
    EXPECT_NEAR(a.i.x, 0.5f, 1e-5f) << "a later call leaves the first answer alone";
    // At 60 degrees the scale is 1 / tan(30), about 1.732, so a narrower angle magnifies.
    EXPECT_GT(b.j.y, 1.7f);
}

TEST_F(player_script, the_players_own_reset_puts_the_weapon_up_for_the_next_level)
{
    // Both flags are set beforehand, since they would otherwise pass without the reset doing
    // anything.
    player->weapon_lowered_for_friend = true;
    player->friend_idle_wait = true;
    player->nl_player_resets(1);
    EXPECT_FALSE(player->weapon_lowered_for_friend);
    EXPECT_FALSE(player->friend_idle_wait);
}

TEST(player_next_level, without_a_player_only_the_log_line)
{
    support::log_capture log;
    // This is the free function and not the player's method of the same name. It has to find the
    // player itself, and with none it answers 0 after logging.
    EXPECT_EQ(nl_player_resets(0), 0);
    EXPECT_TRUE(log.has("!G nextlevel: cannot find player"));
}

} // namespace player_script_cases
