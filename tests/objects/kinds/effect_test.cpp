// Effect objects: level data and its packed start-up words, the default
// sound, the deferred start-up steps, the life time, labels, common scripts
// and the registered call targets.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "core/fs/compression.h"
#include "effect_doubles.h"
#include "objects/base/object_doubles.h"
#include "objects/base/object_scripts.h"
#include "objects/base/parent_context.h"
#include "support/log_capture.h"
#include "vEdiroz/level/igame_level.h"

using namespace effect_test;

namespace {

// Feeds effect objects hand-written level data and checks what they become, then exercises their
// timers, scripts, use marking, attachment and start-up motion. For the data tests,
// write_effect_fields lays down the effect's own fields, level_data puts the shared object fields
// in front, and load_dynamic reads the result. Deferred work shows up in two shared places, the
// engine's timer queue and the game's frame callbacks, so many tests count their entries and
// expect zero after an unload. Tests that replace a global, such as g_level or the script loader,
// put it back before the objects behind it go away.
class effect_data : public effect_fixture {
protected:
    // The effect's level data after the fields every object shares.
    template <class Fields>
    u_archive_ptr level_data(Fields fields)
    {
        // A scratch effect that lends its shared object fields to the stream. Its id, 900, lies
        // apart from those of the effects that load the data.
        effect& writer = make(900);
        return round_trip([&](u_archive& out) {
            // The qualified call bypasses the effect's own override. A virtual call would write
            // the effect's fields as well, and those added by the callback would then come too
            // late in the stream.
            writer.uobject::save_dynamic(out);
            fields(out);
        });
    }
};

// The order of the writes is the format: fields are read back in sequence, so moving or leaving
// out one shifts all that follow.
void write_effect_fields(u_archive& out, float speed, u8 volume_byte, const char* sound, u8 particle_flags)
{
    out.w_str(0, "startup_animation", "stringz", str_shared("open"));
    out.w_str(0, "bone_part", "stringz", str_shared());
    out.w_u16(0, "start_frame", "u16", 45);
    out.w_fp32(0, "speed", "fp32", speed);
    out.w_u8(0, "startup_animation_flags", "u8", 3);
    // Reads back as 2, the low two bits of 0xFE, which shows that the higher bits do not spill
    // into neighbouring packed fields.
    out.w_u8(0, "force_looped", "u8", 0xFE);
    out.w_str(0, "sound", "stringz", str_shared(sound));
    out.w_u8(0, "sound_volume", "u8", volume_byte);
    out.w_u8(0, "sound_filter", "u8", 4);
    out.w_str(0, "particles", "stringz", str_shared("sparks"));
    out.w_u8(0, "particle_flags", "u8", particle_flags);
    interest_info interest;
    interest.save_dynamic(out);
    u_vector16<str_shared> labels;
    EXPECT_TRUE(labels.push_back(str_shared("Door")));
    out.do_w_str_array(0, "labels", "str_array16", labels);
    // The two script lists, attached and removed, are written empty, but they still have to be
    // present for the reader to stay in step.
    save_vss(out, vs_callback_list(), "commons_vs", "Common VS");
    save_vss(out, vs_callback_list(), "removed_vs", nullptr);
}

TEST_F(effect_data, level_data_packs_the_start_up_words_and_starts_the_default_sound)
{
    // The speed is stored as a whole number of steps. 600 is above the range and ends at the
    // highest step, 1.0 becomes 2097 with its fraction dropped, and -3 is raised to 0.
    const struct {
        float speed;
        u32 steps;
    } speeds[] = {{600.0f, uobject_effect::speed_steps}, {1.0f, 2097}, {-3.0f, 0}};
    for (const auto& s : speeds) {
        SCOPED_TRACE(s.speed);
        u_archive_ptr in = level_data([&](u_archive& out) { write_effect_fields(out, s.speed, 128, "hum", 3); });
        effect& fx = make(u16(901 + (&s - speeds)));
        sounds.plays.clear();
        fx.load_dynamic(*in, 1);

        EXPECT_EQ(fx.speed, s.steps);
        EXPECT_EQ(fx.start_frame, 45u);
        // This flag and the next both come from the one flags byte, written as 3.
        EXPECT_EQ(fx.absolute_speed, 1u);
        EXPECT_EQ(fx.hold_start_frame, 1u);
        EXPECT_EQ(fx.force_looped, 2u);
        // An empty part reads back empty; the start-up motion then uses
        // "default".
        EXPECT_EQ(fx.bone_part.size(), 0u);
        // The volume byte counts in steps of 2/255, so 128 gives 256/255, just above full volume,
        // and the value reaches the playing sound unchanged.
        EXPECT_FLOAT_EQ(fx.sound_volume, 256.0f / 255.0f);
        ASSERT_EQ(sounds.plays.size(), 1u);
        EXPECT_EQ(sounds.plays[0].flags, 0x825u);
        EXPECT_EQ(sounds.plays[0].filter, 4u);
        EXPECT_FLOAT_EQ(sounds.last().volume(), 256.0f / 255.0f);
        EXPECT_TRUE(fx.check_label(str_shared("Door")));
        // Labels are compared with case, so "door" does not match the stored "Door".
        EXPECT_FALSE(fx.check_label(str_shared("door")));
        EXPECT_NE(fx.object_flags & uobject_effect::particles_local, 0u);
        EXPECT_EQ(fx.object_flags & uobject_effect::particles_position_only, 0u);
    }
    // An effect that has loaded nothing has a start-up speed of 0, which the start-up motion takes
    // as "keep the motion's own speed".
    EXPECT_NEAR(make(950).startup_speed(), 0.0f, 1e-6f);
}

// In place and with every field's tags (a debug save): the object's name and
// model, the sound and the particles carry their own kind's tag before the
// string's, and a writer that left it out put every later field out of place.
TEST_F(effect_data, level_data_round_trips_with_and_without_field_tags)
{
    u_archive_ptr in = level_data([&](u_archive& out) { write_effect_fields(out, 1.0f, 128, "hum", 1); });
    effect& fx = make(910);
    fx.load_dynamic(*in, 1);
    for (const u8 options : {u8(0x10), u8(0x11)}) {
        SCOPED_TRACE(options);
        u_archive_ptr again = round_trip(
            [&](u_archive& out) {
                fx.save_dynamic(out);
                // A marker behind the effect's data. Reading 7 back after the load proves that the
                // loader consumed exactly what the saver wrote; one byte too many or too few would
                // garble it.
                out.w_u32(0, "after", "u32", 7);
            },
            options);
        effect& copy = make(u16(911 + options));
        copy.load_dynamic(*again, 1);
        EXPECT_EQ(copy.speed, fx.speed);
        // Step 2097 stands for slightly less than 1.0 because packing dropped the fraction. Saving
        // again keeps the step itself, so the loss does not grow with each round trip.
        EXPECT_NEAR(copy.startup_speed(), 0.99993f, 1e-5f);
        EXPECT_EQ(copy.sound_volume, fx.sound_volume);
        EXPECT_EQ(copy.sound.name(), str_shared("hum"));
        EXPECT_EQ(copy.particles, str_shared("sparks"));
        EXPECT_EQ(copy.labels.size(), 1u);
        EXPECT_EQ(again->r_u32(0, "after"), 7u);
    }
}

TEST_F(effect_data, start_up_steps_wait_on_the_game_list_and_go_with_an_unload)
{
    // An empty sound name with volume 0 starts no default sound, which leaves the motion and the
    // particles as the only start-up work.
    u_archive_ptr in = level_data([&](u_archive& out) { write_effect_fields(out, 1.0f, 0, "", 1); });
    effect& fx = make(920);
    fx.load_dynamic(*in, 1);
    // The start-up motion and the start-up particles.
    EXPECT_EQ(game.frame_callbacks.pending(), 2u);
    EXPECT_TRUE(sounds.plays.empty());
    fx.unload_dynamic();
    EXPECT_EQ(game.frame_callbacks.pending(), 0u);

    // An effect destroyed in the frame of its load, never unloaded, takes its
    // start-up steps along: the next frame calls nothing freed (ASan).
    {
        // Held by this pointer alone, so the closing brace destroys the effect while its two steps
        // are still pending. The destructor has to withdraw them, as unload_dynamic is not called.
        effect_ptr doomed(new effect);
        doomed->load_dynamic(*level_data([&](u_archive& out) { write_effect_fields(out, 1.0f, 0, "", 1); }), 1);
        EXPECT_EQ(game.frame_callbacks.pending(), 2u);
    }
    EXPECT_EQ(game.frame_callbacks.pending(), 0u);
    game.frame_callbacks.process();
}

TEST_F(effect_data, life_time)
{
    effect& fx = make(930);
    // A life time of 0 means no limit is set and arms no timer.
    fx.life_time = 0;
    fx.on_life_time_changed();
    EXPECT_EQ(engine.timing().queue().size(), 0u);

    fx.life_time = 1000;
    fx.on_life_time_changed();
    const u32 first_end = fx.life_time_end;
    EXPECT_EQ(first_end, now() + 1000);
    // A later end only moves the end; the timer re-arms itself.
    advance(500);
    // At 500 ms the end moves from 1000 to 1500, and the queue still holds one entry because the
    // armed timer is left alone. At 1100 that timer has fired, found the end still ahead and armed
    // itself again, so the effect lives on.
    fx.on_life_time_changed();
    EXPECT_EQ(fx.life_time_end, now() + 1000);
    EXPECT_EQ(engine.timing().queue().size(), 1u);
    advance(600);
    EXPECT_EQ(engine.timing().queue().size(), 1u);
    EXPECT_NE(fx.life_time_end, uobject_effect::no_time);

    // A loaded game restarts the full life time from the load.
    u_archive_ptr in = round_trip([&](u_archive& out) { fx.save_active(out); });
    effect& loaded = make(931);
    // Moves the clock between the save and the load, so that an end counted from the save would
    // differ from one counted from the load.
    advance(300);
    loaded.load_active(*in, 1);
    EXPECT_EQ(loaded.life_time, 1000);
    EXPECT_EQ(loaded.life_time_end, now() + 1000);

    // The timer is never restored from a save: it saves as type 3.
    EXPECT_EQ(engine.timing().queue().size(), 2u);
    fx.unload_dynamic();
    loaded.unload_dynamic();
    EXPECT_EQ(engine.timing().queue().size(), 0u);
}

TEST_F(effect_data, labels_and_common_scripts)
{
    effect& fx = make(940);
    fx.add_label(str_shared("a"));
    fx.add_label(str_shared("a"));
    // Adding a label does not look for duplicates, so the same name counts twice.
    EXPECT_EQ(fx.labels.size(), 2u);
    fx.name(str_shared("lamp"));

    support::log_capture log;
    // Detaching from an effect with no common scripts is allowed: it is logged with the script's
    // and the object's names and changes nothing.
    fx.detach_common_vs(str_shared(), str_shared("s"), nullptr);
    EXPECT_TRUE(log.has("!VS [][s] not found in [lamp]"));
    // No shared script can be loaded without the script core: nothing
    // changes.
    fx.attach_common_vs(str_shared("x"), str_shared("s"));
    EXPECT_EQ(fx.common_vs, nullptr);
    // Adds an entry without loading a script, which already counts as holding script references.
    // Removing the last entry frees the whole container, so common_vs is null again and not merely
    // empty.
    fx.on_add_common_vs(0, 0);
    EXPECT_TRUE(fx.has_vs_refs());
    fx.on_remove_common_vs(0, 0);
    EXPECT_EQ(fx.common_vs, nullptr);
}

// A block that installs its graph's start delegate as it links, as the
// "start script" trigger does, and counts the starts.
struct start_block : vs::block {
    void link() override
    {
        // Cleared while linking, so that a true value afterwards can only come from on_start.
        linked_when_started = false;
        parent()->set_on_start(fastdelegate::MakeDelegate<&start_block::on_start>(this));
    }
    void on_start()
    {
        ++starts;
        // Records whether the whole graph had finished linking when the start came. A start fired
        // from inside link would find it unfinished.
        linked_when_started = parent()->linked();
    }
    // Static because the block is created inside the loader and the test has no pointer to it. The
    // count carries over between graphs, so the test sets it to zero first.
    static inline int starts = 0;
    static inline bool linked_when_started = false;
};

// Takes the place of the shared script loader. It knows the one name "starts" and reports failure
// for others, which lets the test follow a failed attach as well.
bool load_starting_script(vs::core& graph, const char* name)
{
    if (std::strcmp(name, "starts") != 0)
        return false;
    graph.add_block(new start_block);
    return true;
}

TEST_F(effect_data, an_attached_common_script_starts_through_its_start_delegate)
{
    // The loader is a static member used by every graph, so the previous one is kept and put back
    // at the end.
    const vs::core::loader previous = vs::core::ref_loader;
    vs::core::ref_loader = &load_starting_script;
    start_block::starts = 0;
    effect& fx = make(941);
    fx.name(str_shared("lamp"));
    fx.attach_common_vs(str_shared("a"), str_shared("starts"));
    ASSERT_NE(fx.common_vs, nullptr);
    EXPECT_EQ(fx.common_vs->commons.size(), 1u);
    EXPECT_EQ(start_block::starts, 1);
    EXPECT_TRUE(start_block::linked_when_started);

    support::log_capture log;
    // The same label and script name again is refused with a log line. The start count stays at 1,
    // so the existing script is not restarted either.
    fx.attach_common_vs(str_shared("a"), str_shared("starts"));
    EXPECT_TRUE(log.has("!VS [a][starts] is already attached to [lamp]"));
    fx.attach_common_vs(str_shared("b"), str_shared("missing"));
    EXPECT_EQ(start_block::starts, 1) << "nothing more starts";
    EXPECT_EQ(fx.common_vs->commons.size(), 1u);
    fx.clear_vs_vs();
    vs::core::ref_loader = previous;
}

TEST_F(effect_data, call_targets_are_registered_in_order)
{
    // Runs parallel to the functions array below; the loop pairs them by index, so a new target
    // has to be added at the same place in both.
    const char* names[] = {"uobject_effect:check_vs_sounds", "uobject_effect:play_startup_animation",
                           "uobject_effect:play_startup_particles", "uobject_effect:play_startup_particles_editor",
                           "uobject_effect:on_life_time"};
    const callback_registry& registry = serializable_calltarget_registry_instance();
    const serializable_callback::function_type functions[] = {
        &uobject_effect::effect_call<&uobject_effect::check_vs_sounds>,
        &uobject_effect::effect_call<&uobject_effect::play_startup_animation>,
        &uobject_effect::effect_call<&uobject_effect::play_startup_particles>,
        &uobject_effect::effect_call<&uobject_effect::play_startup_particles_editor>,
        &uobject_effect::effect_call<&uobject_effect::on_life_time>};
    // A target's code is the CRC-32 of its name without the terminating zero, so changing the
    // spelling of a name changes its code.
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(registry.code(functions[i]), compression::crc32(names[i], strlen(names[i]))) << names[i];
    // A damaged save may aim them at an object of another kind: nothing
    // runs (an effect's method on it would read past the object).
    gtl::intrusive_ptr<uobject_t<uobject, 1, 25>> plain(new uobject_t<uobject, 1, 25>);
    // Each target has to check the object's kind before casting. The empty timer queue afterwards
    // shows that no effect method armed anything.
    for (const serializable_callback::function_type function : functions)
        function(static_cast<uobject*>(plain.get()));
    EXPECT_EQ(engine.timing().queue().size(), 0u);
}

// An entity answers for its own triggered use; the one declaration on the
// effect is what it overrides, and use marking reaches it.
class triggered : public uobject_effect {
public:
    // The override keyword makes the build fail if the effect's declaration changes its signature;
    // otherwise this would silently become a separate function that use marking does not call.
    bool triggered_use(const cplayer*, int) const override { return true; }
    bool can_be_taken(const cplayer*, int, int&, int, u32) const override { return true; }
};

// A level with no player, for use marking.
struct use_level final : igame_level {
    const str_shared& name() const override { return str_shared::empty; }
    // No controlled object, so the marking has no player to ask about. The overrides in triggered
    // ignore their arguments and answer yes regardless.
    uobject* controlled_entity() const override { return nullptr; }
    dialog_mode& dialog() override { return quiet; }
    object_test::quiet_dialog quiet;
};

TEST_F(effect_data, use_marking_reaches_the_entitys_triggered_use)
{
    gtl::intrusive_ptr<uobject_t<triggered, 1, 25>> thing(new uobject_t<triggered, 1, 25>);
    use_level here;
    g_level = &here;
    thing->update_use_flags();
    // Reset before the local level goes out of scope, or the global would point at a destroyed
    // object.
    g_level = nullptr;
    EXPECT_NE(thing->object_flags & object_flag::useful, 0u);
    // Two bits of the same render word have to be set: the effect's own blink flag and the one the
    // renderer reads.
    EXPECT_NE(thing->render_word0 & uobject_effect::use_blink, 0u);
    EXPECT_NE(thing->render_word0 & renderable::dao_blink, 0u);
}

// The level's use-flag job runs on a pool worker while the owner's thread
// changes the object's other flags: neither change may lose the other's.
TEST_F(effect_data, use_marking_on_a_worker_keeps_the_owners_flag_changes)
{
    gtl::intrusive_ptr<uobject_t<triggered, 1, 25>> thing(new uobject_t<triggered, 1, 25>);
    use_level here;
    g_level = &here;
    // The worker keeps setting the use flags while the loop below changes others. With a plain
    // read, change and write of a shared word, either thread could write back a stale copy and
    // undo the other's change.
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i)
            thing->update_use_flags();
    });
    for (int i = 0; i < 2000; ++i) {
        // The final values follow from the last pass, i = 1999: it is odd, so sector_frozen ends
        // clear, and 1999 % 8 is 7, the still count expected after the join.
        thing->set_object_flag(object_flag::sector_frozen, i % 2 == 0);
        thing->still_count(u32(i % 8));
    }
    // The join has to come before g_level is reset and before the flags are read, since the worker
    // uses the level until it ends.
    worker.join();
    g_level = nullptr;
    EXPECT_EQ(thing->object_flags & object_flag::sector_frozen, 0u);
    EXPECT_EQ(thing->still_count(), 7u);
    EXPECT_NE(thing->object_flags & object_flag::useful, 0u);
}

} // namespace

namespace {

// A skeleton with partition "default" and the motion "open", animated.
std::unique_ptr<object_test::test_skeleton> opening_skeleton(const object_test::motion_spec& open)
{
    auto control = std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root"});
    uskeleton::skeleton_value& data = *control->model->skeleton;
    EXPECT_TRUE(data.partitions.push_back({str_shared("default"), {}}));
    EXPECT_TRUE(data.partitions[0].infl.push_back(1));
    data.motions.reset(new uskeleton::motions_value);
    // The value is an index into the motions list, so it has to match the place where the motion
    // is added next.
    data.motions->names.get(str_shared("open")) = 0;
    EXPECT_TRUE(data.motions->motions.push_back({object_test::new_motion(open), str_shared("open")}));
    control->animated = true;
    return control;
}

TEST_F(effect_data, the_start_up_motion_plays_at_its_speed_or_holds_its_frame)
{
    const struct {
        const char* what;
        // Holding beats the speed: the held row asks for speed 2 yet expects a channel speed of 0,
        // standing at 1.5 s, which is frame 45 at 30 frames per second.
        bool hold;
        bool absolute;
        float speed;
        float channel_speed;
        float channel_time;
    } cases[] = {
        {"held at frame 45", true, false, 2.0f, 0.0f, 1.5f},
        {"absolute speed", false, true, 2.0f, 2.0f, 0.0f},
        {"relative speed", false, false, 0.5f, 0.5f, 0.0f},
        {"no speed keeps the motion's own", false, false, 0.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const object_test::motion_spec open{0, 90, 1.0f};
        effect& fx = make(u16(960 + (&c - cases)));
        auto control = opening_skeleton(open);
        // Taken before control is moved into the model. The move hands over the pointer and leaves
        // the skeleton where it is, so the reference holds until the model is reset.
        object_test::test_player& player = control->player;
        fx.model = new object_test::test_model("door", std::move(control));
        fx.startup_animation = str_shared("open");
        fx.bone_part = str_shared();
        fx.start_frame = 45;
        fx.hold_start_frame = c.hold;
        fx.absolute_speed = c.absolute;
        // Goes through the packing setter, so the stored speed is rounded to a step; the
        // comparison below allows for that with a tolerance of 0.001.
        fx.startup_speed(c.speed);
        fx.play_startup_animation();

        // The empty part name is replaced in the field itself, not just for this one call.
        EXPECT_EQ(fx.bone_part, str_shared("default"));
        ASSERT_FALSE(player.starts.empty());
        const uskeleton::blend& started = player.channels.back();
        EXPECT_NEAR(started.speed, c.channel_speed, 1e-3f);
        if (c.hold) {
            // The time is compared for the held row alone; in the others channel_time is only a
            // filler.
            EXPECT_NEAR(started.time, c.channel_time, 1e-6f);
        }
        fx.model.reset();
    }
}

TEST_F(effect_data, attach_hooks_tell_the_attach_triggers)
{
    struct listener final : iattach_listener {
        // The object arrives as a weak pointer, so the listener records "?" if it can no longer be
        // reached at the time of the call.
        void on_attach(const gtl::weak_ptr<uobject>& who) override { seen.push_back(who.get() ? "attached" : "?"); }
        void on_detach(const gtl::weak_ptr<uobject>& who) override { seen.push_back(who.get() ? "detached" : "?"); }
        std::vector<std::string> seen;
    } trigger;
    effect& holder = make(970);
    effect& held = make(971);
    ASSERT_TRUE(held.attach_triggers.push_back(&trigger));
    held.set_parent(uobject::object_ref(&holder), parent_context{parent_context::to_point});
    held.att_bone_id = 0;
    // An empty parent reference is what detaches, and the listener hears of it just as it did of
    // the attachment.
    held.set_parent(uobject::object_ref(), parent_context{parent_context::to_point});
    EXPECT_EQ(trigger.seen, (std::vector<std::string>{"attached", "detached"}));
    // The list holds a bare pointer to the local listener, so it is emptied before that listener
    // goes out of scope.
    held.attach_triggers.clear();
}

TEST_F(effect_data, an_item_a_player_dropped_in_a_network_game_fades)
{
    struct player_kind : uobject_effect {
        // The result serves only as a non-null answer to "is this a player?". No cplayer lies
        // behind the pointer, so code reached by this test must not read through it; the same goes
        // for the item below.
        cplayer* dcast_cplayer() override { return reinterpret_cast<cplayer*>(this); }
    };
    struct item_kind : uobject_effect {
        inventory_item* dcast_inventory_item() override { return reinterpret_cast<inventory_item*>(this); }
    };
    gtl::intrusive_ptr<uobject_t<player_kind, 1, 25>> player(new uobject_t<player_kind, 1, 25>);
    gtl::intrusive_ptr<uobject_t<item_kind, 1, 25>> item(new uobject_t<item_kind, 1, 25>);
    // Mode 1 alone gives the dropped item 10000 ms and a soft end. Modes 0 and 3 leave the life
    // time at -1, and both fields are reset for each row so that no result carries over.
    const struct {
        s32 mode;
        s32 life_time;
    } modes[] = {{0, -1}, {3, -1}, {1, 10000}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        engine.network_mode = m.mode;
        item->life_time = -1;
        item->soft = false;
        item->on_independent(uobject::object_ref(player.get()));
        EXPECT_EQ(item->life_time, m.life_time);
        EXPECT_EQ(item->soft, m.life_time > 0);
    }
    engine.network_mode = 0;
    item->unload_dynamic();
    player->unload_dynamic();
}

} // namespace

namespace {

TEST_F(effect_data, detached_common_scripts_wait_for_an_update_on_the_game_thread)
{
    effect& fx = make(990);
    fx.on_add_common_vs(0, 0);
    // The entry was added by hand with no script behind it, so it needs a name for the detach to
    // find.
    fx.common_vs->commons[0].name = str_shared("door");
    fx.detach_common_vs(str_shared("door"), str_shared("s"), nullptr);
    // The detached entry is parked in removed and not destroyed on the spot; an update has to come
    // by to free it.
    ASSERT_EQ(fx.common_vs->removed.size(), 1u);
    EXPECT_EQ(fx.update_type() & 0x2000u, 0u) << "no worker may run the update";

    _matrix out = fx.xform;
    // An update running in parallel has to leave the parked entry alone. The next one, with the
    // flag off, frees it, and since it was the last, common_vs goes as well and parallel updates
    // are allowed again.
    fx.sched_parallel_update = true;
    fx.update_xform(0, out);
    EXPECT_EQ(fx.common_vs->removed.size(), 1u);
    fx.sched_parallel_update = false;
    fx.update_xform(0, out);
    EXPECT_EQ(fx.common_vs, nullptr);
    EXPECT_NE(fx.update_type() & 0x2000u, 0u);
}

TEST_F(effect_data, a_soft_destruction_lives_two_seconds_past_each_sighting)
{
    effect& fx = make(991);
    // The true result goes with a new life time of 2000 ms, so the effect stays for now and its
    // end is left to the life timer.
    EXPECT_TRUE(fx.on_soft_destroy());
    EXPECT_EQ(fx.life_time, 2000);
    EXPECT_FALSE(fx.soft);
    const u32 first_end = fx.life_time_end;
    advance(500);
    // A sighting sets the end to two seconds from now. The first end was 2000 ms after the start;
    // seen at 500, it becomes 2500, hence the difference of 500.
    fx.on_visible();
    EXPECT_EQ(fx.life_time_end, first_end + 500);
    fx.unload_dynamic();
    // on_visible is a delegate bound by the soft destruction. The unload has to clear it, or a
    // later sighting would call into an unloaded effect and arm its timer again.
    EXPECT_FALSE(fx.on_visible);
    EXPECT_EQ(engine.timing().queue().size(), 0u);
}

} // namespace
