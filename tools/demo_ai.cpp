// Loads the demo level headless in the real engine, in this process. At
// the level's start the simple NPC "demo_simple" turns to face the player:
// its locomotion driver's motor is given the player as its target yaw each
// frame, as a task would, and the driver's frame step turns the body at its
// brain's turning speed until it faces the player within 0.05 rad. Then it
// says what its navigation graph holds: the shapes of its slots, the fixed
// obstacles of static_os and the connections between its regions. Then it
// stands a guard on the mesh (a body given the brain's navigation base),
// resolves its place and region, puts a scripted crate between it and the
// door and waits for the frame that applies it: the path to the door goes
// round the crate from then on. The guard's removal leaves no agent behind
// after the next frame. Then it counts the objects a vision with the player
// as viewer sees (its frustum pass and rays), and the vision passes that
// four guards due in one frame start (the frame's quota). Last it reads the hall's
// covers (four at the row of crates, a group, two links, two human combat
// covers), holds cover 2 in a locker for a body, and lets it go with a
// 3,000 ms reuse delay: another locker is refused until the engine's time
// has passed it. Last the level's squad "demo_squad", whose two guards
// joined it by their level data: the first hears the player's shot at the
// alert grade and the squad's sharing step has the second, which heard
// nothing, know where the player is; the first feels the player's bullet
// as a hit threat of type 4 and a hit record, which the sharing step gives
// the second; a second bullet kills it, and its mate, which has the body
// in view, records the corpse within the squad's next fast step
// (tools/lib/demo/npc/demo_squad_guards.h); then a squad member stands in the hall's fixed crate and the squad cannot close the
// crate's obstacle id (with the check set) until the member steps away.
// Last two guards see the player: each takes it for its enemy and asks
// the tactical manager for a cover; the frames' jobs run one search each
// (the nearenemy rate, 11 m at least from the player), so the first guard
// holds cover 2 and the second cover 3. The cover-link path from cover 0
// to cover 3 runs along the row's links, and the hall reaches the side room
// through the door's connection until the guards' squad closes the door.
// Last the simple NPC takes a point goal to the door with a scripted crate
// halfway: its route goes round the crate ("the guard's route to the door
// has N waypoints and goes round the crate"); then it takes cover 2 as a
// cover goal and walks there frame by frame until its path is completed
// ("the guard walked to cover 2 and stands in it"), its scripted motor
// braking before the crate's corner and never turning the body faster than
// its max_yaw_speed. Then the level's graph,
// hearing the patrol signal, walks it over the three patrol points until
// the path's end echoes "demo: patrol done" and it stands at the last one.
// Then it walks into cover 0 and jumps along the row's cover links to
// cover 3, the two covers of each jump held for it ("the guard jumped
// along the cover chain 0, 1, 2, 3, ...").
// Last the level's graph reloads soldier B's rifle, puts him on the
// gunner's mark and opens fire at the crate row in bursts until told to
// cease fire, when a set-enemy block locks the player as his enemy
// (tools/lib/demo/npc/demo_scripted_fire.h). Last the soldier fights the
// player from the demo's human combat cover: he walks there, enters it
// reloading, attacks and idles behind it, looks out once the player has
// gone out of sight and attacks him again when he comes back ("demo_ai:
// cover: goto_cover, enter_reload, attack, idle, lookout, attack",
// tools/lib/demo/npc/demo_cover_fight.h); holding the cover, the game is
// saved and loaded, and he must hold it again as saved, in the same pose,
// script and part ("demo_ai: cover: saved holding cover 1 ... and loaded
// back holding it the same"). Then soldier B, the player his enemy, picks
// a human combat cover by the threaded search and commits it ("demo_ai:
// demo_soldier_b's cover search ran on the task pool and committed cover
// N", tools/lib/demo/npc/demo_cover_search.h). Last the side room's
// search squad hears the player's shot from the room's far corner and
// searches for him there, as leader and follower, while the level graph
// echoes the search's begin and end ("demo_ai: search: ...",
// tools/lib/demo/npc/demo_squad_search.h). Last the step guard walks from
// the hall's corner to cover 2 in planned steps, each landing on its route
// ("demo_ai: the guard stepped to cover 2 in N steps",
// tools/lib/demo/npc/demo_step_walk.h).
// The exit status is 0 when all of it held.
//
// Run from a working folder of its own, with a fresh user data folder, as
// scripts/run.sh does:  demo_ai <folder of the demo packages>
// Only "!" lines of the log are shown; DEMO_AI_LOG=1 in the environment
// shows every line.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/ai_animation.h"
#include "ai/body_graph.h"
#include "ai/brain/ai_tactical_manager.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/brain/base_group_brain_unit.h"
#include "ai/brain_unit.h"
#include "ai/cover/ucover.h"
#include "ai/ground/ground_graph.h"
#include "ai/squads/brain_group_storage.h"
#include "ai/memory/memory_managers.h"
#include "ai/memory/sense_lists.h"
#include "ai/memory/vision_schedule.h"
#include "ai/memory/visibility.h"
#include "ai/motors/ai_motor.h"
#include "ai/nav/nav_kit.h"
#include "ai/nav_body.h"
#include "ai/nav_map_writer.h"
#include "ai/nav_service.h"
#include "ai/tasks/do_nothing_task.h"
#include "ai/tasks/patrol_path_task.h"
#include "core/log/log.h"
#include "core/threading/mutex.h"
#include "ai/vision/feel_vision.h"
#include "demo/demo_frames.h"
#include "demo/demo_player_walk.h"
#include "demo/npc/demo_cover_fight.h"
#include "demo/npc/demo_cover_search.h"
#include "demo/npc/demo_squad_search.h"
#include "demo/npc/demo_step_walk.h"
#include "demo/npc/demo_follow_walk.h"
#include "demo/npc/demo_scripted_fire.h"
#include "demo/npc/demo_squad_guards.h"
#include "game/startup/startup.h"
#include "level/demo/demo_patrol.h"
#include "level/level_writer.h"
#include "objects/base/base_npc.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The guard: a body of the type tables' first shape type with the brain's
// navigation base.
using guard_body = nav_map::walker;
using guard_brain = nav_map::nav_brain;

_vector point_of(const float p[3])
{
    return {p[0], p[1], p[2], 1};
}

bool level_running()
{
    return g_level && engine.state() == cengine::state_running && g_level->frames > 2;
}

bool report_graph(const ground::holder& graph)
{
    u32 shapes = 0;
    for (const ground::graph::internal_shape& s : graph.shapes())
        shapes += s.shape ? 1 : 0;
    const u32 obstacles = graph.static_os ? graph.static_os->getNumberOfAgents() : 0;
    const u32 connections = u32(graph.connections().size());
    std::printf("demo_ai: the navigation graph holds the hall: %u shapes, %u obstacle%s, %u connection%s\n", shapes,
                obstacles, obstacles == 1 ? "" : "s", connections, connections == 1 ? "" : "s");
    return shapes == graph.shapes().size() && shapes > 0 && obstacles == 1 && connections == 1;
}

// A scripted crate goes as an unloaded object goes: the graph forgets it
// first, since the agents of its obstacle name it by a plain pointer that a
// route search on a worker may follow until the next application step.
void drop_crate(ground::holder& graph, gtl::intrusive_ptr<guard_body>& crate)
{
    graph.on_object_unload(crate.get());
    crate.reset();
}

// The path's corners from the guard to the door; 0 when there is none.
u32 path_corners(const ground::holder& graph, const guard_body& guard, const guard_brain& brain,
                 const ground::pos& from)
{
    ground::pos door;
    if (!graph.position(door, point_of(nav_map::demo_door_point), 1.0f, nullptr, guard.move_shape(), 1, {}, -1.0f))
        return 0;
    // The guard's own agent stands in the move context: its filter skips it.
    nav::iPath* path =
        graph.find_shortest_path(guard.move_shape(), brain.slow_move_cc(), from, door, {}, {}, brain.slow_avoid_cb());
    const u32 corners = path ? path->size() : 0;
    if (path)
        path->destroy();
    return corners;
}

bool guard_round_the_crate(ground::holder& graph)
{
    // The level's own NPCs keep their agents on the mesh throughout.
    const u32 level_agents = graph.npc_os->getNumberOfAgents();
    gtl::intrusive_ptr<guard_body> guard(new guard_body);
    guard->xform.c = point_of(nav_map::demo_guard_position);
    auto brain = std::make_unique<guard_brain>();
    brain->reset(guard.get(), &graph);
    if (!vfx::demo_frames_until([&] { return guard->agent && graph.npc_os->includes(guard->agent); }, 20)) {
        std::printf("demo_ai: the guard has no agent on the mesh\n");
        return false;
    }
    guard->xform.c.x += 0.5f;
    brain->update_trackers();
    const ground::pos at = brain->ground_position();
    const u32 before = path_corners(graph, *guard, *brain, at);

    gtl::intrusive_ptr<guard_body> crate(new guard_body);
    crate->xform.c = point_of(nav_map::demo_scripted_crate);
    const float* half = nav_map::demo_scripted_crate_half;
    graph.static_obstacle_box(gtl::weak_ptr<uobject>(crate.get()), {0, 0, 0}, {half[0], half[1], half[2]}, 0, -1);
    const bool placed = vfx::demo_frames_until(
        [&] { return graph.static_thing_count() == 1 && graph.thing_move_os->includes(graph.thing(0).block_agent); },
        20);
    const u32 after = path_corners(graph, *guard, *brain, at);
    const bool round = placed && before == 2 && after > 2;
    if (at.valid() && round)
        std::printf("demo_ai: the guard stands on the mesh in region %d and the path to the door goes round the "
                    "crate\n",
                    brain->region());
    else
        std::printf("demo_ai: the guard at cell %d, region %d: %u corners before the crate, %u after\n", at.cell,
                    brain->region(), before, after);

    brain.reset();
    guard.reset();
    drop_crate(graph, crate);
    const bool gone = vfx::demo_frames_until(
        [&] { return graph.npc_os->getNumberOfAgents() == level_agents && graph.static_thing_count() == 0; }, 20);
    if (!gone)
        std::printf("demo_ai: the guard's agents stay on the mesh\n");
    return at.valid() && round && gone;
}

// A vision with the player as its viewer, as the pick-up's works: the
// objects the player's own query found become its candidates (here the
// level's objects of the view volume, and a body standing `ahead` metres
// before the player), and ray passes run until every item has had its ray.
// The passes run between frames with their rays on this thread (serial),
// so that they meet the world while no object updates.
u32 seen_by_player_vision(const cplayer& player, uobject& ahead)
{
    const vision_parameters p;
    const _vector eye = player.view_position(), direction = player.view_direction();
    const _vec3<float> at = {eye.x, eye.y, eye.z}, towards = {direction.x, direction.y, direction.z};
    feel::vision vision;
    vision.serial = true;
    if (!vision.frustum(&player, at, towards, p.range, p.bwd_range, p.fov) || !vision.add_candidate(ahead))
        return 0;
    // The player's pass: near 0.001, the cone of 90 degrees, ray flag 1; each
    // pass rays up to four items, the longest waiting first.
    for (u32 pass = 0; pass <= vision.candidates() / 4 + 1; ++pass)
        vision.process_frustum(&player, at, towards, 0.001f, 0.0f, 4, 1);
    u_vector<feel::vision::item> items;
    vision.copy_items(items);
    u32 seen = 0;
    for (const feel::vision::item& it : items)
        seen += it.object.get() && it.has(0, feel::vision::visible) ? 1 : 0;
    return seen;
}

bool report_player_vision()
{
    uobject* object = g_level->player();
    const cplayer* player = object ? object->dcast_cplayer() : nullptr;
    if (!player) {
        std::printf("demo_ai: the demo level has no player\n");
        return false;
    }
    // A body of the guard's kind 5 m before the player's eyes.
    gtl::intrusive_ptr<guard_body> ahead(new guard_body);
    const _vector eye = player->view_position(), direction = player->view_direction();
    ahead->xform.c = {eye.x + 5 * direction.x, player->xform.c.y, eye.z + 5 * direction.z, 1};
    ahead->bounding_box = {{-0.3f, 0, -0.3f, 1}, {0.3f, 1.8f, 0.3f, 1}};
    u32 seen = 0;
    (void)vfx::demo_frames_until([&] { return (seen = seen_by_player_vision(*player, *ahead)) > 0; }, 20);
    std::printf("demo_ai: the player's vision tracks %u objects in view\n", seen);
    return seen > 0;
}

// The simple NPC turns toward the player until it faces it; it starts
// facing away (+z, the player behind it to the left).
bool guard_faces_player()
{
    uobject* found = g_entities->e_find(vfx::demo_simple_id).get();
    base_brain_unit* brain = found ? found->base_brains() : nullptr;
    uobject* player = g_level->player();
    if (!brain || !brain->animation.motor || !player) {
        std::printf("demo_ai: the level has no guard with a driver, or no player\n");
        return false;
    }
    ai_animation& driver = brain->animation;
    ai_motor& motor = *driver.motor;
    const float away = std::fabs(ai_motor::wrap_difference(motor.target_yaw_target(player->xform.c, "demo_ai", 0),
                                                           base_npc::heading(found->xform)));
    const bool faced = vfx::demo_frames_until(
        [&] {
            motor.target_yaw_target_update(player->xform.c, "demo_ai", 0, -1);
            return driver.facing_target(0.05f) != 0;
        },
        5000);
    if (faced && away > 0.5f)
        std::printf("demo_ai: the guard turned to face the player\n");
    else
        std::printf("demo_ai: the guard %s the player (%.2f rad away at the start)\n", faced ? "faced" : "never faced",
                    away);
    return faced && away > 0.5f;
}

// Four guards' memories due in the same frame, one for a frustum pass and
// three for ray passes: the frame's quota starts one frustum and two ray
// passes, and the fourth guard waits in the ray queue (the level's own NPCs
// share the quota, which never grows beyond it). The passes run on this
// thread (serial), between frames.
bool report_vision_schedule()
{
    gtl::intrusive_ptr<guard_body> bodies[4];
    std::unique_ptr<base_memory_manager> memories[4];
    for (u32 i = 0; i < 4; ++i) {
        bodies[i] = new guard_body;
        memories[i] = std::make_unique<base_memory_manager>();
        memories[i]->construct(bodies[i].get());
        memories[i]->visual()->vision.serial = true;
    }
    vision_schedule::pass_counts counts;
    (void)vfx::demo_frames_until(
        [&] {
            const u32 now = engine.timing().engine_time();
            for (u32 i = 0; i < 4; ++i) {
                base_visual_memory_manager& visual = *memories[i]->visual();
                visual.next_frustum_time = i == 0 ? now : visual_memory_manager::unscheduled;
                visual.next_raycast_time = i == 0 ? visual_memory_manager::unscheduled : now;
                visual.try_update();
            }
            counts = vision_schedule::passes();
            return counts.frame == engine.frame();
        },
        20);
    std::printf("demo_ai: vision passes this frame: %u frustum, %u ray\n", counts.frustum, counts.ray);
    for (std::unique_ptr<base_memory_manager>& m : memories)
        m.reset();
    return counts.frustum == 1 && counts.ray == 2;
}

// A locker holds cover 2 for one body; after unlock(3000) another body's
// locker is refused until 3,000 ms of engine time have passed.
bool hold_cover_2()
{
    ucover::manager& covers = *ucover_manager;
    gtl::intrusive_ptr<guard_body> first(new guard_body), second(new guard_body);
    ucover::cover_locker mine, theirs;
    const bool held = mine.lock(covers.find(2), gtl::weak_ptr<uobject>(first.get()), 0, true);
    const u32 groups = covers.groups.size(), links = covers.links.size();
    std::printf("demo_ai: the hall has %u covers in %u group%s with %u link%s; cover 2 is %s\n", covers.covers.size(),
                groups, groups == 1 ? "" : "s", links, links == 1 ? "" : "s", held ? "held" : "free");
    if (covers.names.size() != 5 || covers.hccs.size() != 4)
        std::printf("demo_ai: the hall has %u cover names and %u human combat covers\n", covers.names.size(),
                    covers.hccs.size());
    mine.unlock(3000);
    const u32 free_at = engine.timing().engine_time() + 3000;
    const gtl::weak_ptr<uobject> other(second.get());
    const bool refused = !theirs.lock(covers.find(2), other, 0, true);
    vfx::demo_frames_until([&] { return engine.timing().engine_time() >= free_at; }, 5000);
    const bool taken = theirs.lock(covers.find(2), other, 0, true);
    theirs.unlock(0);
    if (refused && taken)
        std::printf("demo_ai: another locker is refused cover 2 until its 3000 ms have passed\n");
    else
        std::printf("demo_ai: after unlock(3000) another locker was %s, then %s\n", refused ? "refused" : "let in",
                    taken ? "let in" : "refused");
    // The row's four covers, the far one and the side room's two; the row's
    // three links and the side room's search link; the named five.
    return held && groups == 1 && links == 4 && covers.covers.size() == 7 && covers.names.size() == 5 &&
           covers.hccs.size() == 4 && refused && taken;
}

// ---- the demo squad -------------------------------------------------------------------

// A guard of the demo squad: the player is its enemy and its threat.
class squad_guard : public nav_map::walker_kind {
public:
    explicit squad_guard(const uobject* player) : m_player(player) {}
    bool is_enemy(const uobject* other) const override { return other == m_player; }
    bool is_threat(const uobject* other) const override { return other && other != this; }

private:
    const uobject* m_player;
};

// A demo squad member's brain as the squad sees it: the graph it stands on
// and how often it was told of a closed obstacle.
class squad_brain_news final : public squad_unit {
public:
    explicit squad_brain_news(const ground::holder* graph) : m_graph(graph) {}
    const ground::holder* squad_ground_holder() const override { return m_graph; }
    void squad_obstacle_add(u8) override { ++closed; }
    void squad_obstacle_remove(u8) override {}
    void squad_cover_group_add(u8) override {}
    void squad_cover_group_remove(u8) override {}
    u32 closed = 0;

private:
    const ground::holder* m_graph;
};

// A guard standing on the mesh where its position resolves.
class grounded_guard final : public squad_guard {
public:
    grounded_guard(const uobject* player, const ground::holder& graph) : squad_guard(player), m_graph(graph) {}
    bool ground_data_light(ground::pos& at, int& region) const override
    {
        region = 0;
        return m_graph.position(at, {xform.c.x, xform.c.y, xform.c.z, 1}, 1.0f, nullptr, move_shape(), 1, {}, -1.0f);
    }

private:
    const ground::holder& m_graph;
};

// The squad closes the crate's obstacle id for its path searches: with the
// check set it fails while a member stands at the crate, and closes once
// the member stepped away.
bool squad_closes_the_crate(const ground::holder& graph)
{
    uobject* player = g_level->player();
    const u8 id = graph.obstacle_id("crate");
    if (!player || !graph.obstacle_valid(id))
        return false;
    gtl::intrusive_ptr<grounded_guard> guard(new grounded_guard(player, graph));
    guard->xform.c = point_of(nav_map::demo_crate_obstacle);
    squad_brain_news news(&graph);
    gtl::intrusive_ptr<brain_unit_group> squad = base_group_brain_unit::make(str_shared("demo_squad"));
    if (!squad->members().add(guard.get(), &news))
        return false;
    const int refused = squad->add_obstacle(id, 1);
    guard->xform.c.x += 3.0f;
    const int closed = squad->add_obstacle(id, 1);
    const bool squad_contexts = squad->pathfind_cc(&graph) != graph.pathfind_cc;
    (void)squad->remove_obstacle(id);
    squad->destroy_ccs();
    if (refused || !closed || news.closed != 1 || !squad_contexts) {
        std::printf("demo_ai: demo_squad closing the crate: with a member in it %d, away %d, told %u\n", refused,
                    closed, news.closed);
        return false;
    }
    std::printf("demo_ai: demo_squad cannot close the crate's obstacle while a member stands in it\n");
    return true;
}

// ---- the guards' covers -----------------------------------------------------------------

// A guard's brain: it keeps 11 m at least from its enemy when it takes
// cover.
class cover_guard_brain final : public base_brain_unit {
public:
    void add_tasks() override { tasks.add_task(&idle); }
    float attack_min_distance() const override { return 11.0f; }
    class do_nothing_task idle{true};
};

class cover_guard_kind : public nav_map::walker_kind {
public:
    base_brain_unit* base_brains() override { return brain; }
    base_brain_unit* brain = nullptr;
};
using cover_guard = uobject_t<cover_guard_kind, 1, 25>;

u16 cover_id_of(const gtl::weak_ptr<ucover::cover>& held)
{
    const ucover::cover* c = held.get();
    return c ? c->cover_id : ucover::cover::no_id;
}

// The chain's covers from cover 0 to cover 3 for the first guard.
bool report_cover_path(const ground::holder& graph, const uobject& guard)
{
    u_vector<const ucover::link*> path;
    const _vector from = guard.xform.c;
    const bool found = graph.find_coverlink_path(from, ucover_manager->find(0), ucover_manager->find(3), &path, &guard,
                                                 nullptr, nullptr, {}, 0, 0xFF, {});
    std::vector<u16> through;
    for (u32 i = path.size(); i-- > 1;)
        through.push_back(cover_id_of(path[i]->to.object_nolink()));
    const bool along = found && through == std::vector<u16>{1, 2};
    if (along)
        std::printf("demo_ai: the cover-link path from cover 0 to cover 3 runs through covers 1 and 2\n");
    else
        std::printf("demo_ai: the cover-link path from cover 0 to cover 3: %s, %u links\n", found ? "found" : "none",
                    path.size());
    return along;
}

// The hall (region 0) reaches the side room (region 1) through the door
// until the guard's squad closes the door's obstacle id.
bool report_door(ground::holder& graph, cover_guard_brain& brain)
{
    gtl::intrusive_ptr<brain_unit_group> squad = base_group_brain_unit::make(str_shared("demo_guards"));
    if (!squad->members().add(brain.owner(), &brain))
        return false;
    const u8 door = u8(nav_map::demo_door_obstacle);
    const bool open = brain.accessible(0, 1, 0, 0, {});
    const bool closed = squad->add_obstacle(door, 0) && !brain.accessible(0, 1, 0, 0, {});
    (void)squad->remove_obstacle(door);
    squad->destroy_ccs();
    if (open && closed)
        std::printf("demo_ai: the hall reaches the side room through the door until the squad closes it\n");
    else
        std::printf("demo_ai: the hall reaches the side room: %s; with the door closed for the squad: %s\n",
                    open ? "yes" : "no", closed ? "no" : "yes");
    (void)graph;
    return open && closed;
}

bool guards_choose_covers(ground::holder& graph)
{
    uobject* player = g_level->player();
    if (!player)
        return false;
    gtl::intrusive_ptr<cover_guard> bodies[2] = {new cover_guard, new cover_guard};
    cover_guard_brain brains[2];
    for (u32 i = 0; i < 2; ++i) {
        bodies[i]->xform.c = {vfx::demo_row_position[0] + 2.0f * float(i), 0, vfx::demo_row_position[2] - 3, 1};
        bodies[i]->brain = &brains[i];
        brains[i].construct(bodies[i].get(), &graph);
    }
    // They see the player: it becomes their enemy, and each asks for cover.
    u32 registered = 0;
    for (cover_guard_brain& brain : brains) {
        brain.enemy = gtl::weak_ptr<uobject>(player);
        registered += ai_tactical_manager::instance().register_cover_find(brain.owner()) ? 1 : 0;
    }
    (void)vfx::demo_frames_until([&] { return brains[0].cover().get() && brains[1].cover().get(); }, 200);
    const u16 first = cover_id_of(brains[0].cover()), second = cover_id_of(brains[1].cover());
    const bool chosen = registered == 2 && first == 2 && second == 3;
    if (chosen)
        std::printf("demo_ai: the guards chose covers 2 and 3\n");
    else
        std::printf("demo_ai: the guards chose covers %u and %u (%u registered)\n", first, second, registered);
    const bool path = report_cover_path(graph, *bodies[0]);
    const bool door = report_door(graph, brains[0]);
    for (cover_guard_brain& brain : brains) {
        brain.cover_lock.unlock(0);
        brain.destroy();
    }
    return chosen && path && door;
}

// The simple NPC's brain is bound to the level's graph (the game does not
// bind its NPCs yet) and given a point goal to the door with a scripted
// crate halfway: its driver's route goes round the crate, ends at the door
// with its goal waypoint and is counted.
bool route_to_the_door(ground::holder& graph)
{
    uobject* found = g_entities->e_find(vfx::demo_simple_id).get();
    base_npc* npc = found ? found->dcast_base_npc() : nullptr;
    base_brain_unit* brain = found ? found->base_brains() : nullptr;
    if (!npc || !brain) {
        std::printf("demo_ai: the level has no guard with a brain\n");
        return false;
    }
    brain->reset(npc, &graph);
    const _vector start = npc->xform.c, door = point_of(nav_map::demo_door_point);
    gtl::intrusive_ptr<guard_body> crate(new guard_body);
    crate->xform.c = {(start.x + door.x) * 0.5f, 0, (start.z + door.z) * 0.5f, 1};
    const float* half = nav_map::demo_scripted_crate_half;
    graph.static_obstacle_box(gtl::weak_ptr<uobject>(crate.get()), {0, 0, 0}, {half[0], half[1], half[2]}, 0, -1);
    const bool placed = vfx::demo_frames_until(
        [&] {
            return npc->agent && graph.npc_os->includes(npc->agent) && graph.static_thing_count() == 1 &&
                   graph.thing_path_os->includes(graph.thing(0).cost_agent);
        },
        20);
    ai_animation& driver = brain->animation;
    ai_movement_goal goal;
    goal.type = ai::goal_point;
    goal.pos = door;
    const int ok = placed ? driver.goal(goal, 0) : 0;
    const ai_path_manager::waypoints_t& route = driver.path_manager.waypoints;
    // Round the crate: a waypoint off the straight line by more than the
    // crate's half depth.
    const float lx = door.x - start.x, lz = door.z - start.z, length = std::sqrt(lx * lx + lz * lz);
    float widest = 0;
    for (const ai_path_manager::waypoint& w : route)
        widest = std::max(widest, std::fabs((w.pos.x - start.x) * lz - (w.pos.z - start.z) * lx) / length);
    const bool at_door = route.size() != 0 && (route[0].flags & ai_path_manager::waypoint::wp_goal) &&
                         std::fabs(route[0].pos.x - door.x) < 0.05f && std::fabs(route[0].pos.z - door.z) < 0.05f;
    const bool round = ok && at_door && widest > half[2];
    if (round)
        std::printf("demo_ai: the guard's route to the door has %u waypoints and goes round the crate\n", route.size());
    else
        std::printf("demo_ai: the guard's route to the door: goal %d, %u waypoints, %.2f m off the line\n", ok,
                    route.size(), widest);
    driver.clear_goal(0, 0);
    drop_crate(graph, crate);
    return round;
}

// A goal of `type` from cover `from` to cover `to` (both the same for a
// walk into a cover).
ai_movement_goal goal_between(ai::goaltype type, const gtl::weak_ptr<ucover::cover>& from,
                              const gtl::weak_ptr<ucover::cover>& to)
{
    ai_movement_goal goal;
    goal.type = type;
    goal.pos = to.get()->position;
    goal.target0.assign(from);
    goal.target1.assign(to);
    return goal;
}

// Frames until the driver's goal is done, at most `limit`.
bool frames_until_completed(ai_animation& driver, int limit)
{
    return vfx::demo_frames_until(
        [&] { return driver.path_manager.goaltype_value == ai::goal_none && driver.path_manager.is_path_completed(); },
        limit);
}

// What one walk's frames showed: its top speed, its speed nearest each
// corner of the route, and its fastest turn against the body's turning
// speed.
struct walk_record {
    std::vector<_vector> corners;
    std::vector<float> corner_dist, corner_speed;
    float fastest = 0;
    // The largest yaw step of a frame over max_yaw_speed x the frame's time.
    float turn_share = 0;
    float last_yaw = 0;
    u32 last_time = 0;

    // The route's corners: its waypoints between the body and the goal
    // (index 0 is the goal).
    void start(const ai_path_manager::waypoints_t& route, const uobject& body)
    {
        for (u32 i = 1; i < route.size(); ++i)
            corners.push_back(route[i].pos);
        corner_dist.assign(corners.size(), 1e9f);
        corner_speed.assign(corners.size(), 0.0f);
        last_yaw = base_npc::heading(body.xform);
        last_time = engine.timing().engine_time();
    }
    void frame(const uobject& body, const _vector& velocity, float max_yaw_speed)
    {
        const float v = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
        fastest = std::max(fastest, v);
        for (size_t i = 0; i < corners.size(); ++i) {
            const float dx = body.xform.c.x - corners[i].x, dz = body.xform.c.z - corners[i].z;
            const float d = std::sqrt(dx * dx + dz * dz);
            if (d < corner_dist[i])
                corner_dist[i] = d, corner_speed[i] = v;
        }
        const u32 now = engine.timing().engine_time();
        const float yaw = base_npc::heading(body.xform);
        const float dt = float(now - last_time) * 0.001f;
        if (dt > 0 && max_yaw_speed > 0)
            turn_share = std::max(turn_share, std::fabs(ai_motor::wrap_difference(yaw, last_yaw)) / (max_yaw_speed * dt));
        last_yaw = yaw, last_time = now;
    }
    // The body passed within 0.5 m of a corner at less than 90 % of its top
    // speed: it braked for the turn.
    bool slowed_at_a_corner() const
    {
        for (size_t i = 0; i < corners.size(); ++i)
            if (corner_dist[i] < 0.5f && corner_speed[i] < 0.9f * fastest)
                return true;
        return false;
    }
};

// The simple NPC is given the first guard's chosen cover, cover 2, as a
// cover goal: its driver walks the route frame by frame until the path is
// completed, and it stands within the cover's radius. The scripted motor
// plans the walk: it slows before the crate's corner and never turns the
// body faster than its brain's max_yaw_speed.
bool walk_to_cover_2()
{
    uobject* found = g_entities->e_find(vfx::demo_simple_id).get();
    base_brain_unit* brain = found ? found->base_brains() : nullptr;
    const gtl::weak_ptr<ucover::cover> cover = ucover_manager->find(2);
    if (!brain || !cover.get())
        return false;
    ai_animation& driver = brain->animation;
    const int ok = driver.goal(goal_between(ai::goal_cover, cover, cover), 0);
    const u32 waypoints = driver.path_manager.waypoints.size();
    const u32 started = engine.timing().engine_time();
    walk_record walk;
    walk.start(driver.path_manager.waypoints, *found);
    const bool done = ok && vfx::demo_frames_until(
                                [&] {
                                    walk.frame(*found, driver.cur_vel, brain->max_yaw_speed());
                                    return driver.path_manager.goaltype_value == ai::goal_none &&
                                           driver.path_manager.is_path_completed();
                                },
                                3000);
    const float took = float(engine.timing().engine_time() - started) * 0.001f;
    const _vector at = found->xform.c, c = cover.get()->position;
    const float off = std::sqrt((at.x - c.x) * (at.x - c.x) + (at.z - c.z) * (at.z - c.z));
    const bool in = done && off <= std::max(0.25f, cover.get()->radius_metres());
    if (in)
        std::printf("demo_ai: the guard walked to cover 2 and stands in it\n"
                    "demo_ai: the guard's walk to cover 2 took %.1f s at most %.2f m/s\n",
                    double(took), double(walk.fastest));
    else
        std::printf("demo_ai: the guard's walk to cover 2: goal %d, %u waypoints, %s, %.2f m off\n", ok, waypoints,
                    done ? "completed" : "not completed", off);
    const bool planned = walk.slowed_at_a_corner() && walk.turn_share <= 1.01f;
    if (planned)
        std::printf("demo_ai: the guard slowed before the crate's corner and never turned faster than it can\n");
    else
        std::printf("demo_ai: the guard's walk to cover 2: %zu corners, nearest %.2f m at %.2f m/s, turns at %.2f of "
                    "its turning speed\n",
                    walk.corners.size(), walk.corners.empty() ? -1.0 : double(walk.corner_dist[0]),
                    walk.corners.empty() ? 0.0 : double(walk.corner_speed[0]), double(walk.turn_share));
    return in && planned;
}

// The simple NPC walks into cover 0, the first of the row, and takes the
// cover-ex goal from there to cover 3: its jump script holds the row's
// three links, and frame by frame it jumps from cover to cover, the two
// covers of each jump held for it while it jumps, until it lands in cover
// 3, the path completed. Each cover it jumped from is free again and
// closed to others for its reuse delay from when it left it. Its graph,
// which the jumps need, then gives way to its level's direct player again.
struct chain_jump {
    const ucover::cover* from = nullptr;
    const ucover::cover* to = nullptr;
    bool both_held = false;
    u32 left_at = 0;
};

bool jumps_held_and_closed(const std::vector<chain_jump>& jumps, const uobject& body, u32 delay)
{
    bool kept = jumps.size() == 3;
    for (u32 i = 0; kept && i < jumps.size(); ++i) {
        const chain_jump& j = jumps[i];
        kept = j.both_held && j.from == ucover_manager->find(u16(i)).get() &&
               j.to == ucover_manager->find(u16(i + 1)).get() && j.from->owner.get() != &body &&
               j.from->next_lock + 100 >= j.left_at + delay;
    }
    return kept;
}

bool jump_the_cover_chain()
{
    uobject* found = g_entities->e_find(vfx::demo_simple_id).get();
    base_brain_unit* brain = found ? found->base_brains() : nullptr;
    const gtl::weak_ptr<ucover::cover> first = ucover_manager->find(0), last = ucover_manager->find(3);
    if (!brain || !first.get() || !last.get())
        return false;
    ai_animation& driver = brain->animation;
    base_npc* body = found->dcast_base_npc();
    if (!body || !vfx::run_skeleton_graph(*body)) {
        std::printf("demo_ai: the guard's skeleton runs no graph for its jumps\n");
        return false;
    }
    const bool in_first =
        driver.goal(goal_between(ai::goal_cover, first, first), 0) && frames_until_completed(driver, 3000);
    const int ok = in_first ? driver.goal(goal_between(ai::goal_cover_ex, first, last), 0) : 0;
    const u32 links = driver.jump_script.size();
    std::vector<chain_jump> jumps;
    const auto held = [&](const ucover::cover* c) { return c && c->owner.get() == found; };
    const bool done = ok && vfx::demo_frames_until(
                                [&] {
                                    if (driver.jump_script.size() != 0) {
                                        ucover::link* current = driver.jump_script.back();
                                        const ucover::cover* from = current->from.object().get();
                                        const ucover::cover* to = current->to.object().get();
                                        if (jumps.empty() || jumps.back().to != to)
                                            jumps.push_back({from, to, held(from) && held(to),
                                                             engine.timing().engine_time()});
                                    }
                                    return driver.path_manager.goaltype_value == ai::goal_none &&
                                           driver.path_manager.is_path_completed();
                                },
                                600);
    const _vector at = found->xform.c, c = last.get()->position;
    const float off = std::sqrt((at.x - c.x) * (at.x - c.x) + (at.z - c.z) * (at.z - c.z));
    const u32 delay = found->offmesh_inter_reuse_delay();
    const bool landed = done && off <= std::max(0.25f, last.get()->radius_metres());
    const bool kept = landed && jumps_held_and_closed(jumps, *found, delay);
    // The level's save later in the run must hold the players the loaded
    // level's guard has.
    vfx::end_skeleton_graph(*body);
    if (kept)
        std::printf("demo_ai: the guard jumped along the cover chain 0, 1, 2, 3, each pair held while it jumped, "
                    "the covers it left closed for %u ms\n",
                    delay);
    else
        std::printf("demo_ai: the guard's jumps along the cover chain: in cover 0 %s, goal %d, %u links, %zu jumps "
                    "seen, %s, %.2f m off cover 3\n",
                    in_first ? "yes" : "no", ok, links, jumps.size(), done ? "completed" : "not completed", off);
    return kept;
}

std::atomic<int> s_patrol_done{0};
std::atomic<int> s_marker_reached{0};

void count_patrol_lines(const char* line)
{
    if (std::strstr(line, vfx::demo_patrol_marker_reached))
        ++s_marker_reached;
    if (std::strstr(line, vfx::demo_patrol_done))
        ++s_patrol_done;
}

// The level's graph sends the simple NPC to the marker by the crates when
// it hears the patrol signal (its goto-target block, "success" echoed),
// then walks it over its three patrol points: its play-patrol-path block
// hands the walk to the guard's patrol task, the guard stands at each
// point for the point's wait, and the path's end echoes "demo: patrol
// done". The guard then
// stands at the last point, facing the point's direction.
struct patrol_watch {
    // Engine ms the guard stood still (under a centimetre a frame) within
    // reach of each point.
    u32 stood_ms[3] = {};
    u32 last_time = 0;
    _vector last_at = {0, 0, 0, 0};
    // How near the guard was to the marker when the goto block reported.
    float marker_off = -1;

    void sample(const uobject& guard, u32 now)
    {
        const _vector at = guard.xform.c;
        const float mx = at.x - last_at.x, mz = at.z - last_at.z;
        const bool still = last_time && mx * mx + mz * mz < 0.01f * 0.01f;
        const u32 step = last_time ? now - last_time : 0;
        last_time = now;
        last_at = at;
        if (marker_off < 0 && s_marker_reached.load() > 0) {
            const float* m = vfx::demo_patrol_marker;
            marker_off = std::sqrt((at.x - m[0]) * (at.x - m[0]) + (at.z - m[2]) * (at.z - m[2]));
        }
        for (int i = 0; i < 3; ++i) {
            const float* p = vfx::demo_patrol_points[i];
            const float dx = at.x - p[0], dz = at.z - p[2];
            if (still && dx * dx + dz * dz <= 0.8f * 0.8f)
                stood_ms[i] += step;
        }
    }
};

bool patrol_waits_kept(const patrol_watch& watch)
{
    bool kept = true;
    for (int i = 0; i < 3; ++i) {
        std::printf("demo_ai: the guard stood %u ms at patrol point %d (wait %u-%u ms)\n", watch.stood_ms[i], i,
                    vfx::demo_patrol_waits_ms[i][0], vfx::demo_patrol_waits_ms[i][1]);
        // A frame's time at either end of the wait may fall outside it.
        kept = kept && watch.stood_ms[i] + 100 >= vfx::demo_patrol_waits_ms[i][0];
    }
    return kept;
}

bool walk_the_patrol()
{
    uobject* found = g_entities->e_find(vfx::demo_simple_id).get();
    base_brain_unit* brain = found ? found->base_brains() : nullptr;
    if (!brain || !brain->patrol_path_task()) {
        std::printf("demo_ai: the guard has no patrol task\n");
        return false;
    }
    // The player stands on the guard's way from the marker to the first
    // point, and a walker stops at his body (routes do not plan round
    // him): he steps 3 m aside while the guard walks, and back after.
    uobject* object = g_level->player();
    cplayer* player = object ? object->dcast_cplayer() : nullptr;
    const _vec3<float> stood = player ? _vec3<float>{player->xform.c.x, player->xform.c.y, player->xform.c.z}
                                      : _vec3<float>{};
    const _vec3<float> ahead = player ? _vec3<float>{player->xform.k.x, 0, player->xform.k.z} : _vec3<float>{};
    const _vec3<float> aside = {stood.x + 3, stood.y, stood.z};
    if (player)
        vfx::place_player(*player, aside, {aside.x + ahead.x, aside.y, aside.z + ahead.z});
    log_add_callback(count_patrol_lines);
    g_level->signal(str_shared(vfx::demo_patrol_signal), nullptr, 0);
    patrol_watch watch;
    const bool done = vfx::demo_frames_until(
        [&] {
            watch.sample(*found, engine.timing().engine_time());
            return s_patrol_done.load() > 0;
        },
        6000);
    if (player)
        vfx::place_player(*player, stood, {stood.x + ahead.x, stood.y, stood.z + ahead.z});
    const float* last = vfx::demo_patrol_points[2];
    const _vector at = found->xform.c;
    const float off = std::sqrt((at.x - last[0]) * (at.x - last[0]) + (at.z - last[2]) * (at.z - last[2]));
    const float* facing = vfx::demo_patrol_last_facing;
    const float along = found->xform.k.x * facing[0] + found->xform.k.z * facing[2];
    const bool marked = s_marker_reached.load() == 1 && watch.marker_off >= 0 && watch.marker_off <= 1.0f;
    if (marked)
        std::printf("demo_ai: the goto-target block sent the guard to the marker by the crates (success)\n");
    else
        std::printf("demo_ai: the guard's goto: %d successes, %.2f m from the marker\n", s_marker_reached.load(),
                    watch.marker_off);
    const bool waited = patrol_waits_kept(watch);
    const bool there = marked && done && off <= 1.0f && along >= 0.94f && waited;
    if (there)
        std::printf("demo_ai: the guard walked its patrol (demo: patrol done), waited at each point and stands at "
                    "the last one facing its way\n");
    else
        std::printf("demo_ai: the guard's patrol: %s, %.2f m from the last point, facing %.2f along its way\n",
                    done ? "done" : "not done", off, along);
    return there;
}

int run()
{
    vediroz_initialize();
    if (!vfx::demo_frames_until(level_running, 20000)) {
        std::printf("demo_ai: the demo level did not start\n");
        return 1;
    }
    bool whole = guard_faces_player();
    ground::holder* graph = uai::navigation_service::instance().get_ground_holder();
    if (!graph || !graph->mesh)
        std::printf("demo_ai: the demo level has no navigation mesh\n");
    else
        whole = report_graph(*graph) && guard_round_the_crate(*graph) && whole;
    whole = report_player_vision() && whole;
    whole = report_vision_schedule() && whole;
    whole = hold_cover_2() && whole;
    whole = vfx::demo_squad_hears_the_shot() && whole;
    whole = vfx::demo_squad_finds_the_body() && whole;
    if (graph && graph->mesh) {
        whole = squad_closes_the_crate(*graph) && whole;
        whole = guards_choose_covers(*graph) && whole;
        whole = route_to_the_door(*graph) && whole;
        whole = walk_to_cover_2() && whole;
        whole = walk_the_patrol() && whole;
        whole = jump_the_cover_chain() && whole;
    }
    // Soldier A follows while the hall is calm: soldier B's fire from here
    // on would call it into the fight.
    whole = vfx::print_demo_follow(vfx::run_demo_follow(400)) && whole;
    whole = vfx::print_demo_scripted_fire(vfx::run_demo_scripted_fire(3000)) && whole;
    whole = vfx::print_demo_cover_fight(vfx::run_demo_cover_fight(1500)) && whole;
    whole = vfx::print_demo_cover_save(vfx::run_demo_cover_save(500)) && whole;
    whole = vfx::print_demo_cover_search(vfx::run_demo_cover_search(300)) && whole;
    whole = vfx::print_demo_squad_search(vfx::run_demo_squad_search(180000)) && whole;
    // The hall's walks to and fights from its covers are over: cover 2 is
    // free for the step guard.
    whole = vfx::print_demo_step_walk(vfx::run_demo_step_walk(3000)) && whole;
    console()->execute("quit");
    vfx::demo_frames_until([] { return false; }, 3);
    return whole ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    vfx::demo_main(argc, argv, "demo_ai <folder of the demo packages>", "DEMO_AI_LOG", run);
}
