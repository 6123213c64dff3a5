#pragma once
// uobject_restrictor: a world object whose body is a collision form of
// spheres and boxes placed in the level editor, with no model of its own.
//
// The form is either a trigger volume, which reports the objects touching
// it, or an obstacle, which blocks them; scripts switch it while the level
// runs (set_obstacle). A restrictor carries a label and a step material, and
// its form can follow the object when it moves (dynamic mode 2) or while it
// is attached (mode 1).
//
// The restrictor keeps no copy of its shapes: the form is the object's
// collision form (uobject::cform), made by the collision-form server from
// the shapes of the level data, and every question about the shapes goes to
// it. Without shapes there is no form, and obstacle and dynamic settings do
// nothing.
//
// The kind is abstract: the zone kinds implement clear_touching_ents.
//
// Threads: loaded, saved, updated and switched on the game thread.

#include "objects/base/uobject.h"
#include "physics/forms/cform.h"

class uobject_restrictor : public uobject {
public:
    // Bits of restrictor_flags.
    static constexpr u32 step_material_mask = 0xFFFF; // index in the game-material library
    static constexpr u32 obstacle_bit = 1u << 16;
    static constexpr u32 flags0_bit1 = 1u << 17; // kept and written back
    static constexpr u32 dynamic_mode_shift = 18;
    static constexpr u32 dynamic_mode_mask = 3u << dynamic_mode_shift;

    // How the form follows the object.
    static constexpr u32 mode_static = 0;
    static constexpr u32 mode_dynamic_attached = 1;
    static constexpr u32 mode_dynamic = 2;

    // The radius of a restrictor without a form.
    static constexpr float no_form_radius = 0.00001f;

    bool scale_allowed() const override { return false; }
    // Half the diagonal of the form's box.
    float radius() const override;
    void update_xform(u32 time, _matrix& out) override;
    // One update, then off the scheduler unless it needs the spatial
    // database.
    void update_state(u32 time) override;
    void on_load_static_data() override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    // The object's state, "cform_writed", then the form's own state. A
    // restrictor without a form that reads the flag set fails the archive.
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void force_transform(const _matrix& m, int mode) override;
    void on_trigger(const hit_trigger&) override {}
    u32 update_type() const override { return 0; }
    uobject_restrictor* dcast_uobject_restrictor() override { return this; }
    const str_shared& label() const override { return m_label; }
    void on_after_attach(const object_ref& parent, const parent_context& context) override;
    void on_after_detach(const object_ref& parent, const parent_context& context) override;
    // Forgets the objects inside without telling anyone they left.
    virtual void clear_touching_ents() = 0;

    // Whether the form touches the sphere; false without a form.
    bool contacts(const _sphere& sphere) const;
    // The form's shapes, in order; empty without a form.
    void enum_orig_shapes(icform_shape::shape_list& out) const;
    // Switches the form between obstacle (on) and trigger. The caller keeps
    // obstacle_bit. Turning it into an obstacle first clears the objects
    // inside.
    void set_obstacle(bool on);
    // Asks the form to follow the object (always with `force`).
    void update_shape(bool force);

    u32 dynamic_mode() const { return (restrictor_flags & dynamic_mode_mask) >> dynamic_mode_shift; }
    u16 step_material() const { return u16(restrictor_flags & step_material_mask); }

    u32 restrictor_flags = 0;
    str_shared m_label;

private:
    icform_shape* shape_form() const { return cform ? cform->is_cform_restrictor() : nullptr; }
    void load_shapes(u_archive& in, u16 version, icform_shape::shape_list& shapes);
    void create_form(const icform_shape::shape_list& shapes);
    void load_step_material(u_archive& in);
    void save_shapes(u_archive& out) const;
};
