// The path manager's and the waypoints' active data (save games).

#include "ai/movement/ai_path_manager.h"

#include "ai/movement/movement_math.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/base_npc.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

// The fewest bytes a waypoint record takes in an untagged archive: pos 16,
// the node 12, yaw 4, movementtype 1, dist_to_target 4, path_point 2, two
// lockers of 7, link_idx 2, flags 2.
constexpr u32 min_waypoint_bytes = 57;

using namespace movement_math;

} // namespace

// Every "now" in both path manager sources comes from this one engine clock, in milliseconds.
u32 movement_math::engine_now()
{
    return engine.timing().engine_time();
}

// The inverse of entity_id: 0xFFFF is what a save writes for no object, so it is answered before
// the registry is asked. Without a registry each id gives an empty reference.
gtl::weak_ptr<uobject> ai_path_manager::entity(u16 id)
{
    if (id == 0xFFFF || !g_entities)
        return {};
    return g_entities->e_find(id);
}

u16 ai_path_manager::entity_id(const gtl::weak_ptr<uobject>& object)
{
    // A reference that no longer yields an object is saved as 0xFFFF and loads as an empty one.
    const uobject* held = object.get();
    return held ? held->id : u16(0xFFFF);
}

// ---- a waypoint ------------------------------------------------------------------

void ai_path_manager::waypoint::load_active(u_archive& in, u16 version)
{
    // The reads follow the order in which save_active writes. A field added, dropped or moved here
    // needs the same change there and in min_waypoint_bytes, whose 57 is the sum 16 + 12 + 4 + 1 +
    // 4 + 2 + 14 + 2 + 2.
    pos = to_vector(in.r_vec4f(0, "pos"));
    load_ground_pos(in, node);
    yaw = in.r_fp32(0, "yaw");
    // Kept as stored: the frame step leaves a type it does not know alone.
    movementtype = ai::movementtype(in.r_u8(0, "movementtype"));
    dist_to_target = in.r_fp32(0, "dist_to_target");
    // The id is looked up at once, not later, so the patrol point has to be registered before this
    // record is loaded.
    path_point = entity(in.r_u16(0, "path_point"));
    cover_lock.load_active(in, version);
    search_lock.load_active(in, version);
    link_idx = in.r_u16(0, "link_idx");
    flags = in.r_flags16(0, "flags");
}

void ai_path_manager::waypoint::save_active(u_archive& out) const
{
    out.w_vec4f(0, "pos", "vec4f", to_vec4(pos));
    save_ground_pos(out, node);
    out.w_fp32(0, "yaw", "fp32", yaw);
    out.w_u8(0, "movementtype", "u8", u8(movementtype));
    out.w_fp32(0, "dist_to_target", "fp32", dist_to_target);
    out.w_u16(0, "path_point", "u16", entity_id(path_point));
    cover_lock.save_active(out);
    search_lock.save_active(out);
    out.w_u16(0, "link_idx", "u16", link_idx);
    out.w_flags16(0, "flags", "flags16", flags);
}

void ai_path_manager::waypoint::forget_locks()
{
    // The destructor unlocks with whatever the two lockers store. Emptied here, they leave it
    // nothing to give back.
    cover_lock = {};
    search_lock = {};
}

// ---- the path manager ----------------------------------------------------------------

bool ai_path_manager::load_waypoints(u_archive& in, u16 version)
{
    // A record that failed before its route has said so once already.
    if (in.failed())
        return false;
    const u32 count = in.r_u32(0, "_waypoints");
    const s32 left = in.unread();
    // The count is checked before it sizes anything. Dividing the remaining bytes avoids the
    // overflow a multiplication could have: 570 unread bytes allow 570 / 57 = 10 records, so a
    // count of 11 is refused. A negative `left` skips this size test.
    if (count > max_waypoints || in.failed() || (left >= 0 && count > u32(left) / min_waypoint_bytes)) {
        rlog("! [%s] saved route of %u waypoints does not fit its data: no route", body_name(), count);
        return false;
    }
    if (!waypoints.resize(count)) {
        rlog("! [%s] no memory for a saved route of %u waypoints: no route", body_name(), count);
        return false;
    }
    // Failure is tested once after the loop, so on a short archive the list may hold partly read
    // records. The caller has to forget their locks before it destroys them.
    for (waypoint& each : waypoints)
        each.load_active(in, version);
    if (in.failed()) {
        rlog("! [%s] saved route of %u waypoints is cut short: no route", body_name(), count);
        return false;
    }
    return true;
}

void ai_path_manager::load_active(u_archive& in, u16 version)
{
    // One time is read per load and handed to load_time, as save_active hands its own to
    // save_time.
    const u32 time = engine_now();
    goaltype_value = in.r_u8(0, "_goaltype");
    goaltype_set = in.r_bool(0, "_goaltype_set");
    // The fields are written directly. Going through goalpos() would add target_offset a second
    // time, and goaltype() would stamp a new start_time over the saved one.
    goalpos_value = to_vector(in.r_vec4f(0, "_goalpos"));
    load_ground_pos(in, goalnode_value);
    goalpos_set = in.r_bool(0, "_goalpos_set");
    goalflags = in.r_flags32(0, "_goalflags");
    target_offset = to_vector(in.r_vec4f(0, "_target_offset"));
    start_time = load_time(in, "_start_time", time);
    goal_tolerance = in.r_fp32(0, "_goal_tolerance");
    goal_stopping_dist = in.r_fp32(0, "_goal_stopping_dist");
    goal_neighborhood = in.r_fp32(0, "_goal_neighborhood");
    action = in.r_str(0, "_action");
    target0.load(in);
    target1.load(in);
    goaldir_target = entity(in.r_u16(0, "_goaldir_target"));
    goaldir_value = to_vector(in.r_vec4f(0, "_goaldir"));
    goalspeed_target = entity(in.r_u16(0, "_goalspeed_target"));
    goalspeed = in.r_fp32(0, "_goalspeed");
    // The old route goes first, while its locks are really held, so its destructors unlock them.
    // Left in the list, it would be caught by the forget_locks loop below and its covers would
    // stay locked.
    destroy_waypoints();
    if (!load_waypoints(in, version)) {
        // The locks the records name were never taken: forgotten, not
        // released, and the goal goes with the route.
        for (waypoint& each : waypoints)
            each.forget_locks();
        const float neighborhood = goal_neighborhood;
        // This destroys the waypoints, so it has to come after the loop that empties their
        // lockers.
        invalidate();
        goal_neighborhood = neighborhood;
        // With no route left there is nothing to walk, so the path counts as completed whatever
        // the record says.
        path_completed = 1;
        return;
    }
    path_completed = in.r_bool(0, "_path_completed");
}

void ai_path_manager::save_active(u_archive& out) const
{
    const u32 time = engine_now();
    // One byte is stored, so the goal types have to stay below 256.
    out.w_u8(0, "_goaltype", "u8", u8(goaltype_value));
    out.w_bool(0, "_goaltype_set", "bool", goaltype_set != 0);
    out.w_vec4f(0, "_goalpos", "vec4f", to_vec4(goalpos_value));
    save_ground_pos(out, goalnode_value);
    out.w_bool(0, "_goalpos_set", "bool", goalpos_set != 0);
    out.w_flags32(0, "_goalflags", "flags32", goalflags);
    out.w_vec4f(0, "_target_offset", "vec4f", to_vec4(target_offset));
    save_time(out, "_start_time", start_time, time);
    out.w_fp32(0, "_goal_tolerance", "fp32", goal_tolerance);
    out.w_fp32(0, "_goal_stopping_dist", "fp32", goal_stopping_dist);
    out.w_fp32(0, "_goal_neighborhood", "fp32", goal_neighborhood);
    out.w_str(0, "_action", "stringz", action);
    target0.save(out);
    target1.save(out);
    out.w_u16(0, "_goaldir_target", "u16", entity_id(goaldir_target));
    out.w_vec4f(0, "_goaldir", "vec4f", to_vec4(goaldir_value));
    out.w_u16(0, "_goalspeed_target", "u16", entity_id(goalspeed_target));
    out.w_fp32(0, "_goalspeed", "fp32", goalspeed);
    // The count precedes the records because the loader checks it against the remaining data and
    // sizes the list from it.
    out.w_u32(0, "_waypoints", "u32", waypoints.size());
    for (const waypoint& each : waypoints)
        each.save_active(out);
    out.w_bool(0, "_path_completed", "bool", path_completed != 0);
}

const char* ai_path_manager::body_name() const
{
    // The body is null until construct() has stored it; the log lines then show an empty name.
    return body ? body->name().c_str() : "";
}
