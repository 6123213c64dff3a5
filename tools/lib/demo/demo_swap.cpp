/*
 * Plays two scripted scenes with the level's player, a trade of firearms and a walk through a zone
 * that empties the hands, and judges each from the report it fills. The scenes advance the engine
 * frame by frame, and their waits end on a condition or a frame limit, so a stalled scene still
 * finishes and shows up as a failed check. The log is a second source of evidence: a callback
 * registered during a scene feeds counters that the scene zeroes first. The print functions turn
 * the finished reports into verdicts.
 */
#include "demo/demo_swap.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/log/log.h"
#include "game/player/sight/cplayer_pickup.h"
#include "game/items/inventory.h"
#include "game/items/inventory_player.h"
#include "game/weapons/weapon.h"
#include "game_data/weapon_data_writer.h"
#include "level/level_writer.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/centity.h"
#include "objects/scheduler/entity_scheduler.h"
#include "vEdiroz/game/inventory_item.h"

namespace vfx {
namespace {

// Shared by the log callback, which takes no context argument, and the scene that waits on them.
// Only one scene may run at a time, since both register the same callback.
std::atomic<int> s_replace_uses{0}, s_civil_on{0}, s_civil_off{0};

// Matches pieces of the log text, so a change to the wording of these messages stops the waits
// below from ending early. The "on" and "off" texts do not contain each other, so their order in
// the chain does not matter.
void count_swap_lines(const char* line)
{
    // Both pieces must stand in the same line: a use logged with another mode is not counted.
    if (std::strstr(line, "* net: use") && std::strstr(line, "mode 3"))
        ++s_replace_uses;
    else if (std::strstr(line, "demo: civil on"))
        ++s_civil_on;
    else if (std::strstr(line, "demo: civil off"))
        ++s_civil_off;
}

// Looks the object up by name on each call and hands back a plain pointer, null when nothing has
// that name; the caller has to test it.
uobject* object_named(const char* name) { return g_entities->e_find(str_shared(name)).get(); }

// Each round runs the player's scheduled update first and the engine frame second, so the player
// is updated once per counted frame, whatever the scheduler would have chosen by itself.
void swap_frames(cplayer& player, void (*frame)(), int count)
{
    for (int i = 0; i < count; ++i) {
        g_entity_scheduler.run_once(centityscheduler::object_ref(&player));
        frame();
    }
}

// The condition is tested before each frame, so one that already holds costs no frame. Running out
// of frames is not reported: callers read the state again afterwards to learn which of the two
// ended the wait.
template <class Done>
void swap_frames_until(cplayer& player, void (*frame)(), Done done, int limit)
{
    for (int i = 0; i < limit && !done(); ++i)
        swap_frames(player, frame, 1);
}

// Returns the name as its own string, so it can be compared later when the weapon may have
// changed. Empty hands give an empty string.
std::string firearm_in_hands(const cplayer& player)
{
    // The cast is needed because active_weapon is called on a non-const player.
    const weapon* gun = const_cast<cplayer&>(player).active_weapon(0);
    return gun ? gun->name().c_str() : "";
}

// The player stands `distance` before the object, `yaw` off the -z side,
// facing it, its eye turned down to it.
void look_at_object(cplayer& player, const uobject& object, float distance, float yaw)
{
    // With yaw 0 and distance 2 the player stands at z - 2 facing +z. With yaw 0.35 and distance
    // 1.6 the sine is about 0.34 and the cosine 0.94, which puts it about 0.55 m to -x and 1.5 m
    // to -z of the object. The feet go to height 0, so the object is expected on a floor at that
    // height.
    const _vector& to = object.xform.c;
    const float s = std::sin(yaw), c = std::cos(yaw);
    _matrix at = m4f_identity;
    at.i = {c, 0, -s, 0};
    at.k = {s, 0, c, 0};
    at.c = {to.x - distance * s, 0, to.z - distance * c, 1};
    player.force_transform(at, 0);
    constexpr float eye_height = 1.66f;
    // The pitch is the angle whose tangent is the eye's height above the object over the distance:
    // for an object at height 0 seen from 2 m, atan2(1.66, 2) is about 0.69 rad. The yaw repeats
    // the body's, so that head and body point the same way.
    player.head_angles(std::atan2(eye_height - to.y, distance), yaw, 0);
}

// Gathers in one line what may explain why the pickup did not name the rifle. It must run right
// after the failed look, while the player still stands there and the pickup's records are those of
// that look.
std::string rifle_state(const cplayer& player, const uobject& rifle)
{
    int reason = 0;
    // Called in a statement of its own so that the reason is settled before it is printed; as an
    // argument of the same printf call the order would be unspecified.
    const bool takeable = rifle.can_be_taken(&player, 1, reason, 0, 0);
    const uobject* holder = rifle.parent.get();
    char line[2048];
    // The pickup passes over a rifle that is not alive (health 0 or less).
    const centity* body = const_cast<uobject&>(rifle).dcast_centity();
    // n is the offset at which the next piece is appended, each one starting on the terminator of
    // the one before.
    int n = std::snprintf(line, sizeof line,
                          "the rifle %s, %s (reason %d), held by '%s', %s (health %.2f); the player %s a ladder",
                          rifle.object_flags.load() & object_flag::useful ? "marked usable" : "not marked usable",
                          takeable ? "takeable" : "not takeable", reason, holder ? holder->name().c_str() : "",
                          rifle.is_alive() ? "alive" : "not alive", body ? body->health : 0.0f,
                          player.ladder.get() ? "on" : "off");
    // What the pickup's own view held: its camera, its vision's passes and
    // records, and the rifle among them.
    const player_pickup& p = player.pickup();
    // Compares object identity, not names, so another object of the same name does not count.
    bool tracked = false;
    for (const feel::vision::record& r : p.tracked)
        tracked = tracked || r.object.get() == &rifle;
    frustum view;
    _vec3<float> origin, direction;
    // Only the result is used here; the frustum, origin and direction are needed to make the call.
    // The filter below works from the view that the pickup itself stored.
    const bool has_view = player.pickup_make_frustum(view, origin, direction);
    const uobject* parent = player.parent.get();
    n += std::snprintf(line + n, sizeof line - size_t(n), "; the rifle at (%.3f, %.3f, %.3f), its box's height %.3f to %.3f",
                       rifle.xform.c.x, rifle.xform.c.y, rifle.xform.c.z, rifle.bounding_box.min.y,
                       rifle.bounding_box.max.y);
    n += std::snprintf(line + n, sizeof line - size_t(n), "; the pickup %s a view, the player's parent '%s'",
                       has_view ? "has" : "has no", parent ? parent->name().c_str() : "");
    pickup_filter::object found;
    const bool filtered = pickup_filter::filter(rifle, p.view_origin, p.view_direction, found);
    // The pickup's score of the rifle against its usage distance, and
    // whether the previous best still lives (an alive one holds back what
    // lies off its line of sight).
    const float score = filtered ? found.distance / pickup_weight(found.cosine) : 0.0f;
    cplayer& user = const_cast<cplayer&>(player);
    const uobject* prev = p.prev_best.get();
    n += std::snprintf(line + n, sizeof line - size_t(n),
                       "; the score %.2f against the usage distance %.2f; the previous best %s", score,
                       rifle.usage_distance(&user), prev ? (prev->is_alive() ? "alive" : "not alive") : "gone");
    std::snprintf(line + n, sizeof line - size_t(n),
                  "; the view at (%.2f, %.2f, %.2f) along (%.2f, %.2f, %.2f), the player at (%.2f, %.2f, %.2f); "
                  "vision: %u candidates, %u published, %u running, %u tracked, the rifle %s and %s the filter "
                  "(%.2f m); nearest state %u; the previous best '%s' at (%.2f, %.2f, %.2f)",
                  p.view_origin.x, p.view_origin.y, p.view_origin.z, p.view_direction.x, p.view_direction.y,
                  p.view_direction.z, player.xform.c.x, player.xform.c.y, player.xform.c.z, p.vision.candidates(),
                  p.vision.published(), p.vision.running(), p.tracked.size(), tracked ? "tracked" : "not tracked",
                  filtered ? "passes" : "fails", found.distance, p.nearest_state,
                  p.prev_best.get() ? p.prev_best.get()->name().c_str() : "", p.prev_best_point.x, p.prev_best_point.y,
                  p.prev_best_point.z);
    return line;
}

} // namespace

// Runs in stages that build on each other: get the spare into the hands, let them come to rest,
// look until the pickup names the rifle, hold the key, then wait for the exchange to finish. A
// stage that times out does not stop the later ones; the report shows where it went wrong.
demo_swap_report demo_swap_rifle(cplayer& player, void (*frame)(), void (*key)(bool down))
{
    demo_swap_report report;
    inventory* items = player.player_inventory();
    uobject* spare = object_named("demo_crate_spare");
    uobject* rifle = object_named("demo_crate_rifle");
    // Leaves before the log callback is registered, so nothing has to be undone. The untouched
    // report, with its empty nearest name and slot 255, fails print_demo_swap.
    if (!items || !spare || !rifle)
        return report;
    items->take_task(spare->dcast_inventory_item());
    swap_frames_until(player, frame, [&] { return player.active_weapon(0) == spare->dcast_weapon(); }, 600);
    const inventory_item* spare_item = spare->dcast_inventory_item();
    // Needs the spare both owned by the player and in this slot. The rifle is later expected in
    // the same slot, which is what shows a replacement and not a plain pickup.
    report.spare_in_slot_16 = spare->parent.get() == &player && spare_item->item_slot() == eslot::primary_2;
    // The pickup looks round only while the hands are idle: a person waits
    // for the spare to be shown before turning to the rifle.
    const auto* hands = static_cast<const inventory_player*>(items);
    swap_frames_until(player, frame, [&] { return hands->global_idle(0, 1); }, 600);
    // Zeroed before the callback is registered, so uses from an earlier run are not counted.
    s_replace_uses = 0;
    log_add_callback(count_swap_lines);
    // A person who sees no use sign on the rifle steps aside and looks
    // again, from a little nearer.
    constexpr struct {
        float distance, yaw;
    } places[] = {{2.0f, 0.0f}, {1.6f, 0.35f}, {1.6f, -0.35f}};
    constexpr int looks = int(std::size(places));
    // Counts from 1, hence the index less one: look 2 uses places[1], 1.6 m away and 0.35 rad to
    // the side. The break keeps the number of the look that succeeded.
    for (report.looks = 1; report.looks <= looks; ++report.looks) {
        look_at_object(player, *rifle, places[report.looks - 1].distance, places[report.looks - 1].yaw);
        swap_frames_until(player, frame, [&] { return player.nearest_item.get() == rifle; }, 300);
        if (player.nearest_item.get() == rifle)
            break;
        // Overwritten by each failed look, so the last failure is the one kept. It stays empty
        // when the first look succeeds, and the printer then leaves its line out.
        report.rifle_state = rifle_state(player, *rifle);
    }
    report.hands_busy = items->busy(1, 1);
    const uobject* nearest = player.nearest_item.get();
    report.nearest = nearest ? nearest->name().c_str() : "";
    // Reads x, y and z as three consecutive floats. This has to happen before the key goes down,
    // because the rifle's position changes once the player carries it.
    for (int axis = 0; axis < 3; ++axis)
        report.rifle_at[axis] = (&rifle->xform.c.x)[axis];
    key(true);
    // The key stays down until the log shows the mode 3 use, at most 300 frames, and then for two
    // frames more.
    swap_frames_until(player, frame, [] { return s_replace_uses.load() != 0; }, 300);
    swap_frames(player, frame, 2);
    key(false);
    // Waits for both halves of the exchange: the rifle has the player as parent and the spare has
    // none. Only then does the next wait, with its own 600 frames, look for the rifle in the
    // hands.
    swap_frames_until(player, frame, [&] { return rifle->parent.get() == &player && !spare->parent.get(); }, 600);
    swap_frames_until(player, frame, [&] { return player.active_weapon(0) == rifle->dcast_weapon(); }, 600);
    // The callback stays registered through the whole exchange, so a second mode 3 use would raise
    // the count to 2 and fail the check for exactly one.
    log_rem_callback(count_swap_lines);
    report.replace_uses = s_replace_uses.load();
    report.spare_dropped = spare->parent.get() == nullptr;
    for (int axis = 0; axis < 3; ++axis)
        report.spare_at[axis] = (&spare->xform.c.x)[axis];
    report.rifle_in_hands = player.active_weapon(0) == rifle->dcast_weapon();
    report.rifle_slot = rifle->dcast_inventory_item()->item_slot();
    return report;
}

bool print_demo_swap(const demo_swap_report& r)
{
    std::printf("demo_walk: swap: the spare %s; nearest item '%s'%s, held use sent mode 3 x%d\n",
                r.spare_in_slot_16 ? "filled slot 16 and is in the hands" : "did not fill slot 16", r.nearest.c_str(),
                r.hands_busy ? " (the hands still busy)" : "", r.replace_uses);
    if (!r.rifle_state.empty())
        std::printf("demo_walk: swap: looked %d time(s) at the rifle; once not named: %s\n", r.looks,
                    r.rifle_state.c_str());
    // Only the horizontal offset counts, since the spare may come to rest at another height.
    // Offsets of 0.03 m on both axes give about 0.042 m and pass; 0.04 m on both give about 0.057
    // m and fail.
    const float dx = r.spare_at[0] - r.rifle_at[0], dz = r.spare_at[2] - r.rifle_at[2];
    const bool where_it_lay = r.spare_dropped && std::sqrt(dx * dx + dz * dz) < 0.05f;
    std::printf("demo_walk: swap: the spare %s (%.2f, %.2f; the rifle lay at %.2f, %.2f), 'demo_crate_rifle' %s, "
                "slot %u\n",
                r.spare_dropped ? "was let go" : "is still carried", r.spare_at[0], r.spare_at[2], r.rifle_at[0],
                r.rifle_at[2], r.rifle_in_hands ? "in the hands" : "not in the hands", r.rifle_slot);
    // The number of looks and the busy hands are printed but do not decide the result.
    const bool ok = r.spare_in_slot_16 && r.nearest == "demo_crate_rifle" && r.replace_uses == 1 && where_it_lay &&
                    r.rifle_in_hands && r.rifle_slot == eslot::primary_2;
    if (ok)
        std::printf("demo_walk: swap: the rifle in the hands went where the new one lay and the new one is in the "
                    "hands\n");
    return ok;
}

// Leaves the player past the zone. It relies on a firearm being in the hands already, as after the
// swap; with none, the report's first name is empty and the check fails.
demo_quiet_report demo_quiet_walk(cplayer& player, void (*frame)())
{
    demo_quiet_report report;
    s_civil_on = 0;
    s_civil_off = 0;
    // The rifle just taken is being shown: the walk starts once the hands
    // are idle, as a person's would.
    const auto* items = static_cast<const inventory_player*>(player.player_inventory());
    // Without an inventory the wait ends at once instead of reading through a null pointer.
    swap_frames_until(player, frame, [&] { return !items || items->global_idle(0, 1); }, 600);
    report.before = firearm_in_hands(player);
    // Facing +x, 2.5 m before the zone's near side.
    const float start_x = demo_quiet_zone_position[0] - demo_quiet_zone_half - 2.5f;
    // For a zone centred on x 10 with a half size of 3, the walk starts at 4.5, stops first at 8.5
    // and ends at 15.5.
    const float end_x = demo_quiet_zone_position[0] + demo_quiet_zone_half + 2.5f;
    _matrix facing = m4f_identity;
    // The same axes that look_at_object yields for a yaw of a quarter turn; the head's yaw below
    // must agree with them.
    facing.i = {0, 0, -1, 0};
    facing.k = {1, 0, 0, 0};
    facing.c = {start_x, 0, demo_quiet_zone_position[2], 1};
    player.force_transform(facing, 0);
    player.head_angles(0, 3.14159265f / 2, 0);
    log_add_callback(count_swap_lines);
    // Holds the walk state until x is reached or 3000 frames have passed, then clears it. No frame
    // runs after the clearing, so the player comes to a halt during the wait that follows.
    const auto walk_until = [&](float x) {
        player.state_target = player_state::forward | player_state::walk;
        swap_frames_until(player, frame, [&] { return player.xform.c.x >= x; }, 3000);
        player.state_target = 0;
    };
    // In: the player stops inside and waits for the hands to comply.
    walk_until(demo_quiet_zone_position[0] - demo_quiet_zone_half / 2);
    swap_frames_until(player, frame, [] { return s_civil_on.load() != 0; }, 600);
    // Read after the wait, so a player that drifted out of the zone in the meantime does not count
    // as inside.
    const float x = player.xform.c.x;
    report.put_away_inside =
        std::fabs(x - demo_quiet_zone_position[0]) < demo_quiet_zone_half && !player.active_weapon(0);
    // Out: on past the zone until the mode has ended.
    walk_until(end_x);
    report.walked_through = player.xform.c.x >= end_x;
    // Asks for the weapon and the echo together, because either may come first.
    swap_frames_until(player, frame, [&] { return !firearm_in_hands(player).empty() && s_civil_off.load() != 0; },
                      600);
    log_rem_callback(count_swap_lines);
    report.after = firearm_in_hands(player);
    report.civil_on = s_civil_on.load();
    report.civil_off = s_civil_off.load();
    return report;
}

bool print_demo_quiet(const demo_quiet_report& r)
{
    std::printf("demo_walk: quiet: '%s' in the hands, %s the zone, the hands %s inside, '%s' after\n",
                r.before.c_str(), r.walked_through ? "walked through" : "did not walk through",
                r.put_away_inside ? "empty" : "never empty", r.after.c_str());
    std::printf("demo_walk: quiet: 'demo: civil on' x%d, 'demo: civil off' x%d\n", r.civil_on, r.civil_off);
    // The first name must not be empty, or hands that were empty throughout would pass as
    // unchanged. Each echo must come exactly once, so a mode that flickers at the zone's border
    // fails.
    const bool ok = !r.before.empty() && r.walked_through && r.put_away_inside && r.after == r.before &&
                    r.civil_on == 1 && r.civil_off == 1;
    if (ok)
        std::printf("demo_walk: quiet: the civil mode put the rifle away in the quiet zone and gave it back after\n");
    return ok;
}

} // namespace vfx
