#include "demo/devices/demo_lighter.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "demo/demo_frames.h"
#include "demo/demo_person.h"
#include "demo/devices/demo_devices.h"
#include "formats/content_writers.h"
#include "formats/static_data_writer.h"
#include "game/hud/chudmanager.h"
#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "game/items/inventory_player.h"
#include "game/items/left_hand/lighter.h"
#include "game/items/left_hand/shield.h"
#include "game/weapons/weapon.h"
#include "game_data/weapon_data_writer.h"
#include "models/model_writer.h"
#include "models/arms_writer.h"
#include "models/shield_writer.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

// What the way point is set on.
constexpr const char* demo_way_point_name = "demo_ak74";

// The carried device of the class `class_id` named `name`; null without it.
device* carried_device(const char* name, u32 class_id)
{
    uobject* object = g_entities ? g_entities->e_find(str_shared(name)).get() : nullptr;
    device* found = object ? object->dcast_device() : nullptr;
    return found && found->params && found->params->info.class_id == class_id ? found : nullptr;
}

// The flame's lean from straight up (world y), degrees.
float lean_degrees(lighter& flame)
{
    const lighter_hud_item* view = flame.lighter_hud();
    if (!view)
        return 0;
    const _vector& d = view->flame_dir;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return length > 0 ? std::acos(std::fmin(1.0f, std::fabs(d.y) / length)) * 57.29578f : 0;
}

// How far the flame leans along the horizontal direction (x, z): the
// flame's unit direction's part along it (0 without a view model or a
// direction).
float lean_along(lighter& flame, float x, float z)
{
    const lighter_hud_item* view = flame.lighter_hud();
    const float length = std::sqrt(x * x + z * z);
    if (!view || length == 0)
        return 0;
    const _vector& d = view->flame_dir;
    return (d.x * x + d.z * z) / length;
}

// Leaning by more than a degree's sine along a direction.
constexpr float lean_seen = 0.0175f;

// The player walks forward on W as a person does: the frames run until the
// flame leans back against the walk (against the camera's forward
// direction), at most `limit` frames.
bool lean_back_walking(lighter& flame, int limit)
{
    const engine_camera& view = engine.camera();
    const float x = view.direction.x, z = view.direction.z;
    person_key(SDL_SCANCODE_W, true);
    const bool leaned = demo_frames_until([&] { return lean_along(flame, x, z) < -lean_seen; }, limit);
    person_key(SDL_SCANCODE_W, false);
    return leaned;
}

// The player's way point set on the demo rifle lying at the hall's side
// (as a script's way-point action sets it): the frames run until the flame
// leans toward it (the view model's way direction) by more than a degree,
// at most `limit` frames; the way point is cleared after.
bool lean_toward_way_point(demo_lighter_result& result, cplayer& hero, lighter& flame, int limit)
{
    uobject* point = g_entities ? g_entities->e_find(str_shared(demo_way_point_name)).get() : nullptr;
    const lighter_hud_item* view = flame.lighter_hud();
    if (!point || !view)
        return false;
    hero.vs_action_set_way_point(point);
    const auto toward = [&] { return view->way_valid && lean_along(flame, view->way_dir.x, view->way_dir.z) > lean_seen; };
    const bool leaned = demo_frames_until(toward, limit);
    result.lean_degrees = lean_degrees(flame);
    result.view_updated = view->active;
    hero.vs_action_set_way_point(nullptr);
    return leaned;
}

// The shield raised by the inventory's left-hand shield action, then put
// down by it again: each action is taken once, when the hands are idle (as
// a key's would be), and its answer waited for.
void hold_shield(demo_lighter_result& result, int limit)
{
    shield* guard = demo_carried_shield();
    if (!guard) {
        result.missing = demo_carried_shield_name;
        return;
    }
    result.shield_up = demo_shield_action(*guard, true, limit);
    result.shield_shown = result.shield_up && demo_shield_drawn(*guard);
    if (result.shield_up)
        result.shield_down = demo_shield_action(*guard, false, limit);
}

} // namespace

lighter_record demo_lighter_record()
{
    lighter_record r;
    r.device.caption = "demo_lighter";
    r.device.hud_model = demo_lighter_hud_model;
    r.device.item.attach_hud_loc = demo_arms_left_hand_locator;
    r.device.device.device_dress_anim = {};
    r.device.device.device_idle_anim = {};
    r.device.device.device_remove_anim = {};
    // A warm flame that lights the floor and the arms round the left hand,
    // and the case's face toward the eye: the light sits to the left, below
    // and on the eye's side of the wick (a light level with the case grazes
    // that face and leaves it in the shade).
    r.wick.wick_bone = "fire";
    r.wick.wick_particles = "demo\\lighter_flame";
    r.wick.wick_light_radius = 8;
    r.wick.wick_light_brightness = 4;
    r.wick.wick_light_offset[0] = -0.3f;
    r.wick.wick_light_offset[1] = -0.2f;
    r.wick.wick_light_offset[2] = -0.2f;
    return r;
}

bool write_demo_lighter_model(const std::filesystem::path& tree)
{
    // The case stands upright at the locator, the wick just above its top.
    const float centre[3] = {0, 0, 0}, half[3] = {0.012f, 0.022f, 0.007f}, wick[3] = {0, 0.03f, 0};
    std::vector<render_model_file> skins = {stretched_skin_box(0, centre, half)};
    skins.back().texture = "demo\\ragdoll";
    for (auto [path, data] : weapon_model_files(demo_lighter_hud_model, {}, {}, {}, skins, wick)) {
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!write_file(tree / path, data))
            return false;
    }
    return true;
}

shield_record demo_shield_record()
{
    shield_record r;
    r.device.caption = "demo_shield";
    r.device.hud_model = demo_shield_hud_model;
    r.device.item.attach_hud_loc = demo_arms_left_hand_locator;
    r.device.device.device_dress_anim = {};
    r.device.device.device_idle_anim = {};
    r.device.device.device_remove_anim = {};
    return r;
}

void add_demo_lighter_static_data(chunk_file& config)
{
    config.chunk(static_data_chunk_id(CLSID_LIGHTER, CLSID_LIGHTER, demo_lighter_static_id),
                 lighter_static_data(demo_lighter_record(), false));
    config.chunk(static_data_chunk_id(CLSID_SHIELD, CLSID_SHIELD, demo_shield_static_id),
                 shield_static_data(demo_shield_record(), false));
}

namespace {

entity_fields carried_left_hand_device(u16 id, const char* name, const char* kind, u32 static_id, u16 parent_id,
                                       const float (&position)[3])
{
    entity_fields fields = gameplay_entity(id, name, "", position, {}, kind);
    fields.spawn.static_id = static_id;
    fields.spawn.parent_id = parent_id;
    put_item_level_part(fields, {.flags0 = 0x46});
    fields.kind_data = [](u_archive& out) {
        write_device_level_part(out, false);
    };
    return fields;
}

} // namespace

entity_fields demo_lighter_entity(u16 parent_id, const float (&position)[3])
{
    return carried_left_hand_device(demo_carried_lighter_id, demo_carried_lighter_name, "LIGHTER",
                                    demo_lighter_static_id, parent_id, position);
}

entity_fields demo_shield_entity(u16 parent_id, const float (&position)[3])
{
    return carried_left_hand_device(demo_carried_shield_id, demo_carried_shield_name, "SHIELD",
                                    demo_shield_static_id, parent_id, position);
}

shield* demo_carried_shield()
{
    // The class id says the device is a shield.
    return static_cast<shield*>(carried_device(demo_carried_shield_name, CLSID_SHIELD));
}

bool demo_shield_drawn(shield& guard)
{
    const chud_item* view = guard.hud_item();
    str_shared locator;
    if (!view || !view->need_attach(locator) || locator != str_shared(demo_arms_left_hand_locator))
        return false;
    chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    if (!hud)
        return false;
    for (const chud_item* drawn : hud->hud_items().render_copy())
        if (drawn == view)
            return view->render_active;
    return false;
}

namespace {

inventory_player* left_hand_inventory()
{
    cplayer* hero = demo_level_player();
    // The player's inventory is an inventory_player.
    return hero ? static_cast<inventory_player*>(hero->player_inventory()) : nullptr;
}

} // namespace

bool demo_shield_ready()
{
    const inventory_player* items = left_hand_inventory();
    const weapon* gun = items ? items->active_weapon(0) : nullptr;
    return gun && items->state().idle() && !items->transient_action() && items->global_idle(1, 0) &&
           gun->can_left_hand(eslot::shield, true) && gun->check_left_hand(eslot::shield);
}

bool demo_shield_action(shield& guard, bool up, int frame_limit)
{
    inventory_player* items = left_hand_inventory();
    if (!items || !demo_frames_until(demo_shield_ready, frame_limit))
        return false;
    (void)items->action_shield_LH(1);
    const auto answered = [&] {
        return up ? guard.no_hud_idle() && demo_shield_drawn(guard) : guard.deactivated_state();
    };
    return demo_frames_until(answered, frame_limit);
}

lighter* demo_carried_lighter()
{
    // The class id says the device is a lighter.
    return static_cast<lighter*>(carried_device(demo_carried_lighter_name, CLSID_LIGHTER));
}

bool demo_flame_lit(lighter& flame)
{
    // The view model the lighter shows, not one lent for the look (which
    // goes back at the lighter's next update while it is hidden).
    const auto* view = static_cast<const lighter_hud_item*>(flame.hud_item());
    return view && view->active && view->burning();
}

bool demo_press_lighter(lighter& flame, bool lit, int frame_limit)
{
    console()->execute("%s", demo_lighter_binding);
    person_key(SDL_SCANCODE_L, true);
    demo_frames_until([] { return false; }, 2);
    person_key(SDL_SCANCODE_L, false);
    return demo_frames_until([&] { return demo_flame_lit(flame) == lit; }, frame_limit);
}

demo_lighter_result demo_light_and_hold(int frame_limit)
{
    demo_lighter_result result;
    cplayer* hero = demo_level_player();
    if (inventory_owner* owner = hero ? hero->dcast_inventory_owner() : nullptr)
        owner->create_inventory_player();
    inventory* carried = hero ? hero->player_inventory() : nullptr;
    inventory_player* items = carried ? static_cast<inventory_player*>(carried) : nullptr;
    lighter* flame = demo_carried_lighter();
    if (!items || !flame) {
        result.missing = !items ? "player inventory" : demo_carried_lighter_name;
        return result;
    }
    console()->execute("g_player_control 1");
    const auto ready = [&] {
        return g_level->controlled_entity() == hero && items->active_item(0, 0, 0) && items->global_idle(1, 0);
    };
    if (!demo_frames_until(ready, frame_limit)) {
        result.missing = "firearm in the hands";
        return result;
    }
    result.lit = demo_press_lighter(*flame, true, frame_limit);
    if (!result.lit)
        return result;
    result.leaned = lean_toward_way_point(result, *hero, *flame, 300);
    result.leaned_back = lean_back_walking(*flame, 300);
    result.put_out = demo_press_lighter(*flame, false, frame_limit);
    // Put out quietly when its key did not: the light level's steps after
    // read the hall unlit.
    if (demo_flame_lit(*flame))
        flame->stop_wick();
    hold_shield(result, frame_limit);
    return result;
}

bool print_demo_lighter(const demo_lighter_result& result)
{
    if (!result.missing.empty()) {
        std::printf("demo_devices: no %s for the lighter\n", result.missing.c_str());
        return false;
    }
    if (result.lit)
        std::printf("demo_devices: the lighter's flame %s when the player walked and %s %.1f degrees toward the way "
                    "point (its view model %s)\n",
                    result.leaned_back ? "leaned back" : "did not lean back", result.leaned ? "leaned" : "did not lean",
                    double(result.lean_degrees), result.view_updated ? "active" : "not active");
    if (!result.lit || !result.put_out) {
        std::printf("demo_devices: the lighter %s\n",
                    result.lit ? "burned but its key did not put it out" : "was not lit by its key");
        return false;
    }
    if (!result.leaned_back || !result.leaned)
        return false;
    if (!result.shield_up) {
        std::printf("demo_devices: the shield was not raised\n");
        return false;
    }
    if (!result.shield_shown) {
        std::printf("demo_devices: the shield was raised but its view model was not drawn in the left hand\n");
        return false;
    }
    if (!result.shield_down) {
        std::printf("demo_devices: the shield was raised but not put down by its action\n");
        return false;
    }
    std::printf("demo_devices: the lighter burned and its key put it out, the shield was held\n");
    return true;
}

} // namespace vfx
