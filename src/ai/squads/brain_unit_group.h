#pragma once
// brain_unit_group: the squad of brains that share a name. Brains join it
// by their group name (base_brain_unit::add_to_group) and leave it when
// they unload; the level's storage (brain_group_storage.h) finds it by
// name and keeps it while a member holds it (a counted pointer).
//
// The member table holds up to 32 members, one record each, and a
// combat-member mask with one bit per member index; the flag that says the
// list of combat members is up to date is cleared by whoever changes the
// mask, so that the list is rebuilt from it. A member's bit is 1 shifted
// by its index: a member leaving closes the gap (the later members move
// down one), and the combat mask and every mask of the squad's pooled
// memory (agent_memory.h) and every corpse's mask (agent_corpse.h) close
// it too.
//
// Threads: the member table on the game thread that updates the members;
// no lock. The pooled memory as agent_memory.h says.

#include "ai/squads/agent_corpse.h"
#include "ai/squads/agent_explosive.h"
#include "ai/squads/agent_location.h"
#include "ai/squads/agent_manager.h"
#include "ai/squads/agent_memory.h"
#include "core/containers/sbitarray.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"

class u_archive;
class uobject;
namespace ground {
class graph;
class holder;
} // namespace ground
namespace nav {
class iCollisionContext;
class iObstacleSet;
} // namespace nav
namespace uai {
class brain_unit;
} // namespace uai
namespace ucover {
class cover;
} // namespace ucover

// What a squad asks of a member's brain (the brain gives itself when it
// joins): the navigation graph it stands on (null: none), the news of
// the obstacles the squad closes or opens, of the cover groups it allows
// or forbids and of the danger locations meant for it, and the brain that
// answers for its covers (null: none).
class squad_unit {
public:
    virtual const ground::holder* squad_ground_holder() const = 0;
    virtual void squad_obstacle_add(u8 id) = 0;
    virtual void squad_obstacle_remove(u8 id) = 0;
    virtual void squad_cover_group_add(u8 id) = 0;
    virtual void squad_cover_group_remove(u8 id) = 0;
    virtual void squad_danger_location_add(danger_location& location) { (void)location; }
    virtual uai::brain_unit* squad_brain() { return nullptr; }

protected:
    ~squad_unit() = default;
};

// One member of a squad: the member's body and brain first, then what the
// squad tells it: the nearest corpse of a squad mate it noticed (the time
// of that death, set when it is news), the nearest explosive it sees (its
// registration time, set every step it sees one; the member's brain takes
// either news at its next heavy update and clears it), the cover its brain
// holds, and its part in the squad's search of a lost enemy: its role and
// the engine time (ms, 0: none) its role was last given or ended
// (human_group_brain_unit.h).
struct squad_member {
    gtl::weak_ptr<uobject> object;
    squad_unit* unit = nullptr;
    gtl::weak_ptr<uobject> corpse;
    u32 corpse_time = 0;
    u8 corpse_news = 0;
    gtl::weak_ptr<uobject> explosive;
    u32 explosive_time = 0;
    u8 explosive_news = 0;
    gtl::weak_ptr<ucover::cover> cover;
    u32 search_role = 0;
    u32 search_time = 0;
    u32 spare = 0;
};

class agent_manager_member : public agent_manager {
public:
    static constexpr u32 max_members = 32;
    static constexpr u32 no_index = 0xFFFFFFFF;

    // False when the table is full or the object is a member already.
    bool add(uobject* owner, squad_unit* unit = nullptr);
    // The member's record leaves and the later ones move down one; the
    // combat mask, the pooled memory's masks and the corpses' masks close
    // the gap. An object that is not a member changes nothing.
    void remove_member(const uobject* owner);
    // The index of the member's record, or no_index.
    u32 index_of(const uobject* owner) const;
    squad_member* find(const uobject* owner);
    u32 size() const { return members.size(); }

    // Each member's on_members_removed, in table order.
    void notify_members_removed();
    // Sets or clears the member's combat bit; a change of the mask clears
    // combat_members_valid. A body that is not a member changes nothing.
    void combat_member(const uobject* owner, bool on);

    // Nothing: the squad's slow step asks it.
    void update() {}

    u_vector<squad_member> members;
    u32 combat_mask = 0;
    bool combat_members_valid = false;
};

// The squad: its members, its pooled memory, the cover groups it allows
// and forbids, the obstacle ids it closed with its own obstacle set and
// collision contexts, and its two update steps:
// the fast one (update5, every 200 ms: the memory's sharing) and the slow
// one (update1, every 1,000 ms), run by the registry as one task-pool job
// of the squad when either is due (brain_group_storage.h).
//
// Threads: members join and leave on the game thread. A member leaving
// while the game frame runs is queued under the removal lock and taken out
// by pre_update, on the game thread before the squad's job is queued; the
// job (update) runs on a task-pool worker while no member joins or
// leaves, and the frame waits for it (the entity registry's pending-job
// counter) before the next pre_update.
//
// Obstacles: the squad gets its own obstacle set and five contexts (static,
// move, pathfind, scripted pathfind, direction pathfind) at its first
// closed obstacle; each context is the graph's of the same role plus the
// set, and the members' path searches and moves use them. Closing an
// obstacle id puts the agents of the graph's fixed obstacle records of that
// id into the set (the first 256 records: one agent bit each). Every change
// reaches the kit through the graph's queues (ground_graph.h). The squad
// keeps the graph its contexts came from and releases them through it.
// Game thread.
class brain_unit_group : public gtl::intrusive_base {
public:
    static constexpr u32 fast_period = 200, slow_period = 1000;
    using id_bits = sbitarray<256>;

    explicit brain_unit_group(const str_shared& name) : name(name) {}
    // destroy() when construct was not undone.
    virtual ~brain_unit_group();

    // The five managers made through the factories in the order memory,
    // members, locations, corpses, explosives; both update times and both
    // cover-group sets zeroed. A second construct starts over.
    brain_unit_group* construct();
    // The managers deleted in the same order (each pointer cleared first),
    // then the collision contexts released.
    virtual void destroy();
    bool constructed() const { return m_members != nullptr; }

    // The squad brain's answers for member `member`: whether it sees obj,
    // whether obj counts as alive for it, whether it notices the corpse
    // obj unseen.
    virtual bool visible(const squad_member& member, uobject* obj) const = 0;
    virtual bool alive(const squad_member& member, uobject* obj) const = 0;
    virtual bool force_detect_corpse(const squad_member& member, uobject* obj) const = 0;

    str_shared name;
    // The managers; only between construct and destroy.
    agent_manager_member& members() const { return *m_members; }
    agent_manager_memory& memory() const { return *m_memory; }
    agent_manager_location& locations() const { return *m_locations; }
    agent_manager_corpse& corpses() const { return *m_corpses; }
    agent_manager_explosive& explosives() const { return *m_explosives; }

    // Engine times of the last steps (0: never).
    u32 last_slow_update = 0, last_fast_update = 0;
    id_bits allowed_cover_groups, forbidden_cover_groups, closed_obstacles;

    // Out of the table at once when the entity registry is destroying
    // everything or the game frame is not running (the squad leaves the
    // registry with its last member), else queued for pre_update. An
    // object that is no member changes nothing.
    void remove_member(uobject* member);
    // The queued removals applied (the members left told); whether a step
    // is due.
    bool pre_update();
    // The job: update5 when 200 ms passed since the last, then update1
    // when 1,000 ms did; then the registry's pending-job count drops.
    void update();
    // The slow step: the danger locations' update, then the members'.
    virtual void update1();
    // The fast step: nothing here (the squad brain shares memory and
    // reacts to explosives and corpses).
    virtual void update5() {}
    // The pack brain a monster squad is (base_group_brain_unit); null for
    // any other squad.
    virtual class base_group_brain_unit* pack_brain() { return nullptr; }
    // The squad brain of armed humans (game/npc/human); null for any other.
    virtual class human_group_brain_unit* is_human_group_brain() { return nullptr; }
    virtual const class human_group_brain_unit* is_human_group_brain() const { return nullptr; }
    // The arahinds' squad brain (game/monsters/arahind); null for any other.
    virtual class arahind_group_brain_unit* is_arahind_group_brain() { return nullptr; }

    // Sets (on) or clears the cover group's bit and tells every member's
    // brain; 1, or 0 without a first member whose brain stands on a
    // navigation graph (nothing changes then).
    int allow_cover_group(u8 id, int on);
    int forbid_cover_group(u8 id, int on);

    // ---- obstacles and collision contexts ----
    static constexpr u32 max_obstacle_records = 256;
    // Closes (add_obstacle) or opens the obstacle id for the squad and
    // tells every member's brain; 0 without a first member on a graph.
    // Closing with `check` fails while a member stands within its radius
    // + 0.5 m of an obstacle of that id; opening answers 1 whatever it
    // changed.
    int add_obstacle(u8 id, int check);
    int remove_obstacle(u8 id);
    // The step of both on the given graph: 0 when the graph has no fixed
    // obstacle records or no mesh, or when the blocking test fails.
    int obstacle_update(const ground::holder* holder, u8 id, int add, int check);
    // The set and the five contexts made on the graph (nothing when they
    // exist or the graph has no mesh); destroy_ccs queues their
    // destruction on the graph they came from.
    void create_ccs(const ground::graph& graph);
    void destroy_ccs();
    // A member was reset onto `holder`: the contexts stay when they came
    // from a graph of the holder's mesh, else they go.
    void check_ground_holder(const ground::holder* holder);
    bool has_ccs() const { return m_obstacle_set != nullptr; }
    // The squad's contexts, or without them the graph's of the role: move
    // and pathfind always, scripted and direction pathfind while the
    // graph's scripted obstacle sets hold an agent, static never.
    nav::iCollisionContext* static_cc(const ground::holder* holder) const;
    nav::iCollisionContext* move_cc(const ground::holder* holder) const;
    nav::iCollisionContext* pathfind_cc(const ground::holder* holder) const;
    nav::iCollisionContext* pathfind_scripted_cc(const ground::holder* holder) const;
    nav::iCollisionContext* pathfind_direction_cc(const ground::holder* holder) const;
    // Which of the graph's first 256 fixed obstacle records have their
    // agent in the squad's set.
    id_bits obstacle_agents;

    // Save game: "_allow_group_set", "_forbid_group_set",
    // "_obstacle_items_set" (8 words each), then the pooled memory, the
    // locations (nothing), the corpses and the explosives. A saved
    // array of another count reads the words it has (the rest 0) with a
    // "!" line. Loading closes the saved obstacle ids again on the first
    // member's graph (without the blocking test).
    virtual void save_active(u_archive& out);
    virtual void load_active(u_archive& in, u16 version);

    u32 queued_removals();

protected:
    virtual agent_manager_memory* create_memory_manager() = 0;
    virtual agent_manager_member* create_member_manager() = 0;
    virtual agent_manager_location* create_location_manager() = 0;
    virtual agent_manager_corpse* create_corpse_manager() = 0;
    virtual agent_manager_explosive* create_explosive_manager() = 0;

private:
    // The managers deleted and the contexts released.
    void release();
    void remove_now(uobject* member);
    int cover_group(id_bits& set, u8 id, int on, bool allowed);
    const ground::holder* first_member_holder() const;
    // Whether a member stands in an obstacle of the id (grown by 0.5 m).
    bool obstacle_blocked(const ground::holder& holder, u8 id) const;
    void obstacle_agents_update(const ground::holder& holder, u8 id, bool add);
    void tell_obstacle(u8 id, bool add);
    // The loaded closed ids closed again on the first member's graph.
    void reclose_obstacles();

    // Null until the first closed obstacle.
    nav::iObstacleSet* m_obstacle_set = nullptr;
    nav::iCollisionContext* m_static_cc = nullptr;
    nav::iCollisionContext* m_move_cc = nullptr;
    nav::iCollisionContext* m_pathfind_cc = nullptr;
    nav::iCollisionContext* m_scripted_cc = nullptr;
    nav::iCollisionContext* m_direction_cc = nullptr;
    // The graph the set and contexts came from.
    const ground::graph* m_cc_graph = nullptr;

    agent_manager_memory* m_memory = nullptr;
    agent_manager_member* m_members = nullptr;
    agent_manager_location* m_locations = nullptr;
    agent_manager_corpse* m_corpses = nullptr;
    agent_manager_explosive* m_explosives = nullptr;
    threading::spin_lock m_removal_lock;
    u_vector<uobject*> m_removals;
};
