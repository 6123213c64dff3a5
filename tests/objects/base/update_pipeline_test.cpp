// Update types, entering and leaving the scheduler, and the render commits
// of a hierarchy.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/hud/dialog_mode.h"
#include "vEdiroz/game/iinventory_item.h"
#include "vEdiroz/level/igame_level.h"
#include "object_doubles.h"
#include "objects/base/parent_context.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using object_test::quiet_dialog;
using object_test::test_model;
using object_test::test_skeleton;
using support::log_capture;

// An object that may carry up to `extra` more models in its commit, and
// may be an inventory item drawn while inactive.
class drawable : public uobject, public iinventory_item {
public:
    // The base commit runs first, so the object's own model takes the first slot and the extras
    // follow it. With extra = 3 the state is asked for four models.
    void update_renderable(uscheduler_spu::renderstate& state) const override
    {
        uobject::update_renderable(state);
        for (u32 n = 0; n < extra; ++n)
            state.add(const_cast<_matrix*>(&xform), model);
    }
    // Null unless a test sets item, so a plain drawable is not taken for an inventory item
    // although it derives from the interface.
    iinventory_item* dcast_iinventory_item() override { return item ? this : nullptr; }
    bool draw_inactive() const override { return true; }

    u32 extra = 0;
    bool item = false;
};

using parallel_kind = uobject_t<drawable, 1, 25>;
using serial_kind = uobject_t<drawable, 0, 25>;

// A level whose controlled entity is set here, apart from the inherited viewed. The view test
// needs the two to differ, because they have different effects on the commit.
class the_view : public igame_level {
public:
    const str_shared& name() const override { return str_shared::empty; }
    uobject* controlled_entity() const override { return controlled; }
    dialog_mode& dialog() override { return m_dialog; }

    uobject* controlled = nullptr;

private:
    quiet_dialog m_dialog;
};

class pipeline : public ::testing::Test {
protected:
    // Runs after the test body, when a level declared in that body is already gone, so g_level
    // must not keep pointing at it. The scheduler is global too: destroying it keeps one test's
    // registrations and queued commits out of the next.
    void TearDown() override
    {
        g_level = nullptr;
        g_entity_scheduler.destroy();
    }
    // Makes a parallel object by default, visible and with a boneless model. Tests that attach to
    // a named bone or set skeleton flags must pass skeletal = true, which gives the bones "root"
    // (index 0) and "hand" (index 1).
    template <class Kind = parallel_kind>
    gtl::intrusive_ptr<Kind> make(bool visible = true, bool skeletal = false)
    {
        gtl::intrusive_ptr<Kind> o(new Kind);
        o->model = skeletal ? new test_model("m", std::make_unique<test_skeleton>(
                                                       std::initializer_list<const char*>{"root", "hand"}))
                            : new test_model("m");
        if (visible)
            o->object_flags |= object_flag::visible;
        return o;
    }
    // The render states the frame's commits make.
    void commit()
    {
        // The tests call this after process_renderable and before they read a render state. The
        // two halves run in this order, commit first and then commit_sync.
        g_entity_scheduler.commit();
        g_entity_scheduler.commit_sync();
    }
};

TEST_F(pipeline, update_types)
{
    // The rows show how the type is put together: 0x2000 for a hierarchy that may run off the game
    // thread, 1 for a reason to be scheduled, 0x4000 for a skeleton that needs updates and 0x8000
    // for a root mover. A skeleton restricted to the game thread takes 0x2000 away even from a
    // parallel kind, as the fourth row shows.
    const struct {
        bool parallel_kind;
        bool needs_update;
        bool restricted;
        bool mover;
        u32 type;
    } cases[] = {
        {true, false, false, false, 0x2000},
        {false, false, false, false, 0},
        {true, true, false, false, 0x2000 | 1 | 0x4000},
        {true, true, true, false, 1 | 0x4000},
        {false, true, false, true, 1 | 0x8000},
    };
    for (const auto& c : cases) {
        // The temporary pointer from make lives until the end of this full expression, so o takes
        // its own reference before the temporary drops its one. The casts give both branches a
        // common type, since the two kinds are unrelated to each other.
        gtl::intrusive_ptr<uobject> o(c.parallel_kind ? static_cast<uobject*>(make<parallel_kind>(true, true).get())
                                                      : static_cast<uobject*>(make<serial_kind>(true, true).get()));
        auto* bones = static_cast<test_skeleton*>(o->skeleton());
        bones->needs_update = c.needs_update;
        bones->game_thread_only = c.restricted;
        if (c.mover)
            o->create_rootmover(1, 0);
        EXPECT_EQ(o->update_type(), c.type) << c.type;
        o->apply_update_type();
        // The skeleton's mode must follow from the type: 0x8001 gives the root mover mode, 0x6001
        // the scheduled mode, and 0x2000 or 0 leaves the skeleton not updated.
        const u8 expected_mode = c.type & 0x8000   ? uskeleton::skeleton::mode_root_mover
                                 : c.type & 0x4000 ? uskeleton::skeleton::mode_scheduled
                                                   : uskeleton::skeleton::mode_not_updated;
        EXPECT_EQ(bones->mode & uskeleton::skeleton::mode_update_mask, expected_mode) << c.type;
        // Called for rows without a mover as well, so it has to accept an object that has none.
        o->delete_rootmover();
    }
}

TEST_F(pipeline, a_hierarchy_runs_off_thread_only_when_every_object_may)
{
    auto root = make<parallel_kind>(true, true);
    auto child = make<serial_kind>();
    child->set_parent(root.get(), parent_context{});
    static_cast<test_skeleton*>(root->skeleton())->needs_update = true;
    // The same root alone would give 0x2000 | 1 | 0x4000, as in the third row of update_types. The
    // serial child removes 0x2000 for the whole hierarchy, while the root keeps its reason to be
    // scheduled.
    EXPECT_EQ(root->update_type_rs(), 1u | 0x4000u);
    root->apply_update_type();
    EXPECT_TRUE(root->sched_registered.load());
    EXPECT_FALSE(root->sched_parallel_update.load());
    child->set_parent({}, parent_context{});
    // The type is applied again after the child has left, and the scheduler's parallel flag then
    // follows the new hierarchy, which holds parallel objects alone.
    root->apply_update_type();
    EXPECT_TRUE(root->sched_parallel_update.load());
}

// The stamp a motion player starts its clock from: the root's last
// scheduler update while it is scheduled; 0 (no stamp) while it is out of
// the scheduler, since a motion started then must not advance by the time
// the root slept.
TEST_F(pipeline, the_update_stamp_is_the_scheduled_roots_and_none_while_it_sleeps)
{
    auto root = make<parallel_kind>(true, true);
    auto child = make<serial_kind>();
    child->set_parent(root.get(), parent_context{});
    // A value other than zero is stored first, so the 0 read below can come only from the root
    // being out of the scheduler and not from an unset field.
    root->sched_last_update.store(1234);
    EXPECT_EQ(child->root_update_stamp(), 0u) << "asleep";
    g_entity_scheduler.register_(root.get());
    ASSERT_TRUE(root->sched_registered.load());
    // Compared with the field and not with 1234, so the check holds even if registering writes a
    // stamp of its own.
    EXPECT_EQ(child->root_update_stamp(), root->sched_last_update.load()) << "the root's, followed from the child";
    EXPECT_NE(child->root_update_stamp(), 0u);
    child->set_parent({}, parent_context{});
}

TEST_F(pipeline, an_object_without_reason_leaves_the_scheduler_with_one_last_update)
{
    auto o = make();
    // Registered by hand, because the object has no reason of its own: its model has no skeleton
    // and it has no mover. Applying its type must then take it out again.
    g_entity_scheduler.register_(o.get());
    o->apply_update_type();
    EXPECT_FALSE(o->sched_registered.load());
    // The last update is queued: the next pass runs it, then nothing more.
    o->object_flags |= object_flag::scheduler_disabled;
    // The object is already out here and is now disabled as well. Removing it once more must leave
    // it unregistered.
    o->remove_from_scheduler();
    EXPECT_FALSE(o->sched_registered.load());
}

TEST_F(pipeline, commits_link_drawing_children_and_skip_hidden_points)
{
    auto root = make<parallel_kind>(true, true), hand = make(), hidden = make(), under_hidden = make(),
         free_child = make(), item = make();
    // Set before the commit: item and free_child are parented in the same way, without an attach
    // point, and this flag alone makes the first one draw.
    item->item = true;
    root->attach(hand.get(), str_shared("hand"), m43f_identity, 0, 0, 0);
    root->attach(hidden.get(), str_shared("root"), m43f_identity, 0, 0, 0);
    hidden->attach(under_hidden.get(), str_shared(), m43f_identity, 0, 0, 0);
    free_child->set_parent(root.get(), parent_context{});
    item->set_parent(root.get(), parent_context{});
    // Bone 0 is "root", the point hidden hangs on. Hiding it drops hidden and, through it,
    // under_hidden, which has no hidden point of its own, while the object on "hand" still draws.
    static_cast<test_skeleton*>(root->skeleton())->hidden_point = 0;
    root->process_renderable();
    commit();
    ASSERT_NE(root->render_state(), nullptr);
    EXPECT_EQ(root->render_state()->slots, 1u);
    ASSERT_NE(hand->render_state(), nullptr);
    // The item was parented last yet comes directly after the root in the chain, so code that
    // walks next must not expect the order of attachment.
    EXPECT_EQ(root->render_state()->next.get(), item.get());
    EXPECT_NE(item->render_state(), nullptr);
    EXPECT_EQ(hidden->render_state(), nullptr);
    EXPECT_EQ(under_hidden->render_state(), nullptr);
    EXPECT_EQ(free_child->render_state(), nullptr);
    EXPECT_NE(root->query_flags() & query_flag::drawn, 0);
    EXPECT_FALSE(hidden->should_update_renderable_rs());
}

TEST_F(pipeline, an_invisible_view_entity_commits_its_children_but_is_not_drawn)
{
    the_view level;
    g_level = &level;
    // The root is made without the visible flag, so whatever its child draws in this test must
    // come from the root's role in the level.
    auto root = make<parallel_kind>(false, true), hand = make();
    root->attach(hand.get(), str_shared("hand"), m43f_identity, 0, 0, 0);
    root->process_renderable();
    commit();
    EXPECT_EQ(hand->render_state(), nullptr);  // not the view entity: nothing

    level.controlled = root.get();  // controlled but not viewed: nothing either
    root->process_renderable();
    commit();
    EXPECT_EQ(hand->render_state(), nullptr);

    // Cleared so that viewed is the one thing that can let the hand through in the third round.
    level.controlled = nullptr;
    level.viewed = root.get();
    root->process_renderable();
    commit();
    ASSERT_NE(hand->render_state(), nullptr);
    EXPECT_EQ(hand->render_state()->slots, 1u);
    // The root's commit ran for the sake of its children, yet it must not mark the root itself as
    // drawn.
    EXPECT_EQ(root->query_flags() & query_flag::drawn, 0);
}

// A placement by force_transform may come from the game half while the
// frame is drawn from the render state: it leaves the state alone, and the
// next commit writes the new transform as the current and the previous one
// (no motion), using the request up.
TEST_F(pipeline, a_forced_placement_leaves_the_state_to_the_next_commit)
{
    auto o = make();
    o->process_renderable();
    commit();
    ASSERT_NE(o->render_state(), nullptr);
    // A reference to the live state, so the checks after the second commit read what that commit
    // wrote. The copies below keep the values from before the move for the byte comparison.
    const renderable::renderstate& state = *o->render_state();
    matrix_43T current[renderable::max_slots], previous[renderable::max_slots];
    std::memcpy(current, state.current, sizeof current);
    std::memcpy(previous, state.previous, sizeof previous);
    _matrix at = o->xform;
    at.c.x = 5;
    o->force_transform(at, 0);
    EXPECT_EQ(std::memcmp(state.current, current, sizeof current), 0);
    EXPECT_EQ(std::memcmp(state.previous, previous, sizeof previous), 0);
    o->process_renderable();
    commit();
    // The translation's x, at.c.x in the _matrix, ends up in row 0, column 3 of the 4x3 matrix.
    // Both matrices hold 5, so the difference between them is zero.
    EXPECT_EQ(state.current[0].m[0][3], 5);
    EXPECT_EQ(state.previous[0].m[0][3], 5);
    EXPECT_FALSE(o->take_motion_reset()) << "used up by the commit";
}

TEST_F(pipeline, a_fourth_model_is_refused)
{
    auto o = make();
    // Three extras and the object's own model make four. The first three fill the slots, and the
    // fourth is dropped with a log line instead of failing the whole commit.
    o->extra = 3;
    log_capture log;
    o->process_renderable();
    commit();
    ASSERT_NE(o->render_state(), nullptr);
    EXPECT_EQ(o->render_state()->slots, 3u);
    EXPECT_TRUE(log.has("!P render commit: a fourth model is refused"));

    // A record filled by hand skips the check that add makes, so the scheduler has to test the
    // slot count itself. With 5 slots the record is refused and the object keeps the 3 from its
    // last good commit.
    uscheduler_spu::rcommit record;
    record.slots = 5;
    record.object = o.get();
    // Without this the line logged by the first commit would satisfy the looser "!P" check below.
    log.clear();
    g_entity_scheduler.add_rcommit(std::move(record));
    commit();
    EXPECT_EQ(o->render_state()->slots, 3u);
    EXPECT_TRUE(log.has("!P"));
}

TEST_F(pipeline, a_child_takes_its_parents_dao_unless_it_blinks)
{
    auto root = make(), child = make(), blinking = make();
    child->set_parent(root.get(), parent_context{});
    blinking->set_parent(root.get(), parent_context{});
    // Set before the word is copied, so the last check can demand that the parent's update changes
    // no bit of it.
    blinking->render_word0 |= renderable::dao_blink;
    const u64 blink_word = blinking->render_word0;
    // Two 16-bit values sit at bits 8 to 23 and 28 to 43. The u64 casts are needed because 0xABCD
    // shifted by 28 does not fit in 32 bits.
    root->render_word0 = (u64(0x1234) << 8) | (u64(0xABCD) << 28);
    // The update is called on the root alone, so the child's new values must have been pushed down
    // by its parent.
    root->update_state_rs(16);
    EXPECT_EQ((child->render_word0 >> 8) & 0xFFFF, 0x1234u);
    EXPECT_EQ((child->render_word0 >> 28) & 0xFFFF, 0xABCDu);
    EXPECT_EQ(child->render_word0 & renderable::dao_request, 0u);
    EXPECT_EQ(blinking->render_word0, blink_word);
}

// Kinds that override some of the update's steps, for the update's direct
// calls of uobject's own steps: each override must still be called,
// wherever it is declared.
class own_steps : public uobject {
public:
    // Counts the call and then runs the base step, so the object still updates as usual. A count
    // of 0 after an update would mean that the override had been bypassed.
    void update_state(u32 time) override
    {
        ++states;
        uobject::update_state(time);
    }
    bool sleeping() const override
    {
        ++sleeps;
        return true;
    }
    // A reason of its own: the object joins the scheduler.
    u32 update_type() const override { return uobject::update_type() | 1u | 0x4000u; }

    int states = 0;
    // Mutable because sleeping is const and still has to count its calls.
    mutable int sleeps = 0;
};

// Declares nothing itself. Its overrides sit one class higher, so comparing only the most derived
// class with uobject would miss them.
class inherited_steps : public own_steps {};

// The override is protected, so the detection must notice it even though code outside the class
// cannot call it.
class hidden_radius : public uobject {
protected:
    float radius() const override { return 2.0f; }
};

// Not a uobject and not virtual. Its update_state only shares the name and parameters, which makes
// the name ambiguous in two_bases.
class state_elsewhere {
public:
    void update_state(u32) {}
};

// Overrides nothing, but an ambiguous update_state must count as not kept: the state bit is
// expected to be clear, as for a real override.
class two_bases : public uobject, public state_elsewhere {};

// The bits a kind without overrides has. initial_parallel is left out because it depends on the
// first number given to uobject_t, and the parallel rows add it themselves.
constexpr u16 all_steps = update_step::xform | update_step::state | update_step::dependencies | update_step::end |
                          update_step::type | update_step::sleeping | update_step::renderable |
                          update_step::center | update_step::radius | update_step::initial_known;
constexpr u16 own_overrides = update_step::state | update_step::sleeping | update_step::type;

TEST_F(pipeline, a_kind_keeps_the_update_steps_it_does_not_override)
{
    const struct {
        const char* kind;
        gtl::intrusive_ptr<uobject> object;
        // A set bit means that the kind keeps uobject's own step. An object made without uobject_t
        // has 0, so nothing is claimed for it. The u16 casts in the rows undo the promotion to int
        // that ~ and & cause, which braces would reject as narrowing.
        u16 steps;
    } cases[] = {
        {"plain, parallel", gtl::intrusive_ptr<uobject>(new uobject_t<uobject, 1, 25>),
         all_steps | update_step::initial_parallel},
        {"plain, serial", gtl::intrusive_ptr<uobject>(new uobject_t<uobject, 0, 25>), all_steps},
        {"own steps", gtl::intrusive_ptr<uobject>(new uobject_t<own_steps, 1, 25>),
         u16((all_steps & ~own_overrides) | update_step::initial_parallel)},
        {"steps of a base kind", gtl::intrusive_ptr<uobject>(new uobject_t<inherited_steps, 0, 25>),
         u16(all_steps & ~own_overrides)},
        {"a protected override", gtl::intrusive_ptr<uobject>(new uobject_t<hidden_radius, 0, 25>),
         u16(all_steps & ~update_step::radius)},
        {"a second base's update_state", gtl::intrusive_ptr<uobject>(new uobject_t<two_bases, 0, 25>),
         u16(all_steps & ~update_step::state)},
        {"made without uobject_t", gtl::intrusive_ptr<uobject>(new uobject), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.object->base_steps, c.steps) << c.kind;
}

TEST_F(pipeline, the_update_calls_the_steps_a_kind_overrides)
{
    // The camera is shared by the whole program, so its position and field of view are set here
    // for the 20 m distance to mean the same in any test order.
    engine.camera().position = {0, 0, 0, 1};
    engine.camera().fov = r_base_fov;
    gtl::intrusive_ptr<uobject_t<inherited_steps, 1, 25>> steps(new uobject_t<inherited_steps, 1, 25>);
    // 20 m away: near enough to ask whether it sleeps.
    steps->xform.c = {20, 0, 0, 1};
    steps->scheduler_update(16);
    EXPECT_EQ(steps->states, 1);
    EXPECT_EQ(steps->sleeps, 1);
    EXPECT_TRUE(steps->sched_registered.load()) << "its own update type's reason";

    gtl::intrusive_ptr<uobject_t<hidden_radius, 1, 25>> sphere(new uobject_t<hidden_radius, 1, 25>);
    // The first update saves the radius of 2. The second compares against it, finds no change and
    // counts the object as still once; a radius taken from uobject's own step in either place
    // would break that match.
    sphere->scheduler_update(16);
    EXPECT_EQ(sphere->saved_radius, 2.0f);
    sphere->scheduler_update(16);
    EXPECT_EQ(sphere->still_count(), 1u) << "its own radius is the one saved";
}

} // namespace
