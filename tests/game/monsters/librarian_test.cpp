// The librarian's brain on a hand-moved clock: the aggression timers (the
// visual script's attack_timer with its clamp, force and restart rules, the
// time left), the gaze build-up while the player looks away, the gaze cone,
// the same-floor test, the saved idle interval of its displays, the state
// told to its listeners (once per change, over a copy, and from a save),
// the draws of empty ranges and its save data; a grenade warning of its
// squad counts as a light hit.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "ai/scripts/ai_script.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game/monsters/librarian/itrigger_librarian_state.h"
#include "game/monsters/librarian/librarian_brain_unit.h"
#include "game/monsters/librarian/librarian_scripted_task.h"
#include "game/monsters/plain_monsters.h"
#include "game_data/monster_writer.h"
#include "ai/npc_data_writer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/level/igame_level.h"

namespace librarian_cases {

using librarian_body = uobject_t<librarian, 0, 25>;
using object_ref = gtl::weak_ptr<uobject>;
using lb = librarian_brain_unit;

// Records what it hears; may leave the brain's vector while it is told.
class listener final : public vs::itrigger_librarian_state {
public:
    // Notes the state first and leaves afterwards, so a listener that goes has still heard the
    // state it left on.
    void on_event(lb::e_librarian_states s) override
    {
        heard.push_back(s);
        // The removal happens in the middle of the brain's round of calls; null means the listener
        // stays.
        if (leave_from)
            leave_from->remove_listener(this);
    }
    std::vector<u32> heard;
    lb* leave_from = nullptr;
};

// A librarian with its own brain, and a second one as its enemy, both on one plain monster record.
// Times are set on the brain directly, and the tests call its steps one by one instead of running
// whole updates.
class librarian_brain : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_entities = &registry;
        g_level = &level;
        clock.advance(5000);
        body->params = &record;
        body->health = 100;
        body->_construct();
        // The brain is reached through its general kinds; a null at either step ends as a null
        // brain and stops at the assert.
        monster_brain_unit* mind = body->base_brains() ? body->base_brains()->is_monster_brains() : nullptr;
        brain = mind ? mind->is_librarian_brains() : nullptr;
        ASSERT_NE(brain, nullptr) << "the librarian thinks with its own brain";
        foe->params = &record;
        foe->health = 100;
        foe->_construct();
        // The cap for the aggression gained while the player looks away; the gaze test's numbers
        // follow from it.
        brain->not_look_agression_time = 3000;
    }
    void TearDown() override
    {
        g_level = nullptr;
        g_entities = nullptr;
    }
    u32 now() const { return engine.timing().engine_time(); }
    // Places the foe and makes it the enemy in one go. The brain's reference is weak; the fixture
    // is what keeps the foe alive.
    void enemy_at(float x, float y, float z)
    {
        foe->xform.c = {x, y, z, 1};
        brain->enemy = object_ref(foe.get());
    }

    level_test::manual_clock clock;
    entities_core registry;
    support::frame_level level;
    monster::static_params record;
    gtl::intrusive_ptr<librarian_body> body{new librarian_body};
    gtl::intrusive_ptr<librarian_body> foe{new librarian_body};
    lb* brain = nullptr;
};

TEST_F(librarian_brain, it_answers_the_newer_graph_version_and_starts_in_no_state)
{
    EXPECT_STREQ(body->vss_ver(), "vss_ver_7");
    EXPECT_EQ(brain->librarian_state, lb::none);
    // The cosine of 15 degrees, which is half the angle of the gaze cone's opening.
    EXPECT_FLOAT_EQ(brain->attack_dot(), 0.9659258f);
    EXPECT_STREQ(brain->librarian_task().debug_info(), "ai_scripted");
}

TEST_F(librarian_brain, the_visual_script_s_attack_timer_clamps_forces_and_respects_the_blocked_restart)
{
    // Both zero rows start with 4000 ms running, and both stop it; only the forced one also moves
    // the state to Alerted. The blocked rows differ in what is left: without a running period
    // nothing happens, with one the call still returns false but the state becomes Attack and the
    // bit goes, and force starts the new period despite the block.
    const struct {
        const char* name;
        u32 ms;
        bool force;
        u32 blocked_for;   // can_not_attack_timer = now + this (0: not blocked)
        u32 running_for;   // can_attack_timer = now + this before the call (0: unset)
        bool result;
        u32 left_after;    // can_attack_timer - now after the call (0: unset)
        u32 state_after;
        bool cannot_attack_after;
    } cases[] = {
        {"2,000,000 ms is 1,000,000", 2000000, false, 0, 0, true, 1000000, lb::Attack, false},
        {"a forced 0 calms it", 0, true, 0, 4000, true, 0, lb::Alerted, true},
        {"an unforced 0 stops the period", 0, false, 0, 4000, true, 0, lb::none, true},
        {"blocked, unforced: nothing", 1000, false, 500, 0, false, 0, lb::none, true},
        {"blocked, a period runs: Attack", 1000, false, 500, 4000, false, 4000, lb::Attack, false},
        {"blocked, forced", 1000, true, 500, 0, true, 1000, lb::Attack, false},
    };
    for (const auto& c : cases) {
        // State, bit and both timers are set anew for each case, so no row inherits the Attack or
        // the cleared bit of the one before.
        brain->state(lb::none);
        // Set beforehand, so that a row expecting false shows the call clearing it.
        brain->preconds.set(ai::precond_cannot_attack);
        // Zero has to stay zero, as it means unset; now() + 0 would be a timer that ends at this
        // moment.
        brain->can_not_attack_timer = c.blocked_for ? now() + c.blocked_for : 0;
        brain->can_attack_timer = c.running_for ? now() + c.running_for : 0;
        EXPECT_EQ(brain->attack_timer(c.ms, c.force), c.result) << c.name;
        // The same rule when reading: an unset timer is reported as 0 and not as a difference from
        // now.
        EXPECT_EQ(brain->can_attack_timer ? brain->can_attack_timer - now() : 0, c.left_after) << c.name;
        EXPECT_EQ(brain->librarian_state, c.state_after) << c.name;
        EXPECT_EQ(brain->preconds.test(ai::precond_cannot_attack), c.cannot_attack_after) << c.name;
    }
}

TEST_F(librarian_brain, the_time_left_is_zero_for_an_expired_period_and_one_a_million_ms_ahead)
{
    // A period that ended 1 ms ago gives 0xFFFFFFFF as a u32 difference, so a huge remainder has
    // to read as nothing left. The limit is a million: 999,999 ahead is returned whole, 1,000,000
    // ahead is 0, and so is an unset timer.
    const struct {
        u32 end;
        u32 left;
    } cases[] = {{now() - 1, 0}, {now() + 1000000, 0}, {now() + 999999, 999999}, {now() + 5000, 5000}, {0, 0}};
    for (const auto& c : cases) {
        brain->can_attack_timer = c.end;
        // Without arguments the same name only reads the time left.
        EXPECT_EQ(brain->attack_timer(), c.left) << c.end;
    }
}

TEST_F(librarian_brain, looking_away_builds_aggression_up_to_the_cap_and_holds_what_is_left)
{
    // The arguments are the update's length in ms and the present time.
    brain->gaze_build_up(100, now());
    EXPECT_EQ(brain->can_attack_timer, now() + 3000) << "a fresh librarian is aggressive at once for the cap";
    EXPECT_NE(brain->look_eye_timer, 0u) << "the eye contact is drawn with it";

    // 2900 ms are left after this step, and the 100 ms of the update bring them back to 3000,
    // which is also the cap.
    clock.advance(100);
    brain->gaze_build_up(100, now());
    EXPECT_EQ(brain->can_attack_timer - now(), 3000u) << "the time left keeps its value while he looks away";

    // Fifty ms past the end plus 100 ms of looking away leaves 50.
    brain->can_attack_timer = now() - 50;
    brain->gaze_build_up(100, now());
    EXPECT_EQ(brain->can_attack_timer - now(), 50u) << "ended within the update: the small remainder";

    // Here the 100 ms do not reach back to the end, so the period counts as long over and starts
    // from the full cap.
    brain->can_attack_timer = now() - 500;
    brain->gaze_build_up(100, now());
    EXPECT_EQ(brain->can_attack_timer - now(), 3000u) << "ended longer ago: the full cap again";

    // The cap limits what looking away can add; it must not shorten a longer period that came from
    // elsewhere.
    brain->can_attack_timer = now() + 10000;
    brain->gaze_build_up(100, now());
    EXPECT_EQ(brain->can_attack_timer - now(), 10000u) << "more than the cap left: unchanged";
}

TEST_F(librarian_brain, a_grenade_warning_of_its_squad_makes_it_aggressive_as_a_light_hit_until_taken)
{
    // Two different times, so the result tells which rule gave it.
    brain->light_dmg_agression_time = 1500;
    brain->heavy_dmg_agression_time = 4000;
    brain->group_name_value = str_shared("librarian_grenade_squad");
    // The squad is found by its name, so the name has to be set before joining.
    brain->add_to_group();
    // The squad's entry for this librarian, where the warning is kept; it is not to be used after
    // the librarian leaves the squad.
    squad_member* record = brain->group_members() ? brain->group_members()->find(body.get()) : nullptr;
    ASSERT_NE(record, nullptr);
    const struct {
        const char* name;
        bool heavy, light, warned;
        u32 aggressive;
    } cases[] = {
        {"nothing", false, false, false, 0},
        {"warned of a grenade", false, false, true, 1500},
        {"lightly hurt", false, true, false, 1500},
        {"badly hurt and warned: the heavy time", true, false, true, 4000},
    };
    for (const auto& c : cases) {
        // Cleared for each case, or the longer time of an earlier one could hide what this one
        // gives.
        brain->can_attack_timer = 0;
        c.heavy ? brain->preconds.set(ai::precond_heavy_damage) : brain->preconds.reset(ai::precond_heavy_damage);
        c.light ? brain->preconds.set(ai::precond_light_damage) : brain->preconds.reset(ai::precond_light_damage);
        // A nonzero value is the warning. It works like a light hit, and together with a heavy one
        // the result is 4000 and not the sum.
        record->explosive_news = c.warned ? 1 : 0;
        brain->hurt_build_up(now());
        EXPECT_EQ(brain->can_attack_timer, c.aggressive ? now() + c.aggressive : 0u) << c.name;
    }
    // The last case left the heavy bit set; without it, the warning is the only thing that could
    // make the librarian aggressive.
    brain->preconds.reset(ai::precond_heavy_damage);
    // Taking the warning has to come before the next build-up, or one grenade would renew the
    // aggression at every update.
    brain->react_on_grenades();
    EXPECT_FALSE(brain->grenade_news()) << "the heavy update's reaction takes the warning";
    brain->can_attack_timer = 0;
    brain->hurt_build_up(now());
    EXPECT_EQ(brain->can_attack_timer, 0u) << "and with it the aggression it gave";
    // The squad has a name others could join by, so the librarian does not stay in it after the
    // test.
    brain->remove_from_group();
}

TEST_F(librarian_brain, the_gaze_cone_and_the_same_floor_follow_their_edges)
{
    const _vector ahead = {0, 0, 1, 0};
    EXPECT_TRUE(brain->in_gaze({0, 0, 1}, ahead));
    // The cosine here is 0.866, below the 0.966 the cone asks for.
    EXPECT_FALSE(brain->in_gaze({0.5f, 0, 0.866f}, ahead)) << "30 degrees off is outside the 15-degree cone";
    EXPECT_FALSE(brain->in_gaze({0, 0, -1}, ahead)) << "the camera turned away";

    // The reach is this radius plus the height passed in: 5 + 0.7 = 5.7, so 5.6 m is near and 5.7
    // is not.
    brain->look_radius_min = 5;
    // The floor is the same while the heights differ by less than 1 m either way: 0.99 above or
    // below passes, exactly 1 fails even at 3 m.
    const struct {
        float dy, dz;
        float h;
        bool near;
    } cases[] = {{0.99f, 3, 0.7f, true}, {1.0f, 3, 0.7f, false}, {-0.99f, 3, 0.7f, true},
                 {0, 5.6f, 0.7f, true},  {0, 5.7f, 0.7f, false}};
    for (const auto& c : cases) {
        // The librarian is moved and the enemy stays at the origin, so dy and dz are the offsets
        // themselves.
        body->xform.c = {0, c.dy, c.dz, 1};
        enemy_at(0, 0, 0);
        EXPECT_EQ(brain->in_look_radius(c.h), c.near) << c.dy << " " << c.dz;
    }
    // The foe is still the enemy and still in reach; only its death changes the answer.
    foe->health = 0;
    EXPECT_FALSE(brain->in_look_radius(0.7f)) << "no live enemy";
}

TEST_F(librarian_brain, a_saved_idle_interval_up_to_a_second_completes_the_display_at_once)
{
    ai_script_part part;
    part.code = ai::part_special_attack;
    // An empty range at 0, so a drawn interval would be 0 and any time seen on the timer must come
    // from the save.
    brain->angry_idle_interval_min = brain->angry_idle_interval_max = 0;
    // Up to and including 1000 ms the part is finished at its start and the timer stands at the
    // present. From 1001 on it runs for exactly the saved time.
    const struct {
        u32 saved;
        int result;
        u32 timer_ahead;
    } cases[] = {{500, 1, 0}, {1000, 1, 0}, {1001, 0, 1001}, {4000, 0, 4000}};
    for (const auto& c : cases) {
        // Given again before every start, so each case has its own saved time to work with.
        brain->saved_idle_time = c.saved;
        EXPECT_EQ(brain->part_start(brain->librarian_task(), part), c.result) << c.saved;
        EXPECT_EQ(brain->part_timer - now(), c.timer_ahead) << c.saved;
        EXPECT_EQ(brain->librarian_state, lb::Angry) << "the plain display outside the idle scripts";
    }
}

TEST_F(librarian_brain, empty_draw_ranges_give_their_minimum_and_still_draw)
{
    brain->look_timeout_min = brain->look_timeout_max = 4000;
    // The bounds are the wrong way round: their u32 difference would wrap to over four billion, so
    // the range counts as empty and gives its minimum.
    brain->angry_idle_interval_min = 3000;
    brain->angry_idle_interval_max = 1000;
    EXPECT_EQ(brain->random_look_timeout(), 4000u);
    EXPECT_EQ(brain->random_idle_interval(), 3000u);
    brain->look_timeout_max = 5000;
    // Drawn once and kept, so both bounds are tested on the same value; the upper one is not
    // reached.
    const u32 drawn = brain->random_look_timeout();
    EXPECT_GE(drawn, 4000u);
    EXPECT_LT(drawn, 5000u);
}

TEST_F(librarian_brain, the_state_is_told_once_per_change_and_a_leaving_listener_skips_nobody)
{
    // The leaver stands in the middle on purpose: when it goes, the last one moves into its place,
    // and a walk over the live vector would step past it.
    listener first, leaver, last;
    leaver.leave_from = brain;
    brain->add_listener(&first);
    brain->add_listener(&leaver);
    brain->add_listener(&last);
    brain->state(lb::Alerted);
    // The state is already Alerted, so nobody is told.
    brain->state(lb::Alerted);
    EXPECT_EQ(first.heard, std::vector<u32>{lb::Alerted}) << "set twice, told once";
    EXPECT_EQ(leaver.heard, std::vector<u32>{lb::Alerted});
    EXPECT_EQ(last.heard, std::vector<u32>{lb::Alerted}) << "the entry moved into the leaver's place is told too";
    brain->state(lb::Angry);
    EXPECT_EQ(leaver.heard.size(), 1u) << "left";
    EXPECT_EQ(last.heard.size(), 2u);
    // The leaver is gone from the brain's own vector, not just from the copy the round of calls
    // went over.
    EXPECT_EQ(brain->state_listeners.size(), 2u);
}

// ---- saves -----------------------------------------------------------------------------------

u_archive_ptr reader_of(const vfx::bytes& bytes)
{
    // The reader is given a pointer to the bytes and their size; callers keep the bytes in a local
    // declared before the archive, so they outlast it.
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

TEST_F(librarian_brain, a_saved_state_is_told_when_it_differs_and_a_damaged_one_loads_as_none)
{
    support::log_capture log;
    listener hears;
    brain->add_listener(&hears);
    // An undefined byte such as 9 must not reach the state. It becomes none, and because the brain
    // was in none already, nobody is told either.
    const struct {
        u8 stored;
        u32 loaded;
        size_t told;
        bool line;
    } cases[] = {{lb::Attack, lb::Attack, 1, false}, {lb::none, lb::none, 0, false}, {9, lb::none, 0, true}};
    for (const auto& c : cases) {
        // Written to the field and not through state(), which would tell the listener and spoil
        // the count.
        brain->librarian_state = lb::none;
        hears.heard.clear();
        log.clear();
        const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) {
            // The general monster part comes first and the librarian's own after it, the order in
            // which load_active reads them.
            vfx::write_monster_brain_active(out, {});
            vfx::write_librarian_brain_active(out, {.can_attack_timer = 2500, .state = c.stored});
        });
        // Zeroed, so the value found after loading is known to come from the bytes.
        brain->can_attack_timer = 0;
        u_archive_ptr in = reader_of(bytes);
        ASSERT_TRUE(in);
        brain->load_active(*in, 1);
        EXPECT_EQ(brain->librarian_state, c.loaded) << int(c.stored);
        EXPECT_EQ(hears.heard.size(), c.told) << int(c.stored);
        EXPECT_EQ(brain->can_attack_timer, now() + 2500) << "the time left from now";
        EXPECT_EQ(log.has("! librarian: saved state 9 is none of the six, loaded as none"), c.line);
    }
}

TEST_F(librarian_brain, the_save_keeps_time_left_and_the_state_byte)
{
    brain->can_attack_timer = now() + 700;
    // One ms past its end, so there is no time left to save for it.
    brain->look_eye_timer = now() - 1;
    brain->can_not_attack_timer = 0;
    brain->librarian_state = lb::Very_angry;
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { brain->save_active(out); });
    // Time goes on between saving and loading, which tells a saved remainder from a saved end
    // time: the check expects 700 from the new present, where an end time would leave 600.
    clock.advance(100);
    // Both fields are wiped, so one can be seen to return and the other to stay at 0.
    brain->can_attack_timer = brain->look_eye_timer = 0;
    u_archive_ptr in = reader_of(saved);
    ASSERT_TRUE(in);
    brain->load_active(*in, 1);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(brain->can_attack_timer, now() + 700);
    EXPECT_EQ(brain->look_eye_timer, 0u) << "an expired timer leaves the field as it was";
    EXPECT_EQ(brain->librarian_state, u32(lb::Very_angry));
}

TEST_F(librarian_brain, level_times_in_seconds_become_whole_ms_and_bad_ones_are_held_with_a_line)
{
    // Fractions of a ms are cut off: 0.0019 s is 1.9 ms and gives 1. Values that do not fit are
    // held at the nearest end: a negative time and one that is not a number at 0, and 5,000,000 s,
    // five billion ms, at the largest u32.
    const struct {
        const char* name;
        float seconds;
        u32 ms;
        bool line;
    } cases[] = {
        {"2.5 s", 2.5f, 2500, false},
        {"0.0019 s truncates", 0.0019f, 1, false},
        {"negative", -1.0f, 0, true},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0, true},
        {"too large", 5.0e6f, 0xFFFFFFFFu, true},
    };
    for (const auto& c : cases) {
        // One capture a case, so the count below is for this value alone.
        support::log_capture log;
        vfx::librarian_brain_level_fields f;
        // Only this field is changed; the others keep the writer's defaults.
        f.not_look_agression_time = c.seconds;
        const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) {
            // Three layers in the order load_dynamic reads them: the general brain, the monster
            // and the librarian. One missing or out of place would shift every field after it.
            npc_data::write_brain_level_data(out, {});
            vfx::write_monster_brain_level_data(out, {});
            vfx::write_librarian_brain_level_data(out, f);
        });
        u_archive_ptr in = reader_of(bytes);
        ASSERT_TRUE(in);
        // A bad value must not fail the archive, as the fields behind it still have to be read.
        brain->load_dynamic(*in, 1);
        EXPECT_FALSE(in->failed()) << c.name;
        EXPECT_EQ(brain->not_look_agression_time, c.ms) << c.name;
        EXPECT_EQ(log.count("librarian_not_look_agression_time"), c.line ? 1 : 0) << c.name;
        // A neighbouring field with its usual value, to show that the bad one did not disturb the
        // rest.
        EXPECT_EQ(brain->look_timeout_min, 8000u);
        EXPECT_FLOAT_EQ(brain->attack_dot(), 0.9659258f);
    }
}

TEST_F(librarian_brain, equal_draw_bounds_in_the_level_data_give_one_line_each)
{
    support::log_capture log;
    vfx::librarian_brain_level_fields f;
    // One range with equal bounds and one with its bounds reversed; both count as empty.
    f.look_timeout_min = f.look_timeout_max = 3;
    f.angry_idle_interval_min = 2;
    f.angry_idle_interval_max = 1;
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) {
        npc_data::write_brain_level_data(out, {});
        vfx::write_monster_brain_level_data(out, {});
        vfx::write_librarian_brain_level_data(out, f);
    });
    u_archive_ptr in = reader_of(bytes);
    ASSERT_TRUE(in);
    brain->load_dynamic(*in, 1);
    EXPECT_EQ(log.count("!G librarian: the eye-contact range"), 1);
    EXPECT_EQ(log.count("!G librarian: the idle display range"), 1);
    // The minimum of each range, 3 s and 2 s, now in ms.
    EXPECT_EQ(brain->random_look_timeout(), 3000u);
    EXPECT_EQ(brain->random_idle_interval(), 2000u);
    // The empty ranges are reported but not corrected: the bounds go back to the save as they
    // were, and every time survives the way from seconds to ms and back.
    EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { brain->save_dynamic(out); }), bytes)
        << "written back as read";
}

} // namespace librarian_cases
