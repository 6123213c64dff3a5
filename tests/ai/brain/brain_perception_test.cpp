// The memory job and the preconditions: what the job's view shows is seen
// within range and field of view, the seen hostile player becomes the
// enemy and sets the sight preconditions, which the brain stage merges;
// an enemy that dies or is forgotten, a locked previous enemy, the guard
// of a job still in flight, a group change, a dead owner or a memory short
// of a part; the ammunition, pushing and preserved bits; the feel position
// following the eye for 500 to 999 ms after strict sight is lost; the
// level's placement joining its squad and giving the memory its
// parameters, and a damaged one.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/npc_data_writer.h"
#include "ai/cover/ucover.h"
#include "ai/memory/perception_world.h"
#include "ai/squads/brain_group_storage.h"
#include "ai/tasks/do_nothing_task.h"
#include "ai/weapon_queries.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game/cameras/ccamera_track_game.h"
#include "objects/base/base_npc.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "objects/vs/entity_triggers.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace brain_perception_cases {

// One body plays each part in these tests: the NPC, the player, squad mates and even the gun. The
// engine's questions are answered from plain fields that a test sets directly. The item and the
// lock target are raw pointers, so whatever they name has to stay alive while a brain may still
// ask for it.
class npc_body : public base_npc {
public:
    uobject* active_child(int) const override { return item; }
    // The test for null comes first so that an empty reference does not match a body whose lock
    // was left unset; without it, null would equal null and the body would lock nobody in
    // particular.
    bool locked_as_enemy(const object_ref& other) const override { return locks && other.get() == locks; }
    object_ref killer() const override { return killed_by; }
    // A body whose eye stands over its feet, as the player's does.
    _vector eye_position() const override
    {
        // A height of 0 hands the question back to the base class, so bodies that do not set it
        // keep the ordinary eye.
        return eye_height > 0 ? _vector{xform.c.x, xform.c.y + eye_height, xform.c.z, 1} : base_npc::eye_position();
    }
    uobject* item = nullptr;
    float eye_height = 0;
    const uobject* locks = nullptr;
    object_ref killed_by;
};
using body_type = uobject_t<npc_body, 0, 25>;

// The smallest brain that can run: it offers a single do-nothing task, which leaves the memory job
// and the precondition stage as the things that change its state. The task is a member handed over
// by address, so it lives exactly as long as the brain.
class test_brain final : public base_brain_unit {
public:
    void add_tasks() override { tasks.add_task(&idle); }
    class do_nothing_task idle{true};
};

// A magazine of `size` holding `loaded` cartridges for every item.
class magazine_weapons final : public iai_weapons {
public:
    // The comma expression fills both outputs and then yields true. The item is ignored, so
    // whatever the NPC holds reports this same magazine.
    bool magazine(uobject&, u32& l, u32& s) const override { return l = loaded, s = size, true; }
    bool view(uobject& item, weapon_view& out) const override
    {
        out.weapon = out.magazine = 1;
        return magazine(item, out.loaded, out.size);
    }
    bool fire(uobject&, bool on, const fire_order&) const override { return fired = on, true; }
    bool reload(uobject&) const override { return true; }
    u32 loaded = 0, size = 0;
    // Mutable because fire() is const in the interface and still has to record the last trigger
    // state.
    mutable bool fired = false;
};

// Builds a living body (health 100) at a point, with w set to 1 as a position needs. The friend
// type decides the side: the fixture's NPC has 2 and its player 1, which makes them hostile, while
// a body given 2 counts as the NPC's friend.
gtl::intrusive_ptr<body_type> make_body(u32 friend_type, const _vec3<float>& at)
{
    gtl::intrusive_ptr<body_type> body{new body_type};
    body->health = 100;
    body->friend_type = friend_type;
    body->xform.c = {at.x, at.y, at.z, 1};
    return body;
}

// The shared scene: a living NPC of side 2 at the origin and a hostile player 5 m ahead of it
// along z. No entity table is set up here, so a test that needs other bodies in the world's table
// installs its own.
class brain_perception : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The level is in place, with its player, before the brain is constructed, and is taken
        // away only after the brain has been destroyed.
        g_level = &level;
        level.frames = 5;
        level.player_object = player.get();
        brain.construct(npc.get(), nullptr);
    }
    void TearDown() override
    {
        brain.destroy();
        g_level = nullptr;
        // The ammunition test points this global at an object on its own stack, so it is cleared
        // here to keep the next test from reading it.
        g_ai_weapons = nullptr;
    }
    // One memory job from the safe point to its end, then the brain stage.
    void think(u32 step = 20)
    {
        clock.advance(step);
        // A pending step is what makes the commit queue a job: with 0 here, commit_update_mem()
        // queues none. The clock has already moved by the same amount, so the job's step agrees
        // with the time that passed.
        brain.mem_update_step = step;
        brain.commit_update_mem();
        // The commit merely defers the job, and the flush is the safe point that lets it go. The
        // loop then lends this thread to the pool until the job has ended, because
        // update_preconds() merges nothing while a job is in flight.
        perception_world::instance().flush();
        while (brain.memory_job_in_flight())
            engine.pool().help();
        brain.update_preconds(step);
    }
    // A move shows from the next engine frame: the bodies' eyes are cached
    // a frame at a time.
    void place_player(float x, float z)
    {
        player->xform.c = {x, 0, z, 1};
        engine.next_frame();
    }

    // Members are destroyed in reverse order, so the brain goes before the two bodies it refers
    // to, and the clock goes last. Moving the brain above the bodies would turn that round.
    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<body_type> npc = make_body(2, {0, 0, 0});
    gtl::intrusive_ptr<body_type> player = make_body(1, {0, 0, 5});
    test_brain brain;
};

TEST_F(brain_perception, the_player_ahead_is_seen_becomes_the_enemy_and_the_stage_merges_the_bits)
{
    // The heavy update is put 3,000 ms away so that a newly found enemy has something to bring
    // forward; the check further down compares with this moment.
    const u32 due = brain.heavy_update_time = engine.timing().engine_time() + 3000;
    think();
    EXPECT_TRUE(brain.memory.visual()->visible(player.get()));
    EXPECT_EQ(brain.enemy.get(), player.get());
    for (ai::precond bit : {ai::precond_see_player, ai::precond_see_enemy, ai::precond_see_enemy_strict,
                            ai::precond_have_enemy_los, ai::precond_enemy_appear}) {
        // Both sets are checked because they are filled in different places: the job writes
        // memory_preconds, and the stage that follows copies the result into preconds, where the
        // rest of the brain reads it.
        EXPECT_TRUE(brain.memory_preconds.test(bit)) << ai::precond_tokens[bit].name;
        EXPECT_TRUE(brain.preconds.test(bit)) << ai::precond_tokens[bit].name << " merged";
    }
    EXPECT_EQ(brain.mental_state, ai::mental_danger);
    EXPECT_LT(brain.heavy_update_time, due) << "a new enemy brings the heavy update sooner";
    EXPECT_EQ(brain.script_flags & 2u, 2u);

    think();
    // The appear bit marks the change from one enemy to another, not the state of having one. The
    // second job finds the same enemy as the first and leaves the bit clear, while the sight bits
    // are set again.
    EXPECT_FALSE(brain.memory_preconds.test(ai::precond_enemy_appear)) << "the same enemy appears once";
    EXPECT_TRUE(brain.preconds.test(ai::precond_see_player));
}

TEST_F(brain_perception, a_saved_memory_comes_back_whole_and_its_enemy_does_not_appear_again)
{
    entities_core registry;
    g_entities = &registry;
    // The player has an entry in the entity table for the length of this test, since the loaded
    // memory has to come back naming this very body and not a copy of it.
    ASSERT_TRUE(registry.e_register(uobject::object_ref(player.get()), 500));
    think();
    ASSERT_EQ(brain.enemy.get(), player.get());
    ASSERT_TRUE(brain.memory_preconds.test(ai::precond_enemy_appear));
    vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { brain.save_active(out); });
    // Writes a brain's memory against the present moment. Two memories whose records have the same
    // ages therefore give the same bytes even when they are written at different times, which is
    // what allows a comparison across the 320 ms between saving and loading.
    auto memory_bytes = [](const base_brain_unit& of) {
        return vfx::archive_bytes(0, [&](u_archive& out) { of.memory.save_active(out, memory_now()); });
    };

    // A second body where the first stands, loaded from the save.
    gtl::intrusive_ptr<body_type> copy = make_body(2, {0, 0, 0});
    test_brain loaded;
    loaded.construct(copy.get(), nullptr);
    // Taken before the clock moves, at the same moment as the save itself, so the ages in both are
    // equal.
    const vfx::bytes memory_saved = memory_bytes(brain);
    // Loaded later than it was saved: every moment keeps its age.
    clock.advance(320);
    u_archive_ptr in = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved.data(), s32(saved.size()))));
    loaded.load_active(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(memory_bytes(loaded), memory_saved) << "records, timers and masks as saved";
    EXPECT_EQ(loaded.memory.enemy()->chosen.get(), player.get());
    EXPECT_TRUE(loaded.memory.visual()->visible(player.get()));

    // The same steps as think(), spelled out because think() drives the fixture's brain and this
    // one is the loaded copy.
    clock.advance(20);
    loaded.mem_update_step = 20;
    loaded.commit_update_mem();
    perception_world::instance().flush();
    while (loaded.memory_job_in_flight())
        engine.pool().help();
    loaded.update_preconds(20);
    EXPECT_EQ(loaded.enemy.get(), player.get());
    EXPECT_TRUE(loaded.memory_preconds.test(ai::precond_see_enemy));
    // Had the enemy not been restored, this first job would have treated the player as newly found
    // and set the bit.
    EXPECT_FALSE(loaded.memory_preconds.test(ai::precond_enemy_appear)) << "the enemy was known before the save";
    loaded.destroy();
    (void)registry.e_unregister(uobject::object_ref(player.get()), 1);
    g_entities = nullptr;
}

TEST_F(brain_perception, sight_ends_at_the_vision_range_the_field_of_view_and_the_all_around_range)
{
    struct row {
        const char* name;
        float x, z;
        bool seen;
    };
    // The rows stand on both sides of three limits. The last position off to the side, for
    // instance, is atan(10.5 / 5.8), about 61 degrees, at 12 m: outside the cone and also past the
    // 10 m within which direction does not matter.
    const row rows[] = {
        {"ahead, within range", 0, 60, true},     {"ahead, past the range", 0, 75, false},
        {"at 59 degrees", 8.57f, 5.15f, true},    {"at 61 degrees, past 10 m", 10.5f, 5.8f, false},
        {"behind, within 10 m", 0, -9, true},     {"behind, past 10 m", 0, -11, false},
    };
    for (const row& r : rows) {
        // Forgets the sighting of the previous row, so that each position is judged on its own.
        brain.memory.visual()->clear();
        place_player(r.x, r.z);
        think();
        EXPECT_EQ(brain.memory.visual()->visible(player.get()), r.seen) << r.name;
    }
}

TEST_F(brain_perception, a_dead_enemy_sets_enemy_dead_and_a_forgotten_one_disappears)
{
    think();
    ASSERT_EQ(brain.enemy.get(), player.get());
    // Death is written straight into the body, without a hit, so the job itself has to notice that
    // its enemy is no longer alive.
    player->health = 0;
    think();
    EXPECT_TRUE(brain.memory_preconds.test(ai::precond_enemy_dead));
    EXPECT_FALSE(brain.memory_preconds.test(ai::precond_have_enemy_los));
    EXPECT_FALSE(brain.memory_preconds.test(ai::precond_enemy_disappeared)) << "it died, it did not vanish";
    EXPECT_EQ(brain.enemy.get(), nullptr);
    // Death sets the lost bit beside the dead bit but leaves the disappeared bit clear; the three
    // are told apart by how the enemy went.
    EXPECT_TRUE(brain.memory_preconds.test(ai::precond_enemy_lost));

    player->health = 100;
    think();
    ASSERT_EQ(brain.enemy.get(), player.get());
    // 40 m behind the NPC is outside the field of view and past the 10 m all-around range, so
    // sight ends at once while the memory of the enemy goes on.
    place_player(0, -40);
    think();
    EXPECT_EQ(brain.enemy.get(), player.get()) << "out of sight, still remembered";
    EXPECT_FALSE(brain.memory_preconds.test(ai::precond_see_enemy));
    // The engine's clock moves by at most a frame's limit at a time.
    for (u32 waited = 0; waited <= base_visual_memory_manager::forget_ms; waited += 100)
        clock.advance(100);
    // The loop above also runs when waited equals the limit, so the time that passes is greater
    // than forget_ms. With a limit of 1,000, for example, it would take 11 steps and 1,100 ms. The
    // next job then drops the record.
    think();
    EXPECT_EQ(brain.enemy.get(), nullptr);
    EXPECT_TRUE(brain.memory_preconds.test(ai::precond_enemy_disappeared));
}

TEST_F(brain_perception, a_previous_enemy_that_locks_the_npc_stays_the_enemy)
{
    gtl::intrusive_ptr<body_type> locker = make_body(3, {0, 0, 30});
    // Two answers are compared here: the memory's own choice and the brain's enemy. While the
    // previous enemy reports that it has locked the NPC, the brain keeps it and the memory's
    // choice waits.
    locker->locks = npc.get();
    brain.enemy = locker.get();
    think();
    EXPECT_EQ(brain.memory.enemy()->chosen.get(), player.get()) << "the memory chose the nearer one";
    EXPECT_EQ(brain.enemy.get(), locker.get());
    locker->locks = nullptr;
    think();
    EXPECT_EQ(brain.enemy.get(), player.get());
    // Once the lock is gone the next stage accepts the memory's choice and files the enemy it
    // replaced as the previous one.
    EXPECT_EQ(brain.prv_enemy.get(), locker.get());
}

TEST_F(brain_perception, a_job_in_flight_leaves_the_merged_set_and_a_short_memory_queues_none)
{
    think();
    const ai::preconds merged = brain.preconds;
    brain.mem_update_step = 20;
    brain.commit_update_mem();
    // The job counts as in flight from the commit on, before any flush has started it.
    ASSERT_TRUE(brain.memory_job_in_flight());
    // Emptying the job's output shows whether the stage merges: if it did, the bits from the first
    // think would be lost from preconds. Writing here is possible because the job is still
    // deferred and nothing else is filling this set.
    brain.memory_preconds = {};
    brain.update_preconds(20);
    EXPECT_EQ(brain.preconds, merged) << "nothing merged from a job that has not ended";
    perception_world::instance().flush();
    while (brain.memory_job_in_flight())
        engine.pool().help();

    // The table's job counter is remembered so that the refused commits below can be shown to
    // leave it unchanged. Without a table both readings are 0.
    const s32 shares = g_entities ? g_entities->ser_jobs.load() : 0;
    // The earlier commit used up the pending step, so this one has nothing to queue.
    brain.commit_update_mem();
    EXPECT_FALSE(brain.memory_job_in_flight()) << "no step pending";
    // With one part dropped the memory is no longer complete, and a commit then refuses even
    // though a step is pending.
    brain.memory.drop(base_memory_manager::hit_part);
    brain.mem_update_step = 20;
    brain.commit_update_mem();
    EXPECT_FALSE(brain.memory_job_in_flight()) << "a sub-manager missing";
    EXPECT_FALSE(perception_world::instance().deferred(nullptr));
    EXPECT_EQ(g_entities ? g_entities->ser_jobs.load() : 0, shares);

    brain.preconds = {};
    brain.preconds_updated = 0;
    brain.update_preconds(20);
    // The stage marks itself as done although it merged nothing, so whoever waits for this flag is
    // not held up by a memory that cannot answer.
    EXPECT_EQ(brain.preconds_updated, 1);
    EXPECT_EQ(brain.preconds, ai::preconds{}) << "a short memory leaves the set";
}

TEST_F(brain_perception, a_dead_owner_keeps_its_preconditions)
{
    think();
    const ai::preconds merged = brain.preconds;
    // Emptied so that a merge would be visible: if the stage did not stop at the dead owner, the
    // bits kept from the first think would change.
    brain.memory_preconds = {};
    npc->health = 0;
    brain.preconds_updated = 0;
    brain.update_preconds(20);
    EXPECT_EQ(brain.preconds_updated, 1);
    EXPECT_EQ(brain.preconds, merged);
}

TEST_F(brain_perception, ammunition_sets_low_and_no_ammo_by_the_quarter_of_the_magazine)
{
    magazine_weapons weapons;
    g_ai_weapons = &weapons;
    gtl::intrusive_ptr<body_type> gun = make_body(0, {0, 0, 0});
    npc->item = gun.get();
    struct row {
        u32 size, loaded;
        bool low, none;
    };
    // The low limit is a quarter of the magazine, with the limit itself included: 1 of 4 is
    // exactly a quarter and low, while 1 of 3 is a third and not. An empty magazine sets both
    // bits, since 0 lies below the quarter as well.
    const row rows[] = {{4, 4, false, false}, {4, 1, true, false}, {4, 0, true, true}, {3, 1, false, false}};
    for (const row& r : rows) {
        weapons.size = r.size;
        weapons.loaded = r.loaded;
        think();
        EXPECT_EQ(brain.preconds.test(ai::precond_low_ammo), r.low) << r.size << "/" << r.loaded;
        EXPECT_EQ(brain.preconds.test(ai::precond_no_ammo), r.none) << r.size << "/" << r.loaded;
    }
    // The NPC holds the gun by raw pointer, and the gun is released when this test ends, before
    // TearDown destroys the brain.
    npc->item = nullptr;
}

TEST_F(brain_perception, a_friendly_player_close_by_pushes_until_the_heavy_update_ends)
{
    // The same side as the NPC, so the player can push but cannot become the enemy.
    player->friend_type = 2;
    // The limit is on the squared distance: 0.8 m gives 0.64, just below 0.65. The 0.9 m tried
    // later gives 0.81 and lies outside.
    place_player(0.8f, 0);
    think();
    EXPECT_TRUE(brain.preconds.test(ai::precond_player_pushing));
    EXPECT_EQ(brain.enemy.get(), nullptr) << "a friend is no enemy";
    // The pushing bit is temporary. Clearing it here plays the end of the heavy update, and it
    // also ensures that the second position is judged by a fresh result.
    brain.clear_temp_preconds();
    EXPECT_FALSE(brain.preconds.test(ai::precond_player_pushing));
    place_player(0.9f, 0);
    think();
    EXPECT_FALSE(brain.preconds.test(ai::precond_player_pushing)) << "0.81 is not below 0.65";
}

TEST_F(brain_perception, a_group_change_skips_the_stage_and_hurries_the_heavy_update)
{
    think();
    gtl::intrusive_ptr<body_type> other = make_body(2, {0, 0, 0});
    // The squad is found by this name in group_storage(), which outlives a single test. The tests
    // use different names and leave their squads at the end, so that one does not find another's
    // members.
    brain.group_name_value = str_shared("squad");
    brain.add_to_group();
    ASSERT_NE(brain.group_ptr(), nullptr);
    // Taking the NPC out and putting it back behind another member moves it from the first place
    // to the second, so its bit changes from 1 to 2.
    brain.group_ptr()->members().remove_member(npc.get());
    brain.group_ptr()->members().add(other.get());
    brain.group_ptr()->members().add(npc.get());
    // The memory is given the old bit, as a job that ran before the move would have left it. The
    // stage compares this with the NPC's present place and finds that they differ.
    brain.memory.group_mask(1);
    brain.heavy_update_time = engine.timing().engine_time() + 3000;
    const ai::preconds merged = brain.preconds;
    brain.update_preconds(20);
    // A mismatch brings the heavy update 1,000 ms forward, from 3,000 to 2,000, and returns before
    // merging. Bits gathered under the old membership thus do not reach preconds.
    EXPECT_EQ(brain.heavy_update_time, engine.timing().engine_time() + 2000);
    EXPECT_EQ(brain.preconds, merged);
    think();
    EXPECT_EQ(brain.memory.group_mask(), 2u) << "the job takes the member bit";
    brain.remove_from_group();
}

// The memory mask is the owner's bit in its squad's member list: third in
// the list gives 4; left out of a full list of 32, the count wraps to bit 1.
TEST_F(brain_perception, the_memory_mask_is_the_owners_place_in_its_squad)
{
    brain.group_name_value = str_shared("mask_squad");
    brain.add_to_group();
    ASSERT_NE(brain.group_ptr(), nullptr);
    agent_manager_member& members = brain.group_ptr()->members();
    std::vector<gtl::intrusive_ptr<body_type>> others;
    for (u32 i = 0; i < agent_manager_member::max_members; ++i)
        others.push_back(make_body(2, {0, 0, 0}));
    // The NPC joined first and would have bit 1. It is taken out and added again behind two
    // others, which gives place 2 and the mask 1 << 2 = 4.
    members.remove_member(npc.get());
    ASSERT_TRUE(members.add(others[0].get()) && members.add(others[1].get()) && members.add(npc.get()));
    think();
    EXPECT_EQ(brain.memory.group_mask(), 4u) << "third in the list";
    // The NPC's place is given to others: two are already in the list and 30 more fill it to 32,
    // so the NPC is not found in it.
    members.remove_member(npc.get());
    for (u32 i = 2; i < agent_manager_member::max_members; ++i)
        ASSERT_TRUE(members.add(others[i].get()));
    think();
    EXPECT_EQ(brain.memory.group_mask(), 1u) << "not in a full list";
    // The bodies leave the list before the vector that owns them goes, and the NPC is put back so
    // that leaving the squad acts on a real membership.
    for (const gtl::intrusive_ptr<body_type>& other : others)
        members.remove_member(other.get());
    (void)members.add(npc.get());
    brain.remove_from_group();
}

TEST_F(brain_perception, a_new_event_of_the_jobs_sight_hurries_the_heavy_update_once_merged)
{
    think();
    // As a job whose sight reported a new event leaves it.
    brain.memory.visual()->new_events = true;
    brain.heavy_update_time = engine.timing().engine_time() + 3000;
    // With no step pending the commit queues no job and does nothing but collect what the last one
    // left. The change in the heavy update time can therefore come from the event flag alone.
    brain.mem_update_step = 0;
    brain.commit_update_mem();
    EXPECT_EQ(brain.heavy_update_time, engine.timing().engine_time() + 2000) << "1,000 ms sooner";
    // Collecting clears the flag, which is why the second commit below does not take off another
    // 1,000 ms.
    EXPECT_FALSE(brain.memory.visual()->new_events) << "taken";
    brain.commit_update_mem();
    EXPECT_EQ(brain.heavy_update_time, engine.timing().engine_time() + 2000) << "once";
}

TEST_F(brain_perception, a_squad_member_reads_its_squads_cover_groups_and_is_asked_for_its_graph)
{
    EXPECT_EQ(brain.allow_cover_group_set(), nullptr) << "no squad";
    brain.group_name_value = str_shared("cover_group_squad");
    brain.add_to_group();
    ASSERT_NE(brain.group_ptr(), nullptr);
    // The addresses are compared, not the contents: the brain reads the squad's own sets, so a
    // change made to the squad holds for its members at once.
    EXPECT_EQ(brain.allow_cover_group_set(), &brain.group_ptr()->allowed_cover_groups);
    EXPECT_EQ(brain.forbid_cover_group_set(), &brain.group_ptr()->forbidden_cover_groups);
    // The entry stores the brain as its squad_unit base, whose address may differ from that of the
    // whole object, hence the cast before comparing.
    EXPECT_EQ(brain.group_ptr()->members().members[0].unit, static_cast<squad_unit*>(&brain));
    EXPECT_EQ(brain.group_ptr()->allow_cover_group(3, 1), 0) << "the brain stands on no graph here";
    brain.remove_from_group();
}

TEST_F(brain_perception, a_squad_member_keeps_its_corpse_and_danger_places_with_its_squad)
{
    brain.group_name_value = str_shared("danger_squad");
    brain.add_to_group();
    brain_unit_group* squad = brain.group_ptr();
    ASSERT_NE(squad, nullptr);
    EXPECT_TRUE(squad->constructed()) << "made by the squad brain";
    // Being hurt adds one danger place. The death that follows, at another point, adds a second
    // one and files the body as a corpse. Reviving takes the corpse back out.
    brain.on_hit(gtl::weak_ptr<uobject>(player.get()), {0, 0, -40}, 0.2f, hit_info::type_bullet);
    EXPECT_EQ(squad->locations().size(), 1u) << "hurt: a danger place";
    brain.on_death({1, 0, 1});
    EXPECT_EQ(squad->corpses().size(), 1u);
    EXPECT_EQ(squad->corpses().at(0).corpse.get(), npc.get());
    EXPECT_EQ(squad->locations().size(), 2u) << "died: another";
    brain.on_revive();
    EXPECT_EQ(squad->corpses().size(), 0u);
    const gtl::intrusive_ptr<ucover::cover> held{new ucover::cover};
    // This brain is the squad's single member, so its entry is members[0]. Taking a cover and
    // giving it up both have to reach that entry, or the squad would read a cover the brain no
    // longer holds.
    brain.cover(held, 1.0f, 0);
    EXPECT_EQ(squad->members().members[0].cover.get(), held.get()) << "the member entry keeps its cover";
    (void)brain.clear_cover(0);
    EXPECT_EQ(squad->members().members[0].cover.get(), nullptr);
    brain.remove_from_group();
}

// A lit charge as the perception reads it: thrown by `thrower`, dangerous
// until `until` (0: attack_data answers false).
class lit_charge : public uobject {
public:
    bool attack_data(object_ref& who, u32& deadline) const override
    {
        // A deadline of 0 stands for a charge without attack data; the two outputs are then left
        // as the caller had them.
        if (until == 0)
            return false;
        who = thrower;
        deadline = until;
        return true;
    }
    object_ref thrower;
    u32 until = 0;
};

// Knows a single charge and compares by address. Other objects get the no_fuse value and do not
// count as flying, so nothing else in the scene can look like a grenade.
class charge_fuses final : public iai_fuses {
public:
    u32 fuse_end(const uobject& object) const override
    {
        return &object == charge ? charge->until : sighted_object::no_fuse;
    }
    bool flying(const uobject& object) const override { return &object == charge && in_flight; }
    const lit_charge* charge = nullptr;
    bool in_flight = false;
};

// The squad's news of a charge, answered at the heavy update: the
// thrower, the charge's time, its distance (squared, below 25 m²) and
// flight choose the speech activity; the news is taken whatever it was.
TEST_F(brain_perception, a_squads_grenade_news_starts_its_speech_activity_and_is_taken)
{
    using object_ref = uobject::object_ref;
    entities_core registry;
    entities_core* before = g_entities;
    g_entities = &registry;
    charge_fuses fuses;
    g_ai_fuses = &fuses;
    brain.group_name_value = str_shared("grenade_squad");
    brain.add_to_group();
    ASSERT_NE(brain.group_ptr(), nullptr);
    gtl::intrusive_ptr<body_type> mate = make_body(2, {3, 0, 0});
    enum thrower_kind { enemy, mate_threw, itself, nobody };
    // Written into the body's last activity before each case and expected back when no speech
    // should start; an unchanged value proves that nothing was begun.
    constexpr u8 none = 0xFF;
    const struct {
        const char* name;
        thrower_kind thrower;
        s32 time_left;
        float distance;
        bool flying;
        bool gone;
        u8 activity;
    } cases[] = {
        {"an enemy's, far and flying", enemy, 3000, 20, true, false, 24},
        {"a mate's, near and resting", mate_threw, 3000, 2, false, false, 25},
        {"a mate's, just inside 5 m", mate_threw, 3000, 4.99f, false, false, 25},
        {"a mate's, at 5 m", mate_threw, 3000, 5, false, false, none},
        {"a mate's, near but still flying", mate_threw, 3000, 2, true, false, none},
        {"an enemy's whose time has passed", enemy, -100, 2, false, false, none},
        {"one that threw itself", itself, 3000, 2, false, false, none},
        {"one that names no thrower", nobody, 3000, 2, false, false, none},
        {"one gone before the answer", enemy, 3000, 2, false, true, none},
    };
    // The distance limit is strict and squared: 4.99 m gives about 24.9, below 25, while 5 m gives
    // exactly 25 and fails. The enemy's charge at 20 m still gets its activity, so this limit
    // belongs to the mate's charge.
    for (const auto& c : cases) {
        gtl::intrusive_ptr<lit_charge> charge{new lit_charge};
        charge->xform.c = {0, 0, c.distance, 1};
        // The extra 20 ms are those think() will let pass, so time_left is what remains when the
        // news is answered. With the clock at 1,000 and -100 left, the charge ends at 920, and at
        // 1,020 its time is 100 ms gone. The sum is signed so that a negative remainder works.
        charge->until = u32(s32(engine.timing().engine_time()) + 20 + c.time_left);
        charge->thrower = c.thrower == enemy        ? object_ref(player.get())
                          : c.thrower == mate_threw ? object_ref(mate.get())
                          : c.thrower == itself     ? object_ref(charge.get())
                                                    : object_ref();
        fuses.charge = charge.get();
        fuses.in_flight = c.flying;
        // Registered before think(), because the world's table is how the charge gets into the
        // brain's view: it is neither the brain's enemy nor its threat.
        ASSERT_TRUE(registry.e_register(object_ref(charge.get()), 900));
        think();
        // The news is written into the member's record by hand, after the job, as though the squad
        // had just passed it on.
        squad_member* record = brain.group_members()->find(npc.get());
        ASSERT_NE(record, nullptr);
        record->explosive = object_ref(charge.get());
        record->explosive_time = engine.timing().engine_time();
        record->explosive_news = 1;
        (void)registry.e_unregister(object_ref(charge.get()), 1);
        // With the entry already taken from the table, dropping this pointer lets the charge go
        // while the record still names it. The answer then has to cope with an object that is no
        // longer there.
        if (c.gone)
            charge = nullptr;
        npc->last_danger_activity = none;
        EXPECT_TRUE(brain.grenade_news()) << c.name;
        brain.react_on_grenades();
        EXPECT_EQ(npc->last_danger_activity, c.activity) << c.name;
        // The record is emptied in the silent cases too. Otherwise a charge that calls for no
        // speech would be looked at again at the next heavy update.
        EXPECT_FALSE(brain.grenade_news()) << c.name << ": the news is taken";
        EXPECT_EQ(record->explosive.get(), nullptr) << c.name;
        EXPECT_EQ(record->explosive_time, 0u) << c.name;
    }
    brain.remove_from_group();
    g_ai_fuses = nullptr;
    g_entities = before;
}

TEST_F(brain_perception, a_hit_by_the_unseen_player_is_felt_as_a_hit_threat_of_type_4)
{
    brain.group_name_value = str_shared("hit_squad");
    brain.add_to_group();
    ASSERT_NE(brain.group_ptr(), nullptr);
    // Behind the NPC and past its all-around range, so the hit is the one thing that can tell the
    // brain about the player.
    place_player(0, -40);
    const _vec3<float> from = {0, 0, -40};
    brain.on_hit(uobject::object_ref(player.get()), from, 10, 5);
    const agent_manager_memory& pool = brain.group_ptr()->memory();
    // A hit leaves two records in the squad's shared pool, one as a hit and one as a threat. A
    // level_time of 0 is an unused slot and is passed over; bit 1 in the squad mask is the NPC,
    // the first in its list.
    bool hit_record = false, threat_record = false;
    for (const memory_space::hit_object& r : pool.hit_objects)
        hit_record |= r.level_time != 0 && r.object.get() == player.get() && (r.squad_mask & 1u) != 0;
    for (const memory_space::hit_object& r : pool.hit_threats)
        threat_record |= r.level_time != 0 && r.object.get() == player.get();
    EXPECT_TRUE(hit_record);
    EXPECT_TRUE(threat_record);
    think();
    EXPECT_FALSE(brain.memory.visual()->visible(player.get())) << "felt, not seen";
    const memory_space::object_data* felt = brain.memory.threat()->current();
    ASSERT_NE(felt, nullptr);
    EXPECT_EQ(felt->object.get(), player.get());
    const memory_space::memory_info info = brain.memory.memory_threat(*felt);
    // The memory gathered about the threat says that it was hit by it, and that flag is what the
    // type is chosen from: a hit threat gives 4.
    EXPECT_TRUE(info.hit);
    EXPECT_EQ(brain.memory.threat()->threat_type(info), 4);
    brain.remove_from_group();
}

TEST_F(brain_perception, a_hit_the_body_takes_reaches_its_squads_hit_memory)
{
    gtl::intrusive_ptr<body_type> hurt = make_body(2, {0, 0, 0});
    // The body owns this brain, and the reference taken below is good until the body is given
    // another one. The squad is therefore left before the brain is released at the end.
    hurt->brain(std::make_unique<test_brain>());
    base_brain_unit& mind = *hurt->base_brains();
    mind.group_name_value = str_shared("hurt_squad");
    mind.add_to_group();
    ASSERT_NE(mind.group_ptr(), nullptr);
    hit_info h;
    h.power = 0.25f;
    h.type = hit_info::type_bullet;
    h.initiator = uobject::object_ref(player.get());
    // Here the hit enters at the body, not at the brain: the body has to pass it on to its brain,
    // and the brain to its squad's pool, for the record to be found.
    EXPECT_TRUE(hurt->hit(h));
    bool felt = false;
    for (const memory_space::hit_object& r : mind.group_ptr()->memory().hit_objects)
        felt |= r.level_time != 0 && r.object.get() == player.get();
    EXPECT_TRUE(felt);
    mind.remove_from_group();
    hurt->brain(nullptr);
}

TEST_F(brain_perception, the_feel_position_follows_the_eye_for_500_to_999_ms_after_strict_sight)
{
    // Seen at the edge of the field of view, then a step out of it.
    place_player(10.4f, 6.3f);
    think();
    ASSERT_TRUE(brain.memory.visual()->visible_strict(player.get()));
    (void)brain.enemy_feel_pos();
    const u32 last_strict = engine.timing().engine_time();
    place_player(10.7f, 5.8f);
    think();
    ASSERT_FALSE(brain.memory.visual()->visible(player.get()));
    // The enemy's entry in the view stays as this last job left it, since no further job runs
    // below. Its eye is therefore a fixed point to compare the felt position with.
    const sighted_object* foe = brain.view().at(brain.view().enemy);
    ASSERT_NE(foe, nullptr);
    // Holds the greatest age at which the felt position still matched the eye. The loop samples
    // every 20 ms for at most 2 seconds and stops at the first mismatch.
    u32 followed = 0;
    for (int i = 0; i < 100; ++i) {
        const _vec3<float> feel = brain.enemy_feel_pos();
        if (feel.x != foe->eye.x || feel.z != foe->eye.z)
            break;
        followed = engine.timing().engine_time() - last_strict;
        clock.advance(20);
    }
    // Following really ended somewhere between the last match and the sample after it, 20 ms
    // later, so the lower bound allows for one sample: a last match at 480 ms is still consistent
    // with 500.
    EXPECT_GE(followed + 20, 500u);
    EXPECT_LT(followed, 1000u);
    // A further 500 ms puts the age beyond the longest period that following may last, so the
    // place from the strict sighting has to be returned.
    clock.advance(500);
    const _vec3<float> feel = brain.enemy_feel_pos();
    EXPECT_FLOAT_EQ(feel.x, 10.4f) << "then the remembered position";
    EXPECT_FLOAT_EQ(feel.z, 6.3f);
}

// Seen, the enemy is felt at its eye (what the soldiers aim at) and
// remembered where it stood: the place a chase plans to and compares with
// the enemy's feet.
TEST_F(brain_perception, the_enemy_is_felt_at_its_eye_and_remembered_at_its_feet)
{
    // Gives eye and feet different heights, 1.6 and 0, so that the checks below can tell which of
    // the two a position was taken from.
    player->eye_height = 1.6f;
    place_player(1, 5);
    think();
    ASSERT_EQ(brain.enemy.get(), player.get());
    const _vec3<float> felt = brain.enemy_feel_pos();
    EXPECT_FLOAT_EQ(felt.y, 1.6f) << "the felt position is the eye";
    EXPECT_FLOAT_EQ(felt.x, 1.0f);
    const memory_space::memory_info& seen = brain.memory.memory_object(player.get());
    EXPECT_FLOAT_EQ(seen.real_pos.y, 0.0f) << "the memory keeps where it stood";
    EXPECT_FLOAT_EQ(brain.enemy_pos.y, 0.0f) << "the remembered place the chase reads";
    EXPECT_FLOAT_EQ(brain.enemy_pos.z, 5.0f);
}

TEST(brain_precondition_sets, the_memory_list_the_temporary_and_the_preserved_bits)
{
    // The list ends at precond_invalid and contains bits 9 and 39 twice each. The repeats are part
    // of the 38 entries, so a cleaned-up list would fail here.
    u32 listed = 0, nines = 0, thirty_nines = 0;
    for (const ai::precond* bit = ai::memory_preconds; *bit != ai::precond_invalid; ++bit) {
        ++listed;
        nines += *bit == 9;
        thirty_nines += *bit == 39;
    }
    EXPECT_EQ(listed, 38u);
    EXPECT_EQ(nines, 2u);
    EXPECT_EQ(thirty_nines, 2u);
    for (u32 i = 0; i < ai::precond_count; ++i)
        EXPECT_EQ(ai::precond_tokens[i].value, i);
    EXPECT_STREQ(ai::precond_tokens[14].name, "precond_see_player");
    EXPECT_STREQ(ai::precond_tokens[136].name, "precond_too_close_in_melee");
    EXPECT_EQ(ai::precond_tokens[137].name, nullptr) << "the end entry";
    EXPECT_STREQ(ai::parts_names[189].name, "part_combat_action");
    // 137 bits do not fit into four words of 32, which hold 128, so a fifth is needed.
    static_assert(ai::preconds::word_count == 5);

    ai::preconds set;
    set.set(136);
    // 136 is 4 * 32 + 8, hence bit 8 of word 4. Bit 137 would still have room in that word, so it
    // has to be refused by the count of bits and not by the size of the storage.
    EXPECT_EQ(set.words[4], 1u << 8) << "bit n in word n / 32";
    set.set(137);
    EXPECT_EQ(set.words[4], 1u << 8) << "past the 137 bits nothing";

    test_brain brain;
    ai::preconds old, now;
    for (u32 bit : {59u, 60u, 135u, 78u, 7u, 19u, 14u, 27u})
        old.set(bit);
    now.set(7);
    now.set(20);
    now.set(27);
    // Preserving copies some bits from the old set and then clears others in the new one. Bit 7 is
    // set in both, 19 in the old one and 20 in the new one; the three end up clear. Bit 27 takes
    // no part and keeps its new value.
    brain.preserve_preconds(old, now);
    for (u32 bit : {59u, 60u, 135u, 78u, 14u})
        EXPECT_TRUE(now.test(bit)) << bit;
    for (u32 bit : {7u, 19u, 20u})
        EXPECT_FALSE(now.test(bit)) << bit << " cleared after the copy";
    EXPECT_TRUE(now.test(27)) << "not in the list: left as it was";

    brain.preconds.set(ai::precond_light_damage);
    brain.preconds.set(ai::precond_player_pushing);
    brain.preconds.set(ai::precond_heavy_damage);
    brain.clear_temp_preconds();
    EXPECT_FALSE(brain.preconds.test(ai::precond_light_damage));
    EXPECT_FALSE(brain.preconds.test(ai::precond_player_pushing));
    // Heavy damage is not a temporary bit, unlike light damage, and survives the clearing.
    EXPECT_TRUE(brain.preconds.test(ai::precond_heavy_damage));
}

} // namespace brain_perception_cases

namespace brain_perception_cases {

TEST_F(brain_perception, angles_dots_and_back_offs_at_their_edges)
{
    think();
    ASSERT_EQ(brain.enemy.get(), player.get());
    const sighted_object above = [] {
        sighted_object made;
        made.center = {0, 5, 0};
        return made;
    }();
    // The NPC stands at the origin, so a centre at (0, 5, 0) is directly overhead. Pitch is
    // negative upwards and positive downwards.
    EXPECT_FLOAT_EQ(brain.enemy_pitch(&above, 1), -90.0f) << "straight above";
    sighted_object below = above;
    below.center = {0, -5, 0};
    EXPECT_FLOAT_EQ(brain.enemy_pitch(&below, 1), 90.0f) << "straight below";
    _vec3<float> dir;
    // Start and target coincide, so there is no direction to normalise; the answer must be a plain
    // 0 and not the NaN that a division by zero length gives.
    EXPECT_EQ(base_brain_unit::los_dot({1, 0, 1}, {0, 0, 1}, {1, 0, 1}, dir, 1), 0.0f) << "a zero vector";
    EXPECT_EQ(base_brain_unit::los_dot({0, 0, 0}, {0, 1, 0}, {0, 0, 5}, dir, 0), 0.0f) << "a vertical forward axis";
    EXPECT_FLOAT_EQ(brain.weapon_aimed_dot(0), 0.5f);
    // The two limits are cosines: 0.5 is 60 degrees, and 0.732963 is about 42.9 degrees, so the
    // second asks for a closer aim.
    EXPECT_NEAR(brain.weapon_aimed_dot(1), 0.732963f, 1e-6f);
    _vec3<float> d30;
    // The first target is 26.6 degrees off the forward axis, a dot of 0.894, and the second 45
    // degrees, a dot of 0.707. The limit for facing the attack lies between them.
    const float inside = base_brain_unit::los_dot({0, 0, 0}, {0, 0, 1}, {0.5f, 0, 1}, d30, 0);
    const float outside = base_brain_unit::los_dot({0, 0, 0}, {0, 0, 1}, {1, 0, 1}, d30, 0);
    const sighted_object& foe = *brain.view().at(brain.view().enemy);
    const memory_space::memory_info& info = brain.memory.memory_object(player.get());
    // The fourth argument is taken to its extremes, 1e30 here and 0 in the next call, so a range
    // limit in the defaults would change one of the answers.
    EXPECT_EQ(brain.update_range_attack_preconds(0, d30, inside, 1e30f, foe, info), ai::precond_can_range_attack);
    EXPECT_EQ(brain.update_range_attack_preconds(0, d30, outside, 0, foe, info), ai::precond_not_facing_attack)
        << "the defaults never say too close or too far";
    const _vec3<float> origin = {0, 0, 0}, up = {0.5f, 3, 0};
    // The point is 0.5 m to the side and 3 m up. It passes with limits of 1 and 4, and fails once
    // the height limit is 0 although the sideways offset is the same.
    EXPECT_TRUE(base_brain_unit::check_on_ai_map(origin, up, 1, 4));
    EXPECT_FALSE(base_brain_unit::check_on_ai_map(origin, up, 1, 0));
    EXPECT_FALSE(brain.check_on_ai_map(ground::pos::invalid(), {0, 0, 0}, 1, 0));

    // Every 5 s (or once allowed) after a success: 100, 200, 400 ... ms,
    // held at 10 s.
    const u32 expected[] = {100, 200, 400, 800, 1600, 3200, 6400, 10000};
    for (u32 ms : expected) {
        ASSERT_TRUE(brain.refind_ground_path({0, 0, 0, 1}));
        EXPECT_EQ(brain.refind_next_time - engine.timing().engine_time(), ms);
        EXPECT_FALSE(brain.refind_ground_path({0, 0, 0, 1})) << "not before the next allowed time";
        // Waits until both conditions are met: 5 seconds have gone by and the next try is allowed.
        // For the short waits the 5 seconds decide, for the 6.4 and 10 second ones the allowed
        // time does. The refused call just above must not count as a try, or the next wait would
        // have doubled twice.
        for (u32 waited = 0; waited < 5000 || engine.timing().engine_time() < brain.refind_next_time; waited += 100)
            clock.advance(100);
    }
}

// The interest does nothing when it fires; its address is what matters, since it serves as the key
// under which an interest is replaced or removed.
struct counted_interest final : vs::itrigger_interest {
    void trigger() override {}
};

TEST_F(brain_perception, a_script_interest_enters_the_brains_visual_memory_and_both_lists_once)
{
    gtl::intrusive_ptr<body_type> watcher = make_body(2, {0, 0, 0});
    watcher->brain(std::make_unique<test_brain>());
    counted_interest trigger;
    const serializable_callback none;
    // The result counts the older entries that were replaced: 0 for the first call and 1 when the
    // same object and trigger come again.
    EXPECT_EQ(watcher->vs_add_interest(player.get(), 0xFFFF, 10, 0.5f, 2000, false, false, &trigger, none), 0u);
    const visual_memory_manager& visual = *watcher->base_brains()->visual_memory();
    EXPECT_TRUE(visual.find_interest(player.get()));
    EXPECT_EQ(watcher->vs_add_interest(player.get(), 0xFFFF, 10, 0.5f, 2000, false, false, &trigger, none), 1u)
        << "the trigger's older copy in the target's list";
    EXPECT_EQ(visual.interest_count(), 1u) << "the same object and key replaced";
    EXPECT_EQ(player->interest_listeners.size(), 1u);
    // One call has to clear three places: the watcher's visual memory, the listeners of the object
    // watched and the watcher's own list. An entry left behind would still name the trigger.
    watcher->vs_remove_interest(player.get(), &trigger);
    EXPECT_FALSE(visual.find_interest(player.get()));
    EXPECT_EQ(player->interest_listeners.size(), 0u);
    EXPECT_EQ(watcher->interests().size(), 0u);

    // A brain short of a memory part takes nothing and touches no list.
    watcher->base_brains()->memory.drop(base_memory_manager::sound_part);
    EXPECT_EQ(watcher->vs_add_interest(player.get(), 0xFFFF, 10, 0.5f, 2000, false, false, &trigger, none), 0u);
    // The refusal has to come before the first list is written; otherwise the player would list a
    // listener whose brain knows nothing of it.
    EXPECT_EQ(player->interest_listeners.size(), 0u);
    EXPECT_EQ(watcher->interests().size(), 0u);
    // The brain is released while the trigger on this stack still exists, as locals declared later
    // are destroyed first.
    watcher->brain(nullptr);
}

// A game camera track linked to a look interest (direction and interest
// flags, the interest's object alive) is that interest's trigger: its stop
// takes the interest back from the controlled body; unlinked, it leaves it.
class interest_track final : public ccamera_track_game {
public:
    void link(uobject* object, u8 flags)
    {
        // The object is held weakly, so the link does not keep it alive.
        weight().object = gtl::weak_ptr<uobject>(object);
        weight().flags = flags;
    }
};

TEST_F(brain_perception, a_game_camera_tracks_stop_takes_its_look_interest_back_from_the_controlled_body)
{
    gtl::intrusive_ptr<body_type> watcher = make_body(2, {0, 0, 0});
    watcher->brain(std::make_unique<test_brain>());
    support::controlling_level controlling;
    controlling.controlled = watcher.get();
    // The stop finds the controlled body through the level, so this one replaces the fixture's for
    // the length of the test. It lives on the stack and has to be swapped back before TearDown.
    igame_level* previous = std::exchange(g_level, &controlling);
    const visual_memory_manager& visual = *watcher->base_brains()->visual_memory();
    // Both flags together make the link; the two rows with a single flag show that neither is
    // enough alone.
    constexpr u8 linked = 0x1 | 0x2;
    const struct {
        const char* what;
        u8 flags;
        bool kept;
    } cases[] = {{"linked", linked, false}, {"direction only", 0x1, true}, {"interest only", 0x2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        interest_track track;
        (void)watcher->vs_add_interest(player.get(), 0xFFFF, 10, 0.5f, 2000, false, false, &track,
                                       serializable_callback());
        ASSERT_TRUE(visual.find_interest(player.get()));
        track.link(player.get(), c.flags);
        track.stop(0);
        EXPECT_EQ(visual.find_interest(player.get()), c.kept);
        // In the rows where the stop leaves the interest in place it still names this row's track,
        // which is destroyed at the end of the pass, so it is removed here.
        watcher->vs_remove_interest(player.get(), &track);
    }
    g_level = previous;
    watcher->brain(nullptr);
}

TEST_F(brain_perception, the_view_carries_an_alarmed_brains_living_threat_for_its_friends)
{
    gtl::intrusive_ptr<body_type> mate = make_body(2, {1, 0, 1});
    mate->brain(std::make_unique<test_brain>());
    base_brain_unit& alarmed = *mate->base_brains();
    // The mate enters the view as the brain's threat (no entity table here).
    auto look_at = [&](uobject& other) {
        // A body that is the brain's threat gets a place in the view even without an entity table,
        // and the following job takes a fresh picture of it.
        brain.threat.object = &other;
        think();
    };
    alarmed.threat.object = player.get();
    // The mate's own threat is filled in by hand; what is tested is how the view hands it on, not
    // how the mate came by it.
    alarmed.threat.feel_pos = alarmed.threat.real_pos = {0, 0, 5};
    alarmed.mental_state = ai::mental_alert;
    look_at(*mate);
    const sighted_object* seen = brain.view().find(mate.get());
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->alarmed, 0) << "alert is not alarmed";
    alarmed.mental_state = ai::mental_40;
    look_at(*mate);
    // Looked up again after each job, because the view is taken anew and an entry found earlier
    // may no longer be the mate's.
    seen = brain.view().find(mate.get());
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->alarmed, 1);
    EXPECT_EQ(seen->alarm_object.get(), player.get());
    EXPECT_FLOAT_EQ(seen->alarm_real.z, 5);
    player->health = 0;
    look_at(*mate);
    EXPECT_EQ(brain.view().find(mate.get())->alarmed, 0) << "a dead threat is handed to nobody";
    mate->brain(nullptr);
}

TEST_F(brain_perception, the_view_carries_a_dead_bodys_killer_and_a_living_ones_none)
{
    gtl::intrusive_ptr<body_type> mate = make_body(2, {1, 0, 1});
    // The killer is set while the mate is still alive, so the first check shows that the view
    // leaves it out because of the mate's health and not because it is missing.
    mate->killed_by = player.get();
    brain.threat.object = mate.get();
    think();
    const sighted_object* seen = brain.view().find(mate.get());
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->killer.get(), nullptr) << "alive";
    mate->health = 0;
    think();
    seen = brain.view().find(mate.get());
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->killer.get(), player.get());
    EXPECT_FLOAT_EQ(seen->position.x, 1) << "where it lies";
}

TEST_F(brain_perception, a_crowd_larger_than_the_view_leaves_the_player_and_the_enemy_their_places)
{
    // Friends behind the brain (within its all-around sight), listed in
    // the world's table before the player (by id): more of them are in
    // reach than the view holds, and more are seen than the visual memory
    // keeps.
    entities_core registry;
    g_entities = &registry;
    std::vector<gtl::intrusive_ptr<body_type>> crowd;
    for (u32 i = 0; i < perception_view::capacity + 6; ++i) {
        // Places the crowd in rows of six behind the NPC: i = 7, for example, stands at x = -1.5
        // and z = -3. The ids start at 400 and must stay below the player's 500 for the player to
        // come last in the table, which holds for a capacity of up to 94.
        crowd.push_back(make_body(2, {float(i % 6) - 2.5f, 0, -2.0f - float(i / 6)}));
        ASSERT_TRUE(registry.e_register(uobject::object_ref(crowd.back().get()), u16(400 + i)));
    }
    ASSERT_TRUE(registry.e_register(uobject::object_ref(player.get()), 500));
    think();
    ASSERT_NE(brain.view().find(player.get()), nullptr) << "the player has its place";
    EXPECT_EQ(brain.view().count, perception_view::capacity) << "the crowd fills the rest";
    EXPECT_EQ(brain.enemy.get(), player.get());
    // In this second job the player has two claims to a place, as the player and as the enemy the
    // brain already has. The count below makes sure that this gives one entry and not two.
    think();
    EXPECT_EQ(brain.view().at(brain.view().enemy)->identity, player.get()) << "the enemy kept, once";
    u32 copies = 0;
    for (u32 i = 0; i < brain.view().count; ++i)
        copies += brain.view().objects[i].identity == player.get() ? 1 : 0;
    EXPECT_EQ(copies, 1u);
    for (const auto& body : crowd)
        (void)registry.e_unregister(uobject::object_ref(body.get()), 1);
    (void)registry.e_unregister(uobject::object_ref(player.get()), 1);
    g_entities = nullptr;
}

// A brain whose view was never taken (one outside a squad keeps no memory)
// places a moving body where the last safe point's table saw it, never
// where its own update on another worker is moving it; what the table does
// not hold (one never registered) stands where it is.
TEST_F(brain_perception, a_brain_without_a_view_places_a_body_by_the_last_safe_point)
{
    entities_core registry;
    g_entities = &registry;
    ASSERT_TRUE(registry.e_register(uobject::object_ref(player.get()), 500));
    think();
    // Moves the player after the safe point and without another flush, so the table still says z =
    // 5 while the body itself is at 9.
    place_player(0, 9);
    const gtl::intrusive_ptr<body_type> other = make_body(2, {3, 0, 0});
    test_brain viewless;
    viewless.construct(other.get(), nullptr);
    ASSERT_EQ(viewless.view().count, 0u);
    const _vec3<float> seen = viewless.view().place_of(*player);
    EXPECT_FLOAT_EQ(seen.z, 5.0f) << "the table's place, not the moved body's";
    EXPECT_FLOAT_EQ(viewless.view().eye_of(*player).z, 5.0f) << "the eye as well";
    // Not in the table, so its own position is the single source there is.
    const gtl::intrusive_ptr<body_type> marker = make_body(0, {7, 0, 1});
    EXPECT_FLOAT_EQ(viewless.view().place_of(*marker).x, 7.0f);
    EXPECT_FLOAT_EQ(viewless.view().eye_of(*marker).x, 7.0f);
    viewless.destroy();
    (void)registry.e_unregister(uobject::object_ref(player.get()), 1);
    g_entities = nullptr;
}

TEST_F(brain_perception, a_33rd_member_is_refused_with_a_line_and_joins_no_squad)
{
    std::vector<gtl::intrusive_ptr<body_type>> bodies;
    std::vector<std::unique_ptr<test_brain>> brains;
    // One more than a squad can take, so the last brain is the one refused.
    for (u32 i = 0; i < 33; ++i) {
        bodies.push_back(make_body(2, {float(i), 0, 0}));
        brains.push_back(std::make_unique<test_brain>());
        brains.back()->construct(bodies.back().get(), nullptr);
    }
    support::log_capture lines;
    for (std::unique_ptr<test_brain>& b : brains) {
        b->group_name_value = str_shared("crowd");
        b->add_to_group();
    }
    ASSERT_NE(brains[0]->group_ptr(), nullptr);
    EXPECT_EQ(brains[0]->group_ptr()->members().size(), 32u);
    EXPECT_EQ(brains[32]->group_ptr(), nullptr);
    EXPECT_TRUE(lines.has("!G squad crowd is full"));
    // Joining twice must not use up a place, even when the squad is full and a newcomer would be
    // refused.
    brains[5]->add_to_group();
    EXPECT_EQ(brains[0]->group_ptr()->members().size(), 32u) << "a member joining again is no new member";
    for (std::unique_ptr<test_brain>& b : brains) {
        // The refused brain has no squad to leave, hence the check; it is still destroyed like the
        // others.
        if (b->group_ptr())
            b->remove_from_group();
        b->destroy();
    }
    group_storage().clear();
}

u_archive_ptr reader_of(const vfx::bytes& data)
{
    // The reader is given an address and a length. Each caller here keeps its bytes in a named
    // variable for as long as it reads from them.
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

vfx::bytes placement(const npc_data::brain_level_fields& fields)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { npc_data::write_brain_level_data(out, fields); });
}

// The level's placement: the squad it names is joined at once (its first
// member, bit 1), the memory takes the vision sets that follow, the state
// bytes, flags and limits read; it writes back the bytes it read. A second
// placement naming no squad leaves the first and, without parameters,
// drops the memory.
TEST_F(brain_perception, the_level_data_joins_its_squad_and_gives_the_memory_its_parameters)
{
    npc_data::brain_level_fields f;
    f.anim_state = 1;
    f.movement_type = 2;
    f.min_movement_type = 1;
    f.max_movement_type = 4;
    f.body_state = 1;
    f.step_acceleration = 2.5f;
    f.group = "placed_squad";
    f.in_squad = true;
    f.memory = true;
    f.vision.sets[0].range = 12;
    f.turn_body = false;
    f.no_combat_mode = true;
    f.max_heading = 1;
    f.max_pitch = 0.5f;
    const vfx::bytes data = placement(f);
    u_archive_ptr in = reader_of(data);
    brain.load_dynamic(*in, 0);
    EXPECT_FALSE(in->failed());
    brain_unit_group* squad = group_storage().brain(str_shared("placed_squad"));
    ASSERT_NE(squad, nullptr);
    EXPECT_EQ(brain.group_ptr(), squad);
    EXPECT_EQ(squad->members().index_of(npc.get()), 0u);
    EXPECT_EQ(brain.memory.mask(), 1u);
    ASSERT_TRUE(brain.memory.complete());
    EXPECT_FLOAT_EQ(brain.memory.visual()->sets[0].range, 12);
    EXPECT_EQ(brain.anim_state, 1);
    EXPECT_EQ(brain.max_movement_type, 4);
    EXPECT_FLOAT_EQ(brain.step_acceleration, 2.5f);
    EXPECT_FALSE(brain.can_turn_body());
    EXPECT_EQ(brain.no_combat_mode, 1);
    EXPECT_FLOAT_EQ(brain.max_heading, 1);
    // Comparing the whole output also covers the fields that have no check of their own above,
    // such as the movement types, the body state and the pitch limit.
    EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { brain.save_dynamic(out); }), data) << "as read";

    // Default fields name no squad and carry no memory parameters, which turns the second load
    // into a test of what has to be undone.
    const vfx::bytes unplaced = placement({});
    in = reader_of(unplaced);
    brain.load_dynamic(*in, 0);
    EXPECT_EQ(brain.group_ptr(), nullptr);
    EXPECT_EQ(group_storage().brain(str_shared("placed_squad")), nullptr)
        << "the first placement's squad is left, and goes with its last member";
    EXPECT_FALSE(brain.memory.complete()) << "no parameters, no memory";
    EXPECT_TRUE(brain.can_turn_body());
}

// Data cut before "flags0" joins no squad; limits that are no angle (not a
// number, below 0) leave the turn unlimited.
TEST_F(brain_perception, damaged_level_data_joins_no_squad_and_keeps_the_turn_unlimited)
{
    npc_data::brain_level_fields f;
    f.group = "cut_squad";
    f.in_squad = true;
    vfx::bytes cut = placement(f);
    // One byte of flags and two limits of four bytes each make the 9 that are cut off. The squad's
    // name is still intact in front of them.
    cut.resize(cut.size() - 9); // "flags0" and both limits
    support::log_capture log;
    u_archive_ptr in = reader_of(cut);
    brain.load_dynamic(*in, 0);
    EXPECT_EQ(brain.group_ptr(), nullptr);
    // The squad must not even be created: joining has to wait until the read has succeeded, or
    // damaged data would leave an empty squad in the storage.
    EXPECT_EQ(group_storage().brain(str_shared("cut_squad")), nullptr);
    // The two values need different care: a comparison with NaN is false, so a test for values
    // below 0 would let it through.
    for (const float bad : {std::nanf(""), -1.0f}) {
        npc_data::brain_level_fields wild;
        wild.max_heading = wild.max_pitch = bad;
        const vfx::bytes data = placement(wild);
        in = reader_of(data);
        brain.load_dynamic(*in, 0);
        // The fallback is pi, half a turn to either side, which is no limit at all.
        EXPECT_FLOAT_EQ(brain.max_heading, 3.14159265f) << bad;
        EXPECT_FLOAT_EQ(brain.max_pitch, 3.14159265f) << bad;
    }
}

} // namespace brain_perception_cases
