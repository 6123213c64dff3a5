// What a plain world object does for script actions: motion control,
// pausing, placement, the scheduler switch, query bits, relinking its graph,
// network properties, sounds, destruction and the particle log lines.

#include <gtest/gtest.h>

#include <optional>

#include "animation/manager/skeleton_manager.h"
#include "network/net_core.h"
#include "objects/kinds/effect_doubles.h"
#include "objects/scheduler/entity_scheduler.h"
#include "object_doubles.h"
#include "objects/base/parent_context.h"
#include "objects/vs/object_actions.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"

using namespace effect_test;
using object_test::test_model;
using object_test::test_player;
using object_test::test_skeleton;

namespace {

using plain = uobject_t<uobject, 1, 25>;
using plain_ptr = gtl::intrusive_ptr<plain>;

// Motion ids of the door skeleton: "open" and "close" last 2 s; "stuck" has
// no frames.
enum : u16 { door_open, door_close, door_stuck };

// One partition "door"; "shut" is played as "close".
std::unique_ptr<test_skeleton> door_skeleton(const std::vector<object_test::motion_spec>& motions)
{
    // Expects at least three motion specs, in the order of the ids above. The returned control
    // owns the model that data refers to, so data stays usable until the return.
    auto control = std::make_unique<test_skeleton>(std::initializer_list<const char*>{"root"});
    uskeleton::skeleton_value& data = *control->model->skeleton;
    EXPECT_TRUE(data.partitions.push_back({str_shared("door"), {}}));
    data.motions.reset(new uskeleton::motions_value);
    const char* names[] = {"open", "close", "stuck"};
    // The id is both the value stored under the name and the index in the motion list. The two
    // have to be filled in step, or a name would lead to another motion.
    for (u16 id = 0; id < 3; ++id) {
        data.motions->names.get(str_shared(names[id])) = id;
        EXPECT_TRUE(data.motions->motions.push_back({object_test::new_motion(motions[id]), str_shared(names[id])}));
    }
    // Lets tests ask for a name that no motion has and still get one: "shut" is looked up as
    // "close".
    EXPECT_TRUE(control->model->substitutions.push_back({str_shared("shut"), str_shared("close")}));
    control->animated = true;
    return control;
}

// Writes each call down as a line of text, so a test can compare kind, arguments and order of the
// calls in one go. The object is not recorded.
class recording_net final : public net_core {
public:
    void net_prop_change(const gtl::weak_ptr<uobject>&, u32 property, int value) override
    {
        calls.push_back("change " + std::to_string(property) + " " + std::to_string(value));
    }
    void net_prop(const gtl::weak_ptr<uobject>&, u32 property, int value) override
    {
        calls.push_back("value " + std::to_string(property) + " " + std::to_string(value));
    }
    void net_prop_bit(const gtl::weak_ptr<uobject>&, u32 property, u32 bit, bool value) override
    {
        // to_string turns the bool into 1 or 0, so the last number is the bit's state and not the
        // value the caller passed.
        calls.push_back("bit " + std::to_string(property) + " " + std::to_string(bit) + " " + std::to_string(value));
    }
    std::vector<std::string> calls;
};

class script_actions : public effect_fixture {
protected:
    // Unloads the objects while they all still exist, then lets go of them, and empties the
    // scheduler before the base fixture takes down what it set up.
    void TearDown() override
    {
        for (plain_ptr& each : objects)
            each->unload_dynamic();
        objects.clear();
        g_entity_scheduler.destroy();
        effect_fixture::TearDown();
    }
    // Makes a new object per call and keeps it alive until TearDown. The vector holds pointers, so
    // references returned earlier stay valid when it grows.
    plain& object(bool with_door = false)
    {
        objects.push_back(new plain);
        if (with_door)
            objects.back()->model = new test_model("door", door_skeleton(motions));
        return *objects.back();
    }
    // The cast is unchecked, so it may be used only on objects made with a door.
    static test_player& player(uobject& o) { return static_cast<test_skeleton*>(o.skeleton())->player; }

    // One spec per motion id, in the order open, close, stuck. The last has no frames and so gives
    // a motion without length.
    std::vector<object_test::motion_spec> motions = {{0, 60, 1.0f}, {0, 60, 1.0f}, {0, 0, 1.0f}};
    std::vector<plain_ptr> objects;
};

TEST_F(script_actions, motion_control_turns_a_playing_motion_around_without_restarting_it)
{
    plain& door = object(true);
    test_action& script = action("script", "hum");
    uskeleton::blend* channel = door.vs_mcontrol_play(str_shared("open"), str_shared("shut"), str_shared("door"),
                                                      script.end_cb(), 0, 2.0f, false, false);
    ASSERT_NE(channel, nullptr);
    // An acceleration of 0 sets the speed at once. The second call passes 1 and so gets a target
    // speed of 3 to approach.
    EXPECT_EQ(channel->speed, 2.0f);
    EXPECT_EQ(channel->callback, script.end_cb());
    // Puts the channel by hand a quarter of the way into a motion of 2 s, to have a position that
    // mirroring visibly changes.
    channel->length = 2.0f;
    channel->time = 0.5f;

    // The same motion backward: the position is mirrored within it.
    channel = door.vs_mcontrol_play(str_shared("open"), str_shared("shut"), str_shared("door"), script.end_cb(), 1.0f,
                                    3.0f, false, true);
    ASSERT_NE(channel, nullptr);
    // Still one start: the motion asked for is already playing, so its channel is turned around
    // and kept.
    EXPECT_EQ(player(door).starts.size(), 1u);
    // Mirrored within the length: 2 - 0.5 = 1.5, the same pose seen from the other end.
    EXPECT_FLOAT_EQ(channel->time, 1.5f);
    EXPECT_TRUE(channel->flags & uskeleton::blend::flag_backward);
    EXPECT_EQ(channel->target_speed, 3.0f);
    EXPECT_EQ(channel->accel, 1.0f);

    // The counter-motion takes over from the mirrored relative position.
    channel = door.vs_mcontrol_play(str_shared("shut"), str_shared("open"), str_shared("door"), script.end_cb(), 0,
                                    1.0f, false, false);
    ASSERT_NE(channel, nullptr);
    // "shut" stands for "close", which is not the motion that plays, so this time a second start
    // is needed and the old channel is faded out.
    EXPECT_EQ(player(door).starts.size(), 2u);
    EXPECT_EQ(player(door).fades.back().rate, 1001.0f);
    EXPECT_EQ(channel->motion, door_close);

    // Unknown names and parts start nothing.
    EXPECT_EQ(door.vs_mcontrol_play(str_shared("fly"), str_shared(), str_shared("door"), {}, 0, 1, false, false),
              nullptr);
    EXPECT_EQ(door.vs_mcontrol_play(str_shared("open"), str_shared(), str_shared("lid"), {}, 0, 1, false, false),
              nullptr);
    // This object was made without a door and so has no model. The call has to cope with that and
    // return null.
    EXPECT_EQ(object().vs_mcontrol_play(str_shared("open"), str_shared(), str_shared("door"), {}, 0, 1, false, false),
              nullptr);
}

TEST_F(script_actions, a_motion_action_unpacks_its_blend_speed_looping_and_options)
{
    class motion_action final : public vs::iaction_play_motion {
    public:
        bool check_movement(fastdelegate::FastDelegate0<void>& check, s32& flags) const override
        {
            check = {};
            flags = 7;
            return true;
        }
        u8 stick_to_ai_map() const override { return 1; }
    };
    // A new channel runs at 1, so relative and absolute speeds agree here.
    const struct {
        const char* what;
        // The looping choice is shifted up by 16 and combined with the option bits. The last check
        // of the loop shifts it back down to see which one was asked for.
        u32 options;
    } cases[] = {
        {"relative speed, forward, looped", u32(vs::force_looped) << 16},
        {"absolute speed, backward, not looped", (u32(vs::force_not_looped) << 16) |
                                                     vs::iaction_play_motion::option_absolute_speed |
                                                     vs::iaction_play_motion::option_backward},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plain& door = object(true);
        // With the start flags cleared, a looped channel in the first case can only be the work of
        // the action's options.
        player(door).start_flags = 0;
        motion_action open;
        open.animation = str_shared("shut");  // played as "close"
        open.bone_part = str_shared("door");
        // Blend 127 steps (10 s); speed 4194 steps (about 2).
        open.timing = 127u | (4194u << 7);
        open.options = c.options;
        test_action& script = action("script", "hum");
        door.vs_play_motion(&open, script.end_cb());
        ASSERT_EQ(player(door).starts.size(), 1u);
        EXPECT_EQ(player(door).starts[0].motion, door_close);
        // The blend time sits in the low seven bits of the timing value, where 127 is the largest
        // step, and unpacks to 10 s. The speed starts at bit 7.
        EXPECT_FLOAT_EQ(player(door).starts[0].accrue, 10.0f);
        EXPECT_EQ(player(door).starts[0].callback, script.end_cb());
        uskeleton::blend& channel = player(door).channels.back();
        // The speed is stored in steps, so 4194 comes out near 2 and needs a wider tolerance than
        // the blend time.
        EXPECT_NEAR(channel.speed, 2.0f, 0.01f);
        EXPECT_EQ((channel.flags & uskeleton::blend::flag_backward) != 0,
                  (c.options & vs::iaction_play_motion::option_backward) != 0);
        EXPECT_EQ((channel.flags & uskeleton::blend::flag_looped) != 0, (c.options >> 16) == u32(vs::force_looped));
    }
}

TEST_F(script_actions, a_motion_without_length_turns_around_at_its_start)
{
    plain& door = object(true);
    uskeleton::blend* channel =
        door.vs_mcontrol_play(str_shared("stuck"), str_shared(), str_shared("door"), {}, 0, 1.0f, true, false);
    ASSERT_NE(channel, nullptr);
    channel->time = 0.25f;
    // Mirroring 0.25 within a length of 0 would give -0.25, a time before the motion begins. The
    // expected result is the start.
    channel = door.vs_mcontrol_play(str_shared("stuck"), str_shared(), str_shared("door"), {}, 0, 1.0f, true, true);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->time, 0.0f);
}

TEST_F(script_actions, pausing_stops_the_parts_channel_at_once_or_over_a_time)
{
    plain& door = object(true);
    test_action& script = action("script", "hum");
    uskeleton::blend* channel =
        door.vs_mcontrol_play(str_shared("open"), str_shared(), str_shared("door"), {}, 0, 2.0f, false, false);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(door.vs_mcontrol_pause(str_shared("door"), script.end_cb(), 0.5f), channel);
    EXPECT_EQ(channel->target_speed, 0.0f);
    // The caller passes a positive rate and the sign is set by the pause: from speed 2, slowing by
    // 0.5 per second takes 4 s.
    EXPECT_EQ(channel->accel, -0.5f);
    // The script's callback goes into the slot for a channel that has stopped, not into the one
    // vs_mcontrol_play fills.
    EXPECT_EQ(channel->callback_on_stop, script.end_cb());
    // A rate of 0 means at once. It overrides the slowing down still under way and clears the
    // acceleration, so the speed cannot go on past 0.
    door.vs_mcontrol_pause(str_shared("door"), {}, 0);
    EXPECT_EQ(channel->speed, 0.0f);
    EXPECT_EQ(channel->accel, 0.0f);
    EXPECT_EQ(door.vs_mcontrol_pause(str_shared("lid"), {}, 0), nullptr);
}

TEST_F(script_actions, moving_keeps_what_the_flags_name_and_adds_the_offset)
{
    // The start is a quarter turn about z with i = (0, 1, 0), and the target has i = (1, 0, 0).
    // The y of that row alone therefore tells whose rotation the object ended up with.
    const _matrix start = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
    const _matrix target = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}};
    const struct {
        u8 flags;
        _vector position;
        bool rotation_kept;
    } cases[] = {
        {0, {10.5f, 20.5f, 30.5f, 1}, false},
        {0x02 | 0x10, {10.5f, 20.5f, 3.5f, 1}, true},
        {0x04 | 0x08, {1.5f, 2.5f, 30.5f, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.flags));
        plain& o = object();
        o.xform = start;
        // The offset is added to kept and moved axes alike. In the second case z is kept, 3 + 0.5
        // = 3.5, while x and y come from the target as 10.5 and 20.5; the third case is the
        // reverse.
        o.vs_move(target, {0.5f, 0.5f, 0.5f}, uobject::vs_move_params{c.flags}, {});
        EXPECT_FLOAT_EQ(o.xform.c.x, c.position.x);
        EXPECT_FLOAT_EQ(o.xform.c.y, c.position.y);
        EXPECT_FLOAT_EQ(o.xform.c.z, c.position.z);
        EXPECT_EQ(o.xform.i.y, c.rotation_kept ? 1.0f : 0.0f);
    }
}

TEST_F(script_actions, the_scheduler_switch_and_its_toggle)
{
    plain& o = object();
    // Switching off also sets a flag on the object, which tells a scripted switch-off from an
    // object that was simply not registered. Switching on again has to clear it.
    o.register_scheduler(false);
    EXPECT_TRUE(o.object_flags & object_flag::scheduler_disabled);
    o.vs_action_toggle(2);  // switched off by scripts: back on
    EXPECT_TRUE(o.sched_registered.load());
    EXPECT_FALSE(o.object_flags & object_flag::scheduler_disabled);
    o.vs_action_toggle(2);  // registered: off
    EXPECT_FALSE(o.sched_registered.load());
    // The argument 2 flips the state, as above, while 0 switches the updates on. With 7 the
    // registered object ends up switched off.
    o.vs_action_toggle(0);
    EXPECT_TRUE(o.sched_registered.load());
    o.vs_action_toggle(7);
    EXPECT_FALSE(o.sched_registered.load());

    // An attached child is updated through its parent: nothing changes.
    plain& holder = object();
    plain& child = object();
    child.set_parent(uobject::object_ref(&holder), parent_context{parent_context::to_point});
    // The whole flag word is compared, so the ignored call must not even clear or set the flag for
    // a disabled scheduler.
    const u32 flags = child.object_flags;
    child.register_scheduler(true);
    EXPECT_EQ(child.object_flags, flags);
    EXPECT_FALSE(child.sched_registered.load());
    // Detached again, so that TearDown unloads two objects that do not depend on each other.
    child.set_parent(uobject::object_ref(), parent_context{parent_context::to_point});
}

TEST_F(script_actions, ghost_and_shadow_bits)
{
    plain& o = object();
    o.vs_make_ghost(true);
    // The sense is reversed here: the query bit means no shadow, so passing false sets it and
    // passing true clears it.
    o.vs_set_shadowcast(false);
    EXPECT_TRUE(o.query_flags() & query_flag::ghost);
    EXPECT_TRUE(o.query_flags() & query_flag::no_shadow);
    o.vs_make_ghost(false);
    o.vs_set_shadowcast(true);
    // The two bits are tested as one mask, so a single one left behind makes this fail.
    EXPECT_FALSE(o.query_flags() & (query_flag::ghost | query_flag::no_shadow));
}

TEST_F(script_actions, a_relink_waits_on_the_game_list_and_goes_with_an_unload)
{
    plain& o = object();
    vs::core* graph = o.vs_vs(1);
    // Linked first, so that the relink has something to undo: the graph is unlinked at once and
    // linked again when the game list is processed.
    graph->link(0u);
    o.vs_relink();
    EXPECT_FALSE(graph->linked());
    game.link_callbacks.process();
    EXPECT_TRUE(graph->linked());

    o.vs_relink();
    o.unload_dynamic();  // deletes the graph: the pending relink must go too
    game.link_callbacks.process();
    // The pointer graph is stale after the unload and must not be used any more, so the check
    // reads the object's own member.
    EXPECT_EQ(o.vs_graph, nullptr);
}

TEST_F(script_actions, network_properties_go_out_as_change_value_or_bit)
{
    recording_net net;
    net_core* previous = unet;
    // The recorder is a local variable behind a global pointer. The previous value has to be put
    // back before the test returns, or TearDown would run with a pointer to a dead object.
    unet = &net;
    plain& o = object();
    // The last argument of 1 makes this a change, although bit 3 is named as well. With 0 there, a
    // bit index of 0xFFFFFFFF sends the whole value and another index sends that bit.
    o.net_prop("x", 7, 3, 1, str_shared(), 1);
    o.net_prop("x", 7, 0xFFFFFFFF, 42, str_shared(), 0);
    // The value is 2 and the recorded bit is 1: a value other than 0 counts as set.
    o.vs_net_prop(nullptr, 7, 3, 2, str_shared(), 0);
    EXPECT_EQ(net.calls, (std::vector<std::string>{"change 7 1", "value 7 42", "bit 7 3 1"}));
    unet = previous;
}

TEST_F(script_actions, a_sound_plays_at_the_object_and_keeps_no_reference)
{
    plain& o = object();
    o.xform.c = {4, 5, 6, 1};
    test_action& script = action("script", "bell");
    script.flags0 = 1u << 2;
    o.vs_play_sound(&script, script.start_cb(), script.end_cb());
    // An assertion that ends the test, because the lines after it read the first entry.
    ASSERT_EQ(sounds.plays.size(), 1u);
    EXPECT_TRUE(sounds.plays[0].flags & usound::play_flag::positioned);
    EXPECT_TRUE(sounds.plays[0].flags & usound::play_flag::time_scaled);
    EXPECT_EQ(sounds.plays[0].position.y, 5.0f);
    // The action must not hold on to the sound it started, even though its callbacks are still to
    // come.
    EXPECT_FALSE(script.sound.feedback);
    EXPECT_EQ(heard(), std::vector<std::string>{"script:start"});
    // The end callback is expected after the end of the sound has been delivered. Until then the
    // script has heard the start alone.
    sounds.end(sounds.last());
    sounds.deliver();
    EXPECT_EQ(heard(), (std::vector<std::string>{"script:start", "script:end"}));

    // No feedback: no start.
    sounds.refuse = true;
    // Drops the lines from the first sound, so that an empty list means that the refused one
    // reported neither a start nor an end.
    heard().clear();
    o.vs_play_sound(&script, script.start_cb(), script.end_cb());
    EXPECT_TRUE(heard().empty());
}

TEST_F(script_actions, destruction_goes_through_the_registry)
{
    // The session lasts until the end of the test body, which is before TearDown unloads the
    // objects.
    std::optional<support::level_session> session;
    session.emplace();
    plain& free_one = object();
    plain& holder = object();
    plain& held = object();
    held.set_parent(uobject::object_ref(&holder), parent_context{parent_context::to_point});
    // Destruction is a request: the object gets a flag and stays valid, so it can still be
    // inspected below. The attached object must be marked in the same way.
    free_one.vs_destroy(nullptr, {});
    held.vs_destroy(nullptr, {});
    EXPECT_TRUE(free_one.object_flags & object_flag::destroy_requested);
    EXPECT_TRUE(held.object_flags & object_flag::destroy_requested);
    // The child is still attached after the request, so it is released from its holder before the
    // two are unloaded.
    held.set_parent(uobject::object_ref(), parent_context{parent_context::to_point});
}

TEST_F(script_actions, particle_actions_on_a_plain_object_only_log)
{
    // Has to exist before the calls, since it can find only what is logged while it captures.
    support::log_capture log;
    plain& o = object();
    // Null actions and empty callbacks are enough here, because a plain object does nothing with
    // them beyond writing its line.
    o.vs_play_particles(nullptr, nullptr, {});
    o.vs_stop_particles(nullptr, {});
    o.vs_play_particle_modifier(nullptr, {});
    o.vs_stop_particle_modifier(nullptr, {});
    o.vs_particles_color({1, 1, 1, 1});
    for (const char* line :
         {"!G vs_play_particles not implemented for uobject", "!G vs_stop_particles not implemented for uobject",
          "!G vs_play_particles_modifier not implemented for uobject",
          "!G vs_stop_particles_modifier not implemented for uobject",
          "!P vs_particles_color not implemented for uobject"})
        EXPECT_TRUE(log.has(line)) << line;
}

} // namespace
