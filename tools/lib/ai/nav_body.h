#pragma once
// A body that stands on the navigation mesh and the brain's navigation
// base alone over it, for the tests and the demo that bind a body to a
// level's graph before any NPC kind reads its shape types: both shape
// types are the type tables' first.

#include "ai/brain_unit.h"
#include "objects/base/uobject.h"
#include "objects/spawning/uobject_t.h"

namespace nav_map {

class walker_kind : public uobject {
public:
    int move_shape_type() const override { return 0; }
    int pathfind_shape_type() const override { return 0; }
};
using walker = uobject_t<walker_kind, 1, 25>;

class nav_brain final : public uai::brain_unit {
public:
    base_brain_unit* base_brain() override { return nullptr; }
    void on_frame(u32) override {}
    void commit_update_mem() override {}
    u32 uprise_priority_ai(u32) override { return 0; }
    void load_active(u_archive&, u16) override {}
    void save_active(u_archive&) override {}
};

} // namespace nav_map
