// mov_control_nx: construction on the physics side and destruction, the
// boxes and their capsules, collision settings and saved active data.

#include "u_character/mov_control_nx.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "physics/controllers/controller.h"
#include "physics/forms/collision_filter.h"
#include "physics/forms/nx_overlap.h"
#include "physics/world/nx_world.h"
#include "u_character/surface_processor.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Turns the layer's capsule (along x) upright.
constexpr px::quat upright{0, 0, 0.7071068f, 0.7071068f};
// Bodies lighter than this never block a box.
constexpr float blocking_mass = 100;

// Marks the test overlapping at the first shape that is not a light,
// simulated body.
class box_blocker final : public overlap_receiver {
public:
    // The query calls this once per hit, and one blocking shape is enough, since nothing sets the
    // flag back. A free body of 99 kg is passed over. One of exactly 100 kg blocks, as does any
    // static or kinematic actor whatever its mass.
    void on_hit(px::shape&, px::rigid_actor& actor) override
    {
        const px::rigid_dynamic* body = actor.is_rigid_dynamic();
        if (body && !(body->body_flags() & px::body_flag::kinematic) && body->mass() < blocking_mass)
            return;
        blocked = true;
    }
    bool blocked = false;
};

// Null until there is a physics world, so callers must test the result.
px::scene* main_scene()
{
    cnxph_world* world = physics_world();
    return world ? world->main_scene() : nullptr;
}

// The controller's body's only shape, or null. The caller holds the
// scene's lock.
px::shape* first_shape(const Controller* controller)
{
    px::rigid_dynamic* actor = controller ? controller->get_actor() : nullptr;
    px::shape* shape = nullptr;
    // At most one pointer is asked for, so a body with several shapes yields just the first. A
    // count of zero leaves nothing to return.
    if (!actor || actor->shapes(&shape, 1) == 0)
        return nullptr;
    return shape;
}

} // namespace

// Starts with no ground material and an upward normal. The frame stamp is written after
// material_set, so the all-ones value is what stays. _load_active resets the same state the same
// way.
mov_control_nx::mov_control_nx(u32 type, const gtl::weak_ptr<uobject>& owner) : mov_control(type, owner)
{
    material_set(0xFFFF, {}, {0, 1, 0});
    m_material_frame = 0xFFFFFFFF;
}

mov_control_nx::~mov_control_nx()
{
    // The platform copies can own hull meshes, so they are freed here rather than left to the
    // vector. The surface pointer is null if destroy already ran, and deleting null does nothing.
    free_platform_geoms();
    delete m_surface;
}

ucharacter::icharacter_owner* mov_control_nx::owner() const
{
    return ucharacter::character_owner_of(m_owner);
}

void mov_control_nx::wrap(px::shape* shape)
{
    // The cast comes before the conversion to void*: the class has several bases, so the address
    // of the uph_shape_base part may differ from that of the whole object, and readers turn the
    // pointer back into that base.
    if (shape)
        shape->user_data = static_cast<uph_shape_base*>(this);
}

px::shape* mov_control_nx::nx_collide_shape() const
{
    // Without a controller the lock gets a null scene and first_shape returns null. The lock ends
    // with this call, so it does not cover later reads of the shape.
    px::scene_read_lock hold(controller ? controller->scene() : nullptr);
    return first_shape(controller);
}

px::rigid_actor* mov_control_nx::nx_actor() const
{
    return controller ? controller->get_actor() : nullptr;
}

px::rigid_dynamic* mov_control_nx::nx_actor_dynamic() const
{
    return controller ? controller->get_actor() : nullptr;
}

// ---- capsules ----

void mov_control_nx::capsule_of(const box& b, float& radius, float& height)
{
    const float hx = (b.max.x - b.min.x) / 2, hy = (b.max.y - b.min.y) / 2, hz = (b.max.z - b.min.z) / 2;
    radius = std::max(hx, hz);
    // The two round caps take 2 * radius of the box's height and the cylinder gets the rest. Half
    // extents 0.35, 0.9, 0.35 give radius 0.35 and height 1.1, 1.8 in all. A box wider than tall
    // would go negative, so 0.01 is the floor and the capsule then stands taller than its box.
    height = std::max(0.01f, 2 * hy - 2 * radius);
}

void mov_control_nx::calc_capsule(const box& b, float top, float bottom, float scale, const px::vec3& foot,
                                  px::capsule_geometry& geometry, px::transform& pose)
{
    const float hx = (b.max.x - b.min.x) / 2, hy = (b.max.y - b.min.y) / 2, hz = (b.max.z - b.min.z) / 2;
    geometry.radius = scale * hx;
    // With scale 1 the capsule runs from the box's bottom plus `bottom` to its top plus `top`. For
    // hx 0.35, hy 0.9, top 0.05 and bottom 0.5 the half height is -0.225 + 0.55 = 0.325 and the
    // centre is 0.9 + 0.275 = 1.175 above the box's bottom, so it spans 0.5 to 1.85.
    geometry.half_height = std::max(0.0f, (top - bottom) / 2 + (hy - hx));
    pose.q = upright;
    pose.p = {foot.x + b.min.x + hx, foot.y + b.min.y + hy + (top + bottom) / 2, foot.z + b.min.z + hz};
}

bool mov_control_nx::_check_overlap(u32 box_index, float top, float bottom, float scale, u32 groups,
                                    const px::vec3& offset) const
{
    px::capsule_geometry capsule;
    px::transform pose;
    calc_capsule(box_of(box_index), top, bottom, scale, position + offset, capsule, pose);
    // On a platform the test goes to the copied platform shapes alone and the main scene is not
    // queried.
    if (!platform.expired())
        return _check_overlap_platform(capsule, pose, groups);
    px::scene* scene = main_scene();
    // With no scene there is nothing to hit, so the place counts as free.
    if (!scene)
        return false;
    box_blocker blocker;
    const u16 flags = px::query_flag::statics | px::query_flag::dynamics | px::query_flag::prefilter |
                      px::query_flag::postfilter;
    px::scene_read_lock hold(scene);
    nx_overlap(*scene, capsule, pose, groups, flags, blocker);
    return blocker.blocked;
}

// ---- construction ----

void mov_control_nx::setup()
{
    // The queued flag makes active() true before a controller exists. It is set before the world
    // hears of the control, and the world is called with the lock dropped, because _setup runs
    // under the world's mutex and then takes this same lock.
    write_lock();
    state.setup_queued = 1;
    write_unlock();
    if (cnxph_world* world = physics_world())
        world->add_mc_ctor_event(this);
}

void mov_control_nx::_setup()
{
    write_lock();
    // destroy may run while the control is still queued. It finds no controller and sets
    // killed_early, so this step builds nothing and just clears the queued flag.
    if (!state.killed_early) {
        // The capsule's body is made where the owner stands: made anywhere
        // else, it would stand there until the next commit, and the moves
        // before it would meet it there.
        if (ucharacter::icharacter_owner* who = owner())
            set_position({who->owner_xform().c.x, who->owner_xform().c.y, who->owner_xform().c.z});
        // Must follow set_position, since create_controller takes the body's starting place from
        // `position`.
        load_dynamic();
        if (!is_player())
            stamp_prev_position();
        // load_dynamic has selected the standing box, which may have changed the capsule's size,
        // so the centre is worked out again from the foot.
        if (controller)
            controller->set_position_mt_safe(position + centre_offset());
        update_position();
        // Saved data goes in after load_dynamic, which picks the standing box and clears the
        // ladder and would otherwise overwrite it.
        if (state.staged_active) {
            _load_active(state.staged_env, state.staged_old_env, state.staged_box, u16(state.staged_ladder),
                         state.staged_mode);
            state.staged_active = 0;
        }
        // Comes after the saved data, because restoring the move mode also sets the controller's
        // mode and would replace this one.
        if (!platform.expired() && controller)
            controller->set_mode(mode_no_step_retry);
        // activate_controller has already chosen an interaction by type, so a request made before
        // the controller existed is applied here, last, and then used up.
        if (state.no_collide_req && controller)
            controller->set_interaction_mt_unsafe(interaction_exclude);
        state.no_collide_req = 0;
    }
    state.setup_queued = 0;
    write_unlock();
}

void mov_control_nx::load_dynamic()
{
    // The controller comes first: the box switch resizes its capsule and _mass needs its body.
    // Without one, the box index is merely recorded and the mass is dropped.
    activate_controller();
    do_activate_box(box_stand);
    _mass(ph_mass());
    ladder.reset();
    ucharacter::icharacter_owner* who = owner();
    if (who && who->alive_parent_attached() && platform.expired())
        _on_attach_post();
}

void mov_control_nx::create_controller()
{
    cnxph_world* world = physics_world();
    if (!world || !world->controller_manager())
        return;
    // The sizes must be known before the descriptor is filled, since centre_offset() reads them to
    // place the centre above the foot.
    capsule_of(box_of(cur_box()), capsule_radius, capsule_height);
    NxControllerDesc desc;
    desc.setToDefault();
    desc.position = position + centre_offset();
    desc.up_axis = 1;
    desc.skin_width = skin_width;
    // Only the player climbs steps and starts in the colliding mode; others get no step offset and
    // move freely.
    desc.step_offset = is_player() ? controller_step_offset : 0;
    desc.callback = this;
    desc.interaction = interaction_include;
    desc.user_data = nullptr;
    desc.mode = is_player() ? mode_collide : mode_free;
    desc.radius = capsule_radius;
    desc.height = capsule_height;
    controller = world->controller_manager()->createController(world->main_scene(), desc, is_player());
    // On failure the controller stays null, and activate_controller gives up on that.
    if (!controller)
        return;
    if (!is_player())
        m_moving_mode = move_driven;
    _update_raycast_shape();
}

void mov_control_nx::activate_controller()
{
    create_controller();
    if (!controller)
        return;
    if (is_player()) {
        if (!m_surface)
            m_surface = new surface_processor;
        m_surface->reset();
    }
    cnxph_world* world = physics_world();
    px::rigid_dynamic* actor = controller->get_actor();
    if (actor) {
        // User data, filter words and material are changed under one write lock, which set_filter
        // also expects its caller to hold.
        px::scene_write_lock hold(controller->scene());
        actor->user_data = nullptr;
        if (px::shape* shape = first_shape(controller)) {
            wrap(shape);
            const u32 group = type() == type_small ? 8 : type() == type_special ? 11 : 6;
            set_filter(*shape, group);
            if (px::material* material = world->mtrl_preset2mtrl(1))
                shape->set_material(material);
        }
    }
    // The player is matched by filter, the small type is left out, and the rest are included.
    // mcs_collidable() answers true only for the last of these, so it is false for a player set up
    // this way.
    controller->set_interaction_mt_unsafe(is_player()            ? interaction_use_filter
                                          : type() == type_small ? interaction_exclude
                                                                 : interaction_include);
    velocity_out = velocity = {};
    pending_dt = peak_fall_speed = fall_speed = 0;
    if (_ffs_enabled())
        _ffs_construct();
}

// Group in bits 0-4 of word 0, the kind of body (2 the player, 3 the
// others) in bits 5-9, all ones in word 2, for simulation and queries. The
// caller holds the scene's write lock.
void mov_control_nx::set_filter(px::shape& shape, u32 group) const
{
    const u32 kind = is_player() ? 2 : 3;
    // A player in group 6 gets 6 | (2 << 5) = 70; another kind of character in group 8 gets 8 | (3
    // << 5) = 104.
    const px::filter_data data{(group & 31) | (kind << 5), 0, 0xFFFFFFFF, 0};
    shape.set_simulation_filter_data(data);
    shape.set_query_filter_data(data);
    if (px::rigid_actor* actor = shape.actor())
        if (px::scene* scene = actor->get_scene())
            scene->reset_filtering(*actor);
}

void mov_control_nx::_update_raycast_shape()
{
    if (controller)
        mirror_for_rays(controller->published());
}

void mov_control_nx::mirror_for_rays(const controller_shape& shape)
{
    ray_pose.q = upright;
    ray_pose.p = shape.position;
    ray_capsule.radius = shape.radius;
    // The controller gives the full cylinder height, while the geometry takes half of it.
    ray_capsule.half_height = shape.height / 2;
}

// ---- destruction ----

void mov_control_nx::destroy()
{
    write_lock();
    // Everything hanging on the controller is taken down under the writer lock. The world is told
    // after the unlock, and keeps the control until actor_live is clear.
    _ffs_destroy();
    destroy_controller();
    env(env_ground);
    delete m_surface;
    m_surface = nullptr;
    write_unlock();
    if (cnxph_world* world = physics_world()) {
        world->release_ph_action(this, nullptr);
        world->add_release_event(this);
    }
}

void mov_control_nx::destroy_controller()
{
    // No controller means _setup has not made one or it is already gone. The flag stops a queued
    // _setup from building it later.
    if (!controller) {
        state.killed_early = 1;
        return;
    }
    {
        px::scene_write_lock hold(controller->scene());
        // The body can outlive the controller, so its shape must stop pointing at this control
        // before the release.
        if (px::shape* shape = first_shape(controller))
            shape->user_data = nullptr;
    }
    if (CharacterControllerManager* manager = controller->manager())
        manager->releaseController(*controller);
    controller = nullptr;
}

// ---- boxes ----

bool mov_control_nx::activate_box(u32 box_index, int force)
{
    if (box_index > box_third)
        return false;
    write_lock();
    bool switched = true;
    if (controller) {
        const bool standing_up = cur_box() == box_crouch && box_index == box_stand;
        // Only staying in the same box or rising from crouch is tested for room; other switches go
        // straight through, and `force` skips the test altogether.
        bool test = box_index == cur_box() || standing_up;
        if (force)
            test = false;
        if (standing_up && !force) {
            ucharacter::icharacter_owner* who = owner();
            // An owner with a parent stands up untested, unless that parent is a platform it
            // rides.
            if (who && who->owner_parent() && !who->slow_mc_platform_owned())
                test = false;
        }
        // The bottom is raised by the step offset, so the floor and low ledges do not count as
        // obstacles. When rising, the top is also lifted by 0.05 for a little headroom.
        if (test && _check_overlap(box_index, standing_up ? 0.05f : 0, controller_step_offset, 1.0f))
            switched = false;
        else
            do_activate_box(box_index);
    }
    write_unlock();
    return switched;
}

void mov_control_nx::do_activate_box(u32 box_index)
{
    if (!controller) {
        state.cur_box = box_index;
        return;
    }
    // Read before cur_box changes, or both heights would come from the new box.
    const float old_height = box_of(cur_box()).max.y - box_of(cur_box()).min.y;
    const float new_height = box_of(box_index).max.y - box_of(box_index).min.y;
    state.cur_box = box_index;
    capsule_of(box_of(box_index), capsule_radius, capsule_height);
    // Moving the centre by half the difference keeps the foot in place: going from a 1.2 box to a
    // 1.8 one raises it by 0.3.
    const px::vec3 centre = controller->get_position() + px::vec3{0, (new_height - old_height) / 2, 0};
    const float values[3] = {centre.x, centre.y, centre.z};
    controller_pos(values);
    controller->set_height_mt_safe(capsule_height);
    controller->set_radius_mt_safe(capsule_radius);
    controller->report_scene_changed();
    update_position();
}

bool mov_control_nx::can_standup() const
{
    read_lock();
    const bool free = !_check_overlap(box_stand, 0, controller_step_offset, 1.0f);
    read_unlock();
    return free;
}

// ---- collision settings ----

u32 mov_control_nx::collision_group() const
{
    read_lock();
    // Group 4 is the answer while there is no controller or shape to read.
    u32 group = 4;
    if (controller) {
        px::scene_read_lock hold(controller->scene());
        if (px::shape* shape = first_shape(controller))
            group = shape->simulation_filter_data().word0 & 31;
    }
    read_unlock();
    return group;
}

void mov_control_nx::collision_group(u32 group)
{
    write_lock();
    if (controller) {
        px::scene_write_lock hold(controller->scene());
        if (px::shape* shape = first_shape(controller)) {
            px::filter_data data = shape->simulation_filter_data();
            // Only the low five bits change, so the kind of body survives: 70 with group 8 becomes
            // 64 | 8 = 72. Both filter sets get the same words, which keeps queries and simulation
            // in agreement.
            data.word0 = (data.word0 & ~31u) | (group & 31);
            data.word2 = 0xFFFFFFFF;
            shape->set_simulation_filter_data(data);
            shape->set_query_filter_data(data);
            controller->scene()->reset_filtering(*controller->get_actor());
        }
    }
    write_unlock();
}

bool mov_control_nx::mcs_collidable() const
{
    read_lock();
    // Before the controller exists the answer is a forecast: true while setup is queued and
    // neither a kill nor a request to stop colliding has come in.
    const bool collidable = controller ? controller->get_interaction() == interaction_include
                                       : state.setup_queued && !state.killed_early && !state.no_collide_req;
    read_unlock();
    return collidable;
}

void mov_control_nx::mcs_collidable(bool collidable)
{
    write_lock();
    if (controller)
        controller->set_interaction_mt_unsafe(collidable ? interaction_include : interaction_exclude);
    else
        state.no_collide_req = 1;
    write_unlock();
}

void mov_control_nx::moving_mode(u32 mode)
{
    write_lock();
    _moving_mode(mode);
    write_unlock();
}

void mov_control_nx::_moving_mode(u32 mode)
{
    // Ignored without a controller; create_controller and saved data set the mode at setup.
    if (!controller)
        return;
    m_moving_mode = mode;
    set_controller_mode_for(mode);
}

void mov_control_nx::set_controller_mode_for(u32 mode)
{
    // Mode 0 on the player's type is the one case that collides.
    if (controller)
        controller->set_mode(mode != 0 || type() != type_player ? mode_free : mode_collide);
}

void mov_control_nx::_mass(float mass)
{
    // Written as !(mass > 0) so that NaN is refused along with zero and negatives. ph_mass() gives
    // 0 without params, and the body then keeps the mass it has.
    if (!controller || !controller->get_actor() || !(mass > 0))
        return;
    px::scene_write_lock hold(controller->scene());
    controller->get_actor()->set_mass(mass);
}

// ---- saved active data ----

void mov_control_nx::load_active(u_archive& in, u16 version)
{
    (void)version;
    const active_fields saved = read_active(in);
    // A failed read stages nothing, so earlier staged values stay whole. The data takes effect in
    // _setup, not here.
    if (in.failed())
        return;
    write_lock();
    state.staged_env = saved.env & 0xF;
    state.staged_old_env = saved.old_env & 0xF;
    // Only three boxes exist: another value stands.
    state.staged_box = (saved.box & 0xF) <= box_third ? u32(saved.box & 0xF) : u32(box_stand);
    state.staged_ladder = saved.ladder;
    state.staged_mode = saved.mode & 0xF;
    state.staged_active = 1;
    write_unlock();
}

void mov_control_nx::save_active(u_archive& out)
{
    read_lock();
    const ucharacter::icharacter_owner* climbed = ucharacter::character_owner_of(ladder);
    // Order and widths are the saved format and must stay in step with read_active. An id of
    // 0xFFFF stands for no ladder, the value _load_active tests for.
    out.w_u8(0, "env", "u8", u8(env()));
    out.w_u8(0, "old_env", "u8", u8(old_env()));
    out.w_u8(0, "cur_box", "u8", u8(cur_box()));
    out.w_u16(0, "ladder", "u16", climbed ? climbed->owner_id() : u16(0xFFFF));
    out.w_u8(0, "moving_mode", "u8", u8(m_moving_mode));
    read_unlock();
}

void mov_control_nx::_load_active(u32 environment, u32 previous, u32 box_index, u16 ladder_id, u32 mode)
{
    env(environment);
    // Written after env(), so the saved previous environment is what remains whatever that call
    // does to it.
    state.old_env = previous;
    do_activate_box(box_index);
    ladder.reset();
    if (ladder_id != 0xFFFF)
        ladder = g_control_entities->find(ladder_id);
    material_set(0xFFFF, {}, {0, 1, 0});
    m_material_frame = 0xFFFFFFFF;
    ground_shape = {};
    if (m_surface)
        m_surface->reset();
    if (controller) {
        m_moving_mode = mode;
        set_controller_mode_for(mode);
    }
}

// ---- contacts ----

Controller* mov_control_nx::is_cct(const px::shape* shape)
{
    mov_control_nx* other = shape ? as_mov_control_nx(cast_mc(*shape)) : nullptr;
    return other ? other->controller : nullptr;
}

px::rigid_actor* mov_control_nx::actor_create(px::scene* scene, const NX_ACTOR_DESC* desc, const char* name)
{
    // Raised before the body is made and cleared in actor_release; the world holds on to the
    // control while it is set.
    state.actor_live = 1;
    cnxph_world* world = physics_world();
    return world ? world->actor_create(scene, desc, name, 0, 1) : nullptr;
}

void mov_control_nx::actor_release(px::rigid_actor*& actor)
{
    write_lock();
    if (cnxph_world* world = physics_world())
        world->actor_release(actor);
    // The caller's pointer is cleared through the reference, so it cannot go on naming the
    // released body.
    actor = nullptr;
    state.actor_live = 0;
    write_unlock();
}

// The movement control behind a controller: its body's shape carries it.
mov_control_nx* mov_control_nx::is_cct_control(Controller* controller)
{
    if (!controller)
        return nullptr;
    px::scene_read_lock hold(controller->scene());
    px::shape* shape = first_shape(controller);
    uph_shape_base* base = shape ? cast_uph_shape_base(*shape) : nullptr;
    return base ? as_mov_control_nx(base->is_nx_character()) : nullptr;
}

void mov_control_nx::on_cct_hit(const NxControllersHit& hit)
{
    mov_control_nx* first = is_cct_control(hit.controller);
    mov_control_nx* second = is_cct_control(hit.other);
    // Both sides must lead back to a control; a controller whose shape no longer carries one is
    // not reported.
    if (first && second)
        g_control_entities->register_controller_hit(first->owner_object(), second->owner_object());
}

// The other control and its body's group, read from its first shape under
// one read lock (the move that asks already holds it).
bool mov_control_nx::on_before_cct_hit(Controller* other, u32 active_groups)
{
    if (!other)
        return false;
    bool answer = false;
    mov_control_nx* them = nullptr;
    {
        px::scene_read_lock hold(other->scene());
        px::shape* shape = first_shape(other);
        uph_shape_base* base = shape ? cast_uph_shape_base(*shape) : nullptr;
        them = base ? as_mov_control_nx(base->is_nx_character()) : nullptr;
        if (!them)
            return false;
        // The other's group picks one bit of the mask. With 3139, group 6 gives 49 & 1 = 1, a hit,
        // and group 8 gives 12 & 1 = 0. An excluded controller stays at false.
        if (other->get_interaction() != interaction_exclude)
            answer = (active_groups >> (shape->simulation_filter_data().word0 & 31)) & 1;
    }
    // The owner has the last word: it gets the proposed answer and may turn it either way. This
    // lock is already released by then.
    if (ucharacter::icharacter_owner* who = owner())
        return who->slow_on_move_filter(them->owner_object(), answer) != 0;
    return answer;
}
