#pragma once
// chud_item: the first-person hud part of a hand-held kind, and
// chud_item_container, the item-side part that asks for one.
//
// A hud item is shared: one per (kind, static-data id), made on the record's
// hud model by the kind's object manager and owned by at most one object at
// a time (object_manager_hud in vEdiroz/spawning/object_managers.h). It is
// counted and weakly referenced like other shared objects.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "uRender/models/model.h"

class chud_item : public gtl::intrusive_base {
public:
    explicit chud_item(const gtl::intrusive_ptr<urender::model>& hud_model) : hud_model(hud_model) {}
    virtual ~chud_item() = default;
    // The item has its static parameters.
    virtual void on_load_static_data() {}

    gtl::intrusive_ptr<urender::model> hud_model;
};

class chud_item_container {
public:
    virtual ~chud_item_container() = default;
    // The hud item this object may own, or null when another object owns it.
    virtual chud_item* do_create_hud_item() = 0;
    virtual void do_destroy_hud_item() = 0;
    virtual const str_shared& debug_name() const = 0;
};
