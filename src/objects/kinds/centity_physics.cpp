// The gameplay entity's physics shell and collision form: when they are
// made and destroyed, how attachment switches the shell between kinematic
// and dynamic, the script physics actions and the object-is-close watches.

#include <algorithm>

#include "animation/manager/skeleton_manager.h"
#include "animation/motion/motion.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/log/log.h"
#include "objects/base/parent_context.h"
#include "objects/kinds/centity.h"
#include "objects/motion/play_motion.h"
#include "physics/forms/cform.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/physics_world.h"
#include "u_character/commander.h"
#include "u_character/iaction_force.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"

namespace {

// Runs once during static initialization, before any entity exists. The text names the same
// entity_call wrapper that play_motion installs as its end callback, so a change to that handler
// has to be made in both places.
const bool s_centity_registered = [] {
    serializable_calltarget_registry_instance().append(
        "centity:on_motion_end_restore_non_kinematic",
        &centity::entity_call<&centity::on_motion_end_restore_non_kinematic>,
        serializable_callback::kind_object);
    return true;
}();

// Tests each link of the chain in turn, so a caller that got true may go on to read
// control->model->skeleton without further null checks.
bool has_skeleton(const uobject& object)
{
    const uskeleton::skeleton* control = object.skeleton();
    return control && control->model && control->model->skeleton;
}

} // namespace

// ---- shell ---------------------------------------------------------------------------

// The shell is built at the entity's transform: a start transform (where a
// ragdoll takes over from its capsule) places the entity there first.
void centity::create_physics_shell(int kind, u16 group, const u_vector16<str_shared>& fixed_bones,
                                   const _matrix* pose)
{
    if (pose)
        xform = *pose;
    // No archive, version 0 and both saved-state arguments zero: this path always asks for a fresh
    // shell, never one read from a save.
    create_physics_shell_ex(kind, group, fixed_bones, 0, 0, nullptr, 0);
}

// Gathers the creation parameters from the entity's flags, model and skeleton, then applies the
// break settings to the result. It assigns physics_shell outright, so it expects no shell to be
// present; the two runtime paths below make sure of that through wants_runtime_shell.
void centity::create_physics_shell_ex(int kind, u16 group, const u_vector16<str_shared>& fixed_bones, int use_saved,
                                      int has_saved, u_archive* in, u16 version)
{
    (void)s_centity_registered;
    uskeleton::skeleton* control = skeleton();
    // The two serial_update calls with the same label enclose the creation when an archive is
    // being read; a fresh build makes neither.
    if (in && control)
        control->serial_update("create_physics_shell");
    shell_create_params made;
    made.owner = this;
    made.kinematic = (entity_flags & entity_flag::shell_option1) ? 1 : 0;
    // Without a complete skeleton def stays null and control is not followed, so an entity with a
    // plain model still gets through.
    const uskeleton::skeleton_value* def = has_skeleton(*this) ? control->model->skeleton.get() : nullptr;
    // The name comes from the first source that has one: the skeleton's own physics_shell text if
    // not empty, then the model's name, then the empty string.
    made.physics_name = def && def->physics_shell.size() != 0 ? def->physics_shell
                  : model                                ? model->name()
                                                         : str_shared::empty;
    // Just the address is stored. The runtime callers pass a temporary empty list that dies when
    // their call ends, so the list must not be used after creation.
    made.fixed_bones = &fixed_bones;
    made.collision_group = group;
    made.own_group = kind;
    // A nonzero kind gives type 0 whatever the flags say; kind 0 gives 1 with shell_type1 set and
    // 2 without it.
    made.type = kind != 0 ? 0 : (entity_flags & entity_flag::shell_type1) ? 1 : 2;
    made.no_attached_moves = (entity_flags & entity_flag::shell_option2) ? 1 : 0;
    made.build_option = (entity_flags & entity_flag::shell_option3) ? 1 : 0;
    made.load_a = use_saved;
    made.load_b = has_saved;
    physics_shell = cphysics_shell::create_mt_safe(made, in, version);
    if (in && control)
        control->serial_update("create_physics_shell");
    // Creation can yield no shell. Callers that go on to use it must test physics_shell again, as
    // on_detach_physics does.
    if (!physics_shell)
        return;
    physics_shell->break_impulse_threshold = break_impulse_threshold;
    // The particle names matter for breakable shells alone, while the impulse threshold above is
    // set on every shell. A breakable entity without a parent also gets one update here.
    if (physics_shell->is_breakable()) {
        physics_shell->break_particles_break(break_particles_break);
        physics_shell->break_particles_death(break_particles_death);
        if (!parent.get())
            update_once();
    }
}

// The runtime_shell bit is dropped together with the shell, so it does not outlive the shell it
// describes.
void centity::destroy_physics_shell()
{
    cphysics_shell::destroy(physics_shell, 0);
    entity_flags &= ~entity_flag::runtime_shell;
}

// The entity's shell goes first, while the base class's physics is still in place.
void centity::destroy_physics()
{
    if (physics_shell)
        destroy_physics_shell();
    uobject::destroy_physics();
}

// False has two meanings: the shell is dynamic, or there is no shell at all. A caller that needs
// to tell them apart must look at physics_shell.
bool centity::is_kinematic() const
{
    return physics_shell && physics_shell->read_flag(cphysics_shell::phf_kinematic);
}

// The question climbs the chain of parents: a living parent that is itself a centity answers for
// its child. Where there is no such parent, because it is absent, dead or of another kind, the
// answer is true.
bool centity::can_save_pose() const
{
    uobject* up = parent.get();
    centity* holder = up && up->is_alive() ? up->dcast_centity() : nullptr;
    return holder ? holder->can_save_pose() : true;
}

// Waits for a death shell to come to rest and then removes it. With awake_count going 0, 3, 0 over
// three calls, the first does nothing, the second sets death_shell_awake and the third destroys
// the shell. The awake bit keeps a shell that has not moved yet from being taken for one that has
// settled.
void centity::check_ph_sleeping()
{
    if (!(entity_flags & entity_flag::death_shell))
        return;
    constexpr u32 death_bits = entity_flag::physics | entity_flag::death_shell | entity_flag::death_shell_awake;
    if (!physics_shell) {
        // The shell went away by another path. Clearing the bits makes later calls return at the
        // first test.
        entity_flags &= ~death_bits;
    } else if (physics_shell->awake_count) {
        entity_flags |= entity_flag::death_shell_awake;
    } else if (entity_flags & entity_flag::death_shell_awake) {
        // The physics bit goes too, so a form made by create_cform after this follows the skeleton
        // rather than the shell.
        entity_flags &= ~death_bits;
        destroy_physics_shell();
    }
}

// ---- collision form ----------------------------------------------------------------------

void centity::create_cform()
{
    // Brings the form into line with the collision_form flag, in both directions. If presence and
    // wish already agree nothing is done, so an existing form is never replaced here;
    // renew_shell_form destroys it first for that reason.
    const bool wanted = (entity_flags & entity_flag::collision_form) != 0;
    if (bool(cform) == wanted || !has_skeleton(*this))
        return;
    // With the physics bit clear the form is built on the skeleton; with it set, on the shell.
    // With the bit set but no shell yet, nothing is made.
    gtl::intrusive_ptr<icform> made;
    if (wanted && (entity_flags & entity_flag::physics) == 0)
        made = g_nx_cform_creator->create_skeleton_form(object_ref(this));
    else if (wanted && physics_shell)
        made = g_nx_cform_creator->create_shell_form(object_ref(this));
    // Reached when the form is not wanted, when its shell is missing or when the creator returned
    // nothing. All three leave the entity without a form and not collidable.
    if (!made) {
        destroy_cform();
        return;
    }
    cform = made;
    collidable(true);
    cform->form_setup();
}

// Collision is switched off even if there was no form, so create_cform can use this as its common
// failure path.
void centity::destroy_cform()
{
    if (cform) {
        cform->destroy(true);
        cform.reset();
    }
    collidable(false);
}

void centity::on_create_model()
{
    // The base goes first because create_cform looks for the skeleton through the model.
    uobject::on_create_model();
    create_cform();
}

void centity::on_delete_model()
{
    // The reverse order of on_create_model: the form is released before the base deletes the model
    // it was built on.
    destroy_cform();
    uobject::on_delete_model();
}

// ---- attachment ----------------------------------------------------------------------------

bool centity::wants_runtime_shell(const parent_context& context) const
{
    // The conditions shared by both runtime paths: no shell yet, a skeleton to build from, and
    // neither the entity nor the context on the way to destruction. The physics mode is not part
    // of it; on_before_independent tests that itself.
    return !physics_shell && has_skeleton(*this) && !(object_flags & object_flag::destroy_requested) &&
           !context.has(parent_context::kind_destroy) && !(entity_flags & entity_flag::no_runtime_shell);
}

void centity::on_before_child(const object_ref& up, const parent_context& context)
{
    uobject::on_before_child(up, context);
    entity_flags &= ~entity_flag::runtime_shell;
    // The shell goes here whatever the physics flag says, unlike on_attach_physics, which may keep
    // it as kinematic.
    destroy_physics_shell();
}

void centity::on_before_independent(const object_ref& up, const parent_context& context)
{
    uobject::on_before_independent(up, context);
    if (!wants_runtime_shell(context) || get_ph_mode() == 0)
        return;
    // The sleeping bit is written in either case, set or cleared, so a value left from an earlier
    // shell does not carry over to this one.
    const bool sleep = (entity_flags & entity_flag::sleep_when_independent) != 0;
    entity_flags = (sleep ? entity_flags | entity_flag::sleeping : entity_flags & ~entity_flag::sleeping) |
                   entity_flag::runtime_shell;
    create_physics_shell(0, collision_group(), {}, nullptr);
    // Needs no test of the creation's result, since renew_shell_form returns at once without a
    // shell.
    renew_shell_form();
}

void centity::renew_shell_form()
{
    // Both bits are required: the entity must want a form, and that form must be the kind built on
    // the shell. A skeleton form does not depend on the shell and is left alone.
    const u32 shell_form = entity_flag::collision_form | entity_flag::physics;
    if (!physics_shell || (entity_flags & shell_form) != shell_form)
        return;
    // The old form must go first, or create_cform would find one present and return without
    // building on the new shell.
    destroy_cform();
    create_cform();
}

void centity::on_after_attach(const object_ref& up, const parent_context& context)
{
    uobject_effect::on_after_attach(up, context);
    if (physics_shell)
        on_attach_physics(up, context);
}

void centity::on_after_detach(const object_ref& up, const parent_context& context)
{
    uobject_effect::on_after_detach(up, context);
    // An entity that had no shell while attached may get one now; one that kept its shell just has
    // it detached below.
    if (!physics_shell) {
        on_detach_physics(up, context);
        return;
    }
    physics_shell->detach(kinematic_on_detach() ? 1 : 0);
    // A shell meant to stay kinematic is not woken, the same rule as in on_detach_physics.
    if (!(entity_flags & entity_flag::kinematic_on_detach))
        physics_shell->wake_up();
}

void centity::on_attach_physics(const object_ref&, const parent_context&)
{
    // With the physics bit the shell stays and is made kinematic; without it the shell is
    // destroyed.
    if (physics_shell) {
        if (entity_flags & entity_flag::physics)
            physics_shell->kinematic(true);
        else
            destroy_physics_shell();
    }
    // Dropping sleep_when_independent makes the request good for one stretch: after an attachment
    // the entity becomes independent awake unless the bit is set again.
    entity_flags &= ~(entity_flag::runtime_shell | entity_flag::sleep_when_independent);
}

void centity::on_detach_physics(const object_ref&, const parent_context& context)
{
    if (!wants_runtime_shell(context))
        return;
    entity_flags |= entity_flag::runtime_shell;
    create_physics_shell(0, collision_group(), {}, nullptr);
    if (!physics_shell)
        return;
    // A form made earlier would keep the new shell from getting its own, so it is rebuilt before
    // the shell is set moving.
    renew_shell_form();
    const bool stay = (entity_flags & entity_flag::kinematic_on_detach) != 0;
    physics_shell->kinematic(stay);
    if (!stay)
        physics_shell->wake_up();
}

void centity::on_motion_end_restore_non_kinematic()
{
    // The shell turns dynamic before the caller's callback runs. If that callback starts another
    // motion, play_motion sees a dynamic shell and sets up its own restore.
    if (physics_shell && physics_shell->read_flag(cphysics_shell::phf_kinematic))
        physics_shell->kinematic(false);
    if (!motion_end_call.empty()) {
        // The callback is copied out and the member cleared before the call. It may start a new
        // motion that stores its own motion_end_call, and clearing afterwards would wipe that one.
        const serializable_callback call = motion_end_call;
        motion_end_call = serializable_callback();
        call();
    }
}

// ---- motions on a dynamic shell ---------------------------------------------------------------

uskeleton::blend* centity::play_motion(const play_motion_data& data, const play_motion_params& params)
{
    uskeleton::skeleton* control = skeleton();
    uskeleton::skeleton_value* def = has_skeleton(*this) ? control->model->skeleton.get() : nullptr;
    // The detour below is for a dynamic shell with a named motion to find. Anything else, a shell
    // that is already kinematic included, goes straight to the base with the caller's callback
    // untouched.
    if (!physics_shell || physics_shell->read_flag(cphysics_shell::phf_kinematic) || data.animation.size() == 0 ||
        !def || !def->motions)
        return uobject::play_motion(data, params);
    const uskeleton::motion_id id = def->find_motion(data.animation);
    uskeleton::motion* motion = id != uskeleton::no_id ? resident_motion(*def, id) : nullptr;
    // An unknown or non-resident motion ends here, before the shell or motion_end_call has been
    // changed.
    if (!motion)
        return nullptr;
    // A looped motion has no end to call the restore, so the shell is left dynamic and the base
    // plays the motion as it is.
    if (motion->flags & uskeleton::motion::flag_looped) {
        rlog("!G [%s] [%s] trying to play looped animation on entity with non-kinematic shell", name().c_str(),
             data.animation.c_str());
        return uobject::play_motion(data, params);
    }
    // The shell is kinematic while the motion plays. The caller's callback waits in
    // motion_end_call and the restoring one takes its place in a copy of the parameters; both are
    // set before the base call, which could report an end at once.
    physics_shell->kinematic(true);
    motion_end_call = params.callback;
    play_motion_params restoring = params;
    restoring.callback = serializable_callback(static_cast<uobject*>(this), serializable_callback::mark_object,
                                               &entity_call<&centity::on_motion_end_restore_non_kinematic>);
    return uobject::play_motion(data, restoring);
}

// ---- script physics actions ------------------------------------------------------------------

cphysics_shell* centity::script_shell() const
{
    // An object on its way out hands its shell to the physics world's
    // release queue: a script no longer reaches it.
    if (!g_physics_world || (object_flags & object_flag::destroy_requested))
        return nullptr;
    return physics_shell;
}

// Goes through script_shell, so the call does nothing without a shell, without a physics world or
// once destruction has been requested.
void centity::vs_kinematic(bool on)
{
    if (cphysics_shell* shell = script_shell())
        shell->kinematic(on);
}

void centity::vs_block_breacking(bool block)
{
    if (cphysics_shell* shell = script_shell())
        shell->block_breaking(block);
}

void centity::vs_change_physics(u8 kinematic, u8 block)
{
    cphysics_shell* shell = script_shell();
    if (!shell)
        return;
    // 0xFF leaves the state as it is, 1 makes the shell kinematic and any other value makes it
    // dynamic.
    if (kinematic != 0xFF)
        shell->kinematic(kinematic == 1);
    if (block != 0xFF)
        shell->block_breaking(block == 0);
}

void centity::vs_clg_group_set(u8 group)
{
    if (physics_shell)
        physics_shell->set_collision_group(group);
    else
        rlog("!G can not setup collision group, physics shell does not exist!");
}

// ---- script forces and attractions ----------------------------------------------------------------

void centity::vs_pforce_add(const vs::iaction_force* block)
{
    if (!block || !g_physics_world || !g_physics_world->commander() || !model)
        return;
    const uskeleton::skeleton_value* def = has_skeleton(*this) ? skeleton()->model->skeleton.get() : nullptr;
    if (!def)
        return;
    const uskeleton::nb_pair* found = uskeleton::find_nb(def->bone_index, block->bone);
    // The id carries a flag bit that is masked off to get the bone number; a name that is not
    // found becomes no_bone.
    const u16 bone = found ? u16(found->id & ~uskeleton::nb_flag) : no_bone;
    apply_pforce(bone, block->flags0 & vs::iaction_force::constant, block->flags0 & vs::iaction_force::impulse,
                 block->min_amount, block->max_amount, block->dir, block->flags0 & vs::iaction_force::local,
                 0xFFFFFFFF, block->max_influence_dst);
}

// False means there was nothing to act on: no shell or active mover, or no command queue. True
// does not promise a queued force, since one that is out of reach or too weak also returns true.
bool centity::apply_pforce(u16 bone, bool constant, bool impulse, float min, float max, const _vec3<float>& direction,
                           bool local, u32 duration, float reach)
{
    // The mover is asked for only when there is no shell; a shell takes precedence.
    mov_control* control = physics_shell ? nullptr : slow_mov_control();
    if (!physics_shell && (!control || !control->active()))
        return false;
    commander::commander* queue = g_physics_world ? g_physics_world->commander() : nullptr;
    if (!queue)
        return false;
    // A reach of 0 or less (or not a number) reaches nothing: the force is
    // out of reach, never divided by.
    const _vector eye = engine.camera().position, at = center();
    const float x = eye.x - at.x, y = eye.y - at.y, z = eye.z - at.z;
    const float d2 = x * x + y * y + z * z;
    // The force fades with the square of the camera's distance. With a reach of 10 and the camera
    // 5 away, k is 25 / 100 = 0.25 and three quarters of the amount remain; from 10 on nothing
    // does.
    const float k = reach > 0 ? std::clamp(d2 / (reach * reach), 0.0f, 1.0f) : 1.0f;
    float amount = min;
    // Picks a random amount in the range, so 2 to 6 with a draw of 0.5 gives 4. Without a game
    // object, or with max not above min, the amount is min.
    if (max > min)
        amount = min + (g_game ? g_game->random_unit() : 0.0f) * (max - min);
    const float scale = (1.0f - k) * amount;
    // Written as a negation so that a scale that is not a number is turned away too, along with
    // tiny and negative ones.
    if (!(scale >= 0.001f))
        return true;
    const _vec3<float> force = {direction.x * scale, direction.y * scale, direction.z * scale};
    commander::condition* when = constant ? static_cast<commander::condition*>(new commander::constant_condition)
                                          : new commander::one_step_condition;
    commander::action* what = physics_shell
                                  ? new commander::force_action(physics_shell, bone, force, local, duration, impulse)
                                  : new commander::force_action(control, force, local, duration, impulse);
    queue->add_call(when, what);
    return true;
}

// The block is ignored: calls are matched by this entity's shell and mover, not by the block that
// added them. Both are looked up, because a force may have been queued on the mover before the
// shell was made.
void centity::vs_pforce_remove(const vs::iaction_force*)
{
    commander::commander* queue = g_physics_world ? g_physics_world->commander() : nullptr;
    if (!queue)
        return;
    if (physics_shell)
        queue->remove_calls(commander::shell_comparer(physics_shell));
    if (mov_control* control = slow_mov_control())
        queue->remove_calls(commander::mov_control_comparer(control));
}

void centity::vs_attraction_add(const vs::iaction_attraction* block)
{
    commander::commander* queue = g_physics_world ? g_physics_world->commander() : nullptr;
    if (!block || !queue)
        return;
    u_vector16<commander::attraction_satellite> satellites;
    for (u32 i = 0; i < block->get_satellites_count(); ++i) {
        uobject* satellite = block->get_satellite(i).get();
        commander::attraction_satellite entry;
        // A missing satellite still gets an entry, which keeps the positions in step with the
        // block's own numbering. Shells and movers are looked up once, now, and not again by this
        // code.
        if (satellite) {
            entry.shell = satellite->slow_physics_shell();
            entry.control = satellite->slow_mov_control();
        }
        if (!satellites.push_back(std::move(entry)))
            break;
    }
    // The action holds a weak pointer to the entity, since it may still be queued after the entity
    // is gone, and does not keep it alive.
    queue->add_call(new commander::constant_condition,
                    new commander::attr_force_action(block, gtl::weak_ptr<uobject>(this), std::move(satellites)));
}

void centity::vs_attraction_remove(const vs::iaction_attraction* block)
{
    // The comparer is given the block alone, so removal does not depend on the entity's present
    // shell or mover.
    if (commander::commander* queue = g_physics_world ? g_physics_world->commander() : nullptr)
        queue->remove_calls(commander::attr_comparer(block));
}

// ---- object-is-close watches --------------------------------------------------------------------

int centity::add_object_is_close(const vs::itrigger_object_is_close* trigger, const object_ref& object)
{
    // The -1 marks a watch that has not been measured yet. The threshold is read from the trigger
    // once, here, so a later change of its distance does not reach this watch. Equal watches are
    // not merged.
    if (!close_watches.push_back(vs_object_is_close{trigger, object, -1.0f, trigger->distance_sq()}))
        rlog("! %s: the object-is-close list is full, the watch is not added", name().c_str());
    return 0;
}

// A null object matches any watch of the trigger. One watch goes per call, so duplicates need as
// many calls; returning right after the erase also means the changed list is not walked further.
bool centity::remove_object_is_close(const vs::itrigger_object_is_close* trigger, const object_ref& object)
{
    const uobject* wanted = object.get();
    for (u32 i = 0; i < close_watches.size(); ++i) {
        const vs_object_is_close& watch = close_watches[i];
        if (watch.trigger == trigger && (!wanted || watch.object.get() == wanted)) {
            close_watches.erase_fast(i);
            return true;
        }
    }
    return false;
}

void centity::notify_object_is_close()
{
    for (vs_object_is_close& watch : close_watches) {
        const uobject* watched = watch.object.get();
        if (!watched)
            continue;
        const float x = xform.c.x - watched->xform.c.x, y = xform.c.y - watched->xform.c.y,
                    z = xform.c.z - watched->xform.c.z;
        const float d = x * x + y * y + z * z;
        const float o = watch.last_distance_sq, t = watch.threshold_sq;
        watch.last_distance_sq = d;
        // With a threshold of 25, a first distance of 16 or 36 is reported either way, since the
        // old value is negative. After that 16 to 36 reports leaving, 36 to 49 nothing, and 49 to
        // 16 coming back. Exactly 25 reports nothing, but the next step off it does, to either
        // side.
        const bool left = d > t && (o < 0 || o <= t);
        const bool came = d < t && !(o >= 0 && o < t);
        if (left || came)
            const_cast<vs::itrigger_object_is_close*>(watch.trigger)->check_object(o, d);
    }
}
