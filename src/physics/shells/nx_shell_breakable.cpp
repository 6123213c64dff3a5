/*
 * Splits a shell's elements into smaller ones when hits or blasts exceed what they can take. A hit
 * enters under the shell's write lock and gathers impulse on an element, either directly or
 * through the walk over the elements that a blast makes. Past the threshold, _hit_element decides
 * between pushing or killing a lone bone and splitting. The split by bone chooses which bones
 * leave and what happens to each piece; the split by bone list does the physical work, moving
 * shapes from the old actor to a new one. The shell's lock is taken first and the scene's lock
 * inside it, for short stretches.
 */
#include "physics/shells/nx_shell_breakable.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "animation/skeleton/skeleton_value.h"
#include "core/fs/compression.h"
#include "physics/forms/cnx_shape.h"
#include "physics/shells/nx_element.h"
#include "physics/shells/shell_math.h"
#include "physics/world/hit_info.h"
#include "physics/world/nx_desc.h"
#include "physics/world/nx_world.h"
#include "uRender/backend/device/matrix4.h"
#include "vEdiroz/level/igame_level.h"

extern px::simulation_callback& simulation_clb;

namespace {

constexpr ehit_type brk_wound = 3;
constexpr ehit_type brk_fire_wound = 5;
constexpr ehit_type brk_mul_by_mass = 9;

// Null when the shell has no owner, or the owner no skeleton or model; callers have to cope with
// that.
const uskeleton::skeleton_value* brk_skeleton(const cphysics_shell& shell)
{
    const uphysics::iphysics_owner* owner = shell.owner_get();
    const uskeleton::skeleton* control = owner ? owner->owner_skeleton() : nullptr;
    return control && control->model ? control->model->skeleton.get() : nullptr;
}

// Whether bone l lies in the subtree of `bone`, through the child lists
// (the depth is bounded: damaged child lists cannot loop).
bool brk_in_subtree(const uskeleton::skeleton_value* def, u16 l, u16 bone, u32 depth = 0)
{
    // Tested before the skeleton is looked at, so a bone counts as part of its own subtree even
    // when there is no skeleton data.
    if (l == bone)
        return true;
    if (!def || bone >= def->bones.size() || depth >= 256)
        return false;
    for (u8 child : def->bones[bone].children)
        if (brk_in_subtree(def, l, child, depth + 1))
            return true;
    return false;
}

// The bone's current model-space transform: the skeleton instance's when
// the physics code drives one, else its bind pose.
_matrix brk_bone_model(const cphysics_shell& shell, u16 bone)
{
    if (cskeleton* skeleton = skeleton_of(shell.owner_get()); skeleton && bone < skeleton->bone_count())
        return bone_model_xform(*skeleton, bone);
    const uskeleton::skeleton_value* def = brk_skeleton(shell);
    // The stored m2b is inverted to place the bone in model space.
    if (def && bone < def->bones.size())
        return inverse_xform(urender::from_43T(def->bones[bone].m2b));
    return m4f_identity;
}

// Null once the index is past the last shape, which is how the walk in _split_element ends.
px::shape* brk_shape_at(px::rigid_actor& actor, u32 index)
{
    px::scene_read_lock hold(actor.get_scene());
    px::shape* shape = nullptr;
    return index < actor.shape_count() && actor.shapes(&shape, 1, index) ? shape : nullptr;
}

_vec3<float> brk_position(px::rigid_actor& actor)
{
    px::scene_read_lock hold(actor.get_scene());
    const px::vec3 p = actor.global_pose().p;
    return {p.x, p.y, p.z};
}

} // namespace

// ---- the shell's overrides ----

void cnxph_shell_breakable::destruct()
{
    particles_break = str_shared();
    particles_death = str_shared();
    cphysics_shell::destruct();
}

void cnxph_shell_breakable::block_breaking(bool block)
{
    ph_write_lock hold(*this);
    block ? raise_flag(phf_breaking_blocked) : reset_flag(phf_breaking_blocked);
}

int cnxph_shell_breakable::build_from_file(const str_shared& name, int kinematic, int build_option,
                                           u32 group_number)
{
    // Yields 1 or 0: a build that succeeds but leaves the shell without elements counts as failed.
    return cphysics_shell::build_from_file(name, kinematic, build_option, group_number) && !elements.empty();
}

bool cnxph_shell_breakable::split_element(u16 bone)
{
    ph_write_lock hold(*this);
    cnxph_element* element = element_by_any_bone(bone);
    // With no power the pieces are split off but not pushed.
    return element && _split_element(element, bone, {0, 0, 0}, 0);
}

bool cnxph_shell_breakable::hit(const hit_info& given)
{
    const hit_info h = given;
    // While breaking is blocked no impulse is gathered, so nothing is stored up for the moment the
    // block is lifted.
    if (breaking_blocked())
        return cphysics_shell::hit(h);
    bool broke = false;
    if (h.has(hit_info::explosion)) {
        {
            ph_write_lock hold(*this);
            broke = _explosive_hit(h);
        }
    } else {
        bool unbroken = false;
        {
            ph_write_lock hold(*this);
            cnxph_element* element = element_by_any_bone(h.bone);
            if (!element)
                return false;
            // Other hit types add nothing, but still go through the test below with what earlier
            // hits have gathered.
            if (h.type == brk_wound || h.type == brk_fire_wound)
                element->add_break_impulse(h.impulse);
            // The sum has to exceed the threshold: at a threshold of 100, a wound of 60 just
            // pushes and a following one of 50 breaks the element.
            if (element->get_break_impulse() > break_impulse_threshold) {
                // Cleared before the outcome is known, so the next break has to gather its impulse
                // afresh even if this one splits nothing.
                element->reset_break_impulse();
                broke = _hit_element(element, h);
            } else {
                unbroken = true;
            }
        }
        // Below the threshold the hit only pushes (the plain shell's hit
        // takes the lock itself).
        if (unbroken)
            return cphysics_shell::hit(h);
    }
    // The owner is called after the shell's lock has been released, and just when the hit made a
    // split.
    if (broke)
        if (uphysics::iphysics_owner* owner = owner_get())
            owner->freeze_sector(true);
    return broke;
}

// ---- breaking ----

bool cnxph_shell_breakable::is_fixed_bone(u16 bone) const
{
    // Without a list no bone is fixed.
    if (!orig_kinematic)
        return false;
    for (u16 each : *orig_kinematic)
        if (each == bone)
            return true;
    return false;
}

// Appends to `out`, which also serves as the check for duplicates. `bone` goes to the front
// because the split takes the first entry as the new root: for bone 5 with children 6 and 7 and
// shapes in the order 7, 5, 6, the list becomes 5, 7, 6. If the element has no shape of `bone`,
// the first bone found leads instead.
void cnxph_shell_breakable::_list_bones_of_element(cnxph_element* element, u16 bone, std::vector<u16>& out) const
{
    if (!element)
        return;
    const uskeleton::skeleton_value* def = brk_skeleton(*this);
    for (u16 each : element->shape_bones()) {
        if (!brk_in_subtree(def, each, bone) || std::find(out.begin(), out.end(), each) != out.end())
            continue;
        if (each == bone)
            out.insert(out.begin(), each);
        else
            out.push_back(each);
    }
}

bool cnxph_shell_breakable::_hit_element(cnxph_element* element, const hit_info& h)
{
    std::vector<u16> bones;
    _list_bones_of_element(element, h.bone, bones);
    const _vec3<float> dir = compression::decompress::normal(h.direction);
    // The root is all that the hit bone's subtree has in this element, so there is nothing to
    // split off: the element is killed or pushed whole, and the result is false.
    if (bones.size() == 1 && bones[0] == element->root_bid()) {
        if (!element->dynamic())
            return false;
        if (particles_death.size() && h.type == brk_fire_wound) {
            kill_element(h.bone, false, true);
        } else {
            // For this one type the impulse is scaled by the mass: 2 with a _mass() of 50 pushes
            // with 100.
            const float power = h.type == brk_mul_by_mass ? h.impulse * _mass() : h.impulse;
            _apply_impulse_trace(h.point, dir, power, h.bone);
        }
        return false;
    }
    return _split_element(element, h.bone, dir, h.impulse);
}

// Applies twice the power along `dir` as an impulse, so 3 pushes with 6. An element without a
// dynamic body is left alone.
void cnxph_shell_breakable::push_piece(cnxph_element& piece, const _vec3<float>& dir, float power)
{
    px::rigid_dynamic* body = piece.dynamic();
    if (!body)
        return;
    {
        px::scene_write_lock hold(piece.actor->get_scene());
        if ((body->body_flags() & px::body_flag::kinematic) == 0 && body->is_sleeping())
            body->wake_up();
        body->add_force(px::vec3{dir.x, dir.y, dir.z} * (2 * power), px::force_mode::impulse);
    }
    if (piece.read_flag(phf_sleep_pending))
        piece.raise_flag(phf_sleep_disturbed);
}

void cnxph_shell_breakable::play_break(cnxph_element& piece)
{
    if (particles_break.size() && g_level)
        g_level->play_particles(urender::to_43T(piece.world_xform), {0, -1, 0}, particles_break, {}, {}, 0xFFFFFFFF);
}

// Takes the hit bone's shapes off as one piece, then each child subtree still in the element as a
// piece of its own. A bone without a shape here, with a triangle mesh or on the fixed list ends
// the split before anything changes.
bool cnxph_shell_breakable::_split_element(cnxph_element* element, u16 bone, const _vec3<float>& dir, float power)
{
    cnx_geom* geom = element->geom_by_bone(bone);
    if (!geom || geom->is_tri_mesh() || is_fixed_bone(geom->bone))
        return false;
    cnxph_element* piece = nullptr;
    bool result = false;
    // The root's shape cannot leave its own element. A kinematic element is released to move
    // freely and then treated as the piece; one that already moves stays as it is, and just the
    // child subtrees come off.
    if (geom == element->root_geom()) {
        if (element->dynamic() && element->read_flag(phf_kinematic)) {
            element->kinematic(false);
            if (!element->read_flag(phf_kinematic))
                piece = element;
        }
    } else {
        piece = _split_element(element, std::vector<u16>{bone});
        result = piece != nullptr;
    }
    const uskeleton::skeleton_value* def = brk_skeleton(*this);
    if (def && bone < def->bones.size())
        for (u8 child : def->bones[bone].children) {
            std::vector<u16> list;
            // Listed anew for each child, since the element has lost the shapes of the splits
            // before.
            _list_bones_of_element(element, child, list);
            if (list.empty())
                continue;
            cnxph_element* made = _split_element(element, list);
            if (!made)
                continue;
            play_break(*made);
            // Powers below 0.05 give no push.
            if (2 * power >= 0.1f)
                push_piece(*made, dir, power);
            result = true;
        }
    if (!piece)
        return result;
    // Comes after the loop because the piece may be `element` itself, which the loop still uses.
    // The piece vanishes when the threshold is zero or less, or when death particles are named but
    // break particles are not; otherwise it is pushed.
    if (break_impulse_threshold <= 0 || (particles_break.size() == 0 && particles_death.size()))
        kill_element(piece->root_bid(), true, true);
    else if (2 * power >= 0.1f)
        push_piece(*piece, dir, power);
    return result;
}

namespace {

// The shapes an element gives away: descriptions of them, the first bone's
// shape's pose and local pose.
struct brk_moved_shapes {
    // Owns the descriptions; the actor description below gets plain pointers to them, so this must
    // outlive the actor's creation.
    std::vector<std::unique_ptr<NX_SHAPE_DESC>> descs;
    px::transform root_global;
    px::transform root_local;
};

} // namespace

cnxph_element* cnxph_shell_breakable::_split_element(cnxph_element* element, const std::vector<u16>& bones)
{
    cnxph_world* world = physics_world();
    // Without a shape of the new root bone there is no pose for the piece:
    // nothing moves.
    if (!world || bones.empty() || !element || !element->actor || !element->geom_by_bone(bones[0]))
        return nullptr;
    px::rigid_actor& old = *element->actor;
    px::scene* scene = old.get_scene();
    // Counted before any shape leaves, as the mass is shared out over the original number.
    u32 shape_count = 0;
    {
        px::scene_read_lock hold(scene);
        shape_count = old.shape_count();
    }
    brk_moved_shapes moved;
    NX_SHAPE_DESC* root_desc = nullptr;
    // The index advances just past shapes that stay, since a removal moves the next one into its
    // place. Taking bone 5 from shapes of bones 3, 5, 5 looks at index 0, then at index 1 three
    // times, the last time finding nothing.
    for (u32 i = 0;;) {
        px::shape* shape = brk_shape_at(old, i);
        if (!shape)
            break;
        cnx_geom* geom = cast_geom(*shape);
        if (!geom || std::find(bones.begin(), bones.end(), geom->bone) == bones.end()) {
            ++i;
            continue;
        }
        std::unique_ptr<NX_SHAPE_DESC> desc(nx_new_shape_desc(shape->type()));
        if (desc) {
            px::scene_read_lock hold(scene);
            nx_shape2desc(*shape, *desc);
            // The geom is released below, so its bone number travels in the description instead.
            desc->user_data = reinterpret_cast<void*>(uintptr_t(geom->bone));
            // The first shape found of the root bone sets the new actor's frame: the actor takes
            // that shape's global pose, and the shape itself sits at the actor's origin.
            if (geom->bone == bones[0] && !root_desc) {
                moved.root_global = nx_shape_gpose_unsafe(*shape);
                moved.root_local = desc->local_pose;
                desc->local_pose = {};
                root_desc = desc.get();
            }
            moved.descs.push_back(std::move(desc));
        }
        // The shape leaves the old actor: the walk stays at this place.
        world->rem_buoyancy_object(element);
        // Cleared first, so the shape does not point at a geom that has been released.
        shape->user_data = nullptr;
        cnx_geom::release(geom);
        world->shape_release(old, *shape);
    }
    element->_update_raycast_shapes();
    if (!root_desc)
        return nullptr;
    // Re-expresses the other shapes relative to the root shape, which keeps them where they were
    // in the world. Without rotation, a root at x = 2 and a shape at x = 5 in the old actor put
    // that shape at x = 3 in the new one.
    const px::transform to_root = moved.root_local.inverse();
    for (auto& desc : moved.descs)
        if (desc.get() != root_desc)
            desc->local_pose = to_root * desc->local_pose;

    NX_ACTOR_DESC actor_desc;
    actor_desc.type = NX_ACTOR_DESC::type_dynamic;
    actor_desc.global_pose = moved.root_global;
    actor_desc.actor_flags = u16(actor_desc.actor_flags | px::actor_flag::send_sleep_notifies);
    actor_desc.wake_up_counter = 0.4f;
    if (px::rigid_dynamic* body = old.is_rigid_dynamic()) {
        px::scene_write_lock hold(scene);
        // Mass is shared equally per shape, whatever the shapes' sizes: a body of 12 with four
        // shapes that gives one away keeps 9, and the piece gets 3. A kinematic body has its mass
        // set without new inertia, and a body left without shapes keeps its old mass.
        const float per_shape = shape_count ? body->mass() / float(shape_count) : 0.0f;
        const u32 kept = old.shape_count();
        if (kept && (body->body_flags() & px::body_flag::kinematic) == 0)
            px::set_mass_and_update_inertia(*body, per_shape * float(kept));
        else if (kept)
            body->set_mass(per_shape * float(kept));
        actor_desc.mass = per_shape * float(moved.descs.size());
    } else {
        // A static actor has no mass to share, so the piece's mass comes from its density.
        actor_desc.density = static_piece_density;
    }
    for (auto& desc : moved.descs)
        if (!actor_desc.shapes.push_back(desc.get()))
            return nullptr;
    px::rigid_actor* actor = nullptr;
    cnxph_element* made = nullptr;
    {
        // Until the piece wraps them, the new actor's shapes hold bone
        // numbers in their user data: a step must not see them before.
        px::scene_write_lock whole(scene);
        actor = world->actor_create(scene, &actor_desc, "cnxph_shell_breakable::split_element", 0, 0);
        if (!actor)
            return nullptr;
        made = _create_element(actor, bones[0], urender::to_43T(brk_bone_model(*this, bones[0])), 0);
    }
    _set_collision_group(get_clg());
    if (read_flag(phf_mt_safe) && made->read_flag(phf_bone_driven))
        made->enable_bone_callback(true);
    // Reports the new actor as awake by a direct call, made once the scene lock has been released.
    simulation_clb.on_wake(&actor, 1);
    return made;
}

// ---- explosions ----

u16 cnxph_shell_breakable::nearest_breakable_bone(cnxph_element* element, const hit_info& h)
{
    std::vector<u16> bones;
    _list_bones_of_element(element, element->root_bid(), bones);
    const _matrix hit_bone = brk_bone_model(*this, h.bone);
    u16 best = element->root_bid();
    float best_d2 = 3.4e38f;
    for (u16 bone : bones) {
        const cnx_geom* geom = element->geom_by_bone(bone);
        if (!geom || geom->is_tri_mesh() || is_fixed_bone(bone))
            continue;
        const _matrix m = brk_bone_model(*this, bone);
        const float dx = m.c.x - hit_bone.c.x, dy = m.c.y - hit_bone.c.y;
        if (dx * dx + dy * dy < best_d2)
            best_d2 = dx * dx + dy * dy, best = bone;
    }
    return best;
}

bool cnxph_shell_breakable::_explosive_hit(const hit_info& h)
{
    // A blast of no radius reaches nothing (the power over the radius would
    // not be a number).
    const float radius = float(h.explosion_radius) / 100.0f;
    if (elements.empty() || radius <= 0)
        return false;
    // The impulse falls off in a straight line: a stored radius of 500 is 5 here, so an impulse of
    // 100 loses 20 per unit of distance, leaving 60 at distance 2 and nothing at the edge.
    const float per_metre = h.impulse / radius;
    const u32 start = elements.size();
    // The index stays put after a split, so what remains of that element takes the blast again.
    // The limit is tested between hits, so a split that makes several pieces can overshoot it.
    for (u32 i = 0; i < elements.size() && elements.size() - start < explosion_element_limit;) {
        cnxph_element* element = elements[i];
        if (!element->actor) {
            ++i;
            continue;
        }
        const _vec3<float> p = brk_position(*element->actor);
        const _vec3<float> away{p.x - h.point.x, p.y - h.point.y, p.z - h.point.z};
        const float d = std::sqrt(away.x * away.x + away.y * away.y + away.z * away.z);
        // Skipping what lies beyond the radius keeps the impulse below from turning negative.
        if (d > radius) {
            ++i;
            continue;
        }
        const float impulse = h.impulse - d * per_metre;
        element->add_break_impulse(impulse);
        if (element->get_break_impulse() < break_impulse_threshold) {
            ++i;
            continue;
        }
        hit_info piece_hit = h;
        // With this type, an element that is a lone bone is killed if death particles are named,
        // instead of being pushed.
        piece_hit.type = brk_fire_wound;
        piece_hit.impulse = impulse;
        piece_hit.point = {0, 0, 0};
        // An element practically at the blast's centre has no usable direction and would divide by
        // nearly zero, so it is sent along +y.
        piece_hit.direction = compression::compress::normal(
            d * d < 1e-7f ? _vec3<float>{0, 1, 0} : _vec3<float>{away.x / d, away.y / d, away.z / d});
        piece_hit.bone = nearest_breakable_bone(element, h);
        element->reset_break_impulse();
        if (!_hit_element(element, piece_hit))
            ++i;
    }
    // True just when the number of elements grew; a blast that merely pushes gives false, and hit
    // then leaves the owner's sector alone.
    return elements.size() > start;
}
