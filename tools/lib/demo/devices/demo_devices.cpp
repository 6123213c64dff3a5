#include "demo/devices/demo_devices.h"

#include <cstdio>

#include "formats/content_writers.h"
#include "formats/static_data_writer.h"
#include "game/items/device.h"
#include "game/items/device_actions.h"
#include "game/items/inventory_owner.h"
#include "models/arms_writer.h"
#include "models/motion_writer.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

device* the_device()
{
    uobject* object = g_entities ? g_entities->e_find(str_shared(demo_carried_device_name)).get() : nullptr;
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

motion_file device_motion(u32 frames, bool looped, const char* tag)
{
    motion_file file = still_root_motion(demo_arms_skeleton_crc, 1, frames);
    if (looped)
        file.flags = u16(file.flags | 0x0002);
    if (tag)
        file.tags = std::vector<motion_tag>{{.time = float(frames) / 60.0f, .name = tag, .value = 0}};
    return file;
}

} // namespace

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
    r.view.camera_track_idle = "camera_track_idle";
    r.view.camera_track_dress = "camera_track_dress";
    r.view.camera_track_remove = "camera_track_remove";
    return r;
}

void add_demo_device_static_data(chunk_file& config)
{
    config.chunk(static_data_chunk_id(CLSID_DEVICE, CLSID_DEVICE, demo_device_static_id),
                 device_static_data(demo_device_record(), false));
}

bool write_demo_device_motions(const std::filesystem::path& tree)
{
    const std::filesystem::path folder = tree / "content" / "motions" / demo_arms_model;
    return write_file(folder / "device_dress.m2",
                      motion_file_bytes(device_motion(demo_device_dress_frames, false, "event_dress"))) &&
           write_file(folder / "device_idle.m2", motion_file_bytes(device_motion(demo_device_idle_frames, true, nullptr))) &&
           write_file(folder / "device_remove.m2",
                      motion_file_bytes(device_motion(demo_device_remove_frames, false, nullptr)));
}

entity_fields demo_device_entity(u16 id, const std::string& name, const float (&position)[3], u16 parent_id)
{
    entity_fields fields = gameplay_entity(id, name, "", position, {}, "DEVICE");
    fields.spawn.static_id = demo_device_static_id;
    fields.spawn.parent_id = parent_id;
    fields.kind_data = [](u_archive& out) {
        out.w_u8(0, "flags0", "u8", 0x46);
        write_device_level_part(out, false);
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
    const device::static_params& record = worn->device_params();
    result.motions = record.device_dress_anim.count + record.device_idle_anim.count + record.device_remove_anim.count;
    const u32 start = engine.timing().engine_time();
    (void)device_actions::apply(*items, device_actions::gasmask, 1);
    result.worn = frames_until(frame, [&] { return worn->activated_state(); }, frame_limit);
    result.worn_after_ms = engine.timing().engine_time() - start;
    result.shown = worn->hud_enabled();
    if (!result.worn)
        return result;
    (void)device_actions::apply(*items, device_actions::gasmask, 1);
    result.taken_off = frames_until(frame, [&] { return worn->current_state() == device::state_deactivated; },
                                    frame_limit);
    return result;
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
    return result.shown && result.motions == 3;
}

} // namespace vfx
