/*
 * Puts the player before items of the demo level, runs frames until its pickup names the awaited
 * one, and reports what came of it. demo_pickup and demo_take_box also press the use key through
 * the caller's callback; demo_pickup_takeable only looks. Applied uses are counted from log lines,
 * by a callback registered for part of demo_pickup. demo_take_box reads the carrying places that
 * demo_pickup's replace leads to, so it has to run second. Each report goes to a print function,
 * which gives the verdict.
 */
#include "demo/demo_pickup.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "uRender/models/model.h"
#include "game/items/inventory.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/weapon_ammo.h"
#include "game_data/weapon_data_writer.h"
#include "level/demo/demo_props.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/scheduler/entity_scheduler.h"
#include "vEdiroz/game/inventory_item.h"

namespace vfx {
namespace {

// At file scope because the log callback is handed nothing but the line; atomic so that lines
// logged from another thread would be counted correctly too.
std::atomic<int> s_mode2{0}, s_mode3{0};

void count_applied_uses(const char* line)
{
    // While registered, this is handed log lines of other kinds as well, so the mode is looked for
    // only in a line about a use.
    if (!std::strstr(line, "* net: use"))
        return;
    if (std::strstr(line, "mode 2"))
        ++s_mode2;
    else if (std::strstr(line, "mode 3"))
        ++s_mode3;
}

// The eye over `from` looks at the point `height` over the floor
// `distance` away, `degrees` from +z towards +x.
void look_from(cplayer& player, const float* from, float distance, float height, float degrees)
{
    // The body keeps the identity rotation, facing +z; the whole turn goes into the head's yaw.
    _matrix at = m4f_identity;
    at.c = {from[0], from[1], from[2], 1};
    player.force_transform(at, 0);
    constexpr float eye_height = 1.66f;
    const float turn = degrees * 3.14159265f / 180.0f;
    // A positive pitch looks down, by the drop from eye to target over the distance: for the
    // crate, height 0.5 at 2 m, it is atan2(1.16, 2), about 0.53 radians or 30 degrees.
    player.head_angles(std::atan2(eye_height - height, distance), turn, 0);
}

// The eye over demo_pickup_from looks at the point on the floor
// demo_pickup_distance away, `degrees` from +z towards +x.
void look_at_pickup(cplayer& player, float degrees)
{
    look_from(player, demo_pickup_from, demo_pickup_distance, 0, degrees);
}

// Gives an empty string when nothing is nearest, so a wait for a named item goes on and the report
// shows an empty name.
std::string nearest_name(const cplayer& player)
{
    const uobject* item = player.nearest_item.get();
    return item ? item->name().c_str() : "";
}

void run_frames(cplayer& player, void (*frame)(), int count)
{
    for (int i = 0; i < count; ++i) {
        // The player's update is asked for anew before each frame, so the frames counted here are
        // frames in which the player was due to run.
        g_entity_scheduler.run_once(centityscheduler::object_ref(&player));
        frame();
    }
}

// The player's view turned, its pickup needs passes whose rays have run
// (on the task pool) before an item counts as seen: frames until `name` is
// the nearest item, at most `limit` (on an idle machine, whose frames are
// short, 300 were too few in the hall).
void run_frames_until_nearest(cplayer& player, void (*frame)(), const char* name, int limit)
{
    // The name is tested before a frame is run, so an item already nearest costs none. Running out
    // of frames is not reported here: callers read the nearest name again and their print function
    // judges it.
    for (int i = 0; i < limit && nearest_name(player) != name; ++i)
        run_frames(player, frame, 1);
}

} // namespace

demo_pickup_report demo_pickup(cplayer& player, void (*frame)(), void (*key)(bool down))
{
    demo_pickup_report report;
    // Cleared before the callback is registered, so a second run does not start with the first
    // one's uses.
    s_mode2 = 0;
    s_mode3 = 0;
    log_add_callback(count_applied_uses);
    uobject* ahead = g_entities->e_find(str_shared("demo_pickup_ahead")).get();
    // The short use is sent with the weapon's rounds, so the firearm ahead is given 5 first. If it
    // is missing or not a magazined weapon, this step is passed over and the later checks tell.
    if (weapon_magazined* gun = ahead ? ahead->dcast_weapon_magazined() : nullptr)
        gun->ammo_loaded(5);
    look_at_pickup(player, 0);
    run_frames_until_nearest(player, frame, "demo_pickup_ahead", 3000);
    report.first_nearest = nearest_name(player);
    // A short use: pressed and released a frame later.
    key(true);
    run_frames(player, frame, 1);
    key(false);
    // These frames let the release be heard and the use be applied and logged before the player
    // turns to the other firearm.
    run_frames(player, frame, 5);
    look_at_pickup(player, demo_pickup_side_degrees);
    run_frames_until_nearest(player, frame, "demo_pickup_side", 3000);
    report.second_nearest = nearest_name(player);
    // A held use: the replace comes after the weapon's interval.
    key(true);
    // The hold ends on the logged replace and not on a set time, since the weapon's interval spans
    // more frames when frames are short; 100 frames without one give up.
    for (int i = 0; i < 100 && s_mode3.load() == 0; ++i)
        run_frames(player, frame, 1);
    // The key is still down here and the callback still registered, so a replace that repeated
    // would be counted, and print_demo_pickup accepts exactly one.
    run_frames(player, frame, 2);
    key(false);
    run_frames(player, frame, 5);
    // Removed only after the frames that follow the release, so late uses still count; the counts
    // are read once no more can come in.
    log_rem_callback(count_applied_uses);
    report.begin_end_uses = s_mode2.load();
    report.replace_uses = s_mode3.load();
    const auto read_take = [&] {
        const inventory* items = player.player_inventory();
        if (!items)
            return;
        // The firearm is looked for by name in the three firearm slots. It is in the hands when
        // the inventory's active item is the very same object, and since the fields are only ever
        // set here, repeated reads can refresh in_hands without losing the name.
        for (u32 slot : {eslot::secondary, eslot::primary_1, eslot::primary_2}) {
            const inventory_item* item = items->get_item(slot, 0);
            const uobject* object = item ? item->item_object() : nullptr;
            if (object && object->name() == str_shared("demo_pickup_side")) {
                report.taken = object->name().c_str();
                report.slot = slot;
                report.in_hands = items->active_item(0, 0, 0) == item;
            }
        }
    };
    // The hands put the firearm held away before they show the one taken:
    // frames until it is in them, at most 600.
    read_take();
    // Waits only for a firearm the first read found in a slot. With none found the loop ends at
    // once, and the empty name makes the print function say that nothing was taken.
    for (int i = 0; i < 600 && !report.taken.empty() && !report.in_hands; ++i) {
        run_frames(player, frame, 1);
        read_take();
    }
    return report;
}

namespace {

// 255 stands for an item that does not exist or is not the player's child, the same value the
// report's places start with, so it cannot pass for place 0 or 1.
u32 carrying_place(const cplayer& player, const char* name)
{
    const uobject* item = g_entities->e_find(str_shared(name)).get();
    return item && item->parent.get() == &player ? player.holder_attp(item) : 255;
}

} // namespace

demo_take_report demo_take_box(cplayer& player, void (*frame)(), void (*key)(bool down))
{
    demo_take_report report;
    // An owning reference, held across the frames in which the box changes parents, so that it can
    // still be read afterwards.
    gtl::intrusive_ptr<uobject> box(g_entities->e_find(str_shared("demo_pickup_box")).get());
    if (!box)
        return report;
    look_at_pickup(player, demo_pickup_box_degrees);
    run_frames_until_nearest(player, frame, "demo_pickup_box", 300);
    report.nearest = nearest_name(player);
    key(true);
    run_frames(player, frame, 1);
    key(false);
    // The move under the player is one of the registry's deferred actions.
    run_frames(player, frame, 5);
    // Static-data ids repeat across kinds: the box's own link tells that
    // the player's inventory took it.
    const inventory* items = player.player_inventory();
    const inventory_item* taken = box->dcast_inventory_item();
    report.box_taken = box->parent.get() == &player && items && taken && taken->holding_inventory() == items;
    // Clamped before the cast: a count of -1 would otherwise turn into 4294967295 cartridges.
    if (const weapon_ammo* ammo = box->dcast_weapon_ammo())
        report.box_count = unsigned(std::max(ammo->box_curr(), 0));
    report.in_hands_place = carrying_place(player, "demo_pickup_side");
    report.carried_place = carrying_place(player, "demo_carried_ak74");
    const uskeleton::skeleton* skeleton = player.model ? player.model->control() : nullptr;
    // A null at any link of the chain means no skeleton; the && stops there before the next link
    // is read.
    report.player_has_skeleton = skeleton && skeleton->model && skeleton->model->skeleton;
    return report;
}

bool print_demo_take(const demo_take_report& r)
{
    std::printf("demo_walk: take: nearest item '%s', the short use took it: %s, %u cartridges\n", r.nearest.c_str(),
                r.box_taken ? "in the inventory" : "not in the inventory", r.box_count);
    std::printf("demo_walk: take: 'demo_pickup_side' at carrying place %u (hands), 'demo_carried_ak74' at %u "
                "(carried)\n",
                r.in_hands_place, r.carried_place);
    std::printf("demo_walk: take: the carried rifle %s\n",
                r.player_has_skeleton ? "hangs at a bone of the player's skeleton"
                                      : "keeps its place: the player has no skeleton whose bone could carry it");
    // The skeleton is left out of the verdict, as it only chooses the line printed above. A box
    // with fewer or more cartridges than demo_pickup_box_count fails.
    const bool ok = r.nearest == "demo_pickup_box" && r.box_taken && r.box_count == demo_pickup_box_count &&
                    r.in_hands_place == 0 && r.carried_place == 1;
    if (ok)
        std::printf("demo_walk: take: the player took the box by use and carries both firearms\n");
    return ok;
}

bool print_demo_pickup(const demo_pickup_report& r)
{
    std::printf("demo_walk: use: nearest item '%s', turned 40 degrees: '%s'\n", r.first_nearest.c_str(),
                r.second_nearest.c_str());
    std::printf("demo_walk: use: short use sent mode 2 x%d, held use sent mode 3 x%d\n", r.begin_end_uses,
                r.replace_uses);
    if (r.taken.empty())
        std::printf("demo_walk: use: no firearm was taken\n");
    else
        std::printf("demo_walk: use: weapon taken '%s' into slot %u, %s\n", r.taken.c_str(), r.slot,
                    r.in_hands ? "in the hands" : "not in the hands");
    // Both counts must be exactly 1, so a repeated use fails like a missing one. The taken name
    // needs no test of its own: in_hands is set only together with it.
    const bool ok = r.first_nearest == "demo_pickup_ahead" && r.second_nearest == "demo_pickup_side" &&
                    r.begin_end_uses == 1 && r.replace_uses == 1 && r.in_hands;
    if (ok)
        std::printf("demo_walk: use: the player chose what lies ahead and took the firearm it held the key on\n");
    return ok;
}

demo_takeable_report demo_pickup_takeable(cplayer& player, void (*frame)())
{
    demo_takeable_report report;
    const float* crate_at = demo_prop_takeable_position;
    // Two metres towards -z from the crate at floor height 0, so that a view of 0 degrees, along
    // +z, meets it.
    const float from[3] = {crate_at[0], 0, crate_at[2] - demo_takeable_distance};
    look_from(player, from, demo_takeable_distance, demo_takeable_height, 0);
    run_frames_until_nearest(player, frame, demo_takeable_name, 300);
    report.nearest = nearest_name(player);
    const uobject* crate = g_entities->e_find(str_shared(demo_takeable_name)).get();
    if (!crate)
        return report;
    report.found = true;
    // Asked of the crate itself whether or not the pickup named it, so that a failed choice can be
    // printed with its likely causes: the flag, the refusal or the reach.
    report.useful = (crate->object_flags.load() & object_flag::useful) != 0;
    int useless = 0;
    report.takeable = crate->can_be_taken(&player, 1, useless, 0, 0);
    report.reach = crate->usage_distance(&player);
    return report;
}

bool print_demo_pickup_takeable(const demo_takeable_report& report)
{
    // The name alone decides. The other fields only explain a failure, and for a crate that was
    // not found they print as zeros.
    if (report.nearest == demo_takeable_name) {
        std::printf("demo_walk: use: the pickup choice names '%s', which the level graph made takeable\n",
                    demo_takeable_name);
        return true;
    }
    std::printf("demo_walk: use: before '%s' the pickup choice named '%s' (found %d, pickup flag %d, takeable %d, "
                "reach %.2f m)\n",
                demo_takeable_name, report.nearest.c_str(), report.found, report.useful, report.takeable,
                double(report.reach));
    return false;
}

} // namespace vfx
