#pragma once
// Pack doubles of the monster tests: a pack brain that approves every
// position, counts its role synchronisations and hands its member the role
// `assign` (keep_role: the member keeps its own), and a monster brain that
// takes any pack brain as its own kind.

#include <string>
#include <vector>

#include "ai/brain/base_group_brain_unit.h"
#include "game/monsters/monster_brain_unit.h"

namespace monster_doubles {

constexpr u32 keep_role = 0xFFFF;

class test_pack final : public base_group_brain_unit {
public:
    test_pack() : base_group_brain_unit(str_shared("pack")) { construct(); }
    base_group_brain_unit* pack_brain() override { return this; }
    bool approve_pos(base_brain_unit*, const _vector&) override { return true; }
    float best_revolve_dir(base_brain_unit*, const _vector&) override { return 1; }
    void sync_role(base_brain_unit* member) override
    {
        ++syncs;
        if (assign != keep_role)
            member->role(assign);
    }
    u32 syncs = 0;
    u32 assign = keep_role;
};

class pack_member final : public monster_brain_unit {
public:
    base_group_brain_unit* is_valid_group_brain(base_group_brain_unit* group) const override { return group; }
    void select_new_aggressor(int kind, const char* reason) override
    {
        (void)kind;
        handovers.emplace_back(reason);
    }
    // The reasons of the aggressor hand-overs asked for.
    std::vector<std::string> handovers;
};

} // namespace monster_doubles
