#pragma once
// Placeholders of kinds whose subsystems are not built yet.
//
// Every row of the registration list names a kind alias; until the owning
// subsystem lands its class, the alias is a placeholder on the nearest base
// already built:
//
//   using lian_kind = placeholder_kind<centity>;          // gameplay kinds
//   using waterzone_kind = placeholder_kind<uobject_zone>; // engine-level kinds
//   using claymore_zone_kind = placeholder_restrictor;    // restrictor kinds
//   using weapon_ak74_kind = placeholder_item<centity>;   // hand-held kinds
//   using weapon_ak74_hud_item_kind = placeholder_hud_item;
//
// A placeholder is B and nothing more: it loads and saves only B's data and
// answers every cast of its own kind with null. A hand-held placeholder adds
// the item-side hud part its manager family needs (a record with a hud
// model, which B's data does not carry, so it stays null). A restrictor
// placeholder is a restrictor with no objects inside to forget.

#include "objects/base/chud_item.h"
#include "objects/base/uobject.h"
#include "objects/kinds/centity.h"
#include "objects/kinds/uobject_restrictor.h"

template <class B>
class placeholder_kind : public B {};

class placeholder_restrictor : public uobject_restrictor {
public:
    void clear_touching_ents() override {}
};

template <class B>
class placeholder_item : public B, public chud_item_container {
public:
    struct static_params : B::static_params {
        gtl::intrusive_ptr<urender::model> hud_model;
    };
    chud_item_container* dcast_chud_item_container() override { return this; }
    uobject* container_object() override { return this; }
};

class placeholder_hud_item final : public chud_item {
public:
    struct static_params {
        void load(u_archive&, const gtl::intrusive_ptr<urender::model>&, u16) {}
    };

    using chud_item::chud_item;

    const static_params* params = nullptr;
};
