// Preparation of a loaded physics collection: validation of joints and
// materials, then materials, meshes and mesh references; and instancing.

#include "physics/collection/physics_model_prep.h"

#include <algorithm>
#include <cmath>

#include "core/containers/u_map.h"
#include "core/log/log.h"
#include "physics/collection/nxu_collection.h"
#include "physics/collection/nxu_instantiator.h"
#include "physics/collection/physics_models.h"
#include "physics/world/nx_world.h"

namespace {

constexpr float pi = 3.1415927f;
constexpr float half_pi = 1.5707964f;
constexpr float largest = 3.4028235e38f;

// The motions of a read six-degrees-of-freedom record, in the file's order.
constexpr u32 motion_swing1 = 3;
constexpr u32 motion_swing2 = 4;
constexpr u32 motion_twist = 5;

void joint_line(const char* name, u32 index, const char* info)
{
    rlog("!E1 Invalid joint! Model: [%s], joint index [%u], info: [%s]", name, index, info);
}

// Below `low` or above `high` (the checks run in that order).
void clamp_logged(float& value, float low, float high, const char* name, u32 index, const char* below,
                  const char* above)
{
    // A value equal to a bound passes without a log line. With a high bound of pi, 3.2 is logged
    // and becomes 3.1415927.
    if (value < low) {
        joint_line(name, index, below);
        value = low;
    } else if (value > high) {
        joint_line(name, index, above);
        value = high;
    }
}

// Not a number, below 0 or above the largest float: logged, then clamped
// (a NaN and +inf become the largest float).
void clamp_range(float& value, const char* format, const char* name, u32 index, const char* info)
{
    // The range test is negated because every comparison with a NaN is false: asking for "below 0
    // or above the largest" would let a NaN through. The same property sends it to `largest` on
    // the line that picks the new value, while -2 becomes 0.
    if (!(value >= 0 && value <= largest)) {
        rlog(format, name, index, info);
        value = value < 0 ? 0 : largest;
    }
}

// Corrects the d6 part in place and copies the results to the description at the end, so new
// corrections belong before those copies. Angle limits are checked only where their motion is
// limited, but they are copied in every case.
void validate_d6(NxuD6JointDesc& joint, const char* name, u32 index)
{
    nxu_d6_part& d6 = joint.d6;
    const bool swing1 = joint.motion[motion_swing1] == px::d6_motion::limited;
    const bool swing2 = joint.motion[motion_swing2] == px::d6_motion::limited;
    if (swing1) {
        clamp_logged(d6.swing1_limit.value, 0, pi, name, index, "swing1Limit must be more or eqv. to 0.0",
                     "swing1Limit must be less or eqv. to PI");
    }
    if (swing2) {
        clamp_logged(d6.swing2_limit.value, 0, pi, name, index, "swing2Limit must be more or eqv. to 0.0",
                     "swing2Limit must be less or eqv. to PI");
    }
    if (joint.motion[motion_twist] == px::d6_motion::limited) {
        if (d6.twist_low.value < -pi) {
            joint_line(name, index, "twistLimit must be more or eqv. to -PI");
            d6.twist_low.value = -pi;
        }
        if (d6.twist_high.value > pi) {
            joint_line(name, index, "twistLimit must be less or eqv. to PI");
            d6.twist_high.value = pi;
        }
        // This has to follow the two clamps, which can make the limits cross. A low of 3.5 and a
        // high of 4 are in order at first; once high is cut to 3.1415927, low lies above it and is
        // pulled down to the same value, which leaves a range of zero width.
        if (d6.twist_low.value > d6.twist_high.value) {
            joint_line(name, index, "");
            d6.twist_low.value = d6.twist_high.value;
        }
    }
    // Applies when swing 1 is limited and swing 2 is free: a limit of 2 then becomes 1.5707964.
    // With swing 2 in any other state the limit may stay as high as pi, the bound already enforced
    // above.
    if (swing1 && joint.motion[motion_swing2] == px::d6_motion::free && d6.swing1_limit.value > half_pi) {
        joint_line(name, index,
                   "If swing1Motion is locked and swing2Motion is not locked, swing1Limit must be less or eqv. to "
                   "PI/2");
        d6.swing1_limit.value = half_pi;
    }
    if (swing2 && joint.motion[motion_swing1] == px::d6_motion::free && d6.swing2_limit.value > half_pi) {
        joint_line(name, index,
                   "If swing2Motion is locked and swing1Motion is not locked, swing2Limit must be less or eqv. to "
                   "PI/2");
        d6.swing2_limit.value = half_pi;
    }
    nxu_soft_limit& linear = d6.linear_limit;
    linear.restitution = std::clamp(linear.restitution, 0.0f, 1.0f);
    // std::clamp hands a NaN back unchanged, so it needs its own test. Zero and negative limits
    // rise to 1e-7, which keeps the limit positive, and +inf comes down to the largest float.
    // These corrections are not logged.
    linear.value = std::isnan(linear.value) ? largest : std::clamp(linear.value, 1e-7f, largest);
    const char* plain = "!E1 Invalid joint! Model: [%s], joint index [%u], info: [%s]";
    clamp_range(linear.spring, plain, name, index, "valid range for d6 linear stiffness must be in 0..inf range!");
    clamp_range(linear.damping, "E1 !Invalid joint! Model: [%s], joint index [%u], info: [%s]", name, index,
                "valid range for d6 linear damping must be in 0..inf range!");
    // The description carries the corrected values too.
    joint.linear_limit = linear.value;
    joint.swing_limit[0] = d6.swing1_limit.value;
    joint.swing_limit[1] = d6.swing2_limit.value;
    joint.twist_limit[0] = d6.twist_low.value;
    joint.twist_limit[1] = d6.twist_high.value;
}

void material_lines(const char* name, u32 index, const char* info)
{
    rlog("![PhysX]  Detected invalid material creation params! Physic model: [%s]", name);
    rlog("![PhysX]  Material index [%u]. Info: [%s]", index, info);
}

// Goes through models, their actors and their shapes in list order. The pointers are followed
// without a test, so the lists must hold no null entries.
template <class Visit>
void each_shape(NxuPhysicsCollection& collection, Visit visit)
{
    for (NxuPhysicsModel* model : collection.models)
        for (NxuActorDesc* actor : model->actors)
            for (NX_SHAPE_DESC* shape : actor->shapes)
                visit(*shape);
}

} // namespace

// The static_cast has no check at run time and rests on kind 9 alone; joints of other kinds are
// left untouched. The logged index is the position within one model and starts at 0 again for the
// next.
void validate_joints(NxuPhysicsCollection& collection, const char* name)
{
    for (NxuPhysicsModel* model : collection.models)
        for (u32 j = 0; j < model->joints.size(); ++j)
            if (model->joints[j]->kind() == 9)
                validate_d6(*static_cast<NxuD6JointDesc*>(model->joints[j]), name, j);
}

void validate_materials(NxuPhysicsCollection& collection, const char* name)
{
    for (NxuPhysicsModel* model : collection.models)
        for (u32 i = 0; i < model->materials.size(); ++i) {
            NX_MTRL_DESC& desc = model->materials[i]->desc;
            // Friction has only a lower bound here, so values above 1 are kept, and the static and
            // dynamic values are not compared with each other.
            if (desc.dynamic_friction < 0) {
                material_lines(name, i, "dynamicFriction must be more or eqv. to zero!");
                desc.dynamic_friction = 0;
            }
            if (desc.static_friction < 0) {
                material_lines(name, i, "staticFriction must be more or eqv. to zero!");
                desc.static_friction = 0;
            }
            // Brought to the nearer end of the range: -0.2 becomes 0 and 1.5 becomes 1.
            if (desc.restitution < 0 || desc.restitution > 1) {
                material_lines(name, i, "restitution must be in range 0..1!");
                desc.restitution = desc.restitution < 0 ? 0.0f : 1.0f;
            }
        }
}

void instantiate_materials(NxuPhysicsCollection& collection)
{
    cnxph_world* world = physics_world();
    // Without a world or a main scene nothing is created, and the shapes keep the material
    // pointers they had.
    px::scene* scene = world ? world->main_scene() : nullptr;
    if (!scene)
        return;
    // One map serves all models, and the first material made for an index keeps it. If models 0
    // and 1 both have a material with index 5, the shapes of both use the one from model 0.
    // Materials are made model by model, so a shape can also use an earlier model's material, but
    // not one that only a later model defines.
    u_map<u16, px::material*> by_index;
    for (NxuPhysicsModel* model : collection.models) {
        for (NxuMaterialDesc* record : model->materials) {
            px::material* made = create_nx_material(*scene, record->desc);
            if (by_index.find(record->index) == by_index.end())
                by_index.get(record->index) = made;
        }
        for (NxuActorDesc* actor : model->actors)
            for (NX_SHAPE_DESC* shape : actor->shapes) {
                const NxuShapeDesc* record = shape->collection_record();
                const auto* found = record ? by_index.find(record->material_index) : by_index.end();
                // A shape without a collection record, or with an index no material has claimed so
                // far, falls back to the world's preset 3.
                shape->material = found != by_index.end() ? found->second : world->mtrl_preset2mtrl(3);
            }
    }
}

void instantiate_trimeshes(NxuPhysicsCollection& collection, const char* name)
{
    cnxph_world* world = physics_world();
    // The empty check keeps a collection without triangle meshes from making a request under its
    // name.
    if (world && !collection.triangle_meshes.empty())
        (void)world->meshes().get_by_model(str_shared(name), collection.triangle_meshes);
}

void instance_convexmeshes(NxuPhysicsCollection& collection)
{
    cnxph_world* world = physics_world();
    if (!world || !world->sdk())
        return;
    // Records that already have a mesh are passed over, so running this again does not create them
    // twice; those still null are tried again.
    for (NxuConvexMeshDesc* record : collection.convex_meshes)
        if (!record->mesh)
            record->mesh = world->sdk()->create_convex_mesh_cooked(record->cooked.data(), record->cooked.size());
}

void setup_mesh_refs(NxuPhysicsCollection& collection)
{
    each_shape(collection, [](NX_SHAPE_DESC& shape) {
        // The downcasts below are unchecked and rely on this test together with the shape's kind.
        if (!shape.collection_record())
            return;
        if (shape.kind() == px::geometry_type::convex_mesh) {
            auto& convex = static_cast<NxuConvexShapeDesc&>(static_cast<NX_CONVEX_SHAPE_DESC&>(shape));
            // A missing record or mesh stores null, so no earlier pointer stays behind in the
            // geometry.
            convex.geom.mesh = convex.mesh_desc ? convex.mesh_desc->mesh : nullptr;
        } else if (shape.kind() == px::geometry_type::triangle_mesh) {
            auto& mesh = static_cast<NxuTriangleMeshShapeDesc&>(static_cast<NX_TRI_SHAPE_DESC&>(shape));
            // Triangle meshes lie one step further away than convex ones: the record points to a
            // mesh entry, which in turn holds the mesh for the geometry. Both steps are tested for
            // null.
            mesh.geom.mesh = mesh.mesh_desc && mesh.mesh_desc->mesh ? mesh.mesh_desc->mesh->mesh : nullptr;
        }
    });
}

// The order matters. Materials are validated before they are created, so the scene gets the
// corrected values, and mesh references come last because they copy pointers out of the mesh
// records. Without a world the creation steps do nothing, but validation and the reference step
// still run.
void prepare_collection(NxuPhysicsCollection& collection, const char* name)
{
    validate_joints(collection, name);
    validate_materials(collection, name);
    instantiate_materials(collection);
    instantiate_trimeshes(collection, name);
    instance_convexmeshes(collection);
    setup_mesh_refs(collection);
}

void instantiate_ph_model(const physics_model& model, NxuUserNotify* notify, NxuUserCreate* create)
{
    // A model without an importer has no collection to instantiate, so the call does nothing and
    // neither callback object is used.
    if (!model.importer)
        return;
    cnxph_world* world = physics_world();
    // Works on the importer's own collection and does no validation or setup of it; that is the
    // job of prepare_collection, which belongs before this call. Without a world the instantiator
    // is still run, with a null SDK.
    NxuPhysicsInstantiator instantiator(model.importer->getCollection());
    instantiator.instantiate(world ? world->sdk() : nullptr, notify, create);
}
