// The names of the collection format's enumerations and flag bits.
#include <cstring>
#include <iterator>

#include "physics/collection/nxu_collection.h"

namespace {

// One row names one slot of one enumeration type. The constructor copies the name pointers into
// m_names[type][slot], so the names must outlive the lookup, as string literals do.
struct slot_name {
    u32 type;
    u32 slot;
    const char* name;
};

// Slots that every SDK version shares.
const slot_name common_rows[] = {
    {0, 0, "NX_SF_DISABLE_SSE"},
    {0, 1, "NX_SF_DISABLE_COLLISIONS"},
    {0, 2, "NX_SF_DISABLE_COLLISIONS"},
    {0, 3, "NX_SF_ENABLE_MULTITHREAD"},
    {1, 0, "NX_SIMULATION_SW"},
    {1, 1, "NX_SIMULATION_HW"},
    {2, 0, "NX_TIMESTEP_FIXED"},
    {2, 1, "NX_TIMESTEP_VARIABLE"},
    {3, 0, "NX_FF_VISUALIZATION"},
    {4, 0, "NX_F_STATIC"},
    {4, 1, "NX_F_DYNAMIC"},
    {5, 0, "NX_F_SPH"},
    {5, 1, "NX_F_NO_PARTICLE_INTERACTION"},
    {5, 2, "NX_F_MIXED_MODE"},
    {6, 0, "NX_FE_CONSTANT_PRESSURE"},
    {6, 1, "NX_FE_CONSTANT_FLOW_RATE"},
    {7, 0, "NX_FE_RECTANGULAR"},
    {7, 1, "NX_FE_ELLIPSE"},
    {8, 0, "NX_FEF_VISUALIZATION"},
    {8, 2, "NX_FEF_FORCE_ON_ACTOR"},
    {8, 3, "NX_FEF_ADD_ACTOR_VELOCITY"},
    {8, 4, "NX_FEF_ENABLED"},
    {9, 0, "NX_PJF_IS_RIGID"},
    {9, 1, "NX_PJF_MOTOR_ENABLED"},
    {10, 0, "NX_DJF_MAX_DISTANCE_ENABLED"},
    {10, 1, "NX_DJF_MIN_DISTANCE_ENABLED"},
    {10, 2, "NX_DJF_SPRING_ENABLED"},
    {11, 0, "NX_JPM_NONE"},
    {11, 1, "NX_JPM_POINT_MINDIST"},
    {12, 0, "NX_SJF_TWIST_LIMIT_ENABLED"},
    {12, 1, "NX_SJF_SWING_LIMIT_ENABLED"},
    {12, 2, "NX_SJF_TWIST_SPRING_ENABLED"},
    {12, 3, "NX_SJF_SWING_SPRING_ENABLED"},
    {12, 4, "NX_SJF_JOINT_SPRING_ENABLED"},
    {13, 0, "NX_RJF_LIMIT_ENABLED"},
    {13, 1, "NX_RJF_MOTOR_ENABLED"},
    {13, 2, "NX_RJF_SPRING_ENABLED"},
    {14, 0, "NX_D6JOINT_SLERP_DRIVE"},
    {14, 1, "NX_D6JOINT_GEAR_ENABLED"},
    {15, 0, "NX_D6JOINT_DRIVE_POSITION"},
    {15, 1, "NX_D6JOINT_DRIVE_VELOCITY"},
    {16, 0, "NX_D6JOINT_MOTION_LOCKED"},
    {16, 1, "NX_D6JOINT_MOTION_LIMITED"},
    {16, 2, "NX_D6JOINT_MOTION_FREE"},
    {17, 0, "NX_JF_COLLISION_ENABLED"},
    {17, 1, "NX_JF_VISUALIZATION"},
    {18, 0, "NX_AF_DISABLE_COLLISION"},
    {18, 1, "NX_AF_DISABLE_RESPONSE"},
    {18, 2, "NX_AF_LOCK_COM"},
    {18, 3, "NX_AF_FLUID_DISABLE_COLLISION"},
    {18, 4, "NX_AF_FLUID_ACTOR_REACTION"},
    {19, 0, "NX_BF_DISABLE_GRAVITY"},
    {19, 1, "NX_BF_FROZEN_POS_X"},
    {19, 2, "NX_BF_FROZEN_POS_Y"},
    {19, 3, "NX_BF_FROZEN_POS_Z"},
    {19, 4, "NX_BF_FROZEN_ROT_X"},
    {19, 5, "NX_BF_FROZEN_ROT_Y"},
    {19, 6, "NX_BF_FROZEN_ROT_Z"},
    {19, 7, "NX_BF_KINEMATIC"},
    {20, 0, "NX_MESH_SMOOTH_SPHERE_COLLISIONS"},
    {20, 1, "NX_MESH_DOUBLE_SIDED"},
    {21, 0, "NX_HF_NO_BOUNDARY_EDGES"},
    {22, 0, "NX_WF_WHEEL_AXIS_CONTACT_NORMAL"},
    {22, 1, "NX_WF_INPUT_LAT_SLIPVELOCITY"},
    {22, 2, "NX_WF_INPUT_LNG_SLIPVELOCITY"},
    {22, 3, "NX_WF_UNSCALED_SPRING_BEHAVIOR"},
    {22, 4, "NX_WF_AXLE_SPEED_OVERRIDE"},
    {23, 0, "NX_SWEPT_SHAPE"},
    {24, 0, "NX_TRIGGER_ON_ENTER"},
    {24, 1, "NX_TRIGGER_ON_LEAVE"},
    {24, 2, "NX_TRIGGER_ON_STAY"},
    {24, 3, "NX_SF_VISUALIZATION"},
    {24, 4, "NX_SF_DISABLE_COLLISION"},
    {24, 5, "NX_SF_FEATURE_INDICES"},
    {24, 6, "NX_SF_DISABLE_RAYCASTING"},
    {24, 7, "NX_SF_POINT_CONTACT_FORCE"},
    {24, 8, "NX_SF_FLUID_DRAIN"},
    {25, 0, "NX_CM_AVERAGE"},
    {25, 1, "NX_CM_MIN"},
    {25, 2, "NX_CM_MULTIPLY"},
    {25, 3, "NX_CM_MAX"},
    {26, 0, "NX_MF_ANISOTROPIC"},
    {26, 4, "NX_MF_DISABLE_FRICTION"},
    {26, 5, "NX_MF_DISABLE_STRONG_FRICTION"},
    {27, 0, "NX_MF_FLIPNORMALS"},
    {27, 1, "NX_MF_16_BIT_INDICES"},
    {27, 2, "NX_MF_HARDWARE_MESH"},
    {28, 0, "NX_HF_S16_TM"},
    {29, 0, "NX_CF_FLIPNORMALS"},
    {29, 1, "NX_CF_16_BIT_INDICES"},
    {29, 2, "NX_CF_COMPUTE_CONVEX"},
    {29, 3, "NX_CF_INFLATE_CONVEX"},
    {29, 4, "NX_CF_USE_LEGACY_COOKER"},
    {30, 0, "NX_X"},
    {30, 1, "NX_Y"},
    {30, 2, "NX_Z"},
    {31, 0, "NX_SHAPE_PLANE"},
    {31, 1, "NX_SHAPE_SPHERE"},
    {31, 2, "NX_SHAPE_BOX"},
    {31, 3, "NX_SHAPE_CAPSULE"},
    {31, 4, "NX_SHAPE_WHEEL"},
    {31, 5, "NX_SHAPE_CONVEX"},
    {31, 6, "NX_SHAPE_MESH"},
    {31, 7, "NX_SHAPE_HEIGHTFIELD"},
    {32, 0, "NX_JOINT_PRISMATIC"},
    {32, 1, "NX_JOINT_REVOLUTE"},
    {32, 2, "NX_JOINT_CYLINDRICAL"},
    {32, 3, "NX_JOINT_SPHERICAL"},
    {32, 4, "NX_JOINT_POINT_ON_LINE"},
    {32, 5, "NX_JOINT_POINT_IN_PLANE"},
    {32, 6, "NX_JOINT_DISTANCE"},
    {32, 7, "NX_JOINT_PULLEY"},
    {32, 8, "NX_JOINT_FIXED"},
    {32, 9, "NX_JOINT_D6"},
    {34, 0, "NX_MDF_16_BIT_INDICES"},
    {34, 1, "NX_MDF_16_BIT_COMPRESSED_FLOATS"},
    {34, 2, "NX_MDF_INDEXED_MESH"},
    {35, 0, "NX_IGNORE_PAIR"},
    {35, 1, "NX_NOTIFY_ON_START_TOUCH"},
    {35, 2, "NX_NOTIFY_ON_END_TOUCH"},
    {35, 3, "NX_NOTIFY_ON_TOUCH"},
    {35, 4, "NX_NOTIFY_ON_IMPACT"},
    {35, 5, "NX_NOTIFY_ON_ROLL"},
    {35, 6, "NX_NOTIFY_ON_SLIDE"},
    {37, 0, "NX_MF_FLIPNORMALS"},
    {37, 1, "NX_MF_16_BIT_INDICES"},
    {37, 2, "NX_MF_HARDWARE_MESH"},
    {37, 8, "NX_CLOTH_MESH_TEARABLE"},
    {38, 0, "NX_CLF_PRESSURE"},
    {38, 1, "NX_CLF_STATIC"},
    {38, 2, "NX_CLF_DISABLE_COLLISION"},
    {38, 3, "NX_CLF_SELFCOLLISION"},
    {38, 4, "NX_CLF_VISUALIZATION"},
    {38, 5, "NX_CLF_GRAVITY"},
    {38, 6, "NX_CLF_BENDING"},
    {38, 7, "NX_CLF_BENDING_ORTHO"},
    {38, 8, "NX_CLF_DAMPING"},
    {38, 9, "NX_CLF_COLLISION_TWOWAY"},
    {38, 10, "NX_CLF_TRIANGLE_COLLISION"},
    {38, 11, "NX_CLF_TEARABLE"},
    {38, 12, "NX_CLF_HARDWARE"},
    {38, 13, "NX_CLF_COMDAMPING"},
    {39, 0, "NX_CLOTH_MESH_SOFTWARE"},
    {39, 1, "NX_CLOTH_MESH_PPU_ATHENA"},
};

// Slots of versions before 240.
const slot_name old_rows[] = {
    {3, 1, "NX_FF_MESH_INCLUDE_SEPARATED"},
    {4, 2, "NX_F_DYNAMIC_ACTOR_REACTION"},
    {19, 8, "NX_BF_VISUALIZATION"},
    {19, 9, "NX_BF_POSE_SLEEP_TEST"},
    {19, 10, "NX_BF_FILTER_SLEEP_VEL"},
    {33, 0, "NX_F_TURN_DEAD"},
    {33, 1, "NX_F_TURN_SIMPLE"},
    {36, 0, "NX_BROADPHASE_QUADRATIC"},
    {36, 1, "NX_BROADPHASE_FULL"},
    {36, 2, "NX_BROADPHASE_COHERENT"},
};

// Slots of versions from 240 on.
const slot_name new_rows[] = {
    {3, 1, "NX_FF_DISABLE_GRAVITY"},
    {19, 8, "NX_BF_POSE_SLEEP_TEST"},
    {19, 9, "NX_BF_FILTER_SLEEP_VEL"},
};

// The shape flags from version 250 on, and before.
const slot_name shape_flags_250[] = {
    {24, 10, "NX_SF_FLUID_DISABLE_COLLISION"},
    {24, 11, "NX_SF_FLUID_TWOWAY"},
    {24, 12, "NX_SF_DISABLE_RESPONSE"},
    {24, 13, "NX_SF_DYNAMIC_DYNAMIC_CCD"},
};
// Before 250 slot 9 of type 24 has a name and slot 11 has no row; from 250 on it is the other way
// round. Slots 10 and 12 read the same in both tables. Slot 13 is left out here because only part
// of the older range has it, and the constructor adds it separately.
const slot_name shape_flags_old[] = {
    {24, 9, "NX_SF_FLUID_DRAIN_INVERT"},
    {24, 10, "NX_SF_FLUID_DISABLE_COLLISION"},
    {24, 12, "NX_SF_DISABLE_RESPONSE"},
};

} // namespace

// Layers the tables into m_names: the shared rows, one of the two tables split at 240, then one of
// the two shape flag tables split at 250. No two tables used together name the same slot; if a new
// row did, the later fill would replace the earlier name. Version 245, for instance, takes
// new_rows but shape_flags_old.
NxuEnumLookup::NxuEnumLookup(u32 version)
{
    // Version 0 stands for 283. Without this step it would compare as below 240 and get the oldest
    // names.
    if (!version)
        version = 283;
    // Rows are written without a range check, so each row's type must be below type_count and its
    // slot below slot_count. The highest in these tables are type 39 and slot 13.
    auto fill = [this](const slot_name* begin, const slot_name* end) {
        for (const slot_name* s = begin; s != end; ++s)
            m_names[s->type][s->slot] = s->name;
    };
    fill(std::begin(common_rows), std::end(common_rows));
    // The split matters because a slot can change its meaning: type 19 slot 8 is
    // NX_BF_VISUALIZATION at version 239 and NX_BF_POSE_SLEEP_TEST at 240. Types 33 and 36 have
    // rows only below 240.
    if (version < 240)
        fill(std::begin(old_rows), std::end(old_rows));
    else
        fill(std::begin(new_rows), std::end(new_rows));
    // The shape flags moved between versions.
    const slot_name* shape_flags = version >= 250 ? std::begin(shape_flags_250) : std::begin(shape_flags_old);
    const slot_name* shape_flags_end = version >= 250 ? std::end(shape_flags_250) : std::end(shape_flags_old);
    fill(shape_flags, shape_flags_end);
    // From 250 on this name comes from shape_flags_250, and below 240 slot 13 gets none, so only
    // 240 to 249 need the extra row.
    if (version >= 240 && version < 250)
        m_names[24][13] = "NX_SF_DYNAMIC_DYNAMIC_CCD";
}

// Gives null for a type or position outside the table, so a caller must be ready for null. The
// names are literals and must not be freed.
const char* NxuEnumLookup::lookupName(u32 type, u32 position) const
{
    // Position 255 has no row, so it is answered before the table is looked at. The way back
    // agrees: lookupIndex finds no such name under type 30 and gives its miss value, which is also
    // 255.
    if (type == 30 && position == 255)
        return "NX_NOT_HEIGHTFIELD";
    return type < type_count && position < slot_count ? m_names[type][position] : nullptr;
}

// Finds a slot by exact, case-sensitive name within one type. The type is needed because names
// repeat: NX_MF_FLIPNORMALS stands under both 27 and 37. When one type repeats a name the lowest
// slot wins, so NX_SF_DISABLE_COLLISIONS under type 0 gives 1, not 2.
u32 NxuEnumLookup::lookupIndex(u32 type, const char* name) const
{
    if (type >= type_count || !name)
        return 255;
    // Types have gaps, such as slot 1 of type 8, so the scan tests each slot for null before
    // strcmp and goes on past it instead of stopping.
    for (u32 i = 0; i < slot_count; ++i)
        if (m_names[type][i] && std::strcmp(m_names[type][i], name) == 0)
            return i;
    return 255;
}
