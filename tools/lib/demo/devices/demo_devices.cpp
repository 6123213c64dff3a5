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
#include "models/motion_writer.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "level/camera_track_writer.h"
#include "objects/spawning/clsid.h"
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
    const device_hud_item* view = static_cast<const device_hud_item*>(worn.hud_item());
    const device_hud_item::static_params* tracks = view ? view->params : nullptr;
    if (!tracks)
        return;
    const str_shared& motion = worn.hud_anim_name();
    const auto plays = [&](const chud_item_container::motions_t& set) { return set.count != 0 && motion == set.names[0]; };
    const device::static_params& record = worn.device_params();
    if (worn.activation()) {
        seen.dress_motion = seen.dress_motion || plays(record.device_dress_anim);
        seen.dress_track = seen.dress_track || playing_camera_track(*view, tracks->camera_track_dress);
    } else if (worn.activated_state()) {
        seen.idle_motion = seen.idle_motion || plays(record.device_idle_anim);
        seen.idle_track = seen.idle_track || playing_camera_track(*view, tracks->camera_track_idle);
    } else if (worn.deactivation()) {
        seen.removing = true;
        seen.remove_track = seen.remove_track || playing_camera_track(*view, tracks->camera_track_remove);
    }
}

// The NPC's device put on and taken off: only its flag changes.
bool npc_wears_flag_only()
{
    uobject* object = demo_object(demo_npc_device_name);
    device* carried = object ? object->dcast_device() : nullptr;
    if (!carried || carried->holder_is_player())
        return false;
    const u8 before = carried->current_state();
    const bool on = carried->activate() && carried->activated_item();
    const bool quiet = carried->current_state() == before && !carried->hud_item();
    carried->deactivate();
    return on && quiet && !carried->activated_item() && !carried->hud_item();
}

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

} // namespace

motion_file demo_device_motion(u32 frames, bool looped, const char* tag)
{
    motion_file file = still_root_motion(demo_arms_skeleton_crc, demo_arms_bones, frames);
    if (looped)
        file.flags = u16(file.flags | 0x0002);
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
    r.device.event_dress = "event_dress";
    // Outside the slots: demo_wear_device lends it the gas mask's slot.
    r.item.slot = inventory_item_object::no_slot;
    r.view.camera_track_idle = demo_device_idle_track;
    r.view.camera_track_dress = demo_device_dress_track;
    r.view.camera_track_remove = demo_device_remove_track;
    return r;
}

gasmask_record demo_gasmask_record()
{
    gasmask_record r;
    r.device = demo_device_record();
    r.device.caption = "demo_gasmask";
    r.device.item.slot = demo_device_slot;
    r.device.ui = {.id = 71, .description = "gasmask_desc", .long_description = "gasmask_long_desc"};
    r.device.device.device_dress_anim = "gasmask_dress";
    r.device.device.device_idle_anim = "gasmask_idle";
    r.device.device.device_remove_anim = "gasmask_remove";
    r.device.device.event_dress = {};
    r.take_off_anim = "gasmask_remove";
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

void add_demo_device_static_data(chunk_file& config)
{
    config.chunk(static_data_chunk_id(CLSID_DEVICE, CLSID_DEVICE, demo_device_static_id),
                 device_static_data(demo_device_record(), false));
    config.chunk(static_data_chunk_id(CLSID_GASMASK, CLSID_GASMASK, demo_gasmask_static_id),
                 gasmask_static_data(demo_gasmask_record(), false));
    config.chunk(static_data_chunk_id(CLSID_FILTER, CLSID_FILTER, demo_filter_static_id),
                 filter_static_data(demo_filter_record(), false));
    add_demo_battery_static_data(config);
}

bool write_demo_device_motions(const std::filesystem::path& tree)
{
    const std::filesystem::path folder = tree / "content" / "motions" / demo_arms_model;
    return write_file(folder / "device_dress.m2",
                      motion_file_bytes(demo_device_motion(demo_device_dress_frames, false, "event_dress"))) &&
           write_file(folder / "device_idle.m2", motion_file_bytes(demo_device_motion(demo_device_idle_frames, true, nullptr))) &&
           write_file(folder / "device_remove.m2",
                      motion_file_bytes(demo_device_motion(demo_device_remove_frames, false, nullptr))) &&
           write_file(folder / "gasmask_dress.m2",
                      motion_file_bytes(demo_device_motion(demo_device_dress_frames, false, nullptr))) &&
           write_file(folder / "gasmask_idle.m2",
                      motion_file_bytes(demo_device_motion(demo_device_idle_frames, true, nullptr))) &&
           write_file(folder / "gasmask_remove.m2",
                      motion_file_bytes(demo_device_motion(demo_device_remove_frames, false, nullptr))) &&
           write_file(folder / (std::string(demo_filter_change_motion) + ".m2"),
                      motion_file_bytes(demo_device_motion(demo_filter_change_frames, false, nullptr))) &&
           write_demo_battery_motions(tree);
}

namespace {

entity_fields plain_device_entity(u16 id, const std::string& name, const float (&position)[3], u16 parent_id,
                                  u8 flags0)
{
    entity_fields fields = gameplay_entity(id, name, "", position, {}, "DEVICE");
    fields.spawn.static_id = demo_device_static_id;
    fields.spawn.parent_id = parent_id;
    put_item_level_part(fields, {.flags0 = flags0});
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

entity_fields demo_npc_device_entity(u16 parent_id, const float (&position)[3])
{
    // Not offered to the player: the NPC keeps it.
    return plain_device_entity(demo_npc_device_id, demo_npc_device_name, position, parent_id, 0);
}

entity_fields demo_gasmask_entity(u16 parent_id, const float (&position)[3])
{
    entity_fields fields = gameplay_entity(demo_carried_gasmask_id, demo_carried_gasmask_name, "", position, {}, "GASMASK");
    fields.spawn.static_id = demo_gasmask_static_id;
    fields.spawn.parent_id = parent_id;
    put_item_level_part(fields, {.flags0 = 0x46});
    fields.kind_data = [](u_archive& out) {
        write_device_level_part(out, false);
        write_gasmask_level_part(out, 0, 0, 0.3f);
    };
    return fields;
}

entity_fields demo_filter_entity(u16 parent_id, const float (&position)[3])
{
    entity_fields fields = gameplay_entity(demo_carried_filter_id, demo_carried_filter_name, "", position, {}, "FILTER");
    fields.spawn.static_id = demo_filter_static_id;
    fields.spawn.parent_id = parent_id;
    put_item_level_part(fields, {.flags0 = 0x46});
    fields.kind_data = [](u_archive& out) {
        write_device_level_part(out, false);
        write_filter_level_part(out, demo_filter_stock);
    };
    return fields;
}

demo_device_result demo_wear_device(void (*frame)(), int frame_limit)
{
    demo_device_result result;
    device* worn = the_device();
    ::inventory* items = player_items();
    if (!worn || !items) {
        result.missing = worn ? "player inventory" : demo_carried_device_name;
        return result;
    }
    lend_slot(worn, the_gasmask());
    struct give_back {
        device* plain;
        ~give_back() { lend_slot(the_gasmask(), plain); }
    } slot_back{worn};
    const device::static_params& record = worn->device_params();
    result.motions = record.device_dress_anim.count + record.device_idle_anim.count + record.device_remove_anim.count;
    const u32 start = engine.timing().engine_time();
    (void)items->action(device_actions::gasmask, 1);
    result.worn = frames_until(
        frame,
        [&] {
            watch_view(*worn, result);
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
            watch_view(*worn, result);
            return result.idle_motion && result.idle_track;
        },
        30);
    (void)items->action(device_actions::gasmask, 1);
    result.taken_off = frames_until(
        frame,
        [&] {
            watch_view(*worn, result);
            return worn->current_state() == device::state_deactivated;
        },
        frame_limit);
    result.npc_flag_only = npc_wears_flag_only();
    return result;
}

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
    // Asked again only when the inventory let the request go: idle for a
    // while with the mask still off.
    int idle_frames = 0;
    result.worn = frames_until(
        frame,
        [&] {
            if (mask->deactivated() && !items->busy(1, 0) && idle_frames++ % 60 == 0)
                (void)device_actions::apply(*items, device_actions::gasmask, 1);
            return mask->activated_state();
        },
        frame_limit);
    result.worn_seconds = mask->current_time;
    result.stock_worn = stock->time;
    if (!result.worn)
        return result;
    mask->current_time = demo_gasmask_left;
    const float before = stock->time;
    (void)device_actions::apply(*items, device_actions::gasmask, 1);
    result.taken_off = frames_until(frame, [&] { return mask->current_state() == device::state_deactivated; },
                                    frame_limit);
    result.taken_back = stock->time - before;
    return result;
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
    if (result.stock_worn != demo_filter_stock - demo_gasmask_capacity)
        std::printf("demo_devices: the worn mask left %.1f s in the stock\n", double(result.stock_worn));
    return result.stock_worn == demo_filter_stock - demo_gasmask_capacity;
}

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
    return result.shown && result.motions == 3 && played && result.npc_flag_only;
}

} // namespace vfx
