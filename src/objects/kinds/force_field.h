#pragma once
// force_field: a level object that pushes bodies and fluids in the volumes
// placed with it (class "FORCE_FIELD").
//
// Its spawn data hold, after the fields every object shares, the field's
// record (force_field_data's archive form) and its volumes (array
// "volumes" of "volume_%02d" shape records, in the object's frame). With at
// least one volume the object asks the physics world for a counted field
// around itself (cnxph_world::create_force_field), which reads the record
// kept here, and gives it back (destroy_force_field) when it is unloaded or
// its data are loaded again. A script toggle keeps the record's active
// bit and switches the field; the script force-field action retunes the
// record and has the field rewrite its kernel.
//
// Bad data: a volume count above 65,535 or beyond the data refuses the
// volumes with a "!" line (the object then has no field).
//
// Threads: loaded, saved, toggled and retuned on the game thread; the
// field reads the record on the physics side under its own lock.

#include "core/memory/intrusive_ptr.h"
#include "objects/base/uobject.h"
#include "physics/force_fields/force_field.h"

class force_field : public uobject, public iforce_field {
public:
    // The box a new volume is: half extents (2, 1, 2).
    static constexpr _vec3<float> new_volume_half = {2, 1, 2};

    ~force_field() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void unload_dynamic() override;
    // The field follows the object.
    void update_xform(u32 time, _matrix& out) override;
    void force_transform(const _matrix& m, int mode) override;
    // 0 on, 2 flips, any other value off: the record's active bit and the
    // field's interactions.
    void vs_action_toggle(int mode) override;
    iforce_field* dcast_iforce_field() override { return this; }
    uphysics::i_ph_force_field* counted_field() const override { return m_field.get(); }

    // Gives back the old field and asks for a new one when there are
    // volumes (and a physics world to make it).
    void rebuild();

    // The volume records as the spawn data hold them; false, with a "!"
    // line and `out` empty, for a count beyond 65,535 or the data.
    static bool load_volumes(u_archive& in, icform_shape::shape_list& out);
    static void save_volumes(u_archive& out, const icform_shape::shape_list& volumes);

private:
    void release_field();

    gtl::intrusive_ptr<uphysics::i_ph_force_field> m_field;
};
