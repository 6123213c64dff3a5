#pragma once
// Objects that only hold a visual script: uobject_vs ("VISUALSCRIPT")
// carries its own graph, uobject_vs_ref ("VISUALSCRIPT_REF") names a shared
// script file instead.
//
// Neither is ever visible or collidable. After its first state update a
// script object leaves the spatial database and the entity scheduler;
// vs_relink brings a free-standing one back for one more update.

#include "objects/base/uobject.h"

class uobject_vs_ref;

class uobject_vs : public uobject {
public:
    // Spawn data up to this version carries the graph inline.
    static constexpr u16 last_inline_graph_version = 6;

    iconstructable* _construct() override { return this; }
    float radius() const override { return 0.35355f; }
    void update_state(u32 time) override;
    void load_dynamic(u_archive& in, u16 version) override;
    u32 update_type() const override { return 0; }
    uobject_vs* dcast_uobject_vs() override { return this; }
    virtual uobject_vs_ref* dcast_uobject_vs_ref() { return nullptr; }
    void vs_relink() override;
};

class uobject_vs_ref : public uobject_vs {
public:
    vs::core* vs_vs() const override { return nullptr; }
    void enum_vs(vs_callback_list&) const override {}
    uobject_vs_ref* dcast_uobject_vs_ref() override { return this; }

    // The reference's name, read where a graph's own data would be (inline
    // up to version 6, else the object's graph record); with a graph it
    // becomes the name only when the shared script loads into it.
    void load_script(u_archive& in, u16 version, vs::core* graph);
    void save_script(u_archive& out, const vs::core& graph) const;

    str_shared reference;
};
