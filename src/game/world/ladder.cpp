/*
 * Lets the level's player climb: the trigger notes the zone on the player, player_to_ladder checks
 * the view and links, and update_state then follows the player's height and lets go at the top, at
 * the bottom or on request. def_link_state steers this: it is got_on while climbing, and another
 * value makes the next update with no automatic move pending unlink. automove_dt holds the seconds
 * of such moves still to wait for. One living player at a time is linked, through a weak pointer,
 * and listeners hear of each change.
 */
#include "game/world/ladder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/player/player_static_params.h"
#include "objects/base/cplayer.h"
#include "objects/base/u_link.h"
#include "physics/forms/cform.h"
#include "physics/world/hit_trigger.h"
#include "u_character/mov_control.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr float ladder_half_pi = std::numbers::pi_v<float> / 2;
constexpr u16 no_player_id = 0xFFFF;
// The input actions the ladder answers.
constexpr int act_jump = 11, act_wpn_1 = 24, act_wpn_5 = 28, act_wpn_3_2 = 65;
constexpr u32 jump_pressed = 1;
// The moves of getting on: from the top down to below the exit, from
// below a little up.
constexpr float top_entry_drop = 2.0f, top_entry_s = 1.0f;
// Short as it is, the time lies above the 0.001 s that update_state tests for, so the entry from
// below holds back an update too.
constexpr float bottom_entry_lift = 0.3f, bottom_entry_s = 0.005f;
// Stepping off at the bottom: this near above it while moving down.
constexpr float bottom_margin = 0.5f;
constexpr u32 low_update_bits = 0x1FFF;

// The listeners of every ladder of the level (the script's ladder
// triggers that name no ladder). Game thread.
u_vector<ladder_listener*>& level_listeners()
{
    static u_vector<ladder_listener*> list;
    return list;
}

// Runs backwards so that an erase cannot make the loop skip an entry, and through the whole list
// because adding does not check for duplicates: a listener added twice is told twice, but leaves
// with one call.
void remove_from(u_vector<ladder_listener*>& list, ladder_listener& listener)
{
    for (u32 i = list.size(); i-- > 0;)
        if (list[i] == &listener)
            list.erase(i);
}

cplayer* ladder_player_of(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    return found ? found->dcast_cplayer() : nullptr;
}

// The horizontal part of v, normalised; zero when too short.
_vec3<float> flat_unit(float x, float z)
{
    // (3, 4) gives (0.6, 0, 0.8). The length test avoids dividing by almost 0 when v is vertical;
    // player_to_ladder checks for that zero result.
    const float length = std::sqrt(x * x + z * z);
    return length < 1e-7f ? _vec3<float>{0, 0, 0} : _vec3<float>{x / length, 0, z / length};
}

// The side of the top exit as the facing vector (0 +z, 1 -z, 2 +x, 3 -x)
// seen from the top: the player faces back into the ladder.
_vec3<float> top_facing(u8 side)
{
    switch (side) {
    case 0: return {0, 0, -1};
    case 1: return {0, 0, 1};
    case 2: return {1, 0, 0};
    case 3: return {-1, 0, 0};
    default: return {0, 0, 1};
    }
}

// A climbing number of the record: not finite or below 0 keeps `fallback`.
float record_number(u_archive& in, const char* key, float fallback)
{
    const float value = in.r_fp32(0, key);
    if (std::isfinite(value) && value >= 0)
        return value;
    rlog("! ladder record: \"%s\" of %g is no length, %g kept", key, double(value), double(fallback));
    return fallback;
}

} // namespace

// ---- static data -------------------------------------------------------------------------------

void ladder::static_params::load(u_archive& in, u16 version)
{
    uobject::static_params::load(in, version);
    threshold = record_number(in, "threshold", threshold);
    ladder_speed = record_number(in, "ladder_speed", ladder_speed);
}

void ladder::static_params::save(u_archive& out) const
{
    uobject::static_params::save(out);
    out.w_fp32(0, "threshold", "fp32", threshold);
    out.w_fp32(0, "ladder_speed", "fp32", ladder_speed);
}

void ladder::on_load_static_data()
{
    uobject_restrictor::on_load_static_data();
    if (!params)
        return;
    const auto& record = *static_cast<const static_params*>(params);
    threshold = record.threshold;
    ladder_speed = record.ladder_speed;
}

// ---- listeners -----------------------------------------------------------------------------------

void ladder::add_level_listener(ladder_listener& listener) { (void)level_listeners().push_back(&listener); }

void ladder::remove_level_listener(ladder_listener& listener) { remove_from(level_listeners(), listener); }

void ladder::add_listener(ladder_listener& listener) { (void)m_listeners.push_back(&listener); }

void ladder::remove_listener(ladder_listener& listener) { remove_from(m_listeners, listener); }

void ladder::notify(uobject* player, u8 event)
{
    for (ladder_listener* each : level_listeners())
        each->ladder_event(player, event);
    for (ladder_listener* each : m_listeners)
        each->ladder_event(player, event);
}

// ---- geometry ------------------------------------------------------------------------------------

_vec3<float> ladder::to_world(const _vec3<float>& p) const
{
    const _matrix& m = xform;
    return {m.i.x * p.x + m.j.x * p.y + m.k.x * p.z + m.c.x, m.i.y * p.x + m.j.y * p.y + m.k.y * p.z + m.c.y,
            m.i.z * p.x + m.j.z * p.y + m.k.z * p.z + m.c.z};
}

bool ladder::at_top(const cplayer& player) const
{
    // With the origin at height 0, bb_max.y 5, threshold 1 and threshold_offset 0.5, the top
    // begins above 3.5. update_state uses the same line as its first exit height, so the two must
    // change together.
    return player.xform.c.y > xform.c.y + bb_max.y - threshold - threshold_offset;
}

void ladder::take_bounds()
{
    // Leaves bb_set as it was, so while the form is missing or empty update_state tries again at
    // each step.
    if (!cform || !cform->is_not_empty())
        return;
    const _aabb3 box = cform->compute_bounds();
    bb_min = {box.min.x, box.min.y, box.min.z};
    bb_max = {box.max.x, box.max.y, box.max.z};
    bb_set = true;
}

void ladder::get_lock_angles(float& pitch, float& yaw) const
{
    const _vector& k = xform.k;
    yaw = k.x == 0 && k.z == 0 ? 0 : std::atan2(k.x, k.z);
    pitch = linked_top ? down_angle : -up_angle;
}

void ladder::get_move_angles(float& pitch, float& yaw) const
{
    const _vector& k = xform.k;
    if (k.x == 0 && k.z == 0) {
        yaw = 0;
        // A vertical axis has no heading, so yaw is fixed at 0. Pitch is negative upwards: k of
        // (0, 1, 0) gives minus a quarter turn, and below, k of (0, 1, 1) gives yaw 0 and minus an
        // eighth.
        pitch = k.y > 0 ? -ladder_half_pi : k.y < 0 ? ladder_half_pi : 0;
        return;
    }
    yaw = std::atan2(k.x, k.z);
    pitch = std::atan2(-k.y, std::sqrt(k.x * k.x + k.z * k.z));
}

// ---- the zone and the link -----------------------------------------------------------------------

void ladder::on_trigger(const hit_trigger& report)
{
    uobject* level_player = g_level ? g_level->player() : nullptr;
    cplayer* player = ladder_player_of(report.other);
    if (!player || player != level_player)
        return;
    if (report.kind == hit_trigger::touch_ended) {
        from_ladder_zone(*player);
        return;
    }
    to_ladder_zone(*player);
    update_once();
}

void ladder::to_ladder_zone(cplayer& player)
{
    player.ladder_zone = gtl::weak_ptr<uobject>(this);
    player.link_to_ladder();
}

// Only clears the player's note of the zone; a player already linked stays on the ladder until
// unlink.
void ladder::from_ladder_zone(cplayer& player) { player.ladder_zone = {}; }

bool ladder::player_to_ladder(cplayer& player)
{
    const engine_camera& camera = engine.camera();
    const _vec3<float> v = flat_unit(xform.c.x - camera.position.x, xform.c.z - camera.position.z);
    if (v.x == 0 && v.z == 0)
        return false;
    const _vec3<float> e = flat_unit(camera.direction.x, camera.direction.z);
    const cplayer::static_params* params = player.player_params();
    const float link_angle = params ? params->ladder_link_angle : 0;
    const float face_angle = params ? params->ladder_face_angle : 0;
    // v points from the camera to the ladder, e along the view. The absolute value accepts looking
    // straight away as well as straight at it: a link angle of 60 degrees has a cosine of 0.5 and
    // allows 60 degrees off that line in either sense. Without player parameters both angles are
    // 0, which demands an almost exact view.
    if (std::cos(link_angle) > std::fabs(v.x * e.x + v.z * e.z))
        return false;
    const _vec3<float> g = at_top(player) ? top_facing(detach_side) : _vec3<float>{0, 0, 1};
    const _matrix& m = xform;
    const _vec3<float> w = {g.x * m.i.x + g.y * m.j.x + g.z * m.k.x, 0, g.x * m.i.z + g.y * m.j.z + g.z * m.k.z};
    // Here the sign counts: w is the wanted facing turned into world space without its height, and
    // a view against it fails.
    if (std::cos(face_angle) > e.x * w.x + e.z * w.z)
        return false;
    if (!m_enabled)
        return false;
    link(player);
    return true;
}

void ladder::player_automove(cplayer& player, const _vec3<float>& point, float time)
{
    (void)player.automove(point, time, true, false);
    // Added up rather than set, since popup orders two moves in a row and update_state has to wait
    // for both.
    automove_dt += time;
}

void ladder::link(cplayer& player)
{
    // A player who is dead or gone does not keep the ladder occupied; a living one does, even
    // against himself, so a second link cannot restart the entry move.
    if (cplayer* linked = ladder_player_of(m_player); (linked && linked->is_alive()) || !player.can_be_attached())
        return;
    linked_top = at_top(player);
    player.ladder_set(this, linked_top);
    m_player = gtl::weak_ptr<uobject>(static_cast<uobject*>(&player));
    player_height_last = player.xform.c.y;
    register_scheduler(true);
    (void)player.physics_body();
    if (mov_control* body = player.slow_mov_control())
        body->attach_to_ladder(this);
    const float cx = (bb_min.x + bb_max.x) / 2;
    _vec3<float> entry = to_world({cx, 0, (bb_min.z - bb_max.z) / 2});
    // The height is set in world space. With the numbers given at at_top the entry from above ends
    // at 5 - 1 - 2 = 2, well under the exit line of 3.5, so the player does not leave again at
    // once.
    entry.y = linked_top ? xform.c.y + bb_max.y - threshold - top_entry_drop : player.xform.c.y + bottom_entry_lift;
    player_automove(player, entry, linked_top ? top_entry_s : bottom_entry_s);
    // Counted down by update_state once the entry move is over: the updates at 4 and 3 skip the
    // bottom test, the one at 2 makes it again, and the one at 1 also sends automoved.
    automove_complete = 4;
    def_link_state = got_on;
    notify(&player, got_on);
}

void ladder::unlink(cplayer& player)
{
    player.ladder_reset();
    m_player = nullptr;
    register_scheduler(false);
    (void)player.physics_body();
    if (mov_control* body = player.slow_mov_control())
        body->detach_from_ladder(this);
    // Both sides are already unlinked here, so a listener finds the ladder free. It gets two
    // events, got_off and then the reason for leaving, which must still stand in def_link_state.
    notify(&player, got_off);
    notify(&player, def_link_state);
}

// Carries the player off the top in two moves, first to the exit side's face just over the edge,
// then up and outwards by detach_distance. With bb_max.y 5, threshold 1 and a distance of 0.5 the
// local heights are 4.03 and 4.53. detach_speed is passed as the time of each move, so a larger
// value is slower.
void ladder::popup(cplayer& player)
{
    const float cx = (bb_min.x + bb_max.x) / 2;
    const float h = bb_max.y - threshold + 0.03f, d = detach_distance;
    _vec3<float> first{}, second{};
    bool two = true;
    switch (detach_side) {
    case 0: first = {cx, h, bb_max.z}, second = {cx, h + d, bb_max.z + d}; break;
    case 1: first = {cx, h, bb_min.z}, second = {cx, h + d, bb_min.z - d}; break;
    case 2: first = {bb_max.x, h, 0}, second = {bb_max.x + d, h + d, 0}; break;
    case 3: first = {bb_min.x, h, 0}, second = {bb_min.x - d, h + d, 0}; break;
    default: two = false, second = {0, d, 0}; break;
    }
    if (two)
        player_automove(player, to_world(first), detach_speed);
    player_automove(player, to_world(second), detach_speed);
}

// ---- the update ----------------------------------------------------------------------------------

void ladder::update_state(u32 dt)
{
    if (!bb_set)
        take_bounds();
    cplayer* player = ladder_player_of(m_player);
    // The player's own update runs on a pool worker beside this one and
    // reads and writes what the step does (its transform and health, its
    // ladder link and view lock, its moves and its body's movement): the
    // whole step holds the player's update lock, so the two never overlap.
    const gtl::intrusive_base::owner_lock hold(player);
    // Without a living player the base class's update runs in place of the climbing step, and
    // leftover move time is dropped so that it does not delay the next link.
    if (!player || !player->is_alive()) {
        uobject_restrictor::update_state(dt);
        automove_dt = 0;
        return;
    }
    // dt is in milliseconds, automove_dt in seconds. The update that uses up the rest returns as
    // well, so the climbing tests start one update later.
    if (automove_dt > 0.001f) {
        automove_dt -= float(dt) / 1000.0f;
        return;
    }
    // This is where a jump or a finished top exit lets go: both only set the state, and wait here
    // until no move is pending.
    if (def_link_state != got_on) {
        unlink(*player);
        return;
    }
    const float bottom = xform.c.y + bb_min.y, top = xform.c.y + bb_max.y, py = player->xform.c.y;
    if (automove_complete == 1)
        notify(player, automoved);
    // The two updates after the entry move skip the bottom test.
    const bool bottom_test = automove_complete <= 2;
    if (automove_complete != 0)
        --automove_complete;
    // Moving down and less than bottom_margin above the bottom. Right after an entry from the top
    // player_height_last is still the height from before the move, which would look like a
    // descent; hence the skipped updates.
    if (bottom_test && player_height_last - 0.001f > py && bottom + bottom_margin > py && player->health > 0) {
        def_link_state = bottom_exit;
        unlink(*player);
        return;
    }
    float exit_height = top - threshold - threshold_offset;
    // A player who got on at the top and is still above the lower line is held to a higher one: 4
    // instead of 3.5 with the numbers at at_top. Once below 3.5 the flag is cleared for the rest
    // of the climb, and rising past 3.5 is enough to exit.
    if (linked_top && py >= exit_height)
        exit_height = top - threshold;
    else if (linked_top)
        linked_top = false;
    if (py > exit_height && py > player_height_last) {
        // Starts the exit moves but does not unlink yet. Later updates return further up, first
        // for the pending moves and then through unlink, so popup is not ordered twice.
        def_link_state = top_exit;
        popup(*player);
    }
    player_height_last = py;
}

u32 ladder::update_type() const
{
    const u32 own = uobject_restrictor::update_type();
    // While a player is linked the ladder must go on updating, or nothing would end the climb. The
    // extra bit is added only when the base class has set none of the low 13 bits; otherwise its
    // own choice stands.
    return (own & low_update_bits) == 0 && m_player.get() ? own | 0x100 : own;
}

// ---- input and switching -------------------------------------------------------------------------

bool ladder::action(int action, u32 flags, int key)
{
    (void)key;
    if (action == act_jump) {
        // Only the press marks the exit, and update_state carries it out, after any move under
        // way. The release is answered with true too, but changes nothing.
        if (flags & jump_pressed)
            def_link_state = jump_exit;
        return true;
    }
    return (action >= act_wpn_1 && action <= act_wpn_5) || action == act_wpn_3_2;
}

// Switching off gets the linked player down at once, without waiting for a move to end as a jump
// does. Switching on only allows later links.
void ladder::enabled(bool on)
{
    m_enabled = on;
    cplayer* player = ladder_player_of(m_player);
    if (!on && player) {
        def_link_state = switched_off;
        unlink(*player);
    }
}

// ---- level data and saves ------------------------------------------------------------------------

void ladder::load_dynamic(u_archive& in, u16 version)
{
    uobject_restrictor::load_dynamic(in, version);
    threshold_offset = in.r_fp32(0, "threshold_offset");
    detach_side = in.r_u8(0, "detach_side");
    detach_distance = in.r_fp32(0, "detach_distance");
    detach_speed = in.r_fp32(0, "detach_speed");
    m_enabled = in.r_bool(0, "enabled");
    custom_movement = in.r_bool(0, "custom_movement");
    custom_civil_mode = in.r_bool(0, "custom_civil_mode");
    up_angle = in.r_angle(0, "up_angle");
    down_angle = in.r_angle(0, "down_angle");
    m_player = nullptr;
    automove_dt = 0;
    take_bounds();
    // Marks the bounds just taken as provisional, so the first update takes them again.
    bb_set = false;
    automove_complete = 0;
    def_link_state = got_off;
}

void ladder::save_dynamic(u_archive& out)
{
    uobject_restrictor::save_dynamic(out);
    out.w_fp32(0, "threshold_offset", "fp32", threshold_offset);
    out.w_u8(0, "detach_side", "u8", detach_side);
    out.w_fp32(0, "detach_distance", "fp32", detach_distance);
    out.w_fp32(0, "detach_speed", "fp32", detach_speed);
    out.w_bool(0, "enabled", "bool", m_enabled);
    out.w_bool(0, "custom_movement", "bool", custom_movement);
    out.w_bool(0, "custom_civil_mode", "bool", custom_civil_mode);
    out.w_angle(0, "up_angle", "angle, fp32", up_angle);
    out.w_angle(0, "down_angle", "angle, fp32", down_angle);
}

void ladder::load_active(u_archive& in, u16 version)
{
    uobject_restrictor::load_active(in, version);
    // Only a player is taken as the ladder's player.
    const u16 saved = in.r_u16(0, "_player");
    // The save holds an id, not a pointer, so the player is looked up again. An id that now
    // belongs to something other than a player leaves the ladder without one.
    const gtl::weak_ptr<uobject> found = saved == no_player_id ? gtl::weak_ptr<uobject>() : uobject_link_base::link(saved, nullptr);
    m_player = ladder_player_of(found) ? found : gtl::weak_ptr<uobject>();
    player_height_last = in.r_fp32(0, "_player_height_last");
    threshold_offset = in.r_fp32(0, "_threshold_offset");
    linked_top = in.r_bool(0, "_linked_top");
    automove_dt = in.r_fp32(0, "_automove_dt");
    def_link_state = in.r_u8(0, "_def_link_state");
    bb_min = in.r_vec3f(0, "_bb_min");
    bb_max = in.r_vec3f(0, "_bb_max");
    bb_set = in.r_bool(0, "_bb_set");
    detach_side = in.r_u8(0, "_detach_side");
    detach_distance = in.r_fp32(0, "_detach_distance");
    detach_speed = in.r_fp32(0, "_detach_speed");
    m_enabled = in.r_bool(0, "_enabled");
    automove_complete = in.r_u8(0, "_automove_complete");
    // A damaged or non-finite move time would keep the ladder waiting.
    if (!std::isfinite(automove_dt))
        automove_dt = 0;
}

void ladder::save_active(u_archive& out)
{
    uobject_restrictor::save_active(out);
    uobject* player = m_player.get();
    // A player destroyed since the link is saved like no player at all.
    out.w_u16(0, "_player", "u16", player ? player->id : no_player_id);
    out.w_fp32(0, "_player_height_last", "fp32", player_height_last);
    out.w_fp32(0, "_threshold_offset", "fp32", threshold_offset);
    out.w_bool(0, "_linked_top", "bool", linked_top);
    out.w_fp32(0, "_automove_dt", "fp32", automove_dt);
    out.w_u8(0, "_def_link_state", "u8", def_link_state);
    out.w_vec3f(0, "_bb_min", "vec3f", bb_min);
    out.w_vec3f(0, "_bb_max", "vec3f", bb_max);
    out.w_bool(0, "_bb_set", "bool", bb_set);
    out.w_u8(0, "_detach_side", "u8", detach_side);
    out.w_fp32(0, "_detach_distance", "fp32", detach_distance);
    out.w_fp32(0, "_detach_speed", "fp32", detach_speed);
    out.w_bool(0, "_enabled", "bool", m_enabled);
    out.w_u8(0, "_automove_complete", "u8", automove_complete);
}
