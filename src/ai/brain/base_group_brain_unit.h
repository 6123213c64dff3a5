#pragma once
// base_group_brain_unit: the squad brain, the game side of a squad
// (brain_unit_group). It makes the squad's five managers (the pooled
// memory, the member table, the danger locations, the corpses and the
// explosives), answers their questions about a member (does it see an
// object, does the object count as alive for it, does it notice a corpse
// unseen) and runs the squad's fast step: memory sharing, then the
// explosive reaction, then the corpse reaction. A brain makes one for a new
// group name (base_brain_unit::create_group) and the species derive theirs.
//
// A monster pack's squad brain also answers its members' brains while they
// circle and approach their enemy (pack_brain: the pack kinds give it); a
// plain squad answers no pack brain, and a member that needs one goes
// without (its group parts fail with "no group").
//
// Threads: the managers' questions come from the squad's update job and the
// members' memory jobs; the answers read the pooled memory under its lists'
// locks and the objects' own state. The pack operations run on the game
// thread that updates the members.

#include "ai/squads/brain_unit_group.h"
#include "core/math/vector.h"

class base_brain_unit;
class ziruver_group_brain_unit;
class lurker_group_brain_unit;
class watchman_group_brain_unit;

// The squad brain's explosive rule: the time left until the fuse's end
// the registering member's view read (0 without one, or once it passed).
class base_agent_manager_explosive : public agent_manager_explosive {
public:
    u32 calc_interval(uobject* explosive, u32 fuse_end) const override;
};

class base_group_brain_unit : public brain_unit_group {
public:
    using brain_unit_group::brain_unit_group;

    // A squad brain of that name, constructed.
    static gtl::intrusive_ptr<brain_unit_group> make(const str_shared& name);

    // Seen: the member's bit in the squad mask of the object's visible
    // record. Alive: the object's own answer. Corpses are noticed only
    // when seen.
    bool visible(const squad_member& member, uobject* obj) const override;
    bool alive(const squad_member& member, uobject* obj) const override;
    bool force_detect_corpse(const squad_member& member, uobject* obj) const override;

    // The engine's step (nothing), memory sharing, the explosive reaction,
    // the corpse reaction.
    void update5() override;

    // ---- a pack's answers (the pack kinds override pack_brain) ----
    // Whether `member` may stand at `pos`.
    virtual bool approve_pos(base_brain_unit* member, const _vector& pos);
    // The signed factor of the side `member` circles `centre` on.
    virtual float best_revolve_dir(base_brain_unit* member, const _vector& centre);
    // Assigns the member's squad role (base_brain_unit::role).
    virtual void sync_role(base_brain_unit* member);
    // The cast to the ziruvers' pack.
    virtual ziruver_group_brain_unit* is_ziruver_group_brain() { return nullptr; }
    // The cast to the lurkers' squad.
    virtual lurker_group_brain_unit* is_lurker_group_brain() { return nullptr; }
    // The cast to the watchmen's pack.
    virtual watchman_group_brain_unit* is_watchman_group_brain() { return nullptr; }

protected:
    agent_manager_memory* create_memory_manager() override;
    agent_manager_member* create_member_manager() override;
    agent_manager_location* create_location_manager() override;
    agent_manager_corpse* create_corpse_manager() override;
    agent_manager_explosive* create_explosive_manager() override;
};
