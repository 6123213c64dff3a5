#pragma once
// brain_unit_group: the squad of brains that share a name. Brains join it
// by their group name (base_brain_unit::add_to_group) and leave it when
// they unload; the level's storage (ai/brain_group_storage.h) finds it by
// name and keeps it while a member holds it (a counted pointer).
//
// The member table holds up to 32 members, one record each, and a
// combat-member mask with one bit per member index; the flag that says the
// list of combat members is up to date is cleared by whoever changes the
// mask, so that the list is rebuilt from it. A member's bit is 1 shifted
// by its index: a member leaving closes the gap (the later members move
// down one), and the combat mask and every mask of the squad's pooled
// memory (agent_memory.h) close it too. The squad's other managers
// (location, corpse, explosive) come with the squad brain.
//
// Threads: the member table on the game thread that updates the members;
// no lock. The pooled memory as agent_memory.h says.

#include <memory>

#include "ai/memory/agent_memory.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class uobject;

// One member of a squad: the member's body first, then what the squad
// tells it: a member died (when and who) and a grenade fell near (when and
// which).
struct squad_member {
    gtl::weak_ptr<uobject> object;
    u32 member_died_time = 0;
    bool member_died = false;
    gtl::weak_ptr<uobject> dead_member;
    u32 grenade_time = 0;
    bool grenade = false;
    gtl::weak_ptr<uobject> grenade_object;
};

class agent_manager_member {
public:
    static constexpr u32 max_members = 32;
    static constexpr u32 no_index = 0xFFFFFFFF;

    // False when the table is full or the object is a member already.
    bool add(uobject* owner);
    // The member's record leaves and the later ones move down one; the
    // combat mask and the pooled memory's masks close the gap. An object
    // that is not a member changes nothing.
    void remove_member(const uobject* owner);
    // The index of the member's record, or no_index.
    u32 index_of(const uobject* owner) const;
    squad_member* find(const uobject* owner);
    u32 size() const { return members.size(); }

    // Sets or clears the member's combat bit; a change of the mask clears
    // combat_members_valid. A body that is not a member changes nothing.
    void combat_member(const uobject* owner, bool on);

    u_vector<squad_member> members;
    u32 combat_mask = 0;
    bool combat_members_valid = false;
    // The squad's pooled memory, told of each member leaving (null: none).
    agent_manager_memory* memory = nullptr;
};

class brain_unit_group : public gtl::intrusive_base {
public:
    // With its pooled memory (one that knows no uber threats: the species'
    // squad brains give their own rule).
    explicit brain_unit_group(const str_shared& name);
    virtual ~brain_unit_group();

    str_shared name;
    agent_manager_member& members() { return m_members; }
    agent_manager_memory& memory() { return *m_memory; }

private:
    agent_manager_member m_members;
    std::unique_ptr<agent_manager_memory> m_memory;
};
