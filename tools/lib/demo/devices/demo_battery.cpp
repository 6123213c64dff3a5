#include "demo/devices/demo_battery.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "animation/motion/motion_data.h"
#include "animation/skeleton/cskeleton.h"
#include "core/math/matrix4.h"
#include "demo/devices/demo_devices.h"
#include "formats/content_writers.h"
#include "formats/static_data_writer.h"
#include "game_data/weapon_data_writer.h"
#include "game/items/battery/charger.h"
#include "game/items/battery/nightvision.h"
#include "game/items/device_actions.h"
#include "game/items/inventory_owner.h"
#include "game/items/inventory_player.h"
#include "graphics/texture_writers.h"
#include "level/camera_track_writer.h"
#include "models/arms_writer.h"
#include "models/model_writer.h"
#include "models/motion_writer.h"
#include "models/sequence_writer.h"
#include "models/skeleton_writer.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "uRender/models/model.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

// Frames of the motions (30 a second).
constexpr u32 battery_dress_frames = 12, battery_idle_frames = 30, battery_pump_frames = 9,
              battery_switch_frames = 12;
constexpr u32 fire_action = 29;
constexpr u32 nightvision_hud_flag = 0x8;
// The battery the drain starts from, just above "threshold_off".
constexpr float drain_start = demo_nightvision_threshold_off + 0.005f;

inventory_item* demo_item(const char* name)
{
    uobject* object = g_entities ? g_entities->e_find(str_shared(name)).get() : nullptr;
    return object ? object->dcast_inventory_item() : nullptr;
}

inventory_player* battery_inventory()
{
    uobject* player = g_level ? g_level->player() : nullptr;
    cplayer* hero = player ? player->dcast_cplayer() : nullptr;
    inventory_owner* owner = hero ? hero->dcast_inventory_owner() : nullptr;
    if (!owner)
        return nullptr;
    owner->create_inventory_player();
    // The level's player holds the player's inventory once it is made.
    return static_cast<inventory_player*>(hero->player_inventory());
}

template <class Done>
bool run_frames_until(void (*frame)(), Done done, int limit)
{
    for (int i = 0; i < limit; ++i) {
        if (done())
            return true;
        frame();
    }
    return done();
}

bool write_motion(const std::filesystem::path& folder, const char* name, u32 frames, bool looped,
                  const char* tag = nullptr)
{
    return write_file(folder / (std::string(name) + ".m2"), motion_file_bytes(demo_device_motion(frames, looped, tag)));
}

// The charger's view model: weapon_model_files' skeleton (the root,
// "b_fire", "b_shell") with the needle's bone "b_arrow" after them.
constexpr u8 needle_bone = 3;
constexpr u16 charger_view_bones = 4;
constexpr u32 needle_frames = 30, needle_splash_frames = 6;
// In hud space (the eye at the origin looking along +z): the dynamo's case
// at the lower right of the view, the gauge's dial on its face toward the
// eye and the needle upright over the dial, turning about its foot.
constexpr float case_centre[3] = {0.06f, -0.05f, 0.36f}, case_half[3] = {0.045f, 0.03f, 0.035f};
constexpr float dial_centre[3] = {0.06f, -0.045f, 0.322f}, dial_half[3] = {0.026f, 0.018f, 0.003f};
constexpr float needle_centre[3] = {0.06f, -0.045f, 0.317f}, needle_half[3] = {0.0025f, 0.013f, 0.002f};
constexpr float needle_pivot[3] = {0.06f, -0.058f, 0.317f};
// The needle's turn about the view axis at an empty and at a full battery
// (radians; from the upper left to the upper right).
constexpr float needle_empty = 0.9f, needle_full = -0.9f;

// The needle standing at `angle`: the bone b_arrow turned about the view
// axis at its foot, over the whole motion.
motion_file needle_motion(float angle, u32 frames)
{
    motion_file motion = twist_motion(weapon_skeleton_crc, charger_view_bones, needle_bone, needle_pivot, angle, frames,
                                      2, angle);
    motion.flags = 0x0002;
    return motion;
}

// The needle's turn about the view axis in the view model's pose now.
float needle_angle(const charger_hud_item& view)
{
    uskeleton::skeleton* control = view.hud_model ? view.hud_model->control() : nullptr;
    cskeleton* skeleton = control ? control->is_cskeleton() : nullptr;
    if (!skeleton || !skeleton->bones() || skeleton->bone_count() <= needle_bone)
        return NAN;
    const auto& m = skeleton->bones()[needle_bone].model;
    // The bone's y axis, upright at rest (the matrix acts on row vectors).
    const _matrix pose = matrix4::from_43T(m);
    return std::atan2(pose.j.x, pose.j.y);
}

bool write_charger_motion(const std::filesystem::path& folder, const char* name, u32 frames, bool looped)
{
    motion_file motion = still_root_motion(weapon_skeleton_crc, charger_view_bones, frames);
    if (looped)
        motion.flags = u16(motion.flags | 0x0002);
    return write_file(folder / (std::string(name) + ".m2"), motion_file_bytes(motion));
}

entity_fields carried_entity(u16 id, const char* name, const char* kind, u16 parent_id, const float (&position)[3])
{
    entity_fields fields = gameplay_entity(id, name, "", position, {}, kind);
    fields.spawn.static_id = 0;
    fields.spawn.parent_id = parent_id;
    put_item_level_part(fields, {.flags0 = 0x46});
    fields.kind_data = [](u_archive& out) {
        write_device_level_part(out, false);
    };
    return fields;
}

} // namespace

charger_record demo_charger_record()
{
    charger_record r;
    r.device.caption = "demo_charger";
    r.device.hud_model = demo_charger_hud_model;
    r.device.device.device_dress_anim = "charger_dress";
    r.device.device.device_idle_anim = "charger_idle";
    r.device.device.device_remove_anim = "charger_remove";
    r.seq_idle = "charger_idle";
    r.anim_pumping = "charger_pump";
    r.charge_step_ex = 0.5f;
    // Half full: a person at the window has strokes to crank.
    r.voltage = 0.5f;
    r.low_battery_border = 0.2f;
    r.camera_track_pump_fast = demo_device_idle_track;
    r.anim_pump_fast = "charger_pump";
    return r;
}

nightvision_record demo_nightvision_record()
{
    nightvision_record r;
    r.device.caption = "demo_nightvision";
    r.device.hud_model = demo_arms_model;
    r.device.device.device_dress_anim = "nv_dress";
    r.device.device.device_idle_anim = "nv_idle";
    r.device.device.device_remove_anim = "nv_remove";
    r.threshold_warning = 0.2f;
    r.threshold_off = demo_nightvision_threshold_off;
    r.power_consumption = 0.01f;
    r.light_brightness = 2.5f;
    r.light_cone = 1.0f;
    r.light_range = 30;
    r.light_offset[1] = -0.1f;
    // The lamp projects its pool of light.
    r.light_texture = demo_nightvision_lamp;
    r.switch_to_off = "nv_switch_on";
    r.switch_to_on = "nv_switch_off";
    r.event_deactivate = "nv_on";
    r.event_activate = "nv_off";
    r.camera_track_idle = demo_device_idle_track;
    r.camera_track_fade_in = demo_device_dress_track;
    r.camera_track_fade_out = demo_device_remove_track;
    r.camera_track_fade_out_quick = demo_device_remove_track;
    return r;
}

void add_demo_battery_static_data(chunk_file& config)
{
    config.chunk(static_data_chunk_id(CLSID_CHARGER, CLSID_CHARGER, demo_charger_static_id),
                 charger_static_data(demo_charger_record(), false));
    config.chunk(static_data_chunk_id(CLSID_NIGHTVISION, CLSID_NIGHTVISION, demo_nightvision_static_id),
                 nightvision_static_data(demo_nightvision_record(), false));
    // The needle's motions are sequences: the view model finds them so.
    sequence_set needle;
    // "arrow" stands the needle by the voltage: a grid from the empty
    // battery's motion to the full one's.
    sequence_record sweep = sequence("arrow", {"arrow_empty", "arrow_full"});
    sweep.params = {{.name = "voltage", .keys = {0, 1}}};
    sweep.looped = true;
    needle.sequences = {sweep, sequence("arrow_splash", {"arrow_splash"}), sequence("charger_pump", {"charger_pump"})};
    config.chunk(sequence_chunk_id(demo_charger_hud_model), sequence_archive(needle));
}

bool write_demo_charger_model(const std::filesystem::path& tree)
{
    std::vector<render_model_file> skins = {stretched_skin_box(0, case_centre, case_half),
                                            stretched_skin_box(0, dial_centre, dial_half),
                                            stretched_skin_box(needle_bone, needle_centre, needle_half)};
    skins[0].texture = "demo\\wall";
    skins[1].texture = "_streamer\\diffuse";
    skins[2].texture = "demo\\ragdoll";
    // The skeleton steers the needle by the parameter "voltage" (the
    // "arrow" sequence's grid) and turns it about its foot.
    skeleton_file skeleton = weapon_skeleton({"fire", "shell", demo_charger_needle});
    skeleton.motions = demo_charger_hud_model;
    std::copy(std::begin(needle_pivot), std::end(needle_pivot), skeleton.bones[needle_bone].t);
    skeleton.params = {{.name = "voltage", .b = 0, .e = 1, .loop = 0}};
    for (auto [path, data] :
         weapon_model_files(demo_charger_hud_model, {demo_charger_needle}, demo_charger_hud_model, {}, skins)) {
        if (path.ends_with(".skeleton.bin"))
            data = skeleton_bytes(skeleton);
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!write_file(tree / path, data))
            return false;
    }
    const std::filesystem::path folder = tree / "content" / "motions" / demo_charger_hud_model;
    return write_charger_motion(folder, "charger_dress", battery_dress_frames, false) &&
           write_charger_motion(folder, "charger_idle", battery_idle_frames, true) &&
           write_charger_motion(folder, "charger_pump", battery_pump_frames, false) &&
           write_charger_motion(folder, "charger_remove", battery_dress_frames, false) &&
           write_file(folder / "arrow_empty.m2", motion_file_bytes(needle_motion(needle_empty, needle_frames))) &&
           write_file(folder / "arrow_full.m2", motion_file_bytes(needle_motion(needle_full, needle_frames))) &&
           write_charger_motion(folder, "arrow_splash", needle_splash_frames, false);
}

bool write_demo_battery_motions(const std::filesystem::path& tree)
{
    const std::filesystem::path folder = tree / "content" / "motions" / demo_arms_model;
    return write_demo_charger_model(tree) && write_motion(folder, "nv_dress", battery_dress_frames, false) &&
           write_motion(folder, "nv_idle", battery_idle_frames, true) &&
           write_motion(folder, "nv_remove", battery_dress_frames, false) &&
           write_motion(folder, "nv_switch_on", battery_switch_frames, false, "nv_on") &&
           write_motion(folder, "nv_switch_off", battery_switch_frames, false, "nv_off");
}

entity_fields demo_charger_entity(u16 parent_id, const float (&position)[3])
{
    return carried_entity(demo_carried_charger_id, demo_carried_charger_name, "CHARGER", parent_id, position);
}

entity_fields demo_nightvision_entity(u16 parent_id, const float (&position)[3])
{
    return carried_entity(demo_carried_nightvision_id, demo_carried_nightvision_name, "NIGHTVISION", parent_id,
                          position);
}

// The level's player's key action, pressed and released as its bound key
// would.
void press(cplayer& hero, int action)
{
    (void)hero.rcv_key_press(action, 0, 0, 0);
    (void)hero.rcv_key_release(action, 0, 0, 0);
}

bool vision_lit(const nightvision& vision)
{
    return vision.is_activated() && vision.switched() && (igame_hud::flags & nightvision_hud_flag) != 0;
}

demo_battery_result demo_drain_and_crank(void (*frame)(), int frame_limit)
{
    demo_battery_result result;
    inventory_item* vision_item = demo_item(demo_carried_nightvision_name);
    inventory_item* crank_item = demo_item(demo_carried_charger_name);
    nightvision* vision = vision_item ? vision_item->dcast_nightvision() : nullptr;
    charger* crank = crank_item ? crank_item->dcast_charger() : nullptr;
    inventory_player* items = battery_inventory();
    cplayer* hero = g_level && g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    if (!vision || !crank || !items || !hero) {
        result.missing = !vision ? demo_carried_nightvision_name : !crank ? demo_carried_charger_name : "player inventory";
        return result;
    }
    // The inventory wears the night vision switched off (its phase "worn
    // and off"); asked again only while it lets the request go.
    int idle_frames = 0;
    result.worn = run_frames_until(
        frame,
        [&] {
            const bool worn = items->state().nightvision == inventory_player::phase::worn_off;
            if (!worn && !items->busy(1, 0) && idle_frames++ % 60 == 0)
                (void)items->activate_nightvision();
            return worn && !items->busy(1, 0);
        },
        frame_limit);
    if (!result.worn)
        return result;
    // Put on by the hands, it switches itself on as its dress motion ends;
    // one worn switched off is switched on by its key.
    if (!vision->switched())
        press(*hero, int(device_actions::nightvision));
    result.switched_on = run_frames_until(frame, [&] { return vision_lit(*vision) && !items->busy(1, 0); }, frame_limit);
    result.lit = vision->lamp() && (vision->lamp()->data.flags & urender::light_flags::enabled) != 0;
    if (!result.switched_on)
        return result;

    crank->update_voltage(drain_start);
    result.held_off = run_frames_until(frame, [&] { return vision->held_off_now(); }, frame_limit);
    result.held_off_at = crank->charge();
    if (!result.held_off)
        return result;

    // The charger key is held while the charger is in the hands; the fire
    // presses go to it through the player's input.
    (void)hero->rcv_key_press(int(device_actions::charger), 0, 0, 0);
    if (!run_frames_until(frame, [&] { return crank->current_state() == device::state_activated; }, frame_limit))
        return result;
    const charger_hud_item* view = crank->charger_hud();
    result.needle = view && view->arrow_channel != charger_hud_item::no_channel;
    result.hands_phase = items->state().charger;
    // The needle stands as the HUD posed it on the frame after.
    frame();
    if (view) {
        result.needle_from = needle_angle(*view);
        result.voltage_from = crank->charge();
    }
    while (vision->held_off_now() && result.strokes < 20) {
        press(*hero, int(fire_action));
        if (crank->current_state() != charger::state_pumping)
            break;
        ++result.strokes;
        if (!run_frames_until(
                frame, [&] { return crank->current_state() == device::state_activated; }, frame_limit))
            break;
    }
    result.came_back = !vision->held_off_now() && run_frames_until(frame, [&] { return vision_lit(*vision); },
                                                                   frame_limit);
    frame();
    if (view) {
        result.needle_to = needle_angle(*view);
        result.voltage_to = crank->charge();
    }
    // Released, the charger key puts it away.
    (void)hero->rcv_key_release(int(device_actions::charger), 0, 0, 0);
    return result;
}

bool print_demo_battery(const demo_battery_result& result)
{
    if (!result.missing.empty()) {
        std::printf("demo_devices: the level has no %s\n", result.missing.c_str());
        return false;
    }
    if (!result.worn || !result.switched_on) {
        std::printf("demo_devices: the night vision was %s\n", result.worn ? "worn but not switched on" : "not worn");
        return false;
    }
    if (!result.lit)
        std::printf("demo_devices: the switched-on night vision has no lamp lit\n");
    if (!result.held_off || !result.came_back) {
        std::printf("demo_devices: night vision %s\n",
                    result.held_off ? "held off but did not come back" : "was not held off by the drain");
        return false;
    }
    std::printf("demo_devices: night vision held off at %.2f and came back after %u stroke%s\n",
                double(result.held_off_at), result.strokes, result.strokes == 1 ? "" : "s");
    if (!result.needle)
        std::printf("demo_devices: the charger in the hands plays no needle (\"arrow\") on its view model\n");
    const bool in_hands = result.hands_phase == inventory_player::phase::done;
    if (!in_hands)
        std::printf("demo_devices: the charger in the hands is not the hands' (their charger phase %d)\n",
                    int(result.hands_phase));
    // The needle follows the voltage: it turns by the part of its sweep
    // the cranking added (within a quarter of it: the blend of the two
    // stands need not be even, and the pose is a frame behind).
    const float expected = (result.voltage_to - result.voltage_from) * (needle_full - needle_empty);
    const float turned = result.needle_to - result.needle_from;
    const bool follows = std::fabs(expected) > 0.02f && std::fabs(turned - expected) < 0.25f * std::fabs(expected) + 0.01f;
    std::printf("demo_devices: the charger's needle turned %.0f degrees (%.0f expected) as the battery went "
                "from %.2f to %.2f\n",
                double(turned * 57.29578f), double(expected * 57.29578f), double(result.voltage_from),
                double(result.voltage_to));
    if (!follows)
        std::printf("demo_devices: the charger's needle does not follow the voltage\n");
    return result.lit && result.needle && in_hands && follows;
}

} // namespace vfx
