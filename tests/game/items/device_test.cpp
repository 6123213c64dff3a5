// The operable state machine and the hand device without the engine: the
// state bytes and their saved form (damaged bytes read as none), the busy
// flag told only when it changed and only when it may be, fire's track
// queue; the device's record in its order (cut records fail softly), the
// dress and remove road with its sounds, the silent road, dressing by the
// time tag, the NPC's device, the reload without reactions, and the view
// model lent by its record to one device at a time.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game/items/device.h"
#include "game/items/device_actions.h"
#include "game/items/inventory.h"
#include "game/items/operable_item.h"
#include "game_data/device_writer.h"
#include "level/entity_list_writer.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/uobject_t.h"
#include "support/journal_sounds.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"

namespace device_cases {

// The reader is built on the pointer and length of these bytes, so callers keep the bytes alive
// until reading is done. The tests hold them in a local, and make() passes a temporary that lasts
// to the end of the full expression holding its load call.
u_archive_ptr archive_of(const vfx::bytes& data)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

// ---- the operable state machine ----

class counted_item final : public operable_item {
public:
    counted_item() : operable_item(nullptr) {}
    // Busy hangs on the state number alone, so a test makes this item busy by switching it to
    // state 1 and free with any other number.
    bool is_item_busy() const override { return current_state() == 1; }
    bool need_notify_busy_for() const override { return may_tell; }
    // One character is added per call, so comparing the string checks the number of calls, their
    // order and their values at once: "10" is one busy call followed by one free call.
    void notify_busy(bool busy) override { told += busy ? '1' : '0'; }
    void track_queue(u16 id) override { queued.push_back(id); }
    // State 1 is given out as 3 so that the save test can tell whether the smart state or the
    // plain current state was written.
    u8 smart_state() const override { return current_state() == 1 ? 3 : current_state(); }

    bool may_tell = true;
    std::string told;
    std::vector<u16> queued;
};

// Input and target are bytes with the state in the low seven bits and a flag in the top one.
// input_state(3, 1) therefore gives 0x83, and update_target_state copies that byte whole, flag
// included.
TEST(operable_item, the_setters_keep_the_top_bit_apart_from_the_state)
{
    counted_item item;
    EXPECT_EQ(item.current_state(), operable_item::no_state);
    EXPECT_EQ(item.target_byte(), 0x7F);
    item.input_state(3, 0);
    EXPECT_EQ(item.input_state(), 0x03);
    item.input_state(3, 1);
    EXPECT_EQ(item.input_state(), 0x83);
    item.update_target_state();
    EXPECT_EQ(item.target_byte(), 0x83) << "the whole input byte";
    item.target_state(0x85);
    EXPECT_EQ(item.target_byte(), 0x85) << "the top bit stays";
    item.input_state(0, 0);
    item.update_target_state();
    // The target is 0x00 by now, so the top bit of the argument 0x85 has to be dropped, leaving
    // 0x05. The earlier call could not show this, because the target's own top bit was already set
    // there.
    item.target_state(0x85);
    EXPECT_EQ(item.target_byte(), 0x05);
}

TEST(operable_item, a_busy_change_is_told_once_and_only_when_it_may_be)
{
    counted_item item;
    item.do_state_switch(0, 1);
    item.do_state_switch(2, 1);
    EXPECT_EQ(item.told, "") << "no busy change, no call";
    item.do_state_switch(1, 1);
    EXPECT_EQ(item.told, "1");
    EXPECT_TRUE(item.busy());
    item.do_state_switch(1, 1);
    EXPECT_EQ(item.told, "1");

    // While telling is barred, the switch to state 0 changes the item but not the stored flag.
    // That difference is what resend_busy finds afterwards, which is why '0' comes then and not at
    // the switch.
    item.may_tell = false;
    item.do_state_switch(0, 1);
    EXPECT_EQ(item.told, "1");
    EXPECT_TRUE(item.busy()) << "the flag keeps its old value while nothing is told";
    item.may_tell = true;
    item.resend_busy();
    EXPECT_EQ(item.told, "10") << "the change is seen again";
    EXPECT_FALSE(item.busy());
}

// Action 30 is refused and queues nothing. Action 29 is accepted with either second argument, and
// that argument picks the id queued: 2 gives 0xFFFF, 1 gives 0.
TEST(operable_item, fire_queues_its_track_and_other_actions_are_left_alone)
{
    counted_item item;
    EXPECT_FALSE(item.refresh_input(30, 1));
    EXPECT_TRUE(item.queued.empty());
    EXPECT_TRUE(item.refresh_input(29, 2));
    EXPECT_TRUE(item.refresh_input(29, 1));
    EXPECT_EQ(item.queued, (std::vector<u16>{0xFFFF, 0}));
}

// Writes the three state bytes by hand, in the order load_active reads them, so that a test can
// also store values with the top bit set, which save_active strips.
vfx::bytes saved_states(u8 state, u8 target, u8 input)
{
    return vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u8(0, "_state", "u8", state);
        out.w_u8(0, "_target_state", "u8", target);
        out.w_u8(0, "_input_state", "u8", input);
    });
}

TEST(operable_item, the_saved_state_is_the_smart_state_and_the_input_follows_the_target)
{
    counted_item item;
    // State 1 is saved as 3 through smart_state. The input becomes 0x84 and is copied to the
    // target, and both are written without the top bit, as 4.
    item.do_state_switch(1, 1);
    item.input_state(4, 1);
    item.update_target_state();
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { item.save_active(out); });
    EXPECT_EQ(saved, saved_states(3, 4, 4)) << "smart state, seven bits each";

    struct row {
        u8 state, target, input;
        u8 current, target_out;
        bool logged;
    };
    // 0x7F is the regular "none" and loads without a log line, whereas 0xFF and 0x80 have the top
    // bit set, load as 0x7F and log an error. Each byte is judged by itself: in the last row state
    // 3 survives beside a damaged target. The first row's input of 0xFF logs nothing, since the
    // input is taken from the target.
    const row rows[] = {
        {0, 0, 0xFF, 0, 0, false},
        {0x7F, 0x7F, 0, 0x7F, 0x7F, false},
        {0xFF, 2, 0, 0x7F, 2, true},
        {3, 0x80, 0x7F, 3, 0x7F, true},
    };
    for (const row& r : rows) {
        // Made anew for each row, so an error logged by one row cannot count for the next.
        support::log_capture log;
        counted_item loaded;
        loaded.told.clear();
        const vfx::bytes data = saved_states(r.state, r.target, r.input);
        u_archive_ptr in = archive_of(data);
        loaded.load_active(*in, 0);
        EXPECT_EQ(loaded.current_state(), r.current) << int(r.state);
        EXPECT_EQ(loaded.target_state(), r.target_out) << int(r.target);
        EXPECT_EQ(loaded.input_state(), r.target_out) << "the input is the target, whatever was saved";
        EXPECT_EQ(loaded.told, "") << "loading tells nobody";
        EXPECT_EQ(log.has_error(), r.logged) << int(r.state) << "/" << int(r.target);
    }
}

// ---- the device ----

using device_kind = object_manager_hud<device, device_hud_item, 0>;
using device_object = device_kind::records::object_type;
// The fixture gives this id to its manager and also uses it as the class half of each record key
// in make(), so the two agree.
constexpr u32 device_class = 0x7E5710DEu;

// A device passes its busy changes on to the inventory holding it, so this string records them as
// counted_item's does for a bare operable item.
class busy_inventory final : public inventory {
public:
    void notify_busy(bool busy) override { told += busy ? '1' : '0'; }
    std::string told;
};

// Each text is different, so a field read out of its place shows up as a wrong name. The 7 differs
// from the default 0, which lets the cut record test see that the id was not read.
vfx::device_record demo_record()
{
    vfx::device_record record;
    record.device.snd_dress = "dress_sound";
    record.device.snd_remove = "remove_sound";
    record.device.snd_idle = "idle_loop";
    record.device.hud_device_id = 7;
    record.device.event_dress = "event_dress";
    record.view.camera_track_idle = "camera_idle";
    return record;
}

TEST(device_record, reads_its_parts_in_order_and_saves_the_same_bytes)
{
    support::journal_sounds sounds;
    const vfx::device_record record = demo_record();
    const vfx::bytes data = vfx::device_static_data(record, false);
    u_archive_ptr in = archive_of(data);
    // The version comes first because both loaders need it. The device part must be read before
    // the view part, which is also handed the hud_model just loaded.
    const u16 version = in->r_u16(0, "version");
    device::static_params params;
    params.load(*in, version);
    device_hud_item::static_params view;
    view.load(*in, params.hud_model, version);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(params.ui.ui_type, 70u);
    EXPECT_EQ(params.snd_dress.name(), str_shared("dress_sound"));
    EXPECT_EQ(params.snd_idle.name(), str_shared("idle_loop"));
    EXPECT_EQ(params.device_idle_anim.name, str_shared("idle"));
    EXPECT_EQ(params.hud_device_id, 7u);
    EXPECT_EQ(params.event_dress, str_shared("event_dress"));
    EXPECT_EQ(view.camera_track_idle, str_shared("camera_idle"));

    // Neither save call writes the version, so it is put in front by hand. Comparing whole records
    // also covers the fields not checked by name above.
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", version);
        params.save(out);
        view.save(out);
    });
    EXPECT_EQ(saved, vfx::device_static_data(record, false));
}

TEST(device_record, a_cut_record_fails_the_archive_and_keeps_the_defaults_after_the_cut)
{
    support::journal_sounds sounds;
    for (vfx::device_damage damage : {vfx::device_damage::cut_in_device_part, vfx::device_damage::cut_before_tracks,
                                      vfx::device_damage::last_byte_missing}) {
        const vfx::bytes data = vfx::damaged_device_static_data(demo_record(), damage);
        u_archive_ptr in = archive_of(data);
        ASSERT_TRUE(in);
        const u16 version = in->r_u16(0, "version");
        device::static_params params;
        // Both loaders run to the end even on a cut record, and the failure is asked of the
        // archive once, afterwards. With the cut in the device part the id keeps its default 0
        // instead of the record's 7.
        params.load(*in, version);
        device_hud_item::static_params view;
        view.load(*in, params.hud_model, version);
        EXPECT_TRUE(in->failed()) << int(damage);
        if (damage == vfx::device_damage::cut_in_device_part) {
            EXPECT_EQ(params.hud_device_id, 0u);
        }
    }
}

// A device of the kind's manager, read from the demo record, carried by
// nobody in a game without a level (so the player's own effects run).
class device_fixture : public ::testing::Test {
protected:
    device_fixture() : manager(device_class) {}

    // Loads the record under its class and id, makes an object and ties the two together. Calls
    // with the same static_id share one params object, so a test that needs a separate record
    // passes another id.
    device_object* make(const vfx::device_record& record, u32 static_id = 1)
    {
        static_params_base* params =
            manager.cache().load_static_data({device_class, static_id}, archive_of(vfx::device_static_data(record, false)));
        device_object* made = static_cast<device_object*>(manager.set_static_data(manager.cache().create_object(), params));
        made->holding_inventory(&items);
        // The list holds the reference that keeps the device alive, since make() hands out a plain
        // pointer. That pointer is good until the list is cleared or the fixture ends.
        objects.push_back(made);
        return made;
    }

    std::vector<std::string> sounds_played() const { return sounds.names(); }

    // Members are destroyed in reverse order, so the device references go first, while the
    // inventory, the manager and the sound journal still exist. Keep the list last.
    support::journal_sounds sounds;
    device_kind manager;
    busy_inventory items;
    std::vector<gtl::intrusive_ptr<uobject>> objects;
};

// Both base classes offer get_font_pos, so the same device is asked through each of them. The two
// must answer 0.25 and 0.75 from the item part, never the 0.5 and 0.9 of the screen part.
TEST_F(device_fixture, its_text_is_placed_where_the_world_item_says_not_the_screen_part)
{
    vfx::device_record record = demo_record();
    record.item.font_pos[0] = 0.25f;
    record.item.font_pos[1] = 0.75f;
    record.ui.font_pos[0] = 0.5f;
    record.ui.font_pos[1] = 0.9f;
    device_object* item = make(record);
    const _vec2<float> asked_as_screen_part = static_cast<const ui_entity*>(item)->get_font_pos();
    EXPECT_EQ(asked_as_screen_part.x, 0.25f);
    EXPECT_EQ(asked_as_screen_part.y, 0.75f);
    const _vec2<float> asked_as_item = static_cast<const inventory_item*>(item)->get_font_pos();
    EXPECT_EQ(asked_as_item.x, 0.25f);
    EXPECT_EQ(asked_as_item.y, 0.75f);
}

TEST_F(device_fixture, the_inventory_takes_it_through_dressing_to_worn_and_back_to_off)
{
    device_object* d = make(demo_record());
    EXPECT_TRUE(d->activate());
    EXPECT_EQ(d->current_state(), device::state_dressing);
    EXPECT_TRUE(d->activation() && d->is_item_busy());
    EXPECT_TRUE(d->activated_item());
    EXPECT_EQ(items.told, "1");
    EXPECT_EQ(sounds_played(), (std::vector<std::string>{"dress_sound"})) << "the dress reaction as dressing starts";

    // The test reports the end of the motion itself, and the state moves on from dressing when the
    // end named "dress" arrives. The later "remove" report does the same for removing.
    d->on_animation_end(str_shared("dress"), -1);
    EXPECT_TRUE(d->activated_state());
    EXPECT_EQ(items.told, "10");
    EXPECT_EQ(sounds_played(), (std::vector<std::string>{"dress_sound", "idle_loop"}));
    // An assert, because this feedback is dereferenced below to see whether the loop was asked to
    // stop.
    ASSERT_TRUE(sounds.journal.back().feedback);

    d->deactivate();
    EXPECT_TRUE(d->is_hiding());
    // The flag and the state are separate: the flag drops as soon as deactivate is called, while
    // the state is still removing and the item still busy.
    EXPECT_FALSE(d->activated_item()) << "deactivate clears the flag";
    EXPECT_EQ(sounds.journal.back().name, "remove_sound");
    EXPECT_EQ(sounds.journal[1].feedback->request(), usound::play_feedback::request_stop) << "the idle loop stops";
    d->on_animation_end(str_shared("remove"), -1);
    EXPECT_EQ(d->current_state(), device::state_deactivated);
    EXPECT_TRUE(d->deactivated());
    // Dressing told 1, worn 0, removing 1 and off 0.
    EXPECT_EQ(items.told, "1010");
}

TEST_F(device_fixture, removing_from_off_plays_no_remove_reaction_and_an_idle_end_is_logged)
{
    device_object* d = make(demo_record());
    d->do_state_switch(device::state_deactivated, 1);
    // The reaction depends on the state being left: entering removing from off is silent, while
    // entering it from worn below plays the sound once.
    d->do_state_switch(device::state_removing, 1);
    EXPECT_TRUE(sounds_played().empty());
    d->do_state_switch(device::state_activated, 1);
    d->do_state_switch(device::state_removing, 1);
    EXPECT_EQ(sounds_played(), (std::vector<std::string>{"remove_sound"}));

    d->do_state_switch(device::state_activated, 1);
    support::log_capture log;
    d->on_animation_end(str_shared("idle"), -1);
    d->on_animation_end(str_shared("idle"), -1);
    EXPECT_EQ(log.count("is expected to be looped"), 2) << "once per end";
    EXPECT_TRUE(d->activated_state());
}

TEST_F(device_fixture, a_device_not_of_the_player_only_sets_its_flag)
{
    device_object* d = make(demo_record());
    gtl::intrusive_ptr<uobject> someone = new centity;
    support::player_level level;
    level.the_player = someone.get();
    igame_level* previous = g_level;
    // The global now points at a local object and must be put back before the test returns. The
    // checks in between are EXPECTs, which carry on after a failure, so the last line is still
    // reached.
    g_level = &level;
    EXPECT_FALSE(d->holder_is_player()) << "no holder while the level has a player";
    EXPECT_TRUE(d->activate());
    EXPECT_TRUE(d->activated_item());
    EXPECT_EQ(d->current_state(), operable_item::no_state);
    EXPECT_TRUE(sounds_played().empty());
    EXPECT_FALSE(d->hud_item());
    // Taken off, it takes no view model of its record either (it once
    // borrowed the one the player's devices of the record show).
    d->deactivate();
    EXPECT_FALSE(d->activated_item());
    EXPECT_FALSE(d->hud_item());
    EXPECT_TRUE(sounds_played().empty());
    g_level = previous;
}

TEST_F(device_fixture, busy_only_while_dressing_removing_and_the_kinds_passing_states)
{
    device_object* d = make(demo_record());
    for (u8 state : {u8(0), u8(1), u8(2), u8(3), u8(4), u8(5), u8(6), u8(7), u8(0x7F)}) {
        // The qualified name calls the base version directly, so the device's own handling of a
        // switch is left out and the loop tests nothing but which numbers count as busy.
        d->operable_item::do_state_switch(state, 1);
        EXPECT_EQ(d->is_item_busy(), state == 1 || state == 2 || state == 6 || state == 7) << int(state);
    }
}

TEST_F(device_fixture, the_silent_road_dresses_without_a_motion_and_reports_the_dress_reaction)
{
    device_object* d = make(demo_record());
    // The parts are written in the order load_dynamic reads them, since the stream is read
    // straight through. The true in the last part is what puts the device into silent mode.
    const vfx::bytes data = vfx::archive_bytes(vfx::entity_list_options, [](u_archive& out) {
        const vfx::entity_spawn_fields entity;
        vfx::write_item_level_part(out, {});
        vfx::write_entity_head(out, entity);
        vfx::write_object_spawn(out, {.name = "device"});
        vfx::write_effect_spawn(out, {});
        vfx::write_entity_spawn(out, entity);
        vfx::write_device_level_part(out, true);
    });
    u_archive_ptr level = archive_of(data);
    d->load_dynamic(*level, 4);
    EXPECT_FALSE(level->failed());
    ASSERT_TRUE(d->silent_mode());
    d->do_state_switch(device::state_dressing, 1);
    EXPECT_EQ(sounds_played(), (std::vector<std::string>{"dress_sound"}));
    EXPECT_EQ(d->hud_anim_name(), str_shared()) << "no motion without a view model";
    d->force_no_silent();
    EXPECT_FALSE(d->silent_mode());
}

TEST_F(device_fixture, dressing_by_event_waits_for_the_time_tag)
{
    vfx::device_record record = demo_record();
    // With this set, entering dressing plays nothing. The sound waits for a time tag whose name
    // equals the record's event_dress, so "step" passes unheard and "event_dress" plays it.
    record.device.dress_by_event = true;
    device_object* d = make(record);
    d->activate();
    EXPECT_TRUE(sounds_played().empty());
    uskeleton::time_tag other{.time = 0, .name = str_shared("step"), .value = 0};
    d->on_event(other, 0, 0);
    EXPECT_TRUE(sounds_played().empty());
    uskeleton::time_tag tag{.time = 0, .name = str_shared("event_dress"), .value = 0};
    d->on_event(tag, 0, 0);
    EXPECT_EQ(sounds_played(), (std::vector<std::string>{"dress_sound"}));
}

TEST_F(device_fixture, a_reload_wears_it_without_reactions_and_off_it_ignores_a_use)
{
    device_object* d = make(demo_record());
    // Goes straight to worn without passing through dressing, so the item is never busy on the way
    // and the inventory is told nothing.
    d->activate_on_load();
    EXPECT_TRUE(d->activated_state());
    EXPECT_TRUE(sounds_played().empty());
    EXPECT_EQ(items.told, "") << "no busy change";

    d->activate_silent();
    d->deactivate_silent();
    EXPECT_EQ(d->current_state(), device::state_deactivated);
    EXPECT_TRUE(sounds_played().empty());
    d->use_begin(uobject::object_ref());
    EXPECT_FALSE(d->parent.get());
}

TEST_F(device_fixture, a_save_while_worn_loads_the_flag_and_the_reload_wears_it_quietly)
{
    device_object* worn = make(demo_record());
    worn->activate();
    worn->on_animation_end(str_shared("dress"), -1);
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { worn->save_active(out); });
    // Counted after the first device has played its sounds, so any sound added by loading or
    // waking the second one would show as a difference.
    const size_t played = sounds.journal.size();

    device_object* loaded = make(demo_record(), 2);
    u_archive_ptr in = archive_of(saved);
    loaded->load_active(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_TRUE(loaded->activated_item());
    // The save carries the flag but not the worn state, so a loaded device is flagged and yet off
    // until activate_on_load brings the state into line.
    EXPECT_TRUE(loaded->deactivated_state()) << "the state itself is not saved";
    loaded->activate_on_load();
    EXPECT_TRUE(loaded->activated_state());
    EXPECT_EQ(sounds.journal.size(), played) << "no dress reaction";
}

// The inventory holding one device in the gas mask's slot.
class slot_four_inventory final : public inventory {
public:
    // Answers for slot 4 alone, the slot that slot_of gives for action 42, and returns null for
    // the others, so restore_worn meets one item at most.
    inventory_item* get_item(u32 slot, int) const override { return slot == 4 ? held : nullptr; }
    inventory_item* held = nullptr;
};

TEST_F(device_fixture, the_inventory_wears_again_only_what_a_load_left_flagged_and_off)
{
    device_object* loaded = make(demo_record());
    loaded->activated_flag_to(true);
    slot_four_inventory carried;
    carried.held = loaded;
    device_actions::restore_worn(carried);
    EXPECT_TRUE(loaded->activated_state());
    EXPECT_TRUE(sounds_played().empty()) << "no dress reaction";
    // The inventory made again (the body took control back) finds it worn:
    // it is not worn a second time.
    loaded->switch2_no_hud_idle();
    // The device now sits in another worn state with its flag still set. Wearing it again would
    // move it to the plain activated state, so finding no_hud_idle still true shows that it was
    // passed over.
    device_actions::restore_worn(carried);
    EXPECT_TRUE(loaded->no_hud_idle());
}

TEST(device_actions, each_device_action_names_its_slot)
{
    // 255 is the answer for an action that has no device slot, as for 29 and 66 here.
    const std::pair<u32, u32> rows[] = {{41, 6}, {42, 4}, {43, 5}, {44, 7}, {53, 8}, {76, 12}, {29, 255}, {66, 255}};
    for (const auto& [action, slot] : rows)
        EXPECT_EQ(device_actions::slot_of(action), slot) << action;
}

// Both devices use the default static_id and so share one record, and the view model belongs to
// that record. While the first holds it the second gets null, and destroy_hud_item is what frees
// it for the next.
TEST_F(device_fixture, two_devices_of_one_record_take_turns_with_the_view_model)
{
    device_object* first = make(demo_record());
    device_object* second = make(demo_record());
    EXPECT_EQ(first->params, second->params) << "one record for one key";
    chud_item* shown = first->create_hud_item(0);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(second->create_hud_item(0)) << "the first shows it";
    first->destroy_hud_item();
    EXPECT_TRUE(second->create_hud_item(0)) << "made again for the next one once the first let it go";
    second->destroy_hud_item();
}

TEST_F(device_fixture, a_view_model_whose_owner_is_gone_is_given_up)
{
    device_object* first = make(demo_record());
    ASSERT_TRUE(first->create_hud_item(0));
    // Drops the reference that kept the first device alive without calling destroy_hud_item, so
    // the record still has a view model lent to an owner that is gone. The pointer first must not
    // be used after this line.
    objects.clear();
    device_object* second = make(demo_record());
    EXPECT_TRUE(second->create_hud_item(0));
    second->destroy_hud_item();
}

} // namespace device_cases
