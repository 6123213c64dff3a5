#pragma once
// Procedural bone records: the driven and dynamic bones a skeleton
// definition carries, whose poses are worked out after the motions have
// been applied.
//
// A driven bone follows a measured value of another attachment point (an
// Euler angle or an offset relative to a reference point), mapped onto the
// frames of a "twister" motion; a dynamic bone springs after its animated
// pose. This header holds the records as the skeleton file stores them and
// the operations the skeleton loader and editors use on them; the loader
// binds the names to ids once the skeleton's bones and locators are known.
//
// Plain records: made and bound on the thread that loads the skeleton,
// read-only afterwards.
//
// The passes. After a skeleton instance (cskeleton) has computed its bones
// from the motions, apply_driven_bones gives each driven bone the key of
// its twister at the measured value and places the bone's direct children
// again from their rest keys; apply_dynamic_bones then moves each dynamic
// bone one step of a damped spring toward its animated pose, in the
// instance's model space, with the state the instance keeps for it
// (cskeleton::dynamic_bone_states). Both run on the thread that computes the
// instance's bones, under its skeleton lock, read the shared definition and
// console variables without locks, and allocate nothing in the common case.
// Records naming a bone, driver or twister the skeleton does not have (or a
// bone beyond the 128 an instance masks) are skipped, as is a driven record
// whose value range is empty. The console variables "inertia", "damping",
// "constr_x", "constr_y", "constr_z" are lower bounds of every dynamic
// bone's values; "add_Q_inertia" is the exponent of each frame's angular
// correction.

#include "core/archive/archive_stream.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/math/quat.h"
#include "core/types.h"

class cskeleton;

namespace procedural {

// What a driven bone measures, and which axis a look-at bone aims.
enum ecomponent : u32 {
    component_none = 0,
    component_angle_x = 1,
    component_angle_y = 2,
    component_angle_z = 3,
    component_offset_x = 4,
    component_offset_y = 5,
    component_offset_z = 6,
};

// A display token of a component value.
struct component_token {
    const char* name;
    ecomponent value;
};

// The measured components of driven bones (1 to 6).
extern const component_token driver_component_tokens[6];
// The aimed axes of look-at bones (0 to 3).
extern const component_token axis_component_tokens[4];

// Size of the buffers name() writes into.
inline constexpr u32 display_name_size = 128;

struct driven_bone {
    float value_min = 0;  // measured value of the twister's first frame
    float value_max = 0;  // measured value of the twister's last frame
    str_shared twister;   // the motion whose frames the value selects
    str_shared bone;
    u16 bone_id = 0xFFFF;
    str_shared driver;  // the attachment point measured
    u16 driver_id = 0xFFFF;
    str_shared driver_parent;  // the point it is measured against
    u16 driver_parent_id = 0xFFFF;
    u32 component = component_angle_x;  // an ecomponent, stored as a byte

    // A new record for a bone: range 0 to 0, no ids, component angle X.
    void e_init(const str_shared& bone_name);
    // The stored record; the ids become 0xFFFF until the skeleton binds them.
    void load(archive_stream& in);
    void save(archive_stream& out) const;
    // "<bone> [<component token>]" into a buffer of display_name_size.
    void name(char* out) const;
};

struct dynamic_bone {
    // The spring state of one dynamic bone of an instance, in model space.
    struct runtime_data {
        _quat orientation = {0, 0, 0, 1};
        _vector position = {0, 0, 0, 0};
        _quat angular = {0, 0, 0, 1};    // the rotation made in one second
        _vector linear = {0, 0, 0, 0};  // metres per second
    };

    float inertia = 0;  // stiffness towards the animated pose, per second
    float damping = 0;  // velocity damping, per second
    _vec3<float> constraints = {0, 0, 0};  // largest offset per parent axis; 0 free
    str_shared bone;
    u16 bone_id = 0xFFFF;

    void e_init(const str_shared& bone_name);
    void load(archive_stream& in);
    void save(archive_stream& out) const;
    // "dyn_<bone>" into a buffer of display_name_size.
    void name(char* out) const;
};

// The passes (see above): 0 when the definition has no such bones, else 1.
int apply_driven_bones(cskeleton& skeleton);
int apply_dynamic_bones(cskeleton& skeleton);

// Lower bounds of every dynamic bone's values, and the exponent of the
// angular correction (console variables).
struct dynamic_settings {
    float inertia = 0;
    float add_q_inertia = 0.1f;
    float damping = 0;
    float constr_x = 0;
    float constr_y = 0;
    float constr_z = 0;
};
extern dynamic_settings g_dynamic_settings;

} // namespace procedural
