#pragma once
// human_group_brain_unit: the squad brain of armed humans, made by the
// human brain for a squad name nobody uses yet. On the base squad brain it
// adds
//   - the squad's threat position (saved): where the last search leader
//     was sent;
//   - the combat actions' squad cooldowns: a member may select an action
//     only once the squad's timeout of that type has passed
//     (select_combat_action; each member's brain asks through
//     human_combat_group);
//   - the search of a lost enemy, once a second: one member leads to a
//     cover near the threat (roles 1-3), up to two follow (4-10), and one
//     approaches when nobody can lead (12); should_wait dismisses searches
//     that ended or went stale;
//   - the spatial questions of the common combat: whether a spot is taken
//     by a slow member, a direction-and-distance sector code, and which
//     member is nearest to the threat (members beyond about 31.6 m of it
//     do not count).
//
// Search roles and times live in the member records (squad_member).
//
// Threads: update1 (the search and the spacing) runs in the squad's
// task-pool job, while no member joins or leaves and the frame waits for
// it; it writes the member records, the members' search tasks, their
// precond_cc_blocked and the threat position. The combat
// actions are selected from the members' brain updates, which may run on
// several workers at once: each timeout is an atomic, taken by a
// compare-and-swap. The queries read the members' positions and brains as
// the rest of a brain update does.

#include <atomic>

#include "ai/brain/base_group_brain_unit.h"
#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "game/npc/human/human_brain_unit.h"

class base_npc;
class human;
class search_task;

class human_group_brain_unit final : public base_group_brain_unit, public human_combat_group {
public:
    static constexpr u32 combat_action_types = 8;
    // Search roles (squad_member::search_role).
    static constexpr u32 role_none = 0, role_leader = 1, role_leader_of_one = 2, role_leader_last = 3;
    static constexpr u32 role_single_follower = 4, role_first_follower = 6, role_second_follower = 7;
    static constexpr u32 role_follower_last = 10, role_approacher = 12;
    // Squared metres: members farther from the threat are not its nearest.
    static constexpr float threat_range_sq = 1000.0f;

    using base_group_brain_unit::base_group_brain_unit;

    human_group_brain_unit* is_human_group_brain() override { return this; }
    const human_group_brain_unit* is_human_group_brain() const override { return this; }

    // The base squad's, then "_threat_valid" (bool) and, when set,
    // "_threat_pos" (vec3f). A position that is not finite loads as none,
    // with a "!" line.
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    // The base squad's slow step, then the search, then the common
    // combat's spacing.
    void update1() override;
    // Each member in open combat with an enemy learns whether a squad mate
    // in open combat stands in its blocked sector (precond_cc_blocked).
    void update_common_combat();

    // ---- combat actions (human_combat_group) ----
    // False while the type's timeout lies ahead, or without a human member;
    // else the timeout becomes now + the first human member's default group
    // cooldown. Types past 7 are refused.
    bool select_combat_action(u32 type) override;
    // The timeout becomes now + the first human member's group cooldown of
    // the type (nothing without one).
    void start_combat_action(u32 type) override;
    void finish_combat_action(u32 type) override;
    void cancel_combat_action(u32 type) override;
    bool find_ca_timeout(u32 type, u32& out) const;
    u32 ca_group_timeout(u32 type) const;

    // ---- what the common combat asks ----
    // The alive, unwounded human member nearest to the threat; null for
    // none within range.
    human* threat_nearest() const;
    // Whether `h` is at least as near to the threat as every other alive,
    // unwounded human member (true for a squad without members).
    bool threat_nearest(const human& h) const;
    // Some human member other than `self` stands nearer than `radius` to
    // `position` and moves slower than `speed`.
    bool is_sector_blocked(const _vec3<float>& position, const base_npc* self, float radius, float speed) const;
    // The direction (32 steps) times the distance band (0-3, from 5 m in
    // steps of 5 m) of `to` seen from `from`.
    static s32 calculate_sector(const _vec3<float>& from, const _vec3<float>& to);

    // ---- the search ----
    human* search_get_leader() const;
    human* approach_get_leader() const;
    u32 search_get_followers() const;
    void search_get_followers(u_vector<gtl::weak_ptr<uobject>>& out) const;
    // The member may join a search now (its next-search time, its brain,
    // its fresh information, its go-search delay).
    bool good4search(const human_brain_unit* brain) const;
    bool should_wait();
    bool search_add_leader();
    bool search_add_followers();
    void update_search();
    // The usable cover nearest to `position` (walking the cover manager's
    // sorted table outward from the position's entry, whose index goes to
    // `index`); null for none.
    ucover::cover* get_end_cover(const _vec3<float>& position, u32& index, const base_npc* npc) const;
    // A first cover for a leader: near `npc`, within `max_dist`, sharing a
    // cover group with a free cover near table entry `reference`.
    ucover::cover* get_beg_cover(u32 reference, const base_npc* npc, float max_dist) const;

    _vec3<float> threat_pos = {0, 0, 0};
    bool threat_valid = false;

private:
    struct candidate {
        squad_member* member;
        human_brain_unit* brain;
        float distance_sq;
    };

    static human_brain_unit* human_brain_of(const squad_member& member);
    // The member's common combat task when it is its brain's current task.
    static common_combat_task* open_combat_of(human_brain_unit& brain);
    void update_spacing_of(human_brain_unit& brain, const common_combat_task& task);
    static bool alive_and_fit(const human_brain_unit& brain);
    static bool knows_threat(const human_brain_unit& brain);
    static _vec3<float> felt_threat(human_brain_unit& brain);
    static _vec3<float> position_of(const human_brain_unit& brain);
    const human_brain_unit* first_human() const;
    squad_member* first_with_roles(u32 low, u32 high) const;
    void set_timeout(u32 type, u32 delay);
    bool judge_searcher(squad_member& member, human_brain_unit& brain, u32 now);
    bool abandons(const squad_member& member, human_brain_unit& brain) const;
    static void dismiss(squad_member& member, search_task& task, u32 now);
    bool make_leader(const candidate& c, u32 now);
    u32 collect_leader_candidates(candidate (&out)[agent_manager_member::max_members]) const;
    void name_approacher(squad_member* approacher, u32 now);

    std::atomic<u32> ca_group_timeouts[combat_action_types] = {};
};
