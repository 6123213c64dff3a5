#pragma once
// force_field_data: the record a game force field is made from (a type,
// nine parameters, flags, a rotation power and the volume's shapes), its
// parameter limits and its archive form, and iforce_field, the part of a
// world object that keeps such a record for the fields it owns.
//
// Who uses it: force-field objects of levels and the script action that
// retunes them keep the record in their level data (load_dynamic and
// save_dynamic; the owner keeps the shapes itself); the physics world makes
// records for explosions, wake-up and movement-control fields; the game
// fields (force_field.h) read it to build and rewrite their kernels.
//
// What it promises: a loaded parameter always lies within its type's
// limits; one that is not finite becomes the type's minimum (clamping a NaN
// would keep it, and it would reach every body the field touches).
//
// Threads: a plain value; the owner guards it.

#include "core/math/vector.h"
#include "core/types.h"
#include "physics/forms/cform.h"

class u_archive;
struct NxForceFieldLinearKernelDesc;
namespace uphysics {
class i_ph_force_field;
}

// The record without its volume: what the archive form holds (and the
// script action keeps).
struct force_field_params {
    // Types (bits 0-7 of the type word).
    enum : u8 {
        type_vortex = 0,
        type_radial = 1,
        type_flow = 2,
        type_adv_tornado = 3,
        type_attractor = 4,
        type_directional_anim = 5,
        type_wakeup = 9,
        type_mov_control = 10,
    };
    // Bits of the type word above the type.
    static constexpr u16 anim_type_shift = 8;
    static constexpr u16 anim_type_mask = 0x300;
    static constexpr u16 flag_active = 0x400;
    static constexpr u16 flag_rigid = 0x800;
    static constexpr u16 flag_cloth = 0x1000;
    static constexpr u16 flag_fluid = 0x2000;
    static constexpr u16 flag_rotator = 0x4000;
    static constexpr u16 flag_break = 0x8000;

    static constexpr u32 param_count = 9;

    u16 type_word = 0;
    float params[param_count] = {};
    _vec3<float> rotation_power = {0, 0, 0};

    u8 type() const { return u8(type_word & 0xFF); }
    u32 anim_type() const { return (type_word & anim_type_mask) >> anim_type_shift; }
    bool has(u16 flag) const { return (type_word & flag) != 0; }

    // The archive form: "type", "param_0" ... "param_8" (clamped to the
    // type's limits; not finite: the minimum), "flags0", "rotation_power"
    // (not finite: zero), "anim_type". Leaves the active bit as it is.
    void load_dynamic(u_archive& in);
    void save_dynamic(u_archive& out) const;
};

struct force_field_data : force_field_params {
    using shape_def = icform_shape::shape_def;
    using shape_list = icform_shape::shape_list;

    // Shape kinds as force fields read them: 0 sphere, 1 box, 2 capsule;
    // any other kind makes no shape.
    static constexpr u32 shape_sphere = 0;
    static constexpr u32 shape_box = 1;
    static constexpr u32 shape_capsule = 2;

    // The volume, in the field's frame; the owner loads and saves it.
    shape_list shapes;
};

// The (minimum, maximum) pair of each parameter of a type.
void ff_limits(u8 type, float (&limits)[force_field_params::param_count][2]);

// The linear kernel's values for the record's type (vortex, radial push,
// flow and movement control; every term zero for the other types).
void calculate_linear_kernel(const force_field_data& data, NxForceFieldLinearKernelDesc& desc);

// The force-field part of a world object (uobject::dcast_iforce_field):
// the record the object's counted fields read while it lives.
class iforce_field {
public:
    virtual ~iforce_field() = default;
    // The object's counted field; null while it has none.
    virtual uphysics::i_ph_force_field* counted_field() const { return nullptr; }

    force_field_data ff_data;
};
