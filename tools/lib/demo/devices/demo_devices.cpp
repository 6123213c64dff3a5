/*
 * Writes the demo's device, gas mask and filter as content, and later drives the same items in a
 * running level. The two halves meet in shared ids and names: a record is stored under its static
 * id, the level entity carries that id, and a run finds the entity by its name. A run steps the
 * caller's frame function until a condition holds or its frames are spent and fills a result,
 * which its print function turns into lines and a verdict. demo_crack_gasmask ends by dropping the
 * broken mask, so a run that needs the mask has to come before it.
 */
#include "demo/devices/demo_devices.h"

#include "demo/devices/demo_battery.h"

#include <cstdio>

#include "formats/content_writers.h"
#include "formats/static_data_writer.h"
#include "graphics/texture_writers.h"
#include "game/items/device.h"
#include "game/items/device_actions.h"
#include "game/items/filter.h"
#include "game/items/gasmask.h"
#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "models/arms_writer.h"
#include "models/gasmask_model_writer.h"
#include "models/motion_writer.h"
#include "models/sequence_writer.h"
#include "animation/skeleton/skeleton.h"
#include "core/threading/mutex.h"
#include "objects/base/cplayer.h"
#include "sound/manager/sound_manager_impl.h"
#include "sound/sound_metadata_writer.h"
#include "objects/entities/entities_core.h"
#include "level/camera_track_writer.h"
#include "objects/spawning/clsid.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

cplayer* demo_level_player()
{
    uobject* player = g_level ? g_level->player() : nullptr;
    return player ? player->dcast_cplayer() : nullptr;
}

namespace {

// The raw pointer comes out of a temporary handle and does not own the object. Null without an
// entity list or without an object of that name, which demo_crack_gasmask uses to see that the
// mask has left the level.
uobject* demo_object(const char* name)
{
    return g_entities ? g_entities->e_find(str_shared(name)).get() : nullptr;
}

device* the_device()
{
    uobject* object = demo_object(demo_carried_device_name);
    return object ? object->dcast_device() : nullptr;
}

// Gives inventory slot 4 to `device` and takes it from `other`.
void lend_slot(device* to, device* from)
{
    // The slot is taken away before it is given, so the two devices do not hold it at the same
    // time. Either pointer may be null: without `to` the slot is only freed, without `from` it is
    // only given.
    if (from)
        from->item_slot(inventory_item_object::no_slot);
    if (to)
        to->item_slot(demo_device_slot);
}

device* the_gasmask()
{
    uobject* object = demo_object(demo_carried_gasmask_name);
    return object ? object->dcast_device() : nullptr;
}

::inventory* player_items()
{
    uobject* player = g_level ? g_level->player() : nullptr;
    cplayer* hero = player ? player->dcast_cplayer() : nullptr;
    if (!hero)
        return nullptr;
    // The player's own inventory is made when first needed.
    if (inventory_owner* owner = hero->dcast_inventory_owner())
        owner->create_inventory_player();
    return hero->player_inventory();
}

// What the device's view model plays in the state it is in now.
void watch_view(device& worn, demo_device_result& seen)
{
    // The cast takes for granted that a device's HUD item is a device_hud_item. A device without a
    // view model gives null here and the function leaves `seen` as it was.
    const device_hud_item* view = static_cast<const device_hud_item*>(worn.hud_item());
    const device_hud_item::static_params* tracks = view ? view->params : nullptr;
    if (!tracks)
        return;
    const str_shared& motion = worn.hud_anim_name();
    // Only the first name of a set is compared, which is enough for the demo's records with one
    // motion in each. The count is tested first so that an empty set's names are not read.
    const auto plays = [&](const chud_item_container::motions_t& set) { return set.count != 0 && motion == set.names[0]; };
    const device::static_params& record = worn.device_params();
    // Called once for each check of a running wait, so a motion or track may be seen in one call
    // and be gone in the next. The flags are therefore only ever raised here, never cleared.
    if (worn.activation()) {
        seen.dress_motion = seen.dress_motion || plays(record.device_dress_anim);
        seen.dress_track = seen.dress_track || playing_camera_track(*view, tracks->camera_track_dress);
    } else if (worn.activated_state()) {
        seen.idle_motion = seen.idle_motion || plays(record.device_idle_anim);
        seen.idle_track = seen.idle_track || playing_camera_track(*view, tracks->camera_track_idle);
    } else if (worn.deactivation()) {
        // For the removal it is the state itself that is noted, along with its camera track; the
        // motion's name is not compared as it is for dress and idle.
        seen.removing = true;
        seen.remove_track = seen.remove_track || playing_camera_track(*view, tracks->camera_track_remove);
    }
}

// The sound manager plays the demo device's dress sound as a sound of
// `holder`, the player: an object's sound heard at the listener, in the
// player's voice.
bool dress_sound_on(const uobject* holder)
{
    if (!holder)
        return false;
    sound_manager& sounds = sound_manager_impl();
    // The manager's update lock is held for the whole walk over the emitters, and the scoped lock
    // lets it go on the early return too.
    threading::scoped_lock<threading::mutex> hold(sounds.update_lock());
    const str_shared dress(demo_device_dress_sound);
    const u32 players = usound::play_flag::object | usound::play_flag::at_listener;
    for (const emitter_ref& emitter : sounds.emitters()) {
        const play_feedback& feedback = emitter->feedback();
        const usound::play_params& how = feedback.params();
        // Both flags must be set, not just one of them: the sound has to belong to an object and
        // be heard at the listener. The voice then tells the player's own sound from the same
        // sound played by somebody else.
        if (feedback.source_name() == dress && (how.flags & players) == players && how.voice == holder->voice())
            return true;
    }
    return false;
}

// The NPC's device put on and taken off: only its flag changes.
bool npc_wears_flag_only()
{
    uobject* object = demo_object(demo_npc_device_name);
    device* carried = object ? object->dcast_device() : nullptr;
    if (!carried || carried->holder_is_player())
        return false;
    // The state from before is kept because a device off the player is expected to report itself
    // activated while its state stays the same and no HUD item appears. After deactivate both the
    // flag and the HUD item must be absent again.
    const u8 before = carried->current_state();
    const bool on = carried->activate() && carried->activated_item();
    const bool quiet = carried->current_state() == before && !carried->hud_item();
    carried->deactivate();
    return on && quiet && !carried->activated_item() && !carried->hud_item();
}

// Runs frames until `done` holds. The condition is tested before each frame and once more after
// the last: a limit of 30 allows 30 frames and 31 tests, and a condition that already holds costs
// no frame. Callers rely on this by putting work into `done`, such as watching the view or
// repeating a request, so it must be called exactly once for each test.
template <class Done>
bool frames_until(void (*frame)(), Done done, int limit)
{
    for (int i = 0; i < limit; ++i) {
        if (done())
            return true;
        frame();
    }
    return done();
}

// The second device of the record put on while the first is worn and
// shows the record's view model: for some frames it has none.
device* second_device_put_on(void (*frame)(), const device& first, demo_device_result& seen)
{
    uobject* object = demo_object(demo_second_device_name);
    device* second = object ? object->dcast_device() : nullptr;
    // Null when the level has no second device or when it refuses to be put on; the caller then
    // skips second_device_turn.
    if (!second || !second->activate())
        return nullptr;
    bool without = true;
    // `without` survives only if the second device has no view model in each of the ten frames
    // while the first one's is enabled. The first frame that breaks this ends the loop, and
    // second_waited becomes false.
    for (int i = 0; i < 10 && without; ++i) {
        frame();
        without = second->hud_item() == nullptr && first.hud_enabled();
    }
    seen.second_waited = without;
    return second;
}

// The first device is off: the second gets the view model, is worn by its
// dress motion and is taken off by its remove motion.
void second_device_turn(void (*frame)(), device& second, demo_device_result& seen, int limit)
{
    // Getting the view model has its own bound of 60 frames, since only the handover is waited
    // for; the motions that follow have the caller's limit. A step that fails does not stop the
    // next ones, so the result tells which of them failed.
    seen.second_shown = frames_until(frame, [&] { return second.hud_item() != nullptr; }, 60);
    seen.second_worn = frames_until(frame, [&] { return second.activated_state(); }, limit);
    second.deactivate();
    seen.second_off = frames_until(frame, [&] { return second.current_state() == device::state_deactivated; }, limit);
    // Whatever came of it, the demo's later rounds find it off.
    if (!seen.second_off)
        (void)second.deactivate_silent();
}

} // namespace

motion_file demo_device_motion(u32 frames, bool looped, const char* tag)
{
    // The motion is still and is made for the arms' skeleton, with its checksum and bone count.
    // What sets one demo motion apart from another is its length, the loop flag and the tag.
    motion_file file = still_root_motion(demo_arms_skeleton_crc, demo_arms_bones, frames);
    if (looped)
        file.flags = u16(file.flags | 0x0002);
    // The tag sits in the middle of the motion at 30 frames a second: 12 frames last 0.4 s, and 12
    // / 60 puts the tag at 0.2 s.
    if (tag)
        file.tags = std::vector<motion_tag>{{.time = float(frames) / 60.0f, .name = tag, .value = 0}};
    return file;
}

device_record demo_device_record()
{
    device_record r;
    r.caption = "demo_device";
    r.item.slot = demo_device_slot;
    r.hud_model = demo_arms_model;
    r.device.device_dress_anim = "device_dress";
    r.device.device_idle_anim = "device_idle";
    r.device.device_remove_anim = "device_remove";
    // The same text as the tag that write_demo_device_motions puts into device_dress.m2. The two
    // have to be changed together.
    r.device.event_dress = "event_dress";
    r.device.snd_dress = demo_device_dress_sound;
    // Outside the slots: demo_wear_device lends it the gas mask's slot.
    r.item.slot = inventory_item_object::no_slot;
    r.view.camera_track_idle = demo_device_idle_track;
    r.view.camera_track_dress = demo_device_dress_track;
    r.view.camera_track_remove = demo_device_remove_track;
    return r;
}

// Starts from the plain device's record, so whatever is not set again here, such as the three
// camera tracks of its view, is the plain device's. The stage thresholds and crack bones below are
// also what print_demo_cracks compares as text, so a change to them needs a change there.
gasmask_record demo_gasmask_record()
{
    gasmask_record r;
    r.device = demo_device_record();
    r.device.caption = "demo_gasmask";
    // Set again because the plain device's record leaves the item outside the slots. The mask is
    // the regular holder of this slot and lends it out only during demo_wear_device.
    r.device.item.slot = demo_device_slot;
    r.device.ui = {.id = 71, .description = "gasmask_desc", .long_description = "gasmask_long_desc"};
    r.device.hud_model = demo_gasmask_hud_model;
    r.device.device.device_dress_anim = demo_gasmask_rise;
    r.device.device.device_idle_anim = demo_gasmask_held;
    r.device.device.device_remove_anim = demo_gasmask_lower;
    // The event and the sound would otherwise be inherited from the plain device, but the arms'
    // gasmask_dress motion is written without a tag.
    r.device.device.event_dress = {};
    r.device.device.snd_dress = {};
    r.take_off_anim = demo_gasmask_lower;
    r.after_take_off_time = 5;
    // The glass fogs to 0.2 at 30 s left, 0.6 at 12 s (demo_gasmask_fog_left
    // gives 0.8) and 1 empty.
    r.mid_usage_time = 30;
    r.mid_usage_value = 0.2f;
    r.critical_usage_time = demo_gasmask_critical;
    r.critical_usage_value = 0.6f;
    r.max_filter_time = demo_gasmask_capacity;
    r.indoor = r.outdoor = demo_gasmask_glass;
    r.indoor_dist = r.outdoor_dist = demo_gasmask_distortion;
    // A stage's "texture_dis" is the overlay, its "texture_dif" the map.
    r.stages = {{.threshold = 0.75f, .texture_dif = demo_gasmask_distortion, .texture_dis = demo_gasmask_cracked_1,
                 .crash_bone = "crack_1"},
                {.threshold = 0.5f, .texture_dif = demo_gasmask_distortion, .texture_dis = demo_gasmask_cracked_2,
                 .crash_bone = "crack_2"},
                {.threshold = 0.25f, .texture_dif = demo_gasmask_distortion, .texture_dis = demo_gasmask_cracked_2,
                 .crash_bone = "crack_3"}};
    r.camera_track_take_off = demo_gasmask_take_off_track;
    r.camera_gasmask_blink = demo_gasmask_blink_track;
    return r;
}

filter_record demo_filter_record()
{
    filter_record r;
    r.device.caption = "demo_filter";
    r.device.item.slot = 8;
    r.device.item.slot_max_num = 600;
    r.device.hud_model = demo_arms_model;
    r.device.ui = {.id = 72, .description = "filter_desc", .long_description = "filter_long_desc"};
    // The change: the arms' own motion, no idle after it.
    r.device.device.device_dress_anim = demo_filter_change_motion;
    return r;
}

// Each record goes under an id made of its class and static id. The entity builders below write
// the same static ids into the level, and that is how an item gets its record.
void add_demo_device_static_data(chunk_file& config)
{
    config.chunk(static_data_chunk_id(CLSID_DEVICE, CLSID_DEVICE, demo_device_static_id),
                 device_static_data(demo_device_record(), false));
    config.chunk(static_data_chunk_id(CLSID_GASMASK, CLSID_GASMASK, demo_gasmask_static_id),
                 gasmask_static_data(demo_gasmask_record(), false));
    config.chunk(static_data_chunk_id(CLSID_FILTER, CLSID_FILTER, demo_filter_static_id),
                 filter_static_data(demo_filter_record(), false));
    // The mask's view model plays its motions as sequences of one motion,
    // the worn one looped.
    sequence_set mask_sequences;
    for (const char* motion : {demo_gasmask_rise, demo_gasmask_held, demo_gasmask_lower})
        mask_sequences.sequences.push_back(sequence(motion, {motion}));
    // Index 1 is demo_gasmask_held, the second name in the list above. Reordering that list would
    // loop the rise or the lowering instead.
    mask_sequences.sequences[1].looped = true;
    config.chunk(sequence_chunk_id(demo_gasmask_hud_model), sequence_archive(mask_sequences));
    add_demo_battery_static_data(config);
}

// The writes are chained, so the first failure ends the work and returns false, with the files
// written up to then left in place. The mask's own models get the same frame counts as the arms'
// gas mask motions, which keeps the two equally long.
bool write_demo_device_motions(const std::filesystem::path& tree)
{
    const std::filesystem::path folder = tree / "content" / "motions" / demo_arms_model;
    return write_file(folder / "device_dress.m2",
                      motion_file_bytes(demo_device_motion(demo_device_dress_frames, false, "event_dress"))) &&
           write_file(folder / "device_idle.m2", motion_file_bytes(demo_device_motion(demo_device_idle_frames, true, nullptr))) &&
           write_file(folder / "device_remove.m2",
                      motion_file_bytes(demo_device_motion(demo_device_remove_frames, false, nullptr))) &&
           write_file(folder / "gasmask_dress.m2",
                      motion_file_bytes(demo_device_motion(demo_gasmask_rise_frames, false, nullptr))) &&
           write_file(folder / "gasmask_idle.m2",
                      motion_file_bytes(demo_device_motion(demo_device_idle_frames, true, nullptr))) &&
           write_file(folder / "gasmask_remove.m2",
                      motion_file_bytes(demo_device_motion(demo_device_remove_frames, false, nullptr))) &&
           write_file(folder / (std::string(demo_filter_change_motion) + ".m2"),
                      motion_file_bytes(demo_device_motion(demo_filter_change_frames, false, nullptr))) &&
           write_demo_gasmask_models(tree, demo_gasmask_rise_frames, demo_device_remove_frames) &&
           write_demo_battery_motions(tree);
}

namespace {

// Shared by the three plain devices, which use one static id and so one record. They differ in id,
// name, place, parent and flags0, the last being 0 for the NPC's and 0x46 for the others.
entity_fields plain_device_entity(u16 id, const std::string& name, const float (&position)[3], u16 parent_id,
                                  u8 flags0)
{
    entity_fields fields = gameplay_entity(id, name, "", position, {}, "DEVICE");
    fields.spawn.static_id = demo_device_static_id;
    fields.spawn.parent_id = parent_id;
    put_item_level_part(fields, {.flags0 = flags0});
    // The writer runs when the entity is written out, after this function may have returned, so it
    // captures nothing from it.
    fields.kind_data = [](u_archive& out) {
        write_device_level_part(out, false);
    };
    return fields;
}

} // namespace

entity_fields demo_device_entity(u16 id, const std::string& name, const float (&position)[3], u16 parent_id)
{
    return plain_device_entity(id, name, position, parent_id, 0x46);
}

entity_fields demo_second_device_entity(u16 parent_id, const float (&position)[3])
{
    return plain_device_entity(demo_second_device_id, demo_second_device_name, position, parent_id, 0x46);
}

entity_fields demo_npc_device_entity(u16 parent_id, const float (&position)[3])
{
    // Not offered to the player: the NPC keeps it.
    return plain_device_entity(demo_npc_device_id, demo_npc_device_name, position, parent_id, 0);
}

entity_fields demo_gasmask_entity(u16 parent_id, const float (&position)[3])
{
    entity_fields fields = gameplay_entity(demo_carried_gasmask_id, demo_carried_gasmask_name, demo_gasmask_world_model,
                                           position, {}, "GASMASK");
    fields.spawn.static_id = demo_gasmask_static_id;
    fields.spawn.parent_id = parent_id;
    put_item_level_part(fields, {.flags0 = 0x46});
    // The device's part is written first and the mask's own part after it, the same order as in
    // the filter's entity. The parts follow each other in one archive, so their order is part of
    // the data.
    fields.kind_data = [](u_archive& out) {
        write_device_level_part(out, false);
        write_gasmask_level_part(out, 0, 0, 0.3f);
    };
    return fields;
}

entity_fields demo_filter_entity(u16 parent_id, const float (&position)[3])
{
    // Passes on to the overload with an id, a name and flags, which can place further filters of
    // the same record.
    return demo_filter_entity(demo_carried_filter_id, demo_carried_filter_name, parent_id, position, 0x46);
}

entity_fields demo_filter_entity(u16 id, const std::string& name, u16 parent_id, const float (&position)[3],
                                 u8 flags0)
{
    entity_fields fields = gameplay_entity(id, name, "", position, {}, "FILTER");
    fields.spawn.static_id = demo_filter_static_id;
    fields.spawn.parent_id = parent_id;
    put_item_level_part(fields, {.flags0 = flags0});
    fields.kind_data = [](u_archive& out) {
        write_device_level_part(out, false);
        // Each filter starts with demo_filter_stock. print_demo_gasmask works out from this number
        // what a worn mask leaves, so the carried filter must be unused when demo_wear_gasmask
        // begins.
        write_filter_level_part(out, demo_filter_stock);
    };
    return fields;
}

// Wears the plain device through the player's gas mask action and takes it off with the same
// action. In between, the second device of the record is put on, so that both want the one view
// model; it gets its turn once the first is off. The NPC's device is tried last and needs no
// frames.
demo_device_result demo_wear_device(void (*frame)(), int frame_limit)
{
    demo_device_result result;
    device* worn = the_device();
    ::inventory* items = player_items();
    if (!worn || !items) {
        result.missing = worn ? "player inventory" : demo_carried_device_name;
        return result;
    }
    // The action puts on what holds the gas mask's slot, and by its record that is the mask. The
    // slot has to change hands before the action is sent.
    lend_slot(worn, the_gasmask());
    // Hands the slot back on every return from here on, including the early one when the device
    // was not worn. The mask is looked up again at that moment instead of being kept as a pointer;
    // if it is gone, the slot is simply freed.
    struct give_back {
        device* plain;
        ~give_back() { lend_slot(the_gasmask(), plain); }
    } slot_back{worn};
    const device::static_params& record = worn->device_params();
    // One motion each for dress, idle and removal makes 1 + 1 + 1 = 3, the count print_demo_device
    // asks for. A smaller sum means that a motion was not found.
    result.motions = record.device_dress_anim.count + record.device_idle_anim.count + record.device_remove_anim.count;
    // Taken before the action, so worn_after_ms covers the request as well as the dress motion. If
    // the device is never worn, it is the time spent waiting.
    const u32 start = engine.timing().engine_time();
    (void)items->action(device_actions::gasmask, 1);
    const uobject* holder = worn->parent.get();
    const auto watch = [&] {
        watch_view(*worn, result);
        result.dress_sound = result.dress_sound || dress_sound_on(holder);
    };
    // The watching happens inside the condition, so the view and the sounds are looked at before
    // each frame and once after the last, and a short sound or track is not passed over.
    result.worn = frames_until(
        frame,
        [&] {
            watch();
            return worn->activated_state();
        },
        frame_limit);
    result.worn_after_ms = engine.timing().engine_time() - start;
    result.shown = worn->hud_enabled();
    if (!result.worn)
        return result;
    // The idle track starts with the worn state; the idle motion may wait
    // for the frame that ends the dress motion's blend.
    (void)frames_until(
        frame,
        [&] {
            watch();
            return result.idle_motion && result.idle_track;
        },
        30);
    device* second = second_device_put_on(frame, *worn, result);
    (void)items->action(device_actions::gasmask, 1);
    // The action sent just above is the one that put the device on; sent to a worn device it takes
    // it off. Only the view is watched from here, as the dress sound belongs to the first wait.
    result.taken_off = frames_until(
        frame,
        [&] {
            watch_view(*worn, result);
            return worn->current_state() == device::state_deactivated;
        },
        frame_limit);
    // Comes after the wait for the first device, because the second can be shown only when the
    // view model is free. It runs even if that wait failed, so the second device is not left put
    // on.
    if (second)
        second_device_turn(frame, *second, result, frame_limit);
    result.npc_flag_only = npc_wears_flag_only();
    return result;
}

namespace {

// Action 42 puts the mask on, asked again only when the inventory let the
// request go (idle for a while with the mask still off); the frames run
// until it is worn, `each` called after every one.
template <typename Each>
bool put_on(void (*frame)(), int frame_limit, gasmask& mask, ::inventory& items, Each each)
{
    int idle_frames = 0;
    // `each` runs at the start of each test, so also once before the first frame. The counter
    // moves only while the mask is off and the inventory is idle: the first such test sends the
    // request, the next 59 wait, and the one after them asks again. A request still being worked
    // on is therefore not sent twice.
    return frames_until(
        frame,
        [&] {
            each();
            if (mask.deactivated() && !items.busy(1, 0) && idle_frames++ % 60 == 0)
                (void)device_actions::apply(items, device_actions::gasmask, 1);
            return mask.activated_state();
        },
        frame_limit);
}

} // namespace

demo_gasmask_result demo_wear_gasmask(void (*frame)(), int frame_limit)
{
    demo_gasmask_result result;
    uobject* object = demo_object(demo_carried_gasmask_name);
    gasmask* mask = object ? object->dcast_gasmask() : nullptr;
    uobject* stock_object = demo_object(demo_carried_filter_name);
    filter* stock = stock_object ? stock_object->dcast_filter() : nullptr;
    ::inventory* items = player_items();
    if (!mask || !stock || !items) {
        result.missing = !mask ? demo_carried_gasmask_name : !stock ? demo_carried_filter_name : "player inventory";
        return result;
    }
    result.worn = put_on(frame, frame_limit, *mask, *items, [] {});
    // Both times are read as soon as the wait ends, before another frame runs. print_demo_gasmask
    // compares the stock exactly, so a frame in between could spoil the result.
    result.worn_seconds = mask->current_time;
    result.stock_worn = stock->time;
    if (!result.worn)
        return result;
    // The mask's remaining time is set by hand, which saves waiting for it to run down. The stock
    // is noted before the take-off is asked for, so the difference afterwards is what the mask
    // gave back.
    mask->current_time = demo_gasmask_left;
    const float before = stock->time;
    (void)device_actions::apply(*items, device_actions::gasmask, 1);
    result.taken_off = frames_until(frame, [&] { return mask->current_state() == device::state_deactivated; },
                                    frame_limit);
    result.taken_back = stock->time - before;
    return result;
}

namespace {

// The crack bones a model of the mask shows.
std::string shown_cracks(urender::model* shown)
{
    // Gives the visible crack bones in the order of demo_gasmask_crack_bones, joined by a plus
    // sign: the first and third would read "crack_1+crack_3". A model without a skeleton and a
    // skeleton without visible cracks give different texts, so the printed line tells them apart.
    uskeleton::skeleton* control = shown ? shown->control() : nullptr;
    const uskeleton::skeleton_value* bones = control && control->model ? control->model->skeleton.get() : nullptr;
    if (!bones)
        return "no skeleton";
    std::string seen;
    for (const char* name : demo_gasmask_crack_bones) {
        const u16 id = bones->attp_id(str_shared(name));
        // An id of 0xFFFF stands for a bone the skeleton does not have; it is skipped before it
        // can be used to ask for visibility.
        if (id != 0xFFFF && control->attp_visible(id))
            seen += (seen.empty() ? "" : "+") + std::string(name);
    }
    return seen.empty() ? "none" : seen;
}

void note_stage(gasmask& mask, demo_crack_result& result)
{
    // Adds one entry to each list, which keeps them equally long; print_demo_cracks uses one index
    // for both. A mask in no stage is noted as -1, below any real threshold, and is printed as
    // "none".
    const gasmask::health_set* stage = mask.current_health_set();
    result.stages.push_back(stage ? stage->threshold : -1.0f);
    result.cracks.push_back(shown_cracks(mask.model.get()));
}

// The mask put on as it is, its view model's crack bones noted while it
// rises, and taken off again.
bool wear_cracked(void (*frame)(), int frame_limit, gasmask& mask, ::inventory& items, demo_crack_result& result)
{
    // The note is overwritten at each test while the mask is dressing and has a HUD item, so the
    // last look before it is worn remains. If no such moment comes, the text stays as it was and
    // the final comparison fails.
    const bool worn = put_on(frame, frame_limit, mask, items, [&] {
        if (chud_item* view = mask.current_state() == device::state_dressing ? mask.hud_item() : nullptr)
            result.view_cracks = shown_cracks(view->hud_model.get());
    });
    if (!worn)
        return false;
    (void)device_actions::apply(items, device_actions::gasmask, 1);
    return frames_until(frame, [&] { return mask.current_state() == device::state_deactivated; }, frame_limit);
}

} // namespace

// Notes the mask at full health and after each of three hits of 0.25, four notes in all, then
// breaks it and waits for it to leave the level. The mask must be off at the start, since it is
// put on and taken off once between the hits.
demo_crack_result demo_crack_gasmask(void (*frame)(), int frame_limit)
{
    demo_crack_result result;
    uobject* object = demo_object(demo_carried_gasmask_name);
    gasmask* mask = object ? object->dcast_gasmask() : nullptr;
    ::inventory* items = player_items();
    if (!mask || !items) {
        result.missing = mask ? "player inventory" : demo_carried_gasmask_name;
        return result;
    }
    mask->health = 1;
    // The health was written straight into the field, which by itself changes nothing on the
    // model, so the crack bones are brought up to date by hand before the first note.
    mask->update_bone_visibility();
    note_stage(*mask, result);
    for (int i = 0; i < 3; ++i) {
        hit_info h;
        h.power = 0.25f;
        (void)mask->hit(h);
        note_stage(*mask, result);
        // After the second hit the health is to be 0.5, the stage with crack_2, and that is the
        // crack the view model has to show. The mask is asked off again before the third hit.
        if (i == 1)
            result.worn_cracked = wear_cracked(frame, frame_limit, *mask, *items, result);
    }
    // Hits never break a worn player's mask on this difficulty: it breaks
    // as the level's scripts would break it.
    mask->health = 0;
    items->drop_task(mask, gtl::weak_ptr<uobject>(), false);
    // Looks the mask up by name in each test and does not touch `mask`, because the object may be
    // destroyed during these frames.
    result.gone = frames_until(frame, [] { return demo_object(demo_carried_gasmask_name) == nullptr; }, frame_limit);
    return result;
}

bool print_demo_cracks(const demo_crack_result& result)
{
    if (!result.missing.empty()) {
        std::printf("demo_devices: the level has no %s\n", result.missing.c_str());
        return false;
    }
    std::string stages, cracks;
    for (size_t i = 0; i < result.stages.size(); ++i) {
        // Six significant digits with a sign and a two-digit exponent take 12 characters, so any
        // float fits. %g drops trailing zeros, which gives "0.5" and not "0.500000", the form the
        // comparison at the end expects.
        char stage[16];
        std::snprintf(stage, sizeof stage, "%g", double(result.stages[i]));
        stages += (i ? ", " : "") + std::string(result.stages[i] < 0 ? "none" : stage);
        cracks += (i ? ", " : "") + result.cracks[i];
    }
    std::printf("demo_devices: the gas mask's stages at 1, 0.75, 0.5, 0.25: %s; its cracks %s; dropped broken, it %s\n",
                stages.c_str(), cracks.c_str(), result.gone ? "left the level" : "stayed");
    if (result.worn_cracked)
        std::printf("demo_devices: put on at 0.5, the gas mask's view model rose with %s\n",
                    result.view_cracks.c_str());
    else
        std::printf("demo_devices: the gas mask at 0.5 was not put on and taken off\n");
    // The verdict is taken on the joined texts: notes of -1, 0.75, 0.5 and 0.25 become "none,
    // 0.75, 0.5, 0.25". The lines are printed before it, so a failed run still shows what was
    // found.
    return stages == "none, 0.75, 0.5, 0.25" && cracks == "crack_1, crack_1, crack_2, crack_3" && result.gone &&
           result.worn_cracked && result.view_cracks == "crack_2";
}

bool print_demo_gasmask(const demo_gasmask_result& result)
{
    if (!result.missing.empty()) {
        std::printf("demo_devices: the level has no %s\n", result.missing.c_str());
        return false;
    }
    if (!result.worn || !result.taken_off) {
        std::printf("demo_devices: the gas mask was %s\n", result.worn ? "worn but not taken off" : "not worn");
        return false;
    }
    std::printf("demo_devices: the gas mask was worn with %.0f s and took %.0f s back\n", double(result.worn_seconds),
                double(result.taken_back));
    // An exact comparison of floats: a newly worn mask must have drawn one full capacity from the
    // stock and nothing more. The seconds taken back are printed but do not count in the verdict.
    if (result.stock_worn != demo_filter_stock - demo_gasmask_capacity)
        std::printf("demo_devices: the worn mask left %.1f s in the stock\n", double(result.stock_worn));
    return result.stock_worn == demo_filter_stock - demo_gasmask_capacity;
}

// A missing item or a device not worn or not taken off ends the report at once, as the other
// findings would mean little. After that each deviation gets its own line and the report goes on,
// and the result is true only if none was found. The time until worn is printed for information.
bool print_demo_device(const demo_device_result& result)
{
    if (!result.missing.empty()) {
        std::printf("demo_devices: the level has no %s\n", result.missing.c_str());
        return false;
    }
    if (!result.worn || !result.taken_off) {
        std::printf("demo_devices: the device was %s\n", result.worn ? "worn but not taken off" : "not worn");
        return false;
    }
    std::printf("demo_devices: the device was worn after %u ms and taken off\n", result.worn_after_ms);
    if (!result.shown)
        std::printf("demo_devices: the worn device showed no view model\n");
    if (result.motions != 3)
        std::printf("demo_devices: the device's view model has %u of its 3 motions\n", result.motions);
    const bool played = result.dress_motion && result.dress_track && result.idle_motion && result.idle_track &&
                        result.removing && result.remove_track;
    if (!played)
        std::printf("demo_devices: the device's view model played: dress motion %d, dress track %d, idle motion %d, "
                    "idle track %d, removing %d, remove track %d\n",
                    result.dress_motion, result.dress_track, result.idle_motion, result.idle_track, result.removing,
                    result.remove_track);
    if (!result.npc_flag_only)
        std::printf("demo_devices: the NPC's device did more than set its flag (or the level has none)\n");
    std::printf("demo_devices: the dress sound %s\n",
                result.dress_sound ? "played as the player's" : "was not heard as the player's");
    // The four steps of the second device count as one finding; the line for a failure prints them
    // separately to show where the handover stopped.
    const bool turns = result.second_waited && result.second_shown && result.second_worn && result.second_off;
    if (turns)
        std::printf("demo_devices: the second device of the record waited for its view model and then wore it\n");
    else
        std::printf("demo_devices: the second device of the record: waited %d, shown after %d, worn %d, off %d\n",
                    result.second_waited, result.second_shown, result.second_worn, result.second_off);
    return result.shown && result.motions == 3 && played && result.npc_flag_only && result.dress_sound && turns;
}

} // namespace vfx
