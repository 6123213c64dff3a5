#include "objects/base/base_npc.h"

#include <algorithm>
#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/scripted_task.h"
#include "animation/player/animated.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/archive_fields.h"
#include "core/archive/serializable_callback.h"
#include "core/math/object_math.h"
#include "game/name_tables.h"
#include "game/npc/base_npc_cameras.h"
#include "game/npc/body_room.h"
#include "game/player/shot_effector.h"
#include "game/weapons/weapon.h"
#include "objects/base/ai_engine.h"
#include "objects/entities/entities_core.h"
#include "objects/base/object_scripts.h"
#include "u_character/mov_control.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// A target that is no body (a damaged save) is not called.
void platform_reattach_call(void* target)
{
    if (base_npc* body = static_cast<uobject*>(target)->dcast_base_npc())
        body->on_platform_reattach();
}

const bool s_call_targets_registered = serializable_calltarget_registry_instance().append(
    "base_npc:on_platform_reattach", &platform_reattach_call, serializable_callback::kind_object);

serializable_callback platform_reattach_callback(base_npc& body)
{
    return serializable_callback(static_cast<uobject*>(&body), serializable_callback::mark_object,
                                 &platform_reattach_call);
}

// The holder and locator of an IK attachment request; false for a request
// that names none.
bool attachment_of(const base_npc& npc, const str_shared& request, const uobject*& holder, str_shared& locator)
{
    struct entry {
        str_shared request;
        bool on_weapon;
        str_shared locator;
    };
    static const entry entries[] = {
        {str_shared("weapon_left"), true, str_shared("loc_ik_attach_left")},
        {str_shared("weapon_right"), true, str_shared("loc_ik_attach_right")},
        {str_shared("drezina_left"), false, str_shared("loc_ik_attach_left")},
        {str_shared("drezina_right"), false, str_shared("loc_ik_attach_right")},
        {str_shared("drezina_left2"), false, str_shared("loc_ik_attach_left_2")},
        {str_shared("drezina_right2"), false, str_shared("loc_ik_attach_right_2")},
    };
    for (const entry& each : entries)
        if (each.request == request) {
            holder = each.on_weapon ? npc.active_child(0) : npc.parent.get();
            locator = each.locator;
            return true;
        }
    return false;
}

// The id of the bone `name` in the body's skeleton definition; 0xFFFF for
// none.
u16 bone_named(const uskeleton::skeleton* skeleton, const str_shared& name)
{
    if (!skeleton || !skeleton->model || !skeleton->model->skeleton)
        return 0xFFFF;
    const uskeleton::nb_pair* entry = uskeleton::find_nb(skeleton->model->skeleton->bone_index, name);
    return entry ? u16(entry->id & 0x7FFF) : u16(0xFFFF);
}

} // namespace

base_npc::base_npc() : ik(this), scripted(&m_graph_values) {}

void base_npc::on_create_model()
{
    // The collision form follows the model: a body that had none (as the
    // level data loaded it) wants one once it has a model to take it from.
    if (get_cform_mode() == 2)
        entity_flags |= entity_flag::collision_form;
    centity::on_create_model();
    const uskeleton::skeleton* bones = model ? skeleton() : nullptr;
    const static_params& record = npc_params();
    if (model && record.use_iks)
        reset_ik_info();
    m_explosion_bone = bone_named(bones, record.bone_explosion_hit);
    m_capsule_bone = bone_named(bones, record.bone_capsule_hit);
    bone_head = bone_named(bones, record.bone_head);
    bone_foot_left = bone_named(bones, record.bone_foot_left);
    bone_foot_right = bone_named(bones, record.bone_foot_right);
    bone_hand_left = bone_named(bones, record.bone_hand_left);
    bone_hand_right = bone_named(bones, record.bone_hand_right);
    find_attach_points(bones);
    create_scripted(model);
    if (control)
        on_scripted(control, skeleton(), this, this);
    else
        // A body without a graph keeps its skeleton's parameters all the
        // same: its locomotion and combat write and read them.
        zero_param_values(m_graph_values, skeleton());
}

void base_npc::find_attach_points(const uskeleton::skeleton* bones)
{
    const uskeleton::skeleton_value* definition = bones && bones->model ? bones->model->skeleton.get() : nullptr;
    auto id_of = [definition](const str_shared& name) { return definition ? definition->attp_id(name) : u16(0xFFFF); };
    forward_attp = id_of(attps()->loc_forward);
    weapon_attp = id_of(attps()->loc_wpn_rifle);
    head_attp = id_of(attps()->loc_head);
    if (head_attp == 0xFFFF)
        head_attp = id_of(attps()->loc_eyes);
    eye_left_attp = id_of(attps()->loc_eye_left);
    eye_right_attp = id_of(attps()->loc_eye_right);
}

void base_npc::on_delete_model()
{
    on_scripted(nullptr, skeleton(), nullptr, nullptr);
    control = nullptr;
    centity::on_delete_model();
}

void base_npc::notify_is_fire(weapon* gun, dynamite* grenade)
{
    is_fire_triggers.tell([&](vs::itrigger_is_fire& t) {
        const bool shot = gun && gun->check_triggered(int(t.enabled_weapons_primary()), int(t.enabled_weapons_secondary()),
                                                      t.enabled_launcher(), t.enabled_shotgun());
        if (shot || (grenade && t.enabled_dynamite()))
            t.trigger();
    });
}

void base_npc::on_cover_enter()
{
    in_cover_triggers.tell([](vs::itrigger_in_cover& t) { t.begin(); });
}

void base_npc::on_cover_leave()
{
    in_cover_triggers.tell([](vs::itrigger_in_cover& t) { t.end(); });
}

void base_npc::vs_make_ghost(bool on)
{
    uobject::vs_make_ghost(on);
    if (get_cform_mode() == 2)
        entity_flags |= entity_flag::collision_form;
    else
        entity_flags &= ~entity_flag::collision_form;
    create_cform();
}

u32 base_npc::stop_particles(const vs::iaction_play_particles* block)
{
    for (u32 i = 0; i < playing_particles.size();) {
        const playing_particle& entry = playing_particles[i];
        // A weak pointer to a died object reads empty.
        uobject* live = entry.object.get();
        if (block && live && entry.block != block) {
            ++i;
            continue;
        }
        playing_particles.erase_fast(i);
        // The destruction may call back into this list: it is read again
        // from the same place afterwards.
        if (live && g_entities)
            g_entities->e_destroy(object_ref(live), 0);
    }
    return playing_particles.size();
}

void base_npc::tracked_callbacks(serializable_callback& begin0, serializable_callback& begin1,
                                 serializable_callback& end)
{
    begin0 = serializable_callback::bind<&uobject::on_request_begin0>(this, serializable_callback::mark_object);
    begin1 = serializable_callback::bind<&uobject::on_request_begin1>(this, serializable_callback::mark_object);
    end = serializable_callback::bind<&uobject::on_request_end>(this, serializable_callback::mark_object);
}

// A pending re-attach names this body: it goes with it.
// A body destroyed without its unload (a failed spawn) frees its own graph
// here; the owned parts go with their pointers.
base_npc::~base_npc()
{
    remove_pending_calls();
    ::clear_vs_vs(own_vs);
    brain(nullptr);
}

ai_script& base_npc::script(script_slot slot)
{
    gtl::intrusive_ptr<ai_script>& held = scripts[slot];
    if (!held)
        held = new ai_script();
    return *held;
}

ai_script& base_npc::fresh_script(script_slot slot)
{
    ai_script& refilled = script(slot);
    base_brain_unit* brain = base_brains();
    class scripted_task* task = brain ? brain->scripted_task() : nullptr;
    if (task && task->script() == &refilled)
        task->cur_scr(nullptr);
    refilled.parts.clear();
    return refilled;
}

void base_npc::remove_pending_calls()
{
    if (g_game) {
        g_game->frame_callbacks.remove(platform_reattach_callback(*this));
        g_game->frame_callbacks.remove(gamestart_callback());
        g_game->level_begin_callbacks.remove(gamestart_callback());
    }
}

void base_npc::brain(std::unique_ptr<ibrain_unit> unit)
{
    if (m_brain)
        m_brain->destroy();
    m_brain = std::move(unit);
    if (m_brain)
        m_brain->construct(this, g_uai_server ? g_uai_server->get_ground_holder() : nullptr);
    give_brain_its_record();
}

// The brain reaches the class's brain record through its static
// parameter pointer.
void base_npc::give_brain_its_record()
{
    base_brain_unit* unit = base_brains();
    if (!unit || !params)
        return;
    unit->params = &npc_params().brain;
    unit->on_load_static_data();
}

void base_npc::uprise_priority_ai(const char* reason)
{
    if (m_brain)
        m_brain->uprise_priority_ai(0);
    scheduler_rtp_enable(reason);
}

void base_npc::uprise_priority_script(const char* reason)
{
    if (base_brain_unit* brain = base_brains())
        brain->uprise_priority_script();
    scheduler_rtp_enable(reason);
}

void base_npc::danger_activity(u8 activity, int a, u8 b)
{
    (void)a, (void)b;
    last_danger_activity = activity;
}

base_npc::static_params::static_params() : cameras(std::make_unique<base_npc_camera_data>()) {}
base_npc::static_params::~static_params() = default;
base_npc::static_params::static_params(static_params&&) noexcept = default;
base_npc::static_params& base_npc::static_params::operator=(static_params&&) noexcept = default;

int base_npc::get_cform_mode() const
{
    if (!model)
        return 0;
    return (query_flags() & query_flag::ghost) ? 0 : 2;
}

int base_npc::move_shape_type() const
{
    return int(npc_params().move_shape_type);
}

int base_npc::pathfind_shape_type() const
{
    return int(npc_params().pathfind_shape_type);
}

const base_npc::static_params& base_npc::npc_params() const
{
    static const static_params defaults;
    return params ? static_cast<const static_params&>(*params) : defaults;
}

void base_npc::init_view()
{
    m_cameras = std::make_unique<base_npc_cameras>(*this);
    m_cameras->cam_init(*npc_params().cameras);
    m_effector = std::make_unique<ccamera_shot_effector>();
}

npc_physics* base_npc::physics_body()
{
    (void)s_call_targets_registered;
    if (!m_body) {
        m_body = std::make_unique<npc_physics>(physics_type(), *this);
        m_body_made.store(m_body.get(), std::memory_order_release);
        give_body_its_record();
    }
    return m_body.get();
}

void base_npc::on_load_static_data()
{
    centity::on_load_static_data();
    if (params) {
        const static_params& record = npc_params();
        wall_blood_distance = record.wall_blood_distance;
        wall_blood_dispersion = record.wall_blood_dispersion;
        wall_blood_animate = record.wall_blood_animate;
        hill_orientation = record.correct_hill_orient != 0;
        m_add_shell.params = &record.monster;
        give_brain_its_record();
    }
    if (m_body)
        give_body_its_record();
}

// The body and its movement control read the class's movement record; a
// body made before the class record is attached gets it then.
void base_npc::give_body_its_record()
{
    if (!params)
        return;
    m_body->params = &npc_params().physics;
    m_body->on_load_static_data();
}

mov_control* base_npc::slow_mov_control() const
{
    const npc_physics* body = m_body_made.load(std::memory_order_acquire);
    return body ? body->controller() : nullptr;
}

_vec3<float> base_npc::lin_vel() const
{
    return m_body ? m_body->lin_vel() : _vec3<float>{0, 0, 0};
}

namespace {

// Box `index` of the body's control; the bounding box without a control.
void control_box(const uobject& body, const mov_control* control, u32 index, _aabb3& out)
{
    if (!control) {
        out = body.bounding_box;
        return;
    }
    const mov_control::box& b = control->box_of(index);
    out.min = {b.min.x, b.min.y, b.min.z, 1};
    out.max = {b.max.x, b.max.y, b.max.z, 1};
    constexpr float flat = 1e-7f;
    if (std::fabs(out.min.y) <= flat && std::fabs(out.max.y) <= flat) {
        out.min.y = 0;
        out.max.y = std::max(out.max.x - out.min.x, out.max.z - out.min.z);
    }
}

} // namespace

void base_npc::physics_box(_aabb3& box) const
{
    const mov_control* control = slow_mov_control();
    control_box(*this, control, control ? control->cur_box() : 0, box);
}

void base_npc::physics_box_stand(_aabb3& box) const
{
    control_box(*this, slow_mov_control(), mov_control::box_stand, box);
}

void base_npc::physics_box_crouch(_aabb3& box) const
{
    control_box(*this, slow_mov_control(), mov_control::box_crouch, box);
}

namespace {

// How far (0.1 mm, squared) a step must end short to count as held.
constexpr float held_step_squared = 1e-8f;

// The step to `to` of `self` (from where it stands) kept out of the level
// player's capsule. A jump along cover links runs its whole way: its
// landings were planned on the links, and a jump cut short by a player
// standing beside its start would leave the body where it took off.
_vec3<float> clear_of_player(const base_npc& self, const _vec3<float>& to)
{
    uobject* const player = g_level ? g_level->player() : nullptr;
    base_npc* const body = player ? player->dcast_base_npc() : nullptr;
    const base_brain_unit* const brain = self.base_brains();
    body_room::body them;
    if (!body || body == &self || !player->is_alive() || (brain && brain->animation.jump_script.size() != 0) ||
        !body_room::capsule_body(*body, them))
        return to;
    _aabb3 box;
    self.physics_box(box);
    const body_room::body me = body_room::standing_body(box, to);
    if (!body_room::overlap_in_height(me, them))
        return to;
    const _vec3<float> from = {self.xform.c.x, self.xform.c.y, self.xform.c.z};
    return body_room::keep_clear(from, to, them.middle, me.radius + them.radius + body_room::contact_gap);
}

} // namespace

namespace {

// How near the navigation ground a dying body must stay, across and up,
// to go on with its death motion.
constexpr float dying_map_reach = 0.1f;
constexpr float dying_map_height = 1.0f;

} // namespace

void base_npc::end_death_motion_off_map()
{
    base_brain_unit* brain = base_brains();
    if (!brain)
        return;
    brain->update_light(xform.c, brain->valid_y_offset(), brain->max_multiplier(), 0, 0);
    if (!brain->check_on_ai_map(brain->ground_position(), {xform.c.x, xform.c.y, xform.c.z}, dying_map_reach,
                                dying_map_height))
        dying_mask &= ~2u;
}

void base_npc::move(const _vector& point, float time)
{
    (void)time;
    if (dying_mask != 0 && ragdoll_out_aimap())
        end_death_motion_off_map();
    const _vec3<float> to = {point.x, point.y, point.z};
    ai_pos = clear_of_player(*this, to);
    // A step through the open comes back from keep_clear as it went, up
    // to rounding; a held one ends a visible way short.
    const float dx = ai_pos.x - to.x, dz = ai_pos.z - to.z;
    const bool held = dx * dx + dz * dz > held_step_squared;
    if (!held)
        npc_flags.fetch_and(u16(~base_npc_flag::held_by_body));
    npc_flags |= base_npc_flag::ai_pos_pending | (held ? base_npc_flag::held_by_body : 0);
}

void base_npc::on_platform_reattach()
{
    if (m_body)
        m_body->on_platform_reattach();
}

void base_npc::queue_platform_reattach()
{
    if (g_game)
        g_game->frame_callbacks.add(
            platform_reattach_callback(*this));
}

bool base_npc::get_ik_attachment(_quat& rotation, _vector& position, const str_shared& request) const
{
    const uobject* holder = nullptr;
    str_shared locator;
    if (!attachment_of(*this, request, holder, locator) || !holder || locator.size() == 0)
        return false;
    uskeleton::skeleton* bones = holder->skeleton();
    cskeleton* instance = bones ? bones->is_cskeleton() : nullptr;
    if (!instance || !instance->model || !instance->model->skeleton)
        return false;
    const u16 id = instance->model->skeleton->attp_id(locator);
    if (id == uskeleton::no_id)
        return false;
    // This thread holds the body's skeleton: the holder's is only tried.
    instance->calculate_locator(id, 1, 1);
    matrix_43T local;
    if (!instance->attp_transform_nocalc(id, local))
        return false;
    const _matrix world = object_math::product(uskeleton::matrix_of_43T(local), holder->xform);
    position = {world.c.x, world.c.y, world.c.z, 0};
    _quat q = quat_identity;
    _quat::build_exp(q, world, 0.1, std::cbrt(double(object_math::determinant3(world))));
    rotation = q;
    return true;
}

// ---- animation parameters ----

void base_npc::anim_param(u16 index, float value)
{
    scripted_control::params& values = graph_values();
    if (!runner() || index >= values.size())
        return;
    values[index] = uskeleton::variant_t<6>::number(value);
}

u16 base_npc::anim_param_index(const str_shared& name) const
{
    const uskeleton::skeleton* bones = model ? skeleton() : nullptr;
    const uskeleton::skeleton_value* def = bones && bones->model ? bones->model->skeleton.get() : nullptr;
    if (!def)
        return 0xFFFF;
    for (u32 i = 0; i < def->params.size() && i < 0xFFFF; ++i)
        if (def->params[i].name == name)
            return u16(i);
    return 0xFFFF;
}
