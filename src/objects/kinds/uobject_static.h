#pragma once
// uobject_static: a level prop that never moves (class "STATICPROP"): a
// model with a static collision form, updated once and then left asleep and
// off the entity scheduler.
//
// Its spawn data carries the form's parameters ("flags": raycast, fixed
// sector, group from model; "collision_group"). The form is made by the
// collision-form server only when it would do something: with a model, and
// raycast, a group other than the default or the group from the model.
//
// Threads: loaded, updated and unloaded on the game thread.

#include "objects/base/uobject.h"
#include "physics/forms/cform.h"

class uobject_static : public uobject {
public:
    // The parameters of a static form.
    struct form_params {
        bool raycast = false;
        u16 group = icform::default_group;
        bool group_from_model = false;
    };
    // object_flags bit of a prop that keeps sector 0 and never looks again.
    static constexpr u32 fixed_sector = object_flag::kind_bit_11;

    bool scale_allowed() const override { return true; }
    void update_state(u32 time) override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    u32 update_type() const override { return 0; }
    uobject_static* dcast_uobject_static() override { return this; }
    bool has_active_state() const override { return false; }

    // The current form's parameters, or the defaults without a form.
    form_params cform_params() const;
    void create_cform(const form_params& params);
    // The same rule on a given form handle and owner.
    static void create_cform(gtl::intrusive_ptr<icform>& form, uobject& owner, const form_params& params);
    void delete_cform();
    static void delete_cform(gtl::intrusive_ptr<icform>& form);
};
