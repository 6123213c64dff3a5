/*
 * Builds the model and floor entities of two gas-mask filters, then plays a round with them in a
 * running level and prints how it went. The round looks up its objects by name, waits until the
 * player is in control, and passes one result struct through the pick-up, fog, crack and change
 * steps. Each step changes live game state, runs frames until a condition holds or the frame limit
 * is spent, and records what it saw. Fogging gates the crack and the change, and the change relies
 * on the low filter time that fogging leaves in the mask.
 */
#include "demo/devices/demo_filters.h"

#include <cmath>
#include <cstdio>

#include "demo/demo_frames.h"
#include "demo/devices/demo_devices.h"
#include "game/items/device_actions.h"
#include "game/items/filter.h"
#include "game/items/gasmask.h"
#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "models/model_writer.h"
#include "models/skeleton_writer.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

// Leaves 59 s of room in a stock of 600 s, one short of the 60 s a pick-up brings at least.
constexpr float refused_total = 541;
// Goes into both the skeleton file and the skinned mesh, so the two files carry the same value.
constexpr u32 filter_skeleton_crc = 0xF17E0C4Du;
// The spend speed while the time falls to the fog point.
constexpr float fast_spending = 4;

// The cast is passed as a member function pointer, so one lookup serves masks and filters alike.
// Null comes back when there is no entity list, no object of that name, or the cast itself gives
// null.
template <class Kind>
Kind* demo_named(const char* name, Kind* (uobject::*cast)())
{
    uobject* object = g_entities ? g_entities->e_find(str_shared(name)).get() : nullptr;
    return object ? (object->*cast)() : nullptr;
}

// Null without a level, a player or a successful cast. It also has the owner create the player's
// inventory, so call it before reading player_inventory().
cplayer* level_player()
{
    uobject* body = g_level ? g_level->player() : nullptr;
    cplayer* hero = body ? body->dcast_cplayer() : nullptr;
    if (inventory_owner* owner = hero ? hero->dcast_inventory_owner() : nullptr)
        owner->create_inventory_player();
    return hero;
}

// The player's key action, pressed and released as its bound key would.
void press(cplayer& hero, int action)
{
    (void)hero.rcv_key_press(action, 0, 0, 0);
    (void)hero.rcv_key_release(action, 0, 0, 0);
}

// The first floor filter picked up, the second refused with the stock at
// 541 s; the stock goes back to what it held.
void pick_up(demo_fog_result& result, cplayer& hero, filter& stock, filter& first, filter& second, int limit)
{
    const float before = stock.time;
    int out = 0;
    // When the filter cannot be taken the wait below still runs its full limit, and picked_up
    // comes out as 0 unless the stock grows some other way.
    if (first.can_be_taken(&hero, 0, out, 0, 0))
        first.use_begin(gtl::weak_ptr<uobject>(static_cast<uobject*>(&hero)));
    (void)demo_frames_until([&] { return stock.time > before; }, limit);
    result.picked_up = stock.time - before;
    const float kept = stock.time;
    stock.time = refused_total;
    // Only the question is asked here: use_begin is not called on the second filter, so it stays
    // on the floor whatever the answer.
    result.second_refused = !second.can_be_taken(&hero, 0, out, 0, 0);
    stock.time = kept;
}

// The mask worn, its time fallen past the critical time to the fog point,
// the camera's value followed to the target.
void fog(demo_fog_result& result, gasmask& mask, inventory& items, int limit)
{
    // Counts only the frames in which the mask is off and the inventory is free, since && stops
    // before the increment otherwise. The action goes out on counts 0, 60, 120 and so on, which
    // leaves a sent action time to start before it is repeated.
    int idle = 0;
    result.worn = demo_frames_until(
        [&] {
            // The inventory's own action, as G's press sends it.
            if (mask.deactivated() && !items.busy(1, 0) && idle++ % 60 == 0)
                (void)items.action(device_actions::gasmask, 1);
            return mask.activated_state();
        },
        limit);
    if (!result.worn)
        return;
    // Starting one above the critical time makes the value really cross it while frames run,
    // instead of being set below it at once.
    mask.current_time = demo_gasmask_critical + 1;
    mask.vs_gasmask_ss(fast_spending, 0);
    (void)demo_frames_until([&] { return mask.current_time <= demo_gasmask_fog_left; }, limit);
    mask.vs_gasmask_ss(0, 0);
    // The last frame's step may have gone past the point.
    mask.current_time = demo_gasmask_fog_left;
    const engine_camera& camera = engine.camera();
    // The target must lie within 0.0001 of 0.8 on either side, while the current value need only
    // have come up to it: 0.79995 passes, 0.7995 does not.
    result.fogged = demo_frames_until(
        [&] { return std::fabs(camera.gasmask_target - 0.8f) < 1e-4f && camera.gasmask_current >= 0.8f - 1e-4f; },
        limit);
    result.fog = camera.gasmask_current;
}

// A cracked condition shows the stage's overlay from the next frame on.
void crack(demo_fog_result& result, gasmask& mask, int limit)
{
    const gasmask::static_params* record = mask.mask_params();
    const float kept = mask.health;
    mask.health = 0.7f;
    const gasmask::health_set* stage = record ? record->current_health_set(mask.health) : nullptr;
    // Without a record, a stage or its surface the && ends early, so no frames are run and the
    // overlay counts as not shown.
    result.cracked_overlay = stage && stage->dis_surface &&
                             demo_frames_until([&] { return record->shown() == stage->dis_surface.get(); }, limit);
    mask.health = kept;
}

// The filter key: the stock's change motion, the mask full at its end.
void change(demo_fog_result& result, cplayer& hero, gasmask& mask, filter& stock, int limit)
{
    press(hero, int(device_actions::filter));
    // A change that never becomes pending leaves `changed` false without the second wait. Each
    // wait has its own limit, so the step may take twice that many frames.
    const bool started = demo_frames_until([&] { return mask.filter_change_pending; }, limit);
    result.changed = started && demo_frames_until(
                                    [&] {
                                        // All three are needed: the request is no longer pending,
                                        // the stock's own activation is over, and the mask's time
                                        // has reached its maximum.
                                        return !mask.filter_change_pending && !stock.activation() &&
                                               mask.current_time >= mask.max_filter_time();
                                    },
                                    limit);
    result.refilled_to = mask.current_time;
}

} // namespace

bool write_demo_filter_model(const std::filesystem::path& tree)
{
    const std::filesystem::path meshes = tree / "content" / "meshes";
    const std::string name = demo_filter_model;
    skeleton_file skeleton;
    skeleton.crc = filter_skeleton_crc;
    skeleton.bones = {{.name = "root", .parent = ""}};
    model_file model;
    model.skeleton_name = name + ".skeleton";
    model.lod_meshes = std::vector<std::string>{name + "_lod0"};
    model.hit_preset.clear();
    // The canister 12 cm across and 10 cm tall standing on its origin, and
    // its threaded neck 6 cm across on top.
    const float body_centre[3] = {0, 0.05f, 0}, body_half[3] = {0.06f, 0.05f, 0.06f};
    // The neck spans 0.115 ± 0.015, from 0.10 to 0.13 m, so it starts exactly where the body ends
    // (0.05 + 0.05).
    const float neck_centre[3] = {0, 0.115f, 0}, neck_half[3] = {0.03f, 0.015f, 0.03f};
    render_model_file body = stretched_skin_box(0, body_centre, body_half);
    render_model_file neck = stretched_skin_box(0, neck_centre, neck_half);
    body.texture = neck.texture = "demo\\crate";
    // The writes stop at the first failure, and files already written stay in the tree.
    return write_file(meshes / (name + ".skeleton.bin"), skeleton_bytes(skeleton)) &&
           write_file(meshes / (name + ".model"), model_bytes(model)) &&
           write_file(meshes / (name + "_lod0.mesh"),
                      render_model_bytes(skin_mesh_file({body, neck}, filter_skeleton_crc)));
}

std::vector<entity_fields> demo_floor_filters(const float (&player_position)[3])
{
    std::vector<entity_fields> filters;
    for (u32 i = 0; i < 2; ++i) {
        // For a player at (2, 0, 5) the filters lie at (2, 0, 6) and (2.5, 0, 6); "before the
        // player" means along +z, whichever way the player faces.
        const float at[3] = {player_position[0] + 0.5f * float(i), player_position[1], player_position[2] + 1};
        entity_fields fields =
            gameplay_entity(demo_floor_filter_ids[i], demo_floor_filter_names[i], demo_filter_model, at, {}, "FILTER");
        fields.spawn.static_id = demo_filter_static_id;
        // The player may take it, by use.
        put_item_level_part(fields, {.flags0 = 0x42});
        // The lambda captures nothing, so it stays valid after `fields` is moved into the list.
        fields.kind_data = [](u_archive& out) {
            write_device_level_part(out, false);
            write_filter_level_part(out, demo_floor_filter_seconds);
        };
        filters.push_back(std::move(fields));
    }
    return filters;
}

demo_fog_result demo_fog_and_change(int frame_limit)
{
    demo_fog_result result;
    cplayer* hero = level_player();
    inventory* items = hero ? hero->player_inventory() : nullptr;
    gasmask* mask = demo_named(demo_carried_gasmask_name, &uobject::dcast_gasmask);
    filter* stock = demo_named(demo_carried_filter_name, &uobject::dcast_filter);
    filter* first = demo_named(demo_floor_filter_names[0], &uobject::dcast_filter);
    filter* second = demo_named(demo_floor_filter_names[1], &uobject::dcast_filter);
    if (!items || !mask || !stock || !first || !second) {
        // Names the first thing absent in this order, so later ones may be missing as well.
        result.missing = !items ? "player inventory" : !mask ? demo_carried_gasmask_name
                                                  : !stock ? demo_carried_filter_name
                                                  : !first ? demo_floor_filter_names[0]
                                                           : demo_floor_filter_names[1];
        return result;
    }
    // The glass is the control entity's: the level's control goes to its
    // player.
    console()->execute("g_player_control 1");
    // g_level can be read without a check because a non-null hero was reached through it.
    if (!demo_frames_until([hero] { return g_level->controlled_entity() == hero; }, frame_limit)) {
        result.missing = "player in control";
        return result;
    }
    pick_up(result, *hero, *stock, *first, *second, frame_limit);
    fog(result, *mask, *items, frame_limit);
    if (result.fogged)
        crack(result, *mask, frame_limit);
    if (result.fogged)
        change(result, *hero, *mask, *stock, frame_limit);
    // Fogging leaves spending stopped at speed 0, so the speed goes back to 1 whichever steps
    // failed.
    mask->vs_gasmask_ss(1, 0);
    // The same action puts the mask on and takes it off, so it is sent just when the mask was
    // worn, and once.
    if (result.worn) {
        (void)items->action(device_actions::gasmask, 1);
        result.taken_off = demo_frames_until([&] { return mask->current_state() == device::state_deactivated; },
                                             frame_limit);
    }
    return result;
}

bool print_demo_fog(const demo_fog_result& result)
{
    if (!result.missing.empty()) {
        std::printf("demo_devices: the level has no %s\n", result.missing.c_str());
        return false;
    }
    // The 0.01 s allows for float rounding. A stock with less than 60 s of room fails here: at 550
    // of 600 s the pick-up could bring only 50.
    const bool picked = result.picked_up >= 60 - 0.01f;
    if (!picked || !result.second_refused)
        std::printf("demo_devices: the floor filter brought %.1f s; the second was %s at 541 s\n",
                    double(result.picked_up), result.second_refused ? "refused" : "not refused");
    if (!result.fogged || !result.changed || !result.taken_off) {
        // The steps depend on one another, so the first that failed is the one told.
        std::printf("demo_devices: the mask was %s\n", !result.worn      ? "not worn"
                                                       : !result.fogged  ? "worn but its glass did not fog to 0.8"
                                                       : !result.changed ? "fogged but its filter was not changed"
                                                                         : "changed but not taken off");
        return false;
    }
    if (!result.cracked_overlay)
        std::printf("demo_devices: the cracked mask's overlay was not its stage's texture\n");
    std::printf("demo_devices: the mask fogged to %.1f and the filter change refilled %.0f s\n", double(result.fog),
                double(result.refilled_to));
    // A bad pick-up or overlay does not stop the success line above from being printed, but it
    // still makes the result false.
    return picked && result.second_refused && result.cracked_overlay;
}

} // namespace vfx
