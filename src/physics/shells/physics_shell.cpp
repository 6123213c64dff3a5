// The physics shell's life: creation by type, the build from the physics
// model or from the visual model's box, release through the world's queue,
// emptying (destruct) and rebuilding in place (reload_model).

#include "physics/shells/physics_shell.h"

#include <atomic>

#include "animation/skeleton/skeleton_value.h"
#include "physics/cloth/cloth_shell.h"
#include "physics/forms/collision_filter.h"
#include "physics/shells/nx_element.h"
#include "physics/shells/nx_shell_breakable.h"
#include "physics/shells/shell_math.h"
#include "physics/world/nx_desc.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_world.h"
#include "uRender/models/model.h"

// Builds, empties, rebuilds and releases the physical body of a game object. Creation picks or
// reuses an object, sets flags, owner and fixed bones, fills it from the physics model or else
// with one box, and lets the skeleton call it only at the end. The shell counts its elements and
// owns its joints, so emptying drops links, then joints, then elements. Flags steer the build, so
// they are raised before it, and emptying wipes them down to two. A rebuild therefore copies its
// settings into parameters first, then empties the shell and runs the same creation on it.
extern px::simulation_callback& simulation_clb;

namespace {

// The inclusion-group numbers drawn per collision group: shells are made on
// any game thread and groups come from data, so the counters are atomic and
// a group past the table draws none (0).
std::atomic<u32> s_inclusion_counters[uphysics::group_count];

u32 nx_inclg_counter(u16 group)
{
    // fetch_add gives the old value, so the first draw for a group returns 1 and the next 2. This
    // keeps 0 free to mean that no number was drawn.
    return group < uphysics::group_count ? s_inclusion_counters[group].fetch_add(1, std::memory_order_relaxed) + 1
                                         : 0;
}

const uskeleton::skeleton_value* skeleton_def_of(const uphysics::iphysics_owner* owner)
{
    const uskeleton::skeleton* control = owner ? owner->owner_skeleton() : nullptr;
    return control && control->model ? control->model->skeleton.get() : nullptr;
}

u16 root_bone_of(const uphysics::iphysics_owner* owner)
{
    const uskeleton::skeleton* control = owner ? owner->owner_skeleton() : nullptr;
    return control ? control->root_bone() : u16(0xFFFF);
}

// The bone of a name, through the skeleton's bone list; 0xFFFF for none.
u16 bone_named(const uskeleton::skeleton_value& def, const str_shared& name)
{
    for (const uskeleton::bone_def& bone : def.bones)
        if (bone.name == name)
            return bone.id;
    return 0xFFFF;
}

px::material* first_material(px::physics& sdk)
{
    // Starts as null, so an SDK that holds no material yields null and not an undefined pointer.
    px::material* first = nullptr;
    sdk.materials(&first, 1);
    return first;
}

} // namespace

cphysics_shell::~cphysics_shell()
{
    // Frees only the fixed-bone list. Links, joints and element references are released by
    // destruct, which has to run before the object is deleted.
    delete orig_kinematic;
}

// ---- creation ----

cphysics_shell* cphysics_shell::create_mt_safe(const shell_create_params& params, u_archive* in, u16 version)
{
    return g_physics_world ? g_physics_world->create_shell(params, in, version) : nullptr;
}

// A given shell comes back as the object it is, whatever its class; only a null one leads to a new
// object. Cloth and unknown types give null.
cphysics_shell* cphysics_shell::make_of_type(cphysics_shell* given, int type)
{
    switch (type) {
    case st_breakable_blocked:
    case st_breakable:
        return given ? given : new cnxph_shell_breakable;
    case st_body:
    case st_additional: {
        cphysics_shell* shell = given ? given : new cphysics_shell;
        // Needed on a rebuild too, since destruct has wiped this flag from the given shell.
        if (type == st_additional)
            shell->raise_flag(phf_additional_shell);
        return shell;
    }
    default: return nullptr;
    }
}

cphysics_shell* cphysics_shell::create_mt_safe_ex(cphysics_shell* given, const shell_create_params& params,
                                                  urender::model* model, u_archive* in, u16 version)
{
    // A given shell is not used for cloth.
    if (params.type == st_cloth)
        return cloth_shell::create(params, model, nullptr);
    cphysics_shell* shell = make_of_type(given, params.type);
    if (!shell)
        return nullptr;
    shell->block_breaking(params.type == st_breakable_blocked);
    // Raised before the build because create_mt_unsafe reads it: without it there is no fallback
    // box, no saved state and no fixing of bones.
    shell->raise_flag(phf_mt_safe);
    // The owner goes in before the fixed bones, whose names are looked up in the owner's skeleton.
    // With a model given, the owner must already be set, or the names are dropped.
    if (params.owner && !model)
        shell->owner_set(params.owner);
    if (params.fixed_bones)
        shell->add_fixed_bones(*params.fixed_bones);
    shell->create_mt_unsafe(params, in, version);
    // The callback is enabled last, under the write lock, so the skeleton does not reach this
    // shell through it while elements are still being added.
    ph_write_lock hold(*shell);
    if (shell->read_flag(phf_mt_safe))
        shell->_enable_bone_callback(true);
    return shell;
}

void cphysics_shell::add_fixed_bones(const u_vector16<str_shared>& names)
{
    const uskeleton::skeleton_value* def = skeleton_def_of(owner_get());
    if (!def)
        return;
    const str_shared link("link");
    for (const str_shared& name : names) {
        if (name == link)
            continue;
        const u16 bone = bone_named(*def, name);
        // The test for 0xFFFF has to come before the mask, which would turn it into 0x7FFF and
        // store it as a bone. The mask clears the top bit: 0x8005 is kept as 5.
        if (bone != 0xFFFF)
            add_orig_kinematic(bone & 0x7FFF);
    }
}

void cphysics_shell::create_mt_unsafe(const shell_create_params& params, u_archive* in, u16 version)
{
    const bool mt_safe = read_flag(phf_mt_safe) != 0;
    if (mt_safe) {
        // An own group takes precedence: a breakable shell that asks for one gets
        // phf_own_inclusion_group and not phf_breakable_type.
        if (params.own_group)
            raise_flag(phf_own_inclusion_group);
        else if (params.type == st_breakable_blocked || params.type == st_breakable)
            raise_flag(phf_breakable_type);
        if (params.no_attached_moves)
            raise_flag(phf_no_attached_moves);
    }
    // Drawn once here and handed to whichever build succeeds, so the fallback box uses the same
    // number as the failed model build and no second one is spent.
    const u32 number = params.own_group ? nx_inclg_counter(params.collision_group) : 0;
    if (!build_from_file(params.physics_name, params.kinematic, params.build_option, number) && mt_safe)
        build_from_visual_model(params.kinematic, params.build_option, number);
    set_collision_group(params.collision_group);
    if (!mt_safe)
        return;
    // Loading has two halves. load_dynamic only reads the record, and load_dynamic_ex applies it
    // once the bones are fixed and the kinematic state is set. The pointer stays null when nothing
    // was read, and the second half is called all the same.
    deffered_loading_data* saved = nullptr;
    if (in && (params.load_a || params.load_b))
        if (auto section = in->do_r_section(0, "physics_shell"))
            load_dynamic(*section, version, saved);
    {
        // The block ends the lock before the calls below, because the shell lock is not re-entrant
        // and those are not the underscore forms.
        ph_write_lock hold(*this);
        _fix_bones();
    }
    if (params.kinematic)
        kinematic(true);
    load_dynamic_ex(saved);
    ph_write_lock hold(*this);
    for (cnxph_element* element : elements)
        if (element->read_flag(phf_wake_after_load)) {
            // Waking comes after the saved state is applied. The flag is then cleared so that the
            // request is served once.
            element->wake_up();
            element->reset_flag(phf_wake_after_load);
        }
}

// The box is placed at the owner's unscaled pose and sized by its scale,
// so that the body starts where the object stands and as large as it is
// drawn (a box at the world's origin would simulate somewhere else); its
// mass is centred in it.
void cphysics_shell::build_from_visual_model(int kinematic, int build_option, u32 group_number)
{
    // Raised before the checks, so the shell carries the flag even when one of them stops the
    // build and leaves it without elements.
    raise_flag(phf_from_visual_model);
    cnxph_world* world = physics_world();
    uphysics::iphysics_owner* holder = owner_get();
    urender::model* visual = model();
    if (!world || !world->main_scene() || !visual || !holder)
        return;
    const _aabb3& box = visual->bounding_box;
    const _vec3<float> scale = object_math::axis_lengths(holder->owner_xform());
    // For a box from (-1, 0, -0.5) to (1, 2, 0.5) and scale (2, 1, 1), half is (2, 1, 0.5) and the
    // centre is (0, 1, 0). The scale is applied here because the actor's pose carries none.
    const px::vec3 half{(box.max.x - box.min.x) * 0.5f * scale.x, (box.max.y - box.min.y) * 0.5f * scale.y,
                        (box.max.z - box.min.z) * 0.5f * scale.z};
    const px::vec3 center{(box.min.x + box.max.x) * 0.5f * scale.x, (box.min.y + box.max.y) * 0.5f * scale.y,
                          (box.min.z + box.max.z) * 0.5f * scale.z};
    const u16 bone = root_bone_of(holder);

    NX_BOX_SHAPE_DESC shape;
    shape.geom.half_extents = half;
    shape.local_pose.p = center;
    shape.material = first_material(*world->sdk());
    shape.user_data = reinterpret_cast<void*>(uintptr_t(bone));
    NX_ACTOR_DESC desc;
    desc.type = NX_ACTOR_DESC::type_dynamic;
    // The full box has eight times the product of its half extents, so 3000 here means 375 per
    // unit of volume. Half extents of (2, 1, 0.5) give a mass of 3000.
    desc.mass = 3000.0f * half.x * half.y * half.z;
    desc.global_pose = pose_of(owner_unit_xform(holder));
    // A solid box: its mass centred in it.
    desc.mass_local_pose.c = {center.x, center.y, center.z, 1};
    desc.actor_flags = u16(desc.actor_flags | px::actor_flag::send_sleep_notifies);
    // A new body is awake, as a body of the physics library starts.
    desc.wake_up_counter = 0.4f;
    // A thrown object's body sweeps its steps, as one built from a physics
    // model does: a grenade without one passed through the hall's walls.
    if (build_option)
        desc.body_flags |= px::body_flag::swept_contacts;
    if (!desc.shapes.push_back(&shape))
        return;
    px::rigid_actor* actor = nullptr;
    cnxph_element* element = nullptr;
    {
        // Until the element wraps it, the shape's user data holds its bone:
        // a step must not see the actor before.
        ph_write_lock hold(*this);
        // Taken after the shell lock, which is the required order, and held until the element has
        // wrapped the actor.
        px::scene_write_lock whole(world->main_scene());
        actor = world->actor_create(world->main_scene(), &desc, "cphysics_shell::build_from_visual_model", 0, 1);
        if (!actor)
            return;
        element = _create_element(actor, bone, m43f_identity, kinematic);
    }
    element->set_inclusion_group(group_number);
    // The game hears the new body wake, as it will hear it sleep.
    if (element->is_nx_awake())
        simulation_clb.on_wake(&actor, 1);
}

cnxph_element* cphysics_shell::_create_element(px::rigid_actor* actor, u16 bone, const matrix_43T& bone_xform,
                                               int kinematic)
{
    cnxph_element* element = new cnxph_element;
    element->shell(this);
    const _matrix bone_model = urender::from_43T(bone_xform);
    element->init(actor, bone, bone_model);
    if (px::rigid_dynamic* d = element->dynamic()) {
        px::scene_write_lock hold(actor->get_scene());
        // Tested before the request below changes the body, so phf_nx_kinematic marks only an
        // actor that was created kinematic. The second test, after the change, raises
        // phf_kinematic for both cases.
        if (d->body_flags() & px::body_flag::kinematic)
            element->raise_flag(phf_nx_kinematic);
        if (kinematic)
            d->set_body_flags(u8(d->body_flags() | px::body_flag::kinematic));
        if (d->body_flags() & px::body_flag::kinematic)
            element->raise_flag(phf_kinematic);
    }
    add_element(element);
    uphysics::iphysics_owner* holder = owner_get();
    // The scale is taken out of the axes before the shift is computed. Without an owner the bone's
    // model transform is used alone.
    element->bone_shift_update(
        object_math::unit_axes_of(object_math::product(bone_model, holder ? holder->owner_xform() : m4f_identity)));
    if (kinematic)
        element->kinematic(true);
    return element;
}

void cphysics_shell::add_element(cnxph_element* element)
{
    if (!elements.push_back(element))
        return;
    // This is the list's own reference, taken only after the element is stored. remove_element and
    // destruct each drop one per entry.
    gtl::thread_safe_inc_dec<gtl::intrusive_base>::inc(element);
    // The world is told when the first element arrives, not for each one. A shell emptied and
    // rebuilt in place is therefore announced again.
    if (cnxph_world* world = physics_world(); world && elements.size() == 1)
        world->shell_built(this);
}

void cphysics_shell::add_joint(cphysics_joint* joint)
{
    ph_write_lock hold(*this);
    joint->shell(this);
    // Ownership passes to the shell in either case: a joint that cannot be stored is released and
    // deleted here.
    if (!joints.push_back(joint)) {
        joint->destroy();
        delete joint;
    }
}

void cphysics_shell::remove_element(cnxph_element* element)
{
    ph_write_lock hold(*this);
    // Walking downwards keeps the indices still to visit valid after an erase, so a repeated entry
    // is removed as well, with one reference dropped for each.
    for (u32 i = elements.size(); i-- > 0;)
        if (elements[i] == element) {
            elements.erase(i);
            gtl::thread_safe_inc_dec<gtl::intrusive_base>::dec(element);
        }
}

void cphysics_shell::add_orig_kinematic(u16 bone)
{
    if (!orig_kinematic)
        orig_kinematic = new u_vector16<u16>;
    // Each bone is kept once, so adding 5 twice leaves a single 5.
    for (u16 each : *orig_kinematic)
        if (each == bone)
            return;
    if (!orig_kinematic->push_back(bone))
        return;
}

// ---- owner and model ----

void cphysics_shell::owner_set(uphysics::iphysics_owner* holder)
{
    owner = uphysics::owner_ref(holder);
    for (cnxph_element* element : elements)
        element->owner_set();
}

uphysics::iphysics_owner* cphysics_shell::owner_get() const
{
    // The owner is held weakly and can be gone at any call, so callers fetch it once, test it for
    // null and use that copy.
    return uphysics::physics_owner_of(owner);
}

bool cphysics_shell::has_model() const
{
    return model() != nullptr;
}

urender::model* cphysics_shell::model() const
{
    const uphysics::iphysics_owner* holder = owner_get();
    return holder ? holder->owner_model().get() : nullptr;
}

bool cphysics_shell::ready() const
{
    const cskeleton* skeleton = skeleton_of(owner_get());
    // The cast selects the bone_callback base of the shell, whose address can differ from that of
    // the shell itself.
    return skeleton && skeleton->bone_callback == static_cast<const uskeleton::bone_callback*>(this);
}

// ---- release ----

void cphysics_shell::destroy(cphysics_shell*& shell, int to_cloth_cache)
{
    // The caller's pointer is cleared before any release work, so it does not name a shell that is
    // being taken apart.
    cphysics_shell* doomed = std::exchange(shell, nullptr);
    if (!doomed)
        return;
    cnxph_world* world = physics_world();
    if (doomed->read_flag(phf_mt_safe) && world) {
        doomed->kinematic(true);
        doomed->destruct();
        // Queued only after emptying: the world receives a shell without elements, joints or
        // links, and just the object is left to free.
        world->add_release_event(doomed);
        return;
    }
    if (cloth_shell* cloth = doomed->dcast_cloth_shell(); cloth && to_cloth_cache) {
        cloth_shell_to_cache(cloth);
        return;
    }
    doomed->destruct();
    // A shell that is still counted is left emptied but alive, so that its holders do not point to
    // freed memory.
    if (doomed->ref_count() == 0)
        delete doomed;
}

void cphysics_shell::put_simulated_to_sleep()
{
    for (cnxph_element* element : elements) {
        px::rigid_dynamic* d = element->dynamic();
        if (!d)
            continue;
        px::scene_write_lock hold(element->actor->get_scene());
        // PhysX does not allow putting a kinematic body to sleep, so those are skipped along with
        // bodies already asleep.
        if (!(d->body_flags() & px::body_flag::kinematic) && !d->is_sleeping())
            d->put_to_sleep();
    }
}

void cphysics_shell::destroy_links()
{
    while (!links.empty()) {
        // The size shows whether destroy_link removed the record; without this check, one that
        // stays would keep the loop running for ever.
        const u32 before = links.size();
        destroy_link(links[0]);
        // A record its own shell does not match (a damaged pair) still goes.
        if (links.size() == before)
            links.erase(0);
    }
}

// Takes the write lock itself, so the caller must not hold it. Joints go before the elements whose
// actors they connect. Lists are cleared and the fixed-bone pointer is nulled, so a second call
// finds nothing to release.
void cphysics_shell::destruct()
{
    ph_write_lock hold(*this);
    destroy_links();
    if (!joints.empty()) {
        put_simulated_to_sleep();
        for (cphysics_joint* joint : joints) {
            joint->destroy();
            delete joint;
        }
        joints.clear(true);
    }
    for (cnxph_element* element : elements) {
        element->destruct();
        gtl::thread_safe_inc_dec<gtl::intrusive_base>::dec(element);
    }
    elements.clear(true);
    delete std::exchange(orig_kinematic, nullptr);
    if (g_physics_world)
        g_physics_world->release_ph_action(nullptr, this);
    // Replaces the whole word: 0x100028 (mt_safe, attached, kinematic) becomes 0x100800 (mt_safe,
    // destroyed). Code that needs another flag must read it before destruct.
    assign_flags(phf_mt_safe | phf_destroyed);
}

void cphysics_shell::reload_model(cphysics_shell* shell)
{
    if (!shell || shell->read_flag(phf_destroyed))
        return;
    // Everything the rebuild needs is gathered before destruct, which wipes the flags and frees
    // the fixed-bone list.
    shell_create_params params;
    params.owner = shell->owner_get();
    // The name the owner builds from: its skeleton's physics model, else
    // its visual model's name.
    const uskeleton::skeleton_value* named = skeleton_def_of(params.owner);
    urender::model* visual = shell->model();
    params.physics_name = named && named->physics_shell.size() ? named->physics_shell
                          : visual                             ? visual->name()
                                                               : str_shared();
    params.kinematic = shell->read_flag(phf_kinematic) != 0;
    params.collision_group = shell->get_clg();
    params.own_group = shell->read_flag(phf_own_inclusion_group) != 0;
    params.type = shell->is_breakable() ? (shell->read_flag(phf_breaking_blocked) ? st_breakable_blocked : st_breakable)
                  : shell->read_flag(phf_additional_shell) ? st_additional
                                                            : st_body;
    params.no_attached_moves = shell->read_flag(phf_no_attached_moves) != 0;
    u_vector16<str_shared> fixed;
    const uskeleton::skeleton_value* def = skeleton_def_of(params.owner);
    // Stored bone numbers are turned back into names, the form add_fixed_bones takes. A number
    // past the end of the current skeleton's list is left out.
    if (shell->orig_kinematic && def)
        for (u16 bone : *shell->orig_kinematic)
            if (bone < def->bones.size() && !fixed.push_back(def->bones[bone].name))
                break;
    params.fixed_bones = &fixed;
    shell->destruct();
    // Without this the rebuilt shell would still count as destroyed, and the next reload would
    // return at the first check.
    shell->reset_flag(phf_destroyed);
    create_mt_safe_ex(shell, params, nullptr, nullptr, 30);
}
