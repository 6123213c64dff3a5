// The lurker: its parts against a cover fixture (a lair, its lookout
// linked both ways by animation names, two climb-out covers and an escape
// cover with a pe link into the lair), with their failure texts; the
// climb-out search and the blacklist escape evaluator; the link
// validator; the far-from-lair rule; the script choice with its rolls; the
// squad broadcast; and the brain's save state with its damaged values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ai/brain/ai_tactical_manager.h"
#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "ai/scripts/ai_script_manager.h"
#include "ai/tasks/scripted_task.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/math/urandom.h"
#include "formats/content_writers.h"
#include "game/monsters/lurker/lurker.h"
#include "game/monsters/lurker/lurker_brain_unit.h"
#include "game/monsters/lurker/lurker_covers.h"
#include "game/monsters/lurker/lurker_group_brain_unit.h"
#include "game/monsters/lurker/lurker_scripted_task.h"
#include "game/monsters/plain_monsters.h"
#include "game_data/monster_writer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/level/igame_level.h"

namespace lurker_cases {

using lurker_body = uobject_t<lurker, 0, 25>;
using dark_body = uobject_t<dark, 0, 25>;
using object_ref = gtl::weak_ptr<uobject>;
using cover_ref = gtl::weak_ptr<ucover::cover>;
namespace kinds = lurker_covers;

// The archive is built over a pointer and size into the caller's buffer. Both callers in the
// save-state test hold that buffer in a named local declared before the archive, so it outlives
// the reading; keep that order when adding a call.
u_archive_ptr reader_of(const vfx::bytes& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// The covers by id: the lair, its lookout, two climb-out covers at equal
// distance either side, an escape cover with a pe link into the lair, and a
// lair without links; the escape cover has no pe index.
enum fixture_cover : u16 { lair = 0, lookout = 1, climb_a = 2, climb_b = 3, escape = 4, bare_lair = 5 };

// Builds the level the whole fixture loads. A row's position in the table becomes the cover's id,
// so the rows must stay in the order of fixture_cover: row 4, for example, is what the tests reach
// as escape, both through find and by indexing the manager's covers.
cover_files::level_spec fixture_level()
{
    cover_files::level_spec level;
    // The two climb-out covers lie 3 m either side of the lair at the origin, so distance cannot
    // prefer one of them. The second lair sits at (8, 8), and its kind makes it the one other lair
    // that a change of lair can pick.
    const struct {
        float x, z;
        u8 kind;
        u16 pe_index;
    } rows[] = {
        {0, 0, kinds::lair, 0},       {0, 2, kinds::lookout, 1},
        {3, 0, kinds::climb_out, 2},  {-3, 0, kinds::climb_out, 3},
        {0, -4, kinds::escape, ucover::cover::no_id}, {8, 8, kinds::lair, 5},
    };
    for (const auto& r : rows) {
        cover_files::cover_spec c;
        c.position[0] = r.x;
        c.position[2] = r.z;
        c.cover_type = r.kind;
        // All covers share one group. The change-lair case needs that, since it looks for another
        // lair within the group of the present one.
        c.group0 = 0;
        c.pe_index = r.pe_index;
        level.covers.push_back(c);
    }
    // The two directions carry different names, so a lookup that followed a link backwards would
    // return the wrong text and show up in the find_anim test.
    level.links = {{lair, lookout, "lair_to_lookout"}, {lookout, lair, "lookout_to_lair"}};
    // Ordered by start cover, as the level tools write them.
    level.pe_links = {{lair, climb_a, ""}, {lair, climb_b, ""}, {escape, lair, ""}};
    return level;
}

// Rates every cover alike: the first candidate of equal ones stays best.
class flat_evaluator final : public ai_cover_evaluator_base {
public:
    // Accepts whatever it is offered at the same rate, so the result of a search shows its
    // tie-breaking and its filtering and nothing else. The order of the calls is recorded, with a
    // null cover noted as 0xFFFF.
    bool rate_it(ucover::cover* item, const _vector&, float, float& rate, int&) override
    {
        rated.push_back(item ? item->cover_id : 0xFFFF);
        rate = 1.0f;
        return true;
    }
    const char* debug_name() const override { return "flat"; }
    // Grows over every search made with the same object and is not cleared in between, so compare
    // it before running further searches.
    std::vector<u16> rated;
};

// Gives each test a constructed lurker at a known clock time, with the fixture covers loaded and a
// second body to serve as its enemy. Tests write the brain's fields directly, then either call a
// brain method or drive a script part through start and run, which turn the task's state into a
// string. Because the level, registry and cover manager are reached through globals, SetUp
// installs them before the body is constructed and TearDown takes them down again.
class lurker_brain : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals point at members of this fixture, so they have to be in place before
        // _construct and must be null again before the members are destroyed.
        g_entities = &registry;
        g_level = &level;
        clock.advance(1000);
        record.lookout_timeout = 4000;
        record.change_lair_dist = 10;
        // The body keeps the address of the record, not a copy of its values. That is why a test
        // can change record.lookout_timeout or a chance later and have the brain use the new
        // number at once.
        body->params = &record;
        body->health = 100;
        body->_construct();
        brain = body->lurker_brain();
        ASSERT_NE(brain, nullptr) << "the lurker thinks with its own brain";
        foe->health = 100;
        // Stays last in SetUp: a failed ASSERT inside a helper leaves the helper alone, not its
        // caller. Nothing follows it here, and googletest does not run a test body after a fatal
        // failure in SetUp.
        load_covers();
    }
    void TearDown() override
    {
        // The lock is given up while its cover still exists; the covers are unloaded after that,
        // and the globals go last.
        brain->lair_locker.unlock(0);
        ucover_manager->unload_dynamic();
        ucover_manager->cover_types.clear();
        g_level = nullptr;
        g_entities = nullptr;
    }
    // Unloads first, because the manager is shared by all tests and would otherwise still hold the
    // covers that an earlier one moved or locked.
    void load_covers()
    {
        ucover_manager->unload_dynamic();
        const std::vector<u8> file = cover_files::level_file(fixture_level());
        ASSERT_TRUE(ucover_manager->load_level_file(file.data(), u32(file.size())));
        // Type id n is of type class n.
        ASSERT_TRUE(ucover_manager->cover_types.resize(12));
        // The covers store a type id and the code under test asks for its class through this
        // table. With the identity mapping a kinds constant can stand for both. The 12 entries
        // also set the bound that the validator test oversteps with id 200.
        for (u32 i = 0; i < 12; ++i)
            ucover_manager->cover_types[i].type = u8(i);
    }
    cover_ref at(u16 id) const { return ucover_manager->find(id); }
    scripted_task& task() const { return *brain->lurker_task(); }
    u32 now() const { return engine.timing().engine_time(); }
    // The clock moves on in frames of at most 200 ms.
    void pass(u32 ms)
    {
        // pass(5000) makes 24 steps of 200 ms in the loop and leaves 200 for the last call, 25
        // frames in all. A remainder of exactly 200 is not split further.
        for (; ms > 200; ms -= 200)
            clock.advance(200);
        clock.advance(ms);
    }
    // Starts `code` with the first value `arg` on a clean part state; the
    // outcome as "running", "done" or the failure's text.
    std::string start(ai::parts code, const ai_script_part::value& arg = ai_script_part::value::uint32(0))
    {
        // Clearing first keeps the failure or completion of an earlier part from being read as the
        // outcome of this one. The return value of part_start is dropped, since the verdict is
        // taken from the task's state.
        task().clear_scr();
        ai_script_part part;
        part.code = code;
        part._data_0 = arg;
        (void)brain->part_start(task(), part);
        return outcome();
    }
    // Does not clear the task, unlike start: it continues the part that start began and relies on
    // what that left behind, such as the wait timer.
    std::string run(ai::parts code)
    {
        ai_script_part part;
        part.code = code;
        (void)brain->part_run(task(), part);
        return outcome();
    }
    // A failure without a reason comes back as an empty string, which matches none of the expected
    // texts and so still fails the comparison. Any state other than failed or completed counts as
    // running.
    std::string outcome() const
    {
        if (task().state() == scripted_task::part_failed)
            return task().fail_reason() ? task().fail_reason() : "";
        return task().state() == scripted_task::part_completed ? "done" : "running";
    }
    // Writes the position row and the forward row and leaves the other two alone. The facing is
    // therefore not a full rotation; it is enough for code that measures yaw from the forward
    // vector. Without the last arguments the lurker looks along +z.
    void place(float x, float z, float fx = 0, float fz = 1)
    {
        body->xform.c = {x, 0, z, 1};
        body->xform.k = {fx, 0, fz, 0};
    }

    level_test::manual_clock clock;
    entities_core registry;
    support::frame_level level;
    support::log_capture log;
    // Declared before the bodies on purpose to keep: members are destroyed in reverse order, so
    // the body goes before the record it points to.
    lurker::static_params record;
    gtl::intrusive_ptr<lurker_body> body{new lurker_body};
    gtl::intrusive_ptr<dark_body> foe{new dark_body};
    // A plain pointer into the body, fetched in SetUp after _construct; it is valid as long as the
    // body lives.
    lurker_brain_unit* brain = nullptr;
};

// Each row puts the brain into one situation and expects either the exact failure text or the
// state after the start. The texts are compared in full, so rewording one in the lurker's code
// breaks its row here. After the table, the set-lair and lock-lair parts are run once more to
// check their effects and not just their outcomes.
TEST_F(lurker_brain, each_part_starts_or_fails_with_its_own_text)
{
    const ai_script_part::value none;
    const struct {
        const char* what;
        // Signed, unlike the cover ids, so that -1 can mean none while 0 stays a real id, that of
        // the lair.
        int current;   // the brain's cover id, -1 none
        int home;      // the lair's id, -1 none
        ai::parts code;
        ai_script_part::value arg;
        const char* outcome;
    } cases[] = {
        {"the lair from no current cover", -1, -1, ai::part_lurker_set_lair, none, "no current cover"},
        {"the lair from a cover off the pe table", escape, -1, ai::part_lurker_set_lair, none,
         "lurker's lair is red cover"},
        {"the lair from the brain's cover", lair, -1, ai::part_lurker_set_lair, none, "done"},
        {"locking without a lair", -1, -1, ai::part_lurker_lock_lair, ai_script_part::value::uint32(1), "no lair"},
        {"locking the lair", -1, lair, ai::part_lurker_lock_lair, ai_script_part::value::uint32(1), "done"},
        {"changing without a lair", -1, -1, ai::part_lurker_change_lair, none, "no lair"},
        {"changing to another free lair of the group", -1, lair, ai::part_lurker_change_lair, none, "done"},
        {"the lookout without a lair", -1, -1, ai::part_lurker_set_lookout, none, "no lair - no lookout"},
        {"the lookout of a lair without links", -1, bare_lair, ai::part_lurker_set_lookout, none,
         "failed to find cover link [lair] => [lookout]"},
        {"the lookout of the lair", -1, lair, ai::part_lurker_set_lookout, none, "done"},
        {"climbing out without a lair", -1, -1, ai::part_lurker_climb_out_path, none, "no lair"},
        {"climbing out with no evaluator in the argument", -1, lair, ai::part_lurker_climb_out_path,
         ai_script_part::value::uint32(7), "no evaluator"},
        {"climbing out of a lair without pe links", -1, bare_lair, ai::part_lurker_climb_out_path,
         ai_script_part::value::pointer(&ai_tactical_manager::calc_random()), "no free way from lair"},
        {"retreating without a cover", -1, lair, ai::part_lurker_retreat, none, "no cover"},
        {"turning back without an enemy", -1, lair, ai::part_lurker_turn_back, none, "no enemy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The locking row succeeds and leaves the lair held. Releasing it at the head of the loop
        // keeps that lock out of the rows that follow.
        brain->lair_locker.unlock(0);
        brain->lair = c.home < 0 ? cover_ref() : at(u16(c.home));
        brain->cover(c.current < 0 ? cover_ref() : at(u16(c.current)), 0.0f, 0);
        brain->enemy.reset();
        EXPECT_EQ(start(c.code, c.arg), c.outcome);
    }
    // The last rows left the lair set. Without this reset the check below would pass on the old
    // value even if the set-lair part did nothing.
    brain->cover(cover_ref(), 0.0f, 0);
    brain->lair.reset();
    brain->cover(at(lair), 0.0f, 0);
    ASSERT_EQ(start(ai::part_lurker_set_lair), "done");
    EXPECT_EQ(brain->lair.get(), at(lair).get()) << "the brain's cover became the lair";
    ASSERT_EQ(start(ai::part_lurker_lock_lair, ai_script_part::value::uint32(1)), "done");
    EXPECT_EQ(brain->lair_locker.cover.get(), at(lair).get());
    // The lock is kept in two places, the brain's locker and the owner of the cover itself.
    // Checking the owner as well proves that other users of the cover would see it taken.
    EXPECT_EQ(at(lair).get()->owner.get(), body.get()) << "really locked for the lurker";
    ASSERT_EQ(start(ai::part_lurker_lock_lair, ai_script_part::value::uint32(0)), "done");
    EXPECT_FALSE(brain->lair_locker.locked()) << "0 unlocks";
}

// The part has two ways to end: its timer, or one of the stop preconditions. A precondition
// already set ends it in the start, while a timer, even one of 0 ms, is looked at in the run. So a
// zero timeout still starts as running.
TEST_F(lurker_brain, the_lookout_waits_a_shared_draw_and_stops_on_its_conditions)
{
    const struct {
        const char* what;
        u32 timeout;
        ai::precond stop;
        const char* at_start;
    } cases[] = {
        {"a timeout of 0 waits 0 ms", 0, ai::precond_invalid, "running"},
        {"aimed at before it starts: done at once", 4000, ai::precond_being_aimed, "done"},
        {"the squad's state changed: done at once", 4000, ai::precond_group_state_changed, "done"},
        {"hurt: done at once", 4000, ai::precond_light_damage, "done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        record.lookout_timeout = c.timeout;
        brain->preconds = {};
        // precond_invalid marks the row that has no stopping condition; it is not a bit to set.
        if (c.stop != ai::precond_invalid)
            brain->preconds.set(c.stop);
        EXPECT_EQ(start(ai::part_lurker_lookout), c.at_start);
    }
    record.lookout_timeout = 0;
    brain->preconds = {};
    ASSERT_EQ(start(ai::part_lurker_lookout), "running");
    EXPECT_EQ(brain->wait_timer, now()) << "0 ms";
    EXPECT_EQ(run(ai::part_lurker_lookout), "done") << "reached at its first run";

    record.lookout_timeout = 4000;
    // Seeded right before the start that is measured, so draws taken by the starts above do not
    // matter. The local generator repeats the same sequence from 77 and predicts the wait as the
    // draw modulo the timeout, a value from 0 to 3999 ms.
    base_brain_unit::shared_random.store(77);
    urandom::simple copy{77};
    const u32 expected = copy.draw() % 4000;
    ASSERT_EQ(start(ai::part_lurker_lookout), "running");
    EXPECT_EQ(brain->wait_timer, now() + expected) << "one draw of the brains' shared generator";
    // A draw that is a multiple of 4000 gives a wait of 0, and the part would then rightly be done
    // at its first run.
    if (expected > 0) {
        EXPECT_EQ(run(ai::part_lurker_lookout), "running");
    }
    // The clock has not moved since the start, so a wait longer than 0 cannot have run out; the
    // hit is what ends the part.
    brain->preconds.set(ai::precond_heavy_damage);
    EXPECT_EQ(run(ai::part_lurker_lookout), "done") << "a heavy hit ends the wait";
}

// Retreat measures the turn to the brain's cover, turn back the turn to the enemy. Under 90
// degrees the first fails and the second is already finished; from 90 degrees on, to either side,
// both begin a turn.
TEST_F(lurker_brain, the_turns_start_from_exactly_90_degrees)
{
    brain->lair = at(lair);
    brain->enemy = object_ref(foe.get());
    const struct {
        const char* what;
        ai::parts code;
        float yaw_degrees;   // where the target lies from the facing
        const char* outcome;
        bool turns;
    } cases[] = {
        {"retreat: a cover just under 90 degrees fails", ai::part_lurker_retreat, 89.0f, "yaw < 90", false},
        {"retreat: exactly 90 degrees turns", ai::part_lurker_retreat, 90.0f, "running", true},
        {"retreat: behind, on the other side", ai::part_lurker_retreat, -150.0f, "running", true},
        {"turn back: under 90 degrees is done at once", ai::part_lurker_turn_back, 45.0f, "done", false},
        {"turn back: exactly 90 degrees turns", ai::part_lurker_turn_back, -90.0f, "running", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        place(0, 0);
        // Exactly representable points: 90 degrees lies on the x axis.
        const float r = c.yaw_degrees * 3.14159265358979f / 180.0f;
        // Facing +z, a yaw of a maps to (5 sin a, 5 cos a): -150 degrees gives about (-2.5,
        // -4.33). For 90 degrees the cosine of the rounded angle would be a tiny number and not 0,
        // which could push the point to the wrong side of the limit, so those rows use (5, 0) or
        // (-5, 0).
        const float x = std::fabs(c.yaw_degrees) == 90.0f ? (c.yaw_degrees > 0 ? 5.0f : -5.0f) : 5.0f * std::sin(r);
        const float z = std::fabs(c.yaw_degrees) == 90.0f ? 0.0f : 5.0f * std::cos(r);
        // Moves the loaded cover itself. The change lasts for the rest of this test and is undone
        // by the reload in the next SetUp. The enemy gets the same point, so one table serves both
        // parts.
        ucover::cover& target = ucover_manager->covers[climb_a];
        target.position = {x, 0, z, 1};
        foe->xform.c = {x, 0, z, 1};
        brain->cover(at(climb_a), 0.0f, 0);
        // A row that turned leaves the flag and the action behind. Without the reset, the
        // turn-back row at 45 degrees would inherit them from the retreat at -150 and fail.
        brain->turn_wait = 0;
        brain->target_action = str_shared();
        EXPECT_EQ(start(c.code), c.outcome);
        EXPECT_EQ(brain->turn_wait != 0, c.turns) << "the action-wait flag";
        // Both parts play the same action, so turning back also expects "retreat".
        EXPECT_EQ(brain->target_action == str_shared("retreat"), c.turns);
    }
    // The arguments are the position, the facing and the target point. The half turn lies on the
    // seam of the range, and the sign is fixed to the lower end.
    EXPECT_NEAR(lurker_brain_unit::turn_angle({0, 0, 0, 1}, {0, 0, 1, 0}, {0, 0, -5, 1}), -180.0f, 1e-3f)
        << "straight behind is -180 (the range is [-180, 180))";
    // Here the target equals the position and the facing is zero, so neither direction has a
    // length. The result must be exactly 0 and not NaN.
    EXPECT_EQ(lurker_brain_unit::turn_angle({1, 0, 1, 1}, {0, 0, 0, 0}, {1, 0, 1, 1}), 0.0f)
        << "zero directions have yaw 0";
}

TEST_F(lurker_brain, find_anim_follows_the_first_link_to_the_kind_or_leaves_its_output)
{
    // Starts out as a cover that no successful lookup below returns, so an untouched output can be
    // told from a written one.
    cover_ref out = at(escape);
    EXPECT_EQ(find_anim(at(lair), ucover::e_cover_type(kinds::lookout), out), str_shared("lair_to_lookout"));
    EXPECT_EQ(out.get(), at(lookout).get());
    EXPECT_EQ(find_anim(at(lookout), ucover::e_cover_type(kinds::lair), out), str_shared("lookout_to_lair"));
    EXPECT_EQ(out.get(), at(lair).get());
    // Set again because the lookup before it wrote the lair into the output.
    out = at(escape);
    // The escape cover and the lair are joined by a pe link from the escape side. That is no
    // animation link of the lair, so the lookup finds nothing and returns the empty name.
    EXPECT_EQ(find_anim(at(lair), ucover::e_cover_type(kinds::escape), out), str_shared());
    EXPECT_EQ(out.get(), at(escape).get()) << "no link to that kind: the output is untouched";
    EXPECT_EQ(find_anim(cover_ref(), ucover::e_cover_type(kinds::lair), out), str_shared());
    EXPECT_EQ(out.get(), at(escape).get());
}

// Walks one climb-out cover through its states: free, held by another, reserved after the unlock,
// free again, and held by the lurker itself. With flat ratings, climb_a wins whenever it is
// allowed, so a result of climb_b means that climb_a was filtered out.
TEST_F(lurker_brain, the_climb_out_search_takes_the_first_of_equal_free_covers)
{
    flat_evaluator flat;
    EXPECT_EQ(brain->find_cover(&flat, {}).get(), nullptr) << "no lair, no search";
    brain->lair = at(lair);
    EXPECT_EQ(brain->find_cover(nullptr, {}).get(), nullptr) << "no evaluator rates nothing";
    EXPECT_EQ(brain->find_cover(&flat, {}).get(), at(climb_a).get()) << "equal ratings: the first link's";
    // This also covers the first search above, which was given the same evaluator: had it rated
    // anything without a lair, the list would be longer than two. The check must come before the
    // searches below, which append to the list.
    EXPECT_EQ(flat.rated, (std::vector<u16>{climb_a, climb_b})) << "only the class-4 ends of the lair's pe links";

    // Serves as nothing but the identity of another lock holder, so it is not constructed like the
    // fixture's lurker.
    gtl::intrusive_ptr<dark_body> other{new dark_body};
    ASSERT_TRUE(ucover_manager->covers[climb_a].try_lock(object_ref(other.get())));
    EXPECT_EQ(brain->find_cover(&flat, {}).get(), at(climb_b).get()) << "one held by another is skipped";
    // The second argument is the time in ms for which the cover stays reserved after the release.
    ASSERT_TRUE(ucover_manager->covers[climb_a].unlock(object_ref(other.get()), 5000));
    EXPECT_EQ(brain->find_cover(&flat, {}).get(), at(climb_b).get()) << "still reserved after its unlock";
    // Moves on by exactly the reserved time, so the check that follows also fixes the limit: at
    // 5000 ms the cover is free, not one frame later.
    pass(5000);
    EXPECT_EQ(brain->find_cover(&flat, {}).get(), at(climb_a).get()) << "free once the reservation ends";
    ASSERT_TRUE(ucover_manager->covers[climb_a].try_lock(object_ref(body.get())));
    EXPECT_EQ(brain->find_cover(&flat, {}).get(), at(climb_a).get()) << "its own lock counts as free";
    (void)ucover_manager->covers[climb_a].unlock(object_ref(body.get()), 0);
}

// The evaluator adds one thing to the plain escape rating: covers on its blacklist lose a fixed
// amount. The test first checks how the list is filled from the lair, then rates the same covers
// with both evaluators and compares.
TEST_F(lurker_brain, the_blacklist_lowers_an_escape_into_the_lair_by_a_turn_but_keeps_it)
{
    EXPECT_EQ(brain->dynamic_cover_eval(ai::scr_lurker_lair_to_lair), nullptr)
        << "a lurker that never had a lair has nothing to rate";
    brain->lair = at(lair);
    ai_cover_evaluator* ev = brain->dynamic_cover_eval(ai::scr_lurker_lair_to_lair);
    ASSERT_NE(ev, nullptr);
    EXPECT_STREQ(ev->debug_name(), "lurker / lair_to_lair");
    // Because there is one instance per thread, a later call to dynamic_cover_eval changes what
    // this reference sees. The end of the test uses that, and a caller must not expect an earlier
    // list to last.
    blacklist_escape_ev& shared = blacklist_escape_ev::instance();
    EXPECT_EQ(ev, &shared) << "the thread's one instance";
    ASSERT_EQ(shared.blacklist.size(), 1u);
    EXPECT_EQ(shared.blacklist[0], &ucover_manager->covers[escape]) << "the escape cover with a pe link in";

    place(0, 0, 0, 1);
    // Both evaluators are given the same values, so any difference in their rates can come from
    // the blacklist alone.
    shared.init(body.get(), nullptr, 0.0f, 1000.0f, 0);
    ai_cover_evaluator_escape plain;
    plain.init(body.get(), nullptr, 0.0f, 1000.0f, 0);
    for (u16 id : {u16(escape), u16(climb_a)}) {
        SCOPED_TRACE(id);
        float listed = 0, unlisted = 0;
        int stop = 0;
        const _vector dir = {0, 0, 1, 0};
        ASSERT_TRUE(plain.rate_it(&ucover_manager->covers[id], dir, 4.0f, unlisted, stop));
        ASSERT_TRUE(shared.rate_it(&ucover_manager->covers[id], dir, 4.0f, listed, stop))
            << "a blacklisted cover is still accepted";
        // The amount is 2 pi. A cover that rates 1.0 unlisted comes out at about -5.28 listed, so
        // the rate may go below zero and is not clamped. The climb-out cover is the control: it is
        // not listed and its rate must not change.
        EXPECT_FLOAT_EQ(listed, id == escape ? unlisted - 6.2831855f : unlisted);
    }

    // No escape cover has a pe link into this lair, so the refill leaves the list empty. Had the
    // list been added to, the old entry would still be there.
    brain->lair = at(bare_lair);
    (void)brain->dynamic_cover_eval(ai::scr_lurker_escape);
    EXPECT_EQ(shared.blacklist.size(), 0u) << "refilled before each use";
}

// The validator answers 1 to keep a link and 0 to drop it. Just the links that start at an escape
// cover depend on the end; they are kept if they lead to the brain's current cover, here the lair.
TEST_F(lurker_brain, the_path_validator_keeps_escape_links_to_the_current_cover)
{
    EXPECT_TRUE(brain->pathfind_link_validator().empty()) << "no current cover: no validator";
    brain->cover(at(lair), 0.0f, 0);
    EXPECT_FALSE(brain->pathfind_link_validator().empty());
    const ucover::cover* esc = at(escape).get();
    EXPECT_EQ(brain->my_pathfind_validator(esc, at(lair).get()), 1) << "escape to the current cover";
    EXPECT_EQ(brain->my_pathfind_validator(esc, at(lookout).get()), 0) << "escape elsewhere";
    EXPECT_EQ(brain->my_pathfind_validator(at(climb_a).get(), at(lookout).get()), 1) << "any other kind";
    // A local copy, so the bad type id does not reach the loaded covers. Its link ends at the
    // current cover, so the 0 can be put down to the type id.
    ucover::cover odd = *at(climb_a).get();
    odd.cover_type_id = 200;
    EXPECT_EQ(brain->my_pathfind_validator(&odd, at(lair).get()), 0) << "a type id past the table";
    brain->cover(cover_ref(), 0.0f, 0);
}

// The limit itself still counts as home: at 1.0 the bit stays clear, at 1.01 it is set. The lair
// is at the origin, so x alone is the distance.
TEST_F(lurker_brain, home_is_within_one_metre_of_the_lair)
{
    brain->lair = at(lair);
    const struct {
        float x;
        bool far;
    } cases[] = {{0.0f, false}, {1.0f, false}, {1.01f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        place(c.x, 0);
        // Set for each row, since a row at home clears it and the next one would have nothing to
        // show.
        brain->escaping = true;
        brain->update_preconds(100);
        EXPECT_EQ(brain->preconds.test(ai::precond_lurker_far_from_lair), c.far);
        EXPECT_EQ(brain->escaping, c.far) << "home again ends the escape";
    }
}

// Checks the choice together with the number of random draws it takes. The draws matter because
// the game's generator is shared: one draw more or less would shift every later roll taken from
// it.
TEST_F(lurker_brain, the_script_follows_the_lair_the_flags_and_the_rolls)
{
    record.change_lair_chance = 0.5f;
    record.second_attack_chance = 0.5f;
    record.nolair_attack_chance = 0.5f;
    // The first draw of urandom::game from seed 1 is 41 (0.0013, a good
    // roll against 0.5); a seed of 0 in the table stands for 10000, whose
    // first draw is 32694 (0.9978, a bad roll).
    const u32 low_roll = 1;
    // Each row is one decision. At a distance of 10.0, equal to change_lair_dist, the lurker
    // chases without a roll; at 10.5 it rolls against change_lair_chance, so 0.0013 sends it to
    // another lair and 0.9978 keeps it chasing. The second attack is rolled for after one attack
    // and no longer after two. Without a lair the roll comes before the force flag is looked at,
    // so a forced attack costs a draw too.
    const struct {
        const char* what;
        bool lair;
        bool enemy;
        u32 state;
        bool escaping;
        u8 attacks;
        ai::precond bit;
        bool locked_path;
        u32 force;
        float enemy_dist;
        u32 seed;
        ai::scripts script;
        u32 draws;
    } cases[] = {
        {"escaping wins over everything", true, true, lurker::aggressive, true, 0, ai::precond_invalid, false,
         0, 50, low_roll, ai::scr_lurker_escape, 0},
        {"escaping, even without a lair", false, true, lurker::hidden, true, 0, ai::precond_invalid, false, 0,
         0, low_roll, ai::scr_lurker_escape, 0},
        {"looked back at: retreat", true, true, lurker::aggressive, false, 0,
         ai::precond_lurker_lookback_retreat, false, 0, 0, low_roll, ai::scr_lurker_retreat, 0},
        {"far after one attack, a good roll: again", true, true, lurker::aggressive, false, 1,
         ai::precond_lurker_far_from_lair, false, 0, 0, low_roll, ai::scr_lurker_rechase_enemy, 1},
        {"far after one attack, a bad roll: escape", true, true, lurker::aggressive, false, 1,
         ai::precond_lurker_far_from_lair, false, 0, 0, 0, ai::scr_lurker_escape, 1},
        {"far after two attacks: escape, no roll", true, true, lurker::aggressive, false, 2,
         ai::precond_lurker_far_from_lair, false, 0, 0, low_roll, ai::scr_lurker_escape, 0},
        {"covers still locked on its path: escape", true, true, lurker::hidden, false, 0, ai::precond_invalid,
         true, 0, 0, low_roll, ai::scr_lurker_escape, 0},
        {"a lair to change", true, true, lurker::hidden, false, 0, ai::precond_lurker_need_change_lair, false,
         0, 0, low_roll, ai::scr_lurker_change_lair, 0},
        {"hidden", true, true, lurker::hidden, false, 0, ai::precond_invalid, false, 0, 0, low_roll,
         ai::scr_lurker_hiding, 0},
        {"alerted", true, true, lurker::alerted, false, 0, ai::precond_invalid, false, 0, 0, low_roll,
         ai::scr_lurker_lookout, 0},
        {"aggressive without an enemy", true, false, lurker::aggressive, false, 0, ai::precond_invalid, false,
         0, 0, low_roll, ai::scr_lurker_lair_to_lair, 0},
        {"aggressive, exactly at the change distance: chase", true, true, lurker::aggressive, false, 0,
         ai::precond_invalid, false, 0, 10.0f, low_roll, ai::scr_lurker_chase_enemy, 0},
        {"aggressive, farther, a good roll: another lair", true, true, lurker::aggressive, false, 0,
         ai::precond_invalid, false, 0, 10.5f, low_roll, ai::scr_lurker_lair_to_lair, 1},
        {"aggressive, farther, a bad roll: chase", true, true, lurker::aggressive, false, 0,
         ai::precond_invalid, false, 0, 10.5f, 0, ai::scr_lurker_chase_enemy, 1},
        {"a state past the three", true, true, 7, false, 0, ai::precond_invalid, false, 0, 0, low_roll, ai::scr_none,
         0},
        {"no lair, aggressive, a good roll: chase from nowhere", false, true, lurker::aggressive, false, 0,
         ai::precond_invalid, false, 0, 0, low_roll, ai::scr_lurker_nolair_chase_enemy, 1},
        {"no lair, a bad roll, forced: the draw is still taken", false, true, lurker::aggressive, false, 0,
         ai::precond_invalid, false, 1, 0, 0, ai::scr_lurker_nolair_chase_enemy, 1},
        {"no lair, a bad roll, not forced: init", false, true, lurker::aggressive, false, 0,
         ai::precond_invalid, false, 0, 0, 0, ai::scr_lurker_init, 1},
        {"no lair after an attack: init", false, true, lurker::aggressive, false, 1, ai::precond_invalid,
         false, 1, 0, low_roll, ai::scr_lurker_init, 0},
        {"no lair, hidden: init", false, true, lurker::hidden, false, 0, ai::precond_invalid, false, 1, 0,
         low_roll, ai::scr_lurker_init, 0},
    };
    gtl::intrusive_ptr<dark_body> holder{new dark_body};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        brain->lair = c.lair ? at(lair) : cover_ref();
        brain->enemy = c.enemy ? object_ref(foe.get()) : object_ref();
        brain->lurker_state = c.state;
        brain->escaping = c.escaping;
        brain->attack_ctr = c.attacks;
        brain->force_nolair_attack = c.force;
        brain->preconds = {};
        // Set in every row so that the last check of the loop shows the choice clearing it and not
        // a bit that was never there.
        brain->preconds.set(ai::precond_group_state_changed);
        if (c.bit != ai::precond_invalid)
            brain->preconds.set(c.bit);
        // Drops the lock that the locked-path row took, so the rows after it do not end in an
        // escape for the wrong reason.
        brain->animation.lock_from.unlock(0);
        if (c.locked_path) {
            ASSERT_TRUE(brain->animation.lock_from.lock(at(climb_b), object_ref(holder.get()), 0, false));
        }
        urandom::game.seed = c.seed == 0 ? 10000u : c.seed;
        // Repeats the seed and takes the expected number of draws. Equal seeds at the end mean
        // equal counts: with 0 draws the game's seed must still be the one set above.
        urandom::simple expected{urandom::game.seed};
        for (u32 i = 0; i < c.draws; ++i)
            (void)expected.draw();
        EXPECT_EQ(lurker_scripted_task::choose(*brain, c.enemy_dist), c.script);
        EXPECT_EQ(urandom::game.seed, expected.seed) << "the draws taken";
        EXPECT_FALSE(brain->preconds.test(ai::precond_group_state_changed)) << "cleared by every choice";
    }
    brain->animation.lock_from.unlock(0);
}

TEST_F(lurker_brain, a_script_change_carries_the_lurker_preconditions)
{
    // The target starts empty, so each bit found in it must have been carried over by the call.
    ai::preconds src = {}, dst = {};
    for (ai::precond bit : {ai::precond_group_state_changed, ai::precond_lurker_need_change_lair,
                            ai::precond_lurker_lookback_retreat, ai::precond_lurker_far_from_lair,
                            ai::precond_lurker_reject_attack, ai::precond_enemy_appear})
        src.set(bit);
    brain->lurker_task()->preserve_preconds(src, dst);
    for (ai::precond bit : {ai::precond_group_state_changed, ai::precond_lurker_need_change_lair,
                            ai::precond_lurker_lookback_retreat, ai::precond_lurker_far_from_lair,
                            ai::precond_lurker_reject_attack})
        EXPECT_TRUE(dst.test(bit)) << int(bit);
    EXPECT_EQ(brain->lurker_task()->brains(), brain);
    EXPECT_EQ(brain->scripted_task(), static_cast<scripted_task*>(brain->lurker_task()));
}

// The squad holds two lurkers and a body of another kind. A state sent by one lurker has to reach
// both lurkers, the sender included, and leave the third member as it was.
TEST_F(lurker_brain, the_squads_broadcast_reaches_only_its_lurkers)
{
    // Without a squad the whole call is dropped, the force argument as well as the state.
    brain->vs_state(lurker::aggressive, 1);
    EXPECT_EQ(brain->lurker_state, u32(lurker::hidden)) << "not in a lurker squad: nothing";
    EXPECT_EQ(brain->force_nolair_attack, 0u);

    gtl::intrusive_ptr<lurker_group_brain_unit> squad(new lurker_group_brain_unit(str_shared("lair")));
    squad->construct();
    gtl::intrusive_ptr<dark_body> dark{new dark_body};
    dark->params = &record;
    dark->health = 100;
    dark->_construct();
    gtl::intrusive_ptr<lurker_body> second{new lurker_body};
    second->params = &record;
    second->health = 100;
    second->_construct();
    lurker_brain_unit* other = second->lurker_brain();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(squad->members().add(body.get()));
    ASSERT_TRUE(squad->members().add(dark.get()));
    ASSERT_TRUE(squad->members().add(second.get()));
    // The group is set by hand on the sender. The second lurker's brain is then reached through
    // the squad's member list.
    brain->group = squad;
    EXPECT_TRUE(brain->can_be_in_group(*squad));
    EXPECT_EQ(brain->is_valid_group_brain(squad.get()), squad.get());
    // A copy taken before the broadcast, to be compared with the member's preconditions
    // afterwards.
    const ai::preconds dark_before = dark->base_brains()->preconds;
    // Set beforehand so that its clearing by the new state can be seen.
    other->preconds.set(ai::precond_lurker_need_change_lair);

    brain->vs_state(lurker::aggressive, 1);
    EXPECT_EQ(brain->lurker_state, u32(lurker::aggressive));
    EXPECT_EQ(other->lurker_state, u32(lurker::aggressive));
    EXPECT_TRUE(other->preconds.test(ai::precond_group_state_changed));
    EXPECT_FALSE(other->preconds.test(ai::precond_lurker_need_change_lair)) << "a new state needs no lair change";
    EXPECT_EQ(brain->force_nolair_attack, 1u);
    EXPECT_TRUE(dark->base_brains()->preconds == dark_before) << "the dark hears nothing";

    // Emptied so that a bit set by the first broadcast cannot be taken for one set by the second.
    other->preconds = {};
    squad->broadcast_state(lurker::aggressive);
    EXPECT_FALSE(other->preconds.test(ai::precond_group_state_changed)) << "the same state again changes nothing";
    // Cuts the sender's link to the squad before the local squad and its other members go out of
    // scope.
    brain->group = nullptr;
}

// First a round trip through save and load, then streams written by hand with values a save may
// hold but the level or the enum does not.
TEST_F(lurker_brain, the_save_state_keeps_the_lair_and_refuses_what_is_not_there)
{
    // Uses id 1 and not the lair's 0, so a field that was lost and read back as zero would be
    // noticed.
    brain->lair = at(lookout);
    brain->lurker_state = lurker::alerted;
    brain->attack_ctr = 3;
    brain->can_attack = brain->test_lookback = true;
    brain->force_nolair_attack = 7;
    ASSERT_TRUE(brain->lair_locker.lock(at(lookout), object_ref(body.get()), 0, false));
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { brain->save_active(out); });
    // Every field checked below is wiped or changed first, so the values found afterwards come
    // from the archive.
    brain->lair.reset();
    brain->lurker_state = 0;
    brain->attack_ctr = 0;
    brain->can_attack = brain->test_lookback = false;
    brain->force_nolair_attack = 0;
    brain->lair_locker.unlock(0);
    u_archive_ptr in = reader_of(saved);
    ASSERT_TRUE(in);
    brain->load_active(*in, 1);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(brain->lair.get(), at(lookout).get());
    EXPECT_EQ(brain->lurker_state, u32(lurker::alerted));
    EXPECT_EQ(brain->attack_ctr, 3u);
    EXPECT_TRUE(brain->can_attack);
    EXPECT_FALSE(brain->escaping);
    EXPECT_TRUE(brain->test_lookback);
    // 7 went in and 1 comes out: any value other than 0 is reduced to set.
    EXPECT_EQ(brain->force_nolair_attack, 1u) << "kept as a flag";

    const struct {
        const char* what;
        vfx::lurker_brain_active_fields fields;
        // A reference member bound to the temporaries that at and cover_ref() return. Initialising
        // the aggregate with braces extends their life to that of the table; rows built by a
        // function would not get this.
        const cover_ref& lair;
        u32 state;
        const char* line;
    } cases[] = {
        {"no lair saved keeps the one it has", {.lair = 0xFFFF, .state = 2}, at(lookout), 2, nullptr},
        {"a lair past the cover table", {.lair = 400, .state = 1}, cover_ref(), 1,
         "! lurker: saved lair 400 is no cover of the level, loaded without a lair"},
        {"a state past aggressive", {.lair = lair, .state = 9}, at(lair), 0,
         "! lurker: saved state 9 is not one, loaded as hidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each row a lair to start from. It separates the two outcomes for a missing lair:
        // 0xFFFF leaves this one in place, while 400, beyond the six covers, replaces it with
        // none.
        brain->lair = at(lookout);
        log.clear();
        const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) {
            // The part common to monster brains comes first in the stream and the lurker's own
            // fields follow, the order in which load_active reads them.
            vfx::write_monster_brain_active(out, {});
            vfx::write_lurker_brain_active(out, c.fields);
        });
        u_archive_ptr again = reader_of(bytes);
        ASSERT_TRUE(again);
        brain->load_active(*again, 1);
        EXPECT_EQ(brain->lair.get(), c.lair.get());
        EXPECT_EQ(brain->lurker_state, c.state);
        // The row without a text makes no check of the log. For the others the line must appear
        // exactly once, and the log was cleared before the load.
        if (c.line) {
            EXPECT_EQ(log.count(c.line), 1u);
        }
    }
}

// Follows the attack flags through a run of script changes on one brain, so the order of the calls
// matters: each step starts from what the one before left.
TEST_F(lurker_brain, a_chase_arms_the_attack_and_a_bite_disarms_it)
{
    brain->enemy = object_ref(foe.get());
    place(0, 0);
    foe->xform.c = {0, 0, 5, 1};
    // The enemy stands 5 m ahead on +z and faces -z, straight at the lurker.
    foe->xform.k = {0, 0, -1, 0};
    const ai_script_manager& scripts = ai_script_manager::instance();
    brain->attack_ctr = 4;
    brain->on_new_scr(scripts.scr_by_id(ai::scr_lurker_chase_enemy));
    EXPECT_TRUE(brain->can_attack);
    EXPECT_EQ(brain->attack_ctr, 0u);
    EXPECT_FALSE(brain->test_lookback) << "the enemy faces it: no look-back";
    foe->xform.k = {0, 0, 1, 0};
    brain->on_new_scr(scripts.scr_by_id(ai::scr_lurker_chase_enemy));
    EXPECT_TRUE(brain->test_lookback) << "seen from behind the enemy";
    // The chase set the counter to 0, so the 1 below is this single bite. The lurker also stops
    // testing for melee until a new chase arms it.
    brain->on_new_scr(scripts.scr_by_id(ai::scr_melee_attack));
    EXPECT_FALSE(brain->can_attack);
    EXPECT_EQ(brain->attack_ctr, 1u);
    EXPECT_FALSE(brain->should_test_melee());
    brain->on_new_scr(scripts.scr_by_id(ai::scr_lurker_escape));
    EXPECT_TRUE(brain->escaping);
    // The enemy still faces away, as it did when the ordinary chase turned the look-back test on.
    // The second chase arms the attack but leaves that test off.
    brain->on_new_scr(scripts.scr_by_id(ai::scr_lurker_rechase_enemy));
    EXPECT_TRUE(brain->can_attack);
    EXPECT_FALSE(brain->test_lookback);
}

// Safety is one bit in the brain's script flags. Passing an escape cover sets it, and script parts
// can clear or set the same bit, so the body's answer follows whichever wrote last.
TEST_F(lurker_brain, escape_covers_put_it_in_safety)
{
    EXPECT_FALSE(body->in_safety());
    // A climb-out cover is passed first to show that the kind of the cover decides, not the
    // passing.
    body->on_pass_cover(&ucover_manager->covers[climb_a], nullptr);
    EXPECT_FALSE(body->in_safety());
    body->on_pass_cover(&ucover_manager->covers[escape], nullptr);
    EXPECT_TRUE(body->in_safety()) << "a class-3 cover passed";
    EXPECT_EQ(brain->script_flags & lurker::safety_flag, lurker::safety_flag) << "the flag word's bit";
    EXPECT_EQ(start(ai::part_mem_clear, ai_script_part::value::uint32(lurker::safety_flag)), "done");
    EXPECT_FALSE(body->in_safety()) << "the chase's mem_clear 16 ends it";
    EXPECT_EQ(start(ai::part_mem_set, ai_script_part::value::uint32(lurker::safety_flag)), "done");
    EXPECT_TRUE(body->in_safety()) << "and mem_set 16 begins it";
}

} // namespace lurker_cases
