// Motions on world objects: resolving and starting them, fading them, the
// root mover they make or drop, ideal-move parameters and the two holders.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "animation/manager/skeleton_manager.h"
#include "object_doubles.h"
#include "objects/motion/motion_holders.h"
#include "objects/motion/play_motion.h"
#include "objects/motion/root_mover.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using object_test::test_model;
using object_test::test_player;
using object_test::test_skeleton;
using support::log_capture;

using uskeleton::motion;

// A kind that accepts transform motions (flag 0x100).
class xform_kind : public uobject {
public:
    bool can_play_xform_motions() const override { return true; }
};

using thing = uobject_t<uobject, 1, 25>;
using xform_thing = uobject_t<xform_kind, 1, 26>;

// Motion ids of the fixture skeleton.
enum : u16 { walk, wave, slide, dance, lazy, broken, motion_count };

// Loads the fixture's one lazy motion on demand and counts the loads.
class loading_skeletons final : public skeleton_manager {
public:
    // Writing the new motion into the slot of the table is what makes the load happen once: the
    // next play finds the slot filled and does not come here. The count goes up before the id is
    // checked, so a failed request counts too.
    uskeleton::motion* load_unexpected_motion(uskeleton::motions_value* motions, uskeleton::motion_id id,
                                              const uskeleton::skeleton_value*, int) override
    {
        ++loads;
        if (id != lazy)
            return nullptr;
        return motions->motions[id].first = object_test::new_motion({motion::flag_root_movement, 30, 1.0f});
    }

    int loads = 0;
};

// Bones "root" and "arm"; partitions "body" (both bones) and "arms" (the
// arm only); "jig" is played as "dance".
std::unique_ptr<test_skeleton> make_skeleton(const std::vector<object_test::motion_spec>& motions)
{
    // The skeleton owns a model whose skeleton data is filled in here. No object is bound through
    // on_create_model in this fixture, so the animated flag has to be set by hand at the end.
    auto control = std::make_unique<test_skeleton>(std::initializer_list<const char*>{"root", "arm"});
    uskeleton::skeleton_value& data = *control->model->skeleton;
    EXPECT_TRUE(data.partitions.push_back({str_shared("body"), {}}));
    EXPECT_TRUE(data.partitions.push_back({str_shared("arms"), {}}));
    // Each partition has one influence entry per bone, in bone order. "body" gets 1, 1 and "arms"
    // gets 0, 1, so only "body" moves bone 0, the root, and that decides whether a part may make a
    // root mover.
    EXPECT_TRUE(data.partitions[0].infl.push_back(1));
    EXPECT_TRUE(data.partitions[0].infl.push_back(1));
    EXPECT_TRUE(data.partitions[1].infl.push_back(0));
    EXPECT_TRUE(data.partitions[1].infl.push_back(1));
    data.motions.reset(new uskeleton::motions_value);
    const char* names[motion_count] = {"walk", "wave", "slide", "dance", "lazy", "broken"};
    for (u16 id = 0; id < motion_count; ++id) {
        // The name maps to the index of the entry pushed below, so names and motions must be added
        // in the same order as the ids in the enumeration.
        data.motions->names.get(str_shared(names[id])) = id;
        // The two motions left null differ only in what the skeleton manager does with them: it
        // loads "lazy" and returns null for "broken".
        const bool resident = id != lazy && id != broken;
        EXPECT_TRUE(data.motions->motions.push_back({resident ? object_test::new_motion(motions[id]) : nullptr, str_shared(names[id])}));
    }
    EXPECT_TRUE(control->model->substitutions.push_back({str_shared("jig"), str_shared("dance")}));
    control->animated = true;
    return control;
}

class motions : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_skeletons = g_skeleton;
        // The skeleton manager must be in place before a test plays "lazy" or "broken", because
        // motions with a null slot are asked for through this global.
        g_skeleton = &skeletons;
        object = place(new thing);
    }
    void TearDown() override
    {
        g_skeleton = previous_skeletons;
        g_entity_scheduler.destroy();
    }
    // Gives any kind of object the same name and a skeleton of its own, so a test can compare two
    // kinds with the same motions. The pointer takes its reference before anything else is done
    // with the object.
    template <class Object>
    gtl::intrusive_ptr<Object> place(Object* made)
    {
        gtl::intrusive_ptr<Object> placed(made);
        placed->name(str_shared("dancer"));
        placed->model = new test_model("dancer", make_skeleton(table));
        return placed;
    }
    static test_skeleton& bones_of(const uobject& o) { return *static_cast<test_skeleton*>(o.skeleton()); }
    test_skeleton& bones() const { return bones_of(*object); }
    test_player& player() const { return bones().player; }
    // Plays by name with a blend of 0.25 and the fixture's params, so a test changes params first
    // to pass a callback or an ideal target. An empty part name resolves to part 0.
    uskeleton::blend* play(const char* name, const char* part = "", vs::eforce_looped looped = vs::looped_as_motion,
                           u16 frame = 0)
    {
        play_motion_data data;
        data.animation = str_shared(name);
        data.bone_part = str_shared(part);
        data.blend = 0.25f;
        data.start_frame = frame;
        data.force_looped = looped;
        return object->play_motion(data, params);
    }
    // rmove_enabled calls: each bound root-movement mover adds true, each
    // unbound one false.
    std::vector<bool> switches() const { return player().rmove_switches; }

    // One row per motion id, in enumeration order. The rows of "lazy" and "broken" only fill the
    // places: make_skeleton leaves those motions null and does not read them.
    std::vector<object_test::motion_spec> table = {
        {motion::flag_root_movement, 30, 1.0f},
        {motion::flag_additive, 30, 1.0f},
        {motion::flag_xform, 30, 1.0f},
        {motion::flag_root_movement | motion::flag_local_movement, 30, 1.0f},
        {0, 0, 1.0f},
        {0, 0, 1.0f},
    };
    loading_skeletons skeletons;
    skeleton_manager* previous_skeletons = nullptr;
    play_motion_params params;
    gtl::intrusive_ptr<thing> object;
};

TEST_F(motions, names_resolve_through_substitution_and_unknown_parts_are_part_zero)
{
    struct row {
        const char* animation;
        const char* part;
        u16 motion;
        u16 part_id;
    };
    // "legs" is not a partition and falls back to part 0, the same as an empty name. "jig" has no
    // motion of its own and must arrive at the player as the id of "dance".
    const row rows[] = {
        {"wave", "", wave, 0},  {"wave", "arms", wave, 1}, {"wave", "legs", wave, 0},
        {"jig", "body", dance, 0}, {"dance", "arms", dance, 1},
    };
    for (const row& r : rows) {
        // The recorded starts pile up over the rows, so they are cleared to let each row check for
        // exactly one.
        player().starts.clear();
        uskeleton::blend* channel = play(r.animation, r.part);
        ASSERT_NE(channel, nullptr) << r.animation;
        ASSERT_EQ(player().starts.size(), 1u);
        EXPECT_EQ(player().starts[0].motion, r.motion) << r.animation;
        EXPECT_EQ(player().starts[0].part, r.part_id) << r.animation << " " << r.part;
        EXPECT_EQ(player().starts[0].layer, 1u);
    }
}

TEST_F(motions, motions_that_cannot_be_resolved_start_nothing)
{
    EXPECT_EQ(play(""), nullptr);
    EXPECT_EQ(play("nothing"), nullptr);
    EXPECT_EQ(play("broken"), nullptr) << "a motion the skeleton manager cannot load";

    // From here the skeleton has no motion table at all, so even a name that would otherwise
    // resolve must give null.
    bones().model->skeleton->motions.reset();
    EXPECT_EQ(play("wave"), nullptr);

    // The last cases take away more each time: an object with no model, then a model made without
    // a skeleton, by name and by id.
    gtl::intrusive_ptr<thing> bare(new thing);
    play_motion_data data;
    data.animation = str_shared("wave");
    EXPECT_EQ(bare->play_motion(data, params), nullptr);
    bare->model = new test_model("plain");
    EXPECT_EQ(bare->play_motion(data, params), nullptr);
    EXPECT_EQ(bare->play_motion_ex(wave, 0, 0, 0, vs::looped_as_motion, params, 0), nullptr);

    // This looks at the first object's player, which saw the failed plays by name; none of them
    // may reach the point of starting a channel.
    EXPECT_TRUE(player().starts.empty()) << "the caller's callback is never handed on";
    EXPECT_EQ(object->root_mover, nullptr);
}

TEST_F(motions, the_start_passes_the_blend_and_callback_and_sets_looping_and_time)
{
    int called = 0;
    // The target is a plain counter, so calling the recorded callback shows that both the function
    // and its target arrived.
    params.callback = serializable_callback(&called, 0, [](void* target) { ++*static_cast<int*>(target); });
    struct row {
        vs::eforce_looped looped;
        u8 motion_flags;
        bool looped_after;
    };
    // Either the motion's own looping is kept or the caller's choice overrides it. The value 7 is
    // outside the named choices and ends with looping off, like force_not_looped.
    const row rows[] = {
        {vs::looped_as_motion, 0, false},
        {vs::looped_as_motion, uskeleton::blend::flag_looped, true},
        {vs::force_looped, 0, true},
        {vs::force_not_looped, uskeleton::blend::flag_looped, false},
        {vs::eforce_looped(7), uskeleton::blend::flag_looped, false},
    };
    for (const row& r : rows) {
        player().start_flags = r.motion_flags;
        // Start frame 45 with the 30 in the row of "wave" gives a time of 45 / 30 = 1.5, which is
        // past 1.0 and is not wrapped or clamped.
        uskeleton::blend* channel = play("wave", "", r.looped, 45);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ((channel->flags & uskeleton::blend::flag_looped) != 0, r.looped_after) << int(r.looped);
        EXPECT_TRUE(channel->flags & uskeleton::blend::flag_time_runs) << "the other flags stay";
        EXPECT_FLOAT_EQ(channel->time, 1.5f);
    }
    const test_player::start& start = player().starts.back();
    EXPECT_FLOAT_EQ(start.callback_point, 1.0f);
    EXPECT_FLOAT_EQ(start.accrue, 0.25f);
    // One blend value feeds both accrue and falloff.
    EXPECT_FLOAT_EQ(start.falloff, 0.25f);
    start.callback();
    EXPECT_EQ(called, 1);
}

TEST_F(motions, a_full_player_or_a_refused_start_gives_no_channel)
{
    // These are two separate failures: without room nothing is started at all, while a refused
    // start fails in the player itself. Neither may leave a root mover behind for a motion that is
    // not playing.
    player().room = false;
    EXPECT_EQ(play("walk"), nullptr);
    EXPECT_TRUE(player().starts.empty());
    player().room = true;
    player().refuse = true;
    EXPECT_EQ(play("walk"), nullptr);
    EXPECT_EQ(object->root_mover, nullptr);
}

TEST_F(motions, root_motions_on_parts_that_move_the_root_make_and_replace_the_mover)
{
    ASSERT_NE(play("wave"), nullptr);
    EXPECT_EQ(object->root_mover, nullptr) << "no root movement";

    // A non-zero count shows that making the mover sets it back to 0.
    object->still_count(5);
    ASSERT_NE(play("walk", "body"), nullptr);
    ASSERT_NE(object->root_mover, nullptr);
    EXPECT_TRUE(object->root_mover->root_movement());
    EXPECT_FALSE(object->root_mover->local());
    EXPECT_EQ(object->still_count(), 0u);
    // The list of switches grows through the whole test, so every check below repeats the earlier
    // entries. An unchanged list means the same mover stayed; a replacement adds false for the old
    // one, then true for the new one.
    EXPECT_EQ(switches(), (std::vector<bool>{true}));

    ASSERT_NE(play("walk", "arms"), nullptr);
    EXPECT_EQ(switches(), (std::vector<bool>{true})) << "a part without the root bone keeps the mover";

    ASSERT_NE(play("wave", "body"), nullptr);
    EXPECT_EQ(switches(), (std::vector<bool>{true})) << "a motion without root movement keeps it too";

    // "walk" without a part name plays on part 0, which is "body" and includes the root, so the
    // mover is replaced.
    ASSERT_NE(play("walk"), nullptr);
    EXPECT_EQ(switches(), (std::vector<bool>{true, false, true})) << "a new root motion replaces the mover";

    // The last argument is 1 here and 0 in the next call; with 1 the motion starts but the current
    // mover is left in place, although motion and part would replace it.
    ASSERT_NE(object->play_motion_ex(walk, 0, 0, 0, vs::looped_as_motion, params, 1), nullptr);
    EXPECT_EQ(switches(), (std::vector<bool>{true, false, true})) << "the keep-mover switch";

    ASSERT_NE(object->play_motion_ex(walk, 0xFFFF, 0, 0, vs::looped_as_motion, params, 0), nullptr);
    EXPECT_EQ(switches(), (std::vector<bool>{true, false, true, false, true})) << "part 0xFFFF is the whole skeleton";
}

TEST_F(motions, a_partial_part_never_makes_a_mover)
{
    ASSERT_NE(play("walk", "arms"), nullptr);
    EXPECT_EQ(object->root_mover, nullptr);
    // Fading a root motion on a part without the root, with no mover present, must be harmless.
    object->fade_motion(str_shared("walk"), str_shared("arms"));
    EXPECT_EQ(object->root_mover, nullptr);
}

TEST_F(motions, the_mover_mode_follows_the_motion_and_the_kind)
{
    ASSERT_NE(play("dance"), nullptr);
    ASSERT_NE(object->root_mover, nullptr);
    EXPECT_TRUE(object->root_mover->local());
    // Removed by hand so that the null check after "slide" can only pass if "slide" made no mover
    // itself.
    object->delete_rootmover();

    ASSERT_NE(play("slide"), nullptr);
    EXPECT_EQ(object->root_mover, nullptr) << "transform motions move only kinds that accept them";

    gtl::intrusive_ptr<xform_thing> accepting = place(new xform_thing);
    // The same motion and arguments as for the plain object, so the only difference is
    // can_play_xform_motions returning true.
    ASSERT_NE(accepting->play_motion_ex(slide, 0, 0, 0, vs::looped_as_motion, params, 0), nullptr);
    ASSERT_NE(accepting->root_mover, nullptr);
    EXPECT_FALSE(accepting->root_mover->root_movement()) << "movement keys instead of root movement";
}

TEST_F(motions, a_motion_not_resident_is_loaded_once_through_the_skeleton_manager)
{
    ASSERT_NE(play("lazy"), nullptr);
    EXPECT_EQ(skeletons.loads, 1);
    // The flags have to be read after the load: before it the slot is null and nothing tells that
    // "lazy" has root movement.
    EXPECT_NE(object->root_mover, nullptr) << "the loaded motion's flags count";
    ASSERT_NE(play("lazy"), nullptr);
    EXPECT_EQ(skeletons.loads, 1);
}

TEST_F(motions, fading_removes_the_motion_and_drops_the_mover_of_a_root_motion)
{
    ASSERT_NE(play("walk"), nullptr);
    ASSERT_NE(object->root_mover, nullptr);

    // Neither fade concerns a root motion, so the mover made by "walk" stays, even when the empty
    // part name covers part 0.
    object->fade_motion(str_shared("wave"), str_shared("arms"));
    object->fade_motion(str_shared("wave"), str_shared(""));
    EXPECT_NE(object->root_mover, nullptr);
    object->fade_motion(str_shared("walk"), str_shared("body"));
    EXPECT_EQ(object->root_mover, nullptr);

    // Fades are recorded in call order: entry 0 is "wave" on "arms", hence part 1 and additive
    // only, and entry 2 is "walk" on "body", which is not an additive motion.
    ASSERT_EQ(player().fades.size(), 3u);
    const test_player::fade& additive = player().fades[0];
    EXPECT_EQ(additive.layer, 1u);
    EXPECT_EQ(additive.part, 1);
    EXPECT_FLOAT_EQ(additive.rate, 1001.0f);
    EXPECT_EQ(additive.root_too, 0);
    EXPECT_EQ(additive.additive_only, 1);
    EXPECT_EQ(player().fades[2].additive_only, 0);
}

TEST_F(motions, fading_does_not_substitute_names)
{
    // "jig" starts "dance", which has root movement and makes a mover. Fading needs the name
    // "dance", so a caller that fades by the name it played leaves both running.
    ASSERT_NE(play("jig"), nullptr);
    object->fade_motion(str_shared("jig"), str_shared(""));
    object->fade_motion(str_shared("nothing"), str_shared(""));
    EXPECT_TRUE(player().fades.empty());
    EXPECT_NE(object->root_mover, nullptr);
}

TEST_F(motions, the_move_ideal_value_packs_the_four_switches_and_the_name)
{
    struct row {
        u32 flags[4];
        u16 word;
    };
    // Switch i sets bit i of the low four bits and the upper twelve are always ones. Any non-zero
    // switch counts as on: {0, 5, 0, 0} sets bit 1 and gives 0xFFF2, and {2, 2, 2, 2} gives
    // 0xFFFF.
    const row rows[] = {
        {{0, 0, 0, 0}, 0xFFF0}, {{1, 0, 0, 0}, 0xFFF1}, {{0, 5, 0, 0}, 0xFFF2},
        {{0, 0, 9, 0}, 0xFFF4}, {{0, 0, 0, 1}, 0xFFF8}, {{2, 2, 2, 2}, 0xFFFF},
    };
    params.target_attp = str_shared("hand");
    for (const row& r : rows) {
        std::copy(std::begin(r.flags), std::end(r.flags), params.ideal_flags);
        const uskeleton::variant value = uobject::make_move_ideal(params);
        EXPECT_EQ(value.kind(), uskeleton::variant_attp);
        EXPECT_EQ(value.v16(), r.word);
        EXPECT_EQ(value.v8(), 0);
        EXPECT_EQ(value.name(), str_shared("hand"));
    }
}

TEST_F(motions, ideal_parameters_reach_the_player_only_with_a_target)
{
    // The default params hold an empty target, and then the player is not called at all, not even
    // with an empty value.
    object->set_ideal_params(params);
    EXPECT_TRUE(player().ideals.empty()) << "no target";

    params.ideal_target = uskeleton::variant::number(3);
    object->set_ideal_params(params);
    // The second call differs only in switch 2. It empties the rotation target and sets bit 2 of
    // the packed word, so 0xFFF0 becomes 0xFFF4.
    params.ideal_flags[2] = 1;
    object->set_ideal_params(params);
    ASSERT_EQ(player().ideals.size(), 2u);
    EXPECT_EQ(player().ideals[0].pos_target, params.ideal_target);
    EXPECT_EQ(player().ideals[0].rot_target, params.ideal_target);
    EXPECT_EQ(player().ideals[0].attp_offset.v16(), 0xFFF0);
    EXPECT_EQ(player().ideals[1].rot_target.kind(), uskeleton::variant_empty) << "switch 2 withholds it";
    EXPECT_EQ(player().ideals[1].attp_offset.v16(), 0xFFF4);

    // Clearing goes through the same player call with empty values, so it appears as a third
    // record and does not remove the first two.
    object->clear_ideal_params();
    ASSERT_EQ(player().ideals.size(), 3u);
    EXPECT_EQ(player().ideals[2].pos_target.kind(), uskeleton::variant_empty);
    EXPECT_EQ(player().ideals[2].attp_offset.kind(), uskeleton::variant_empty);
}

TEST_F(motions, a_new_mover_takes_the_ideal_target_but_an_existing_one_changes_nothing)
{
    params.ideal_target = uskeleton::variant::number(1);
    ASSERT_NE(play("walk"), nullptr);
    // The clearing record comes first, so nothing of an earlier target stays in force when the new
    // one is set.
    ASSERT_EQ(player().ideals.size(), 2u) << "cleared, then set";
    EXPECT_EQ(player().ideals[0].pos_target.kind(), uskeleton::variant_empty);
    EXPECT_EQ(player().ideals[1].pos_target, params.ideal_target);

    object->still_count(4);
    // The test owns this motion and declares it as a local, so it lives through the call that gets
    // only its raw pointer.
    const std::unique_ptr<motion> walking(object_test::new_motion(table[walk]));
    // A mover already exists, so the call must leave all three alone: the ideal target, the still
    // count and the mover's binding.
    object->create_rootmover(walking.get(), params);
    EXPECT_EQ(player().ideals.size(), 2u);
    EXPECT_EQ(object->still_count(), 4u);
    EXPECT_EQ(switches(), (std::vector<bool>{true}));
}

TEST_F(motions, the_animated_holder_keeps_the_sequence_and_fades_it_all_at_once)
{
    animated_holder holder;
    holder.create_animated(object->model);
    EXPECT_EQ(holder.sequence, &player().sequence);
    holder.destroy_animated();
    EXPECT_EQ(holder.sequence, nullptr);
    // The holder forgot its sequence in the first call, so the second has nothing to fade and the
    // count below stays at one.
    holder.destroy_animated();
    ASSERT_EQ(player().sequence.fades.size(), 1u);
    EXPECT_EQ(player().sequence.fades[0].channel, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(player().sequence.fades[0].time, 3.4028235e37f);
    EXPECT_FALSE(player().sequence.fades[0].keep);

    log_capture log;
    // The holder is empty again at this point; a model that is not animated leaves it so and
    // writes a log line naming the model.
    bones().animated = false;
    holder.create_animated(object->model);
    EXPECT_EQ(holder.sequence, nullptr);
    EXPECT_TRUE(log.has("!P trying to create skeleton_adv for non-animated model [dancer]"));
}

TEST_F(motions, the_scripted_holder_keeps_a_scripted_player_and_stops_it)
{
    scripted_holder holder;
    holder.create_scripted(object->model);
    // The skeleton is not scripted yet, so the holder stays empty instead of keeping a pointer it
    // could not use.
    EXPECT_EQ(holder.control, nullptr);
    bones().scripted = true;
    holder.create_scripted(object->model);
    EXPECT_EQ(holder.control, &bones().script);
    holder.destroy_scripted(object->model);
    // The second call finds no player held and must not stop the script again: one stop is
    // counted, not two.
    holder.destroy_scripted(object->model);
    EXPECT_EQ(holder.control, nullptr);
    EXPECT_EQ(bones().script.stops, 1);
}

} // namespace
