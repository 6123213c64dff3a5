#pragma once
// uai::brain_unit: the navigation base under every brain
// (ai/brain/base_brain_unit.h): the body it thinks for, the level's
// navigation graph it stands on, the body's ground position and connected
// region, the placement of the body's kit agents, and whether the body can
// get from one place to another for its shapes.
//
//   brain.reset(body, graph);          // bound; the position resolved
//   brain.update_trackers();           // after the body moved
//   brain.accessible(brain.position(), there, 0, 0, 0, {});
//
// A failed resolve keeps the last position and region and is retried after
// a pseudo-random wait of up to a second (unless forced). All changes to
// the graph go through its queues (ground_graph.h).
//
// The navigation operations a kind of brain answers (the closed obstacles,
// the cover groups, the contexts and the agent filter) have their least
// answers here: no closed obstacles and no cover groups, the graph's own
// pathfinding and move contexts, and a filter that skips the body's own
// agents. The squad brain replaces them.
//
// Threads: the thread that updates the body; the agents' creation holds the
// body's lock word.

#include "ai/ground/ground_graph.h"
#include "animation/skeleton/ground_pos.h"
#include "core/math/vector.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "objects/base/ibrain_unit.h"

template <u32 N>
struct sbitarray;
namespace ucover {
class cover;
}

namespace uai {

class brain_unit : public ibrain_unit {
public:
    using obstacle_bits = sbitarray<255>;
    using group_bits = sbitarray<256>;
    // Non-zero when a cover pair may be used (from cover, to cover).
    using cover_filter = fastdelegate::FastDelegate<int(const ucover::cover*, const ucover::cover*)>;

    // Deletes the body's agents.
    ~brain_unit() override;

    // ---- the navigation slots --------------------------------------------
    // The body was put elsewhere by force: bound anew where it is.
    virtual void on_moved();
    virtual void on_obstacle_add(u8 id) { (void)id; }
    virtual void on_obstacle_remove(u8 id) { (void)id; }
    virtual void on_cover_group_add(u8 id) { (void)id; }
    virtual void on_cover_group_remove(u8 id) { (void)id; }
    virtual bool can_block_cover(const ucover::cover& cover) { return (void)cover, true; }
    virtual bool can_change_cover_to(const ucover::cover& cover) { return (void)cover, true; }
    virtual void save_dynamic(u_archive& out) { (void)out; }
    // Stores nothing but calls reset (ibrain_unit).
    void construct(uobject* owner, ground::holder* holder) override;
    void destroy() override {}
    // Deletes the previous body's agents, binds the body and the graph and
    // resolves the body's position.
    virtual void reset(uobject* owner, const ground::holder* holder);
    void reset(uobject* owner, const ground::holder* holder, const _vector& point, float tolerance, u32 multiplier);
    virtual float valid_y_offset() const { return 1.0f; }
    virtual u32 max_multiplier() const { return 1; }
    virtual const obstacle_bits* obstacle_set() const { return nullptr; }
    virtual const group_bits* allow_cover_group_set() const { return nullptr; }
    virtual const group_bits* forbid_cover_group_set() const { return nullptr; }
    virtual nav::iCollisionContext* slow_pathfind_cc() const;
    virtual nav::iCollisionContext* slow_move_cc() const;
    virtual void update_trackers();
    virtual nav::agent_filter slow_avoid_cb() const;

    // ---- queries and updates -------------------------------------------------
    const ground::holder* graph() const { return m_holder; }
    bool graph_valid() const;
    // Resolves the body's position at `point` when it moved (by 0.001 m
    // across, tolerance + 0.001 m up or down), from its move agent when
    // that stands there already.
    void update_light(const _vector& point, float tolerance, u32 multiplier, int forced, int keep_blocked);
    bool update_heavy(const _vector& point, float tolerance, u32 multiplier, int forced, int keep_blocked);
    bool accessible(const ground::pos& from, const ground::pos& to, int ignore_groups, int move, int scripted,
                    cover_filter filter);
    bool accessible(int from_region, const ground::pos& to, int ignore_groups, int move, int scripted,
                    cover_filter filter);
    bool accessible(int from_region, int to_region, int ignore_groups, int move, cover_filter filter);
    _vector slow_ground_normal();
    nav::iAgent* create_move_agent(const ground::pos& at);
    // Moves the body's avoidance sets half a second ahead of it.
    void update_avoids();

    uobject* owner() const { return m_owner; }
    const ground::holder* ground_holder() const { return m_holder; }
    const ground::pos& ground_position() const { return m_position; }
    int region() const { return m_region; }
    const _vector& last_point() const { return m_last_point; }
    u32 retry_time() const { return m_retry_time; }

protected:
    // The position forgotten, to be resolved anew (load_dynamic).
    void forget_position();

private:
    static constexpr float none = 3.4028235e38f;
    void region_from(const ground::pos& p);
    bool region_of(const ground::pos& p, int move, int scripted, int& region) const;
    static bool moved(const _vector& a, const _vector& b, float tolerance);
    void delete_owner_agents();

    uobject* m_owner = nullptr;
    const ground::holder* m_holder = nullptr;
    int m_region = -1;
    _vector m_last_point = {none, none, none, none};
    ground::pos m_position = ground::pos::invalid();
    u32 m_retry_time = 0;
    mutable ground::skipper m_skip;
};

} // namespace uai
