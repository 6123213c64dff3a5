#pragma once
// This room, ai/movement/, holds the route of one NPC: ai_path_manager,
// the goal its locomotion driver (ai/ai_animation.h) moves to and the
// waypoints that lead there, with the movement types every part of the
// locomotion shares (movement_types.h).
//
// The route is stored goal first: waypoint 0 is the goal end, the last
// element is the current waypoint (the next one to reach), and passing it
// removes it. Every operation here keeps that order.
//
//   path.set_waypoints(list, 1, 0);     // list in walking order: reversed
//   path.advance(0);                    // the current waypoint was reached
//   path.goaldir(leader);               // face the leader on arrival
//
// A waypoint owns its two cover locks and its patrol point reference:
// destroying it unlocks and releases them. Waypoints move between lists as
// whole records (locks and references travel with them, nothing is
// unlocked or locked again); a moved-from waypoint is empty.
//
// Threads: the thread that updates the NPC's brain; nothing is locked.

#include "ai/cover/ucover.h"
#include "ai/movement/movement_types.h"
#include "ai/nav/nav_kit.h"
#include "animation/skeleton/ground_pos.h"
#include "animation/skeleton/variant.h"
#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class ai_animation;
class base_brain_unit;
class base_npc;
class u_archive;
class uobject;
namespace ground {
class graph;
class holder;
} // namespace ground

// The agent filter of one path query: which moving agents block it. The
// state lives in the query's own record (on the caller's stack), so two
// queries of one NPC on two threads never share it. It caches its last
// answer and, after max_owners owners evaluated, counts every further
// agent as no obstacle, bounding the work of one query.
struct route_filter {
    static constexpr u32 max_owners = 128;
    // How the graph's static things count: none in the graph, always an
    // obstacle, never one.
    enum static_mode : u32 { no_static_things = 0, static_blocks = 1, static_ignored = 2 };

    // Non-zero when the agent (of owner `user_data`) blocks. Target: the
    // brain's target never blocks; Enemy: its enemy never does, except as
    // a static thing in mode 1.
    template <int Target, int Enemy, int Mode>
    int check(nav::iAgent* agent, void* user_data);

    const uobject* self = nullptr;
    const uobject* target = nullptr;
    const uobject* enemy = nullptr;
    const nav::iObstacleSet* static_things = nullptr;
    const base_brain_unit* brain = nullptr;
    u32 evaluations = 0;
    const void* last = nullptr;
    int last_result = 0;

private:
    int evaluate(nav::iAgent* agent, const uobject* owner, int target, int enemy, u32 mode) const;
};

class ai_path_manager {
public:
    // One route point.
    struct waypoint {
        static constexpr u16 wp_goal = 0x0001;
        static constexpr u16 wp_patrol_point = 0x0002;
        static constexpr u16 wp_arrival = 0x0004;
        static constexpr u16 wp_force_sprint = 0x0008;
        static constexpr u16 wp_yaw = 0x0010;
        static constexpr u16 wp_stop = 0x0020;
        static constexpr u16 wp_disable_strafing = 0x0040;
        static constexpr u16 wp_wait = 0x0080;
        static constexpr u16 wp_precise_hit = 0x0100;
        static constexpr u16 wp_no_groups = 0x0200;
        static constexpr u16 wp_search_lead = 0x0400;
        static constexpr u16 wp_approach_accel = 0x0800;
        static constexpr u16 no_link = 0xFFFF;

        waypoint() = default;
        // Takes the whole record; `other` is left empty.
        waypoint(waypoint&& other) noexcept { swap(other); }
        waypoint& operator=(waypoint&& other) noexcept
        {
            waypoint(std::move(other)).swap(*this);
            return *this;
        }
        waypoint(const waypoint&) = delete;
        waypoint& operator=(const waypoint&) = delete;
        // Unlocks the search lock and the cover lock with their stored
        // values and releases the patrol point.
        ~waypoint();
        void swap(waypoint& other) noexcept;
        // The locks dropped without unlocking (records that were never
        // really taken).
        void forget_locks();

        // "pos", "x" "y" "cell", "yaw", "movementtype" (u8),
        // "dist_to_target", "path_point" (entity id), the two locks,
        // "link_idx", "flags" (flags16).
        void load_active(u_archive& in, u16 version);
        void save_active(u_archive& out) const;

        _vector pos = {0, 0, 0, 0};
        ground::pos node = ground::pos::invalid();
        // The facing at the waypoint, when wp_yaw is set.
        float yaw = 0;
        ai::movementtype movementtype = ai::movement_ground;
        // Path length to the goal: 0 for the goal while a list is built,
        // -1 once set_waypoints installed it.
        float dist_to_target = 0;
        gtl::weak_ptr<uobject> path_point;
        ucover::cover_locker cover_lock;
        ucover::cover_locker search_lock;
        // The cover manager's pe link jumped to reach the waypoint.
        u16 link_idx = no_link;
        u16 flags = 0;
    };
    using waypoints_t = u_vector<waypoint>;
    // Routes hold at most this many waypoints (the list's 16-bit count).
    static constexpr u32 max_waypoints = 0xFFFF;

    explicit ai_path_manager(ai_animation& owner) : m_owner(&owner) {}
    ~ai_path_manager();
    ai_path_manager(const ai_path_manager&) = delete;
    ai_path_manager& operator=(const ai_path_manager&) = delete;

    base_brain_unit& brain() const;
    const ground::holder* graph() const;

    // The body stored, the path completed, then invalidate.
    void construct(const base_npc* body);
    // Every waypoint destroyed, the goal cleared; goal_neighborhood and
    // path_completed keep their values.
    void invalidate();
    void clear_target();
    // A non-zero type stamps start_time with the engine time.
    void goaltype(ai::goaltype t);
    // goalpos_set, the position plus target_offset.
    void goalpos(const _vector& p);
    // The node; when the graph accepts it also its point as goalpos.
    void goalnode(const ground::pos& n);
    bool validate_vertex_position(const ground::pos& p, _vector& out) const;
    static bool validate_vertex_position(const ground::graph& graph, const ground::pos& p, _vector& out);

    // The arrival direction's object; the direction from the route's goal
    // to it (zero when it is dead or the route empty).
    void goaldir(const gtl::weak_ptr<uobject>& object);
    // The arrival direction measured from `from`.
    _vector get_goaldir(const _vector& from) const;
    _vector get_goaldir_last() const;
    // The arrival speed in m/s (the speed target's motion along the
    // arrival direction, never below 0, plus a positive stored speed).
    float get_goalspeed(const _vector& from) const;
    // 20 degrees with an arrival direction or its object, 90 without.
    float get_max_arrival_delta() const;
    bool cur_waypoint_is_goal() const;

    // Install lists. A zero `reversed` means the list is in walking order
    // and is reversed in place first. The list is left empty (set and
    // append) or with no elements (prepend).
    void set_waypoints(waypoints_t& list, int is_goal, int reversed);
    void append_waypoints(waypoints_t& list, int reversed);
    void prepend_waypoints(waypoints_t& list, int reversed);
    static void invert_waypoints(waypoints_t& list);

    // The current waypoint passed (the goal only when forced); the brain
    // hears of a patrol point passed, and a point that waits (wp_wait)
    // starts the wait. An empty route changes nothing.
    void advance(int force);
    // The patrol point of waypoint `w` holds the body: the wait is drawn
    // from the point's range and wp_wait is cleared, so it is taken once.
    void begin_wait(waypoint& w, u32 now);
    // A patrol point's wait runs at engine time `now`.
    bool waiting(u32 now) const { return now < wait_until; }
    // Skips the waypoints the body has drifted past (never over a jump).
    void truncate_to_nearest_waypoint();
    // The running jump redirected to `cover`; an empty route changes
    // nothing.
    void update_cover_dest(const ucover::cover* cover);

    void force_path_completed() { path_completed = 1; }
    void force_path_not_completed() { path_completed = 0; }
    bool is_path_completed() const { return path_completed != 0; }

    // The active data (save games), in the record's key order. A
    // waypoint count past the 16-bit limit or past the data loads no
    // route and drops the goal, with a "!" line.
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out) const;

    // Saved object references: the entity id (0xFFFF none) and the live
    // entity of an id (empty for none).
    static u16 entity_id(const gtl::weak_ptr<uobject>& object);
    // The object when it is alive, else null.
    static const uobject* live(const gtl::weak_ptr<uobject>& object);
    // The yaw a cover faces (its compressed normal).
    static float cover_yaw(const ucover::cover& cover);
    // Where an object the goal aims at stands, faces and moves, as the
    // brain's view placed it this frame: its own update may be moving it on
    // another thread. An object the view does not hold (a marker) is read
    // as it stands.
    _vector seen_place(const uobject& object) const;
    _vector seen_forward(const uobject& object) const;
    _vec3<float> seen_velocity(const uobject& object) const;
    static gtl::weak_ptr<uobject> entity(u16 id);

    // ---- route building (ai_route_builder.cpp) ----
    // Each fills `list` goal first, ready for set_waypoints(list, 1, 1),
    // from the start point and node to the goal. False on failure, the
    // list perhaps partly filled (callers discard it). build_route empties
    // the list first; the others append.
    bool build_route(waypoints_t& list, const _vector& from, const ground::pos& from_node, const _vector& to,
                     const ground::pos& to_node, int cover_to_cover, int recreate, nav::search_budget budget,
                     int no_groups) const;
    // The goal is the node; `post` asks for process_after_path_find.
    bool build_node_route(waypoints_t& list, const _vector& from, const ground::pos& from_node,
                          const ground::pos& to_node, int post, nav::search_budget budget, int no_groups) const;
    // Between target0's cover and target1's (kind 9 both).
    bool build_cover_to_cover_route(waypoints_t& list, const _vector& from, const ground::pos& from_node,
                                    const ground::pos& to_node) const;
    // A route that ends at least `distance` metres from `danger`.
    bool build_away_route(waypoints_t& list, const _vector& from, const ground::pos& from_node,
                          const ground::pos& danger, float distance) const;
    // The waypoint's cover lock takes `cover` for the body with its
    // off-mesh reuse delay; a refused lock leaves it without. Always 1.
    int apply_cover(const gtl::weak_ptr<ucover::cover>& cover, waypoint& w, const uobject& self) const;
    // The agent filter of a query, its state written into `state`.
    nav::agent_filter avoid_cb(int ignore_static, route_filter& state) const;

    // ---- path conversion (ai_path_conversion.cpp) ----
    // A kit path becomes waypoints appended in travel order: one per
    // position, the ground's height changes along mesh steps, jump landings
    // over pe links (covers locked at both ends). `connection_count` is the
    // length of `connections` (null: none); steps past it are ground
    // steps. False, with a "!G" line, when a connection names no pe link.
    bool process_path(waypoints_t& list, const _vector& start, const nav::cPosition* positions,
                      const s32* connections, u32 connection_count, u32 count, int post, int no_groups) const;
    // A travel-order list cleaned: duplicates merged, patrol-point settings
    // carried along, facings filled, reversed goal first, distances to the
    // goal.
    void process_after_path_find(waypoints_t& list, const _vector& start) const;

    // ---- fields, in order ----
private:
    ai_animation* m_owner;

public:
    const base_npc* body = nullptr;

    u32 goaltype_value = ai::goal_none;
    u32 goaltype_set = 0;
    _vector goalpos_value = {0, 0, 0, 0};
    ground::pos goalnode_value = ground::pos::invalid();
    u32 goalpos_set = 0;
    // The movement goal's flags; 0x10: the goal has an arrival direction.
    u32 goalflags = 0;
    _vector target_offset = {0, 0, 0, 0};
    // When the goal type was set; all ones when unset.
    u32 start_time = 0xFFFFFFFF;
    float goal_tolerance = 0;
    float goal_stopping_dist = 0;
    float goal_neighborhood = 0;
    str_shared action;
    // Kinds 8 (object) and 9 (cover); for cover routes target0 is the
    // cover to leave, target1 the cover to reach.
    uskeleton::variant_t<6> target0;
    uskeleton::variant_t<6> target1;
    gtl::weak_ptr<uobject> goaldir_target;
    _vector goaldir_value = {0, 0, 0, 0};
    gtl::weak_ptr<uobject> goalspeed_target;
    float goalspeed = -1;
    waypoints_t waypoints;
    u32 path_completed = 1;
    // Changes whenever a new list of waypoints is installed, appended,
    // prepended or destroyed (not when the current one is passed): a
    // planner that names waypoints by index replans on a change.
    u32 route_serial = 0;
    // Engine ms at which the wait at the last patrol point passed ends; a
    // new goal ends it. Not saved: a walk loaded goes on from the nearest
    // point without the rest of its wait.
    u32 wait_until = 0;

    static constexpr u32 goal_has_direction = 0x10;

private:
    void destroy_waypoints();
    // The joint of an appended list merged into the route's goal.
    static bool same_place(const _vector& a, const _vector& b);
    void merge_into_list_end(waypoints_t& list);
    bool load_waypoints(u_archive& in, u16 version);
    const char* body_name() const;
};
