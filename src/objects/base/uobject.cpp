/*
 * Supplies the behaviour world objects share unless their kind overrides it: query flags, parent
 * and child links, death, scripted hits, AI agents, aiming frames and network traffic. Two flag
 * words carry much of the state: object_flags is an ordinary word, while type_flags is atomic and
 * is what query_flags reports. update_flags rebuilds the second from static parameters,
 * object_flags and children, then climbs to the parent, so a change low in a hierarchy reaches its
 * root. Hits, triggers and deaths of attached objects are handed to g_entities, and network_hit
 * decides whether a hit is handled here, cancelled or sent. Model, parameters, parent and AI
 * server may each be absent, and the methods that use them fall back to a neutral answer.
 */
#include "objects/base/uobject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "objects/base/ai_engine.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/fs/storage.h"
#include "core/math/constants.h"
#include "core/math/object_math.h"
#include "network/net_core.h"
#include "objects/base/network_interp.h"
#include "objects/base/parent_context.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/interest_info.h"
#include "objects/motion/root_mover.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/vs/iaction_hit.h"
#include "objects/vs/vs_core.h"
#include "physics/forms/cform.h"
#include "physics/world/hit_info.h"
#include "physics/world/physics_world.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/game_material.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

using object_math::scaled;
using object_math::transform_point;
using object_math::unit_row;

namespace {

// Half of FLT_MAX: coordinates above it mean "no value".
constexpr float no_value_floor = 1.7014117e38f;

// The model getters return references, so they need an empty pointer that outlives the call; this
// one static serves them all.
const gtl::intrusive_ptr<urender::model>& null_model()
{
    static const gtl::intrusive_ptr<urender::model> none;
    return none;
}

// Null both for an object without a model and for a model without a skeleton, so callers need one
// test only.
uskeleton::skeleton* skeleton_of(const gtl::intrusive_ptr<urender::model>& model)
{
    return model ? model->control() : nullptr;
}

// The targets of the animation graph's request callbacks, which saves keep
// with a request under way.
const bool s_request_targets_registered = [] {
    // The constant exists to run these calls during static initialization. The names are the keys
    // by which a saved request finds its function again, so renaming one cuts off saves that hold
    // it.
    callback_registry& registry = serializable_calltarget_registry_instance();
    registry.append("uobject:on_request_begin0", serializable_callback::function_of<&uobject::on_request_begin0>(),
                    serializable_callback::kind_object);
    registry.append("uobject:on_request_begin1", serializable_callback::function_of<&uobject::on_request_begin1>(),
                    serializable_callback::kind_object);
    registry.append("uobject:on_request_end", serializable_callback::function_of<&uobject::on_request_end>(),
                    serializable_callback::kind_object);
    return true;
}();

} // namespace

// ---- static parameters -------------------------------------------------

void uobject::static_params::load(u_archive& in, u16)
{
    // The section is optional: without it the caption keeps the value it had.
    if (auto edit = in.do_r_section(0, "__edit"))
        caption = edit->r_str(0, "caption");
    editable = in.r_bool(0, "editable");
    visible_for_ai = in.r_bool(0, "visible_for_ai");
    block_ai_los = in.r_bool(0, "block_ai_los");
    accept_fast_explosion = in.r_bool(0, "accept_fast_explosion");
    collideable = in.r_bool(0, "collideable");
    usage_distance = in.r_fp32(0, "usage_distance");
}

// Mirrors load: the names, types and order of the fields have to stay in step between the two.
void uobject::static_params::save(u_archive& out) const
{
    if (auto edit = out.do_w_section(0, "__edit", "section"))
        edit->w_str(0, "caption", "stringz", caption);
    out.w_bool(0, "editable", "bool", editable != 0);
    out.w_bool(0, "visible_for_ai", "bool", visible_for_ai != 0);
    out.w_bool(0, "block_ai_los", "bool", block_ai_los != 0);
    out.w_bool(0, "accept_fast_explosion", "bool", accept_fast_explosion != 0);
    out.w_bool(0, "collideable", "bool", collideable != 0);
    out.w_fp32(0, "usage_distance", "fp32", usage_distance);
}

// ---- construction ------------------------------------------------------

uobject::uobject(int)
    : xform(m4f_identity), saved_center(v3f_max), saved_radius(FLT_MAX), att_offset(m43f_identity)
{
}

uobject::~uobject()
{
    withdraw_sector_jobs();
    // The object owns both raw pointers; deleting null does nothing, so neither needs a test.
    delete network_interp;
    // An object that was never unloaded still owns its mover; the player it
    // drove goes with the model, so nothing is unbound here.
    delete root_mover;
    aux_data_clear();
}

void uobject::name(const str_shared& value)
{
    m_name = value;
}

// ---- defaults with a body ----------------------------------------------

const gtl::intrusive_ptr<urender::model>& uobject::dlc_hud_model() const
{
    return null_model();
}

const gtl::intrusive_ptr<urender::model>& uobject::hud_model() const
{
    return null_model();
}

// By default an object answers for its own hits. The const_cast is needed because references are
// to mutable objects.
uobject::object_ref uobject::hit_initiator() const
{
    return object_ref(const_cast<uobject*>(this));
}

uobject::object_ref uobject::vs_parent() const
{
    return object_ref(const_cast<uobject*>(this));
}

float uobject::convergence() const
{
    return FLT_MAX;
}

// An object marked for destruction gives up its claim to a spatial entry even while its model is
// still there.
bool uobject::need_spatial() const
{
    return model && !(object_flags & object_flag::destroy_requested);
}

void uobject::scale_limits(float& low, float& high) const
{
    low = 0.1f;
    high = 100.0f;
}

const str_shared& uobject::voice() const
{
    const uskeleton::skeleton* skeleton = skeleton_of(model);
    return skeleton ? skeleton->voice() : str_shared::empty;
}

float uobject::usage_distance(human*) const
{
    return params ? params->usage_distance : 0.0f;
}

void uobject::use_action(const cplayer*, str_shared& action, str_shared& caption)
{
    static const str_shared empty_text("");
    static const str_shared default_caption("default");
    if (action == empty_text)
        action = str_shared::empty;
    if (caption == empty_text)
        caption = default_caption;
}

// Scale is taken out of the three axis rows and the position is kept, so directions read from the
// result have unit length.
void uobject::shoot_xform(_matrix& out) const
{
    out = xform;
    out.i = unit_row(out.i);
    out.j = unit_row(out.j);
    out.k = unit_row(out.k);
}

// ---- flags -------------------------------------------------------------

namespace {

// Without parameters the result is 0, which makes update_flags_from_static_data clear the whole
// word.
u16 static_data_flags(const uobject::static_params* params)
{
    if (!params)
        return 0;
    return u16((params->visible_for_ai ? query_flag::visible_for_ai : 0) |
               (params->block_ai_los ? query_flag::block_ai_los : 0) |
               (params->accept_fast_explosion ? query_flag::fast_explosion : 0) |
               (params->collideable ? query_flag::collideable : 0));
}

} // namespace

// An overwrite, as an exchange would be, without the exchange's locked
// instruction: no update of the mask is lost that an exchange would keep.
void uobject::update_flags_from_static_data()
{
    type_flags.store(static_data_flags(params), std::memory_order_relaxed);
}

// The mask is built locally and stored twice: before the parent is asked
// (it ORs in this object's mask) and in its final form.
void uobject::update_flags()
{
    // Has to be read before update_flags_from_static_data overwrites the word, since bits outside
    // `variable` are restored from it at the end.
    const u16 old_mask = query_flags();
    const u16 variable = variable_flags();
    update_flags_from_static_data();
    u16 mask = query_flags();
    // Either source is enough: the kind's static parameters or the object's own runtime flag.
    if ((params && params->collideable) || (object_flags & object_flag::collidable))
        mask |= query_flag::collideable;
    else
        mask &= u16(~query_flag::collideable);
    // A parent's mask includes the bits of its children, so a query that filters by the parent's
    // mask also reaches what is attached to it.
    for (const object_ref& child_ref : children)
        if (const uobject* child = child_ref.get())
            mask |= child->query_flags();
    if (uobject* up = parent.get()) {
        type_flags.store(mask, std::memory_order_relaxed);
        up->update_flags();
    }
    // Only bits in `variable` take the new value. With mask 0110, variable 0011 and old mask 1100,
    // the result is 0010 | 1100 = 1110.
    type_flags.store(u16((mask & variable) | (old_mask & ~variable)), std::memory_order_relaxed);
}

// Atomic bit operations leave the other bits alone, so a sector mark set by another thread at the
// same moment is not lost.
void uobject::block_ai_los(int on)
{
    if (on)
        type_flags.fetch_or(query_flag::block_ai_los, std::memory_order_relaxed);
    else
        type_flags.fetch_and(u16(~query_flag::block_ai_los), std::memory_order_relaxed);
}

void uobject::collidable(bool on)
{
    if (!on) {
        object_flags &= ~object_flag::collidable;
        type_flags.fetch_and(u16(~query_flag::collideable), std::memory_order_relaxed);
        return;
    }
    object_flags |= object_flag::collidable;
    // Without a form only the object flag is set; a later update_flags derives the query bit from
    // it, provided variable_flags lets that bit change.
    if (cform)
        type_flags.fetch_or(query_flag::collideable, std::memory_order_relaxed);
}

void uobject::freeze_sector(bool on)
{
    if (on)
        object_flags |= object_flag::sector_frozen;
    else
        object_flags &= ~object_flag::sector_frozen;
    update_once();
}

// Returns the object itself when it has no parent, so the result is never null.
uobject* uobject::root()
{
    uobject* top = this;
    while (uobject* up = top->parent.get())
        top = up;
    return top;
}

// The time of the last scheduler update of the hierarchy's root, or 0 when there is none to rely
// on. The climb is limited to 64 links, so it ends whatever the chain looks like.
u32 uobject::root_update_stamp() const
{
    const uobject* top = this;
    for (u32 depth = 0; depth < 64 && top->parent.get(); ++depth)
        top = top->parent.get();
    // A root out of the scheduler (asleep) has not been updated since its
    // stamp: a motion started on it now must not advance by the time it
    // slept.
    if (!top->sched_registered.load(std::memory_order_relaxed))
        return 0;
    return top->sched_last_update.load(std::memory_order_relaxed);
}

// Runs the root rather than this object, because the scheduler is handed whole hierarchies by
// their top. The disabled flag on either of the two prevents the run.
void uobject::update_once()
{
    uobject* top = root();
    if ((object_flags | top->object_flags) & object_flag::scheduler_disabled)
        return;
    g_entity_scheduler.run_once(object_ref(top));
}

// ---- death and children ------------------------------------------------

bool uobject::alive_parent_attached() const
{
    // Being a child is not enough: the object must hang on a bone, and the parent must be alive.
    const uobject* up = parent.get();
    return up && att_bone_id != no_bone && up->is_alive();
}

bool uobject::is_headshot(u16) const
{
    // The bone that was hit is ignored; what counts is where the object hangs. Something attached
    // to a parent's head bone therefore reports a headshot if the parent does for that bone, and
    // the question climbs through further attachments.
    return alive_parent_attached() && parent.get()->is_headshot(att_bone_id);
}

bool uobject::die(const hit_info&)
{
    // For these two kinds die_end is not called here, so neither the detach request nor the
    // refresh of the use flags happens in this call.
    if (!dcast_base_npc() && !dcast_uobject_static_breakable())
        die_end();
    return true;
}

void uobject::update_use_flags_rs()
{
    update_use_flags();
    for (const object_ref& child : children)
        if (uobject* living = child.get())
            living->update_use_flags_rs();
}

void uobject::die_end()
{
    // The detach is only requested from g_entities; this method does not touch the parent's list
    // of children itself.
    if (alive_parent_attached() && g_entities)
        g_entities->register_detach_destroy(object_ref(this), 0);
    update_use_flags_rs();
}

// `child` must point into this object's own children array, as its index is computed by pointer
// subtraction. An entry whose object is already gone is simply erased.
void uobject::destroy_child(object_ref* child)
{
    uobject* living = child->get();
    if (!living) {
        children.erase(u32(child - children.begin()));
        return;
    }
    // Copied first because remove_child may change the array, after which `child` could name a
    // different entry or none.
    const object_ref doomed = *child;
    remove_child(living, parent_context{parent_context::kind_destroy});
    if (g_entities)
        g_entities->e_destroy(doomed, 1);
}

// ---- queued entries ----------------------------------------------------

void uobject::ph_hit(const hit_info& h)
{
    if (g_entities)
        g_entities->register_hit(object_ref(this), h);
}

void uobject::ph_on_trigger(const hit_trigger& t)
{
    if (g_entities)
        g_entities->register_trigger(object_ref(this), t);
}

void uobject::on_explosion(const _vec3<float>& center, float a, float b, float c, u32 time)
{
    g_physics_world->invoke_explosion_field(center, a, b, c, time);
}

void uobject::destroy_physics()
{
    if (!cform)
        return;
    cform->destroy(true);
    cform.reset();
    // The object flag has to go together with the query bit; if it stayed set, the next
    // update_flags would derive the bit from it again.
    object_flags &= ~object_flag::collidable;
    type_flags.fetch_and(u16(~query_flag::collideable), std::memory_order_relaxed);
}

// ---- script hits -------------------------------------------------------

namespace {

// Looks the name up in the model's bone table and strips the flag bit from the stored id. A
// missing skeleton and an unknown name both give no_bone.
u16 bone_named(const uobject& object, const char* name, u32 length)
{
    const uskeleton::skeleton* skeleton = skeleton_of(object.model);
    if (!skeleton || !skeleton->model || !skeleton->model->skeleton)
        return uobject::no_bone;
    const uskeleton::nb_pair* entry =
        uskeleton::find_nb(skeleton->model->skeleton->bone_index, str_shared(name, length, 0));
    return entry ? u16(entry->id & ~uskeleton::nb_flag) : uobject::no_bone;
}

} // namespace

// Fills `h` from the script action and delivers it once for each bone in the action's
// comma-separated list. With "head,,spine" the empty item is skipped and hit runs twice; a list
// without names gives one hit with no_bone. A name the skeleton lacks still delivers a hit, also
// with no_bone.
void uobject::apply_scripted_hit(hit_info& h, const vs::iaction_hit* action)
{
    // The compressed direction is constant, so it is computed on the first call and reused.
    static const u16 up = compression::compress::normal({0, 1, 0});
    h.power = action->amount;
    h.impulse = action->amount;
    h.direction = up;
    h.second_direction = up;
    h.initiator = action->get_initiator();
    // The weapon class is set only if the initiator exists, the action names a weapon and active
    // child 0 has parameters; otherwise `h` keeps the class it came with.
    if (uobject* initiator = h.initiator.get(); initiator && action->weapon())
        if (const uobject* weapon = initiator->active_child(0); weapon && weapon->params)
            h.weapon_class = weapon->params->info.class_id;
    h.bone = no_bone;
    h.explosion_center = {0, 0, 0};
    h.type = action->hit_type;
    // Clears two bits the caller may have set, marks the hit as scripted, then takes the hit mark
    // choice from the action alone.
    h.flags = u16((h.flags & ~(hit_info::no_parent | hit_info::no_hitmark)) | hit_info::scripted |
                  (action->no_hit_mark() ? hit_info::no_hitmark : 0));
    bool any_bone = false;
    // Each name at most 255 characters; a longer one is cut there.
    for (const char* item = action->bones.c_str(); *item;) {
        const char* end = std::strchr(item, ',');
        const u32 length = u32(end ? end - item : std::strlen(item));
        if (length > 0) {
            any_bone = true;
            h.bone = bone_named(*this, item, std::min<u32>(length, 255));
            hit(h);
        }
        // Steps over the comma as well when there is one; at the last item it lands on the
        // terminating zero, which ends the loop.
        item += end ? length + 1 : length;
    }
    if (!any_bone)
        hit(h);
}

// ---- navigation ---------------------------------------------------------

namespace {

// A shape type of -1 means the kind has none; 0xFFFFFFFF is the matching answer for the inner
// type, also given while no game exists.
u32 inner_shape_type(int shape_type)
{
    if (shape_type == -1 || !g_game)
        return 0xFFFFFFFF;
    return g_game->shape_type_inner_type(u32(shape_type));
}

iShape* shape_of(u32 inner_type)
{
    return g_uai_server ? g_uai_server->get_shape(inner_type) : nullptr;
}

} // namespace

u32 uobject::move_inner_shape_type() const
{
    return inner_shape_type(move_shape_type());
}

u32 uobject::pathfind_inner_shape_type() const
{
    return inner_shape_type(pathfind_shape_type());
}

iShape* uobject::move_shape() const
{
    return shape_of(move_inner_shape_type());
}

iShape* uobject::pathfind_shape() const
{
    return shape_of(pathfind_inner_shape_type());
}

iShape* uobject::move_agent_shape() const
{
    return agent && g_uai_server ? g_uai_server->agent_shape(agent) : nullptr;
}

// Overwrites the three pointers without releasing what they held, so it must be called only while
// the object has no agents; delete_agents is its counterpart.
void uobject::create_agents(iMesh* mesh, const ground::pos& pos)
{
    if (!g_uai_server)
        return;
    obstacles[0] = g_uai_server->create_os();
    obstacles[1] = g_uai_server->create_os();
    agent = g_uai_server->place_agent(mesh, move_shape(), pos, this);
    g_uai_server->register_agent_create(agent);
}

void uobject::delete_agents()
{
    if (g_uai_server) {
        // Queued: path queries on workers may still read them this frame.
        for (iObstacleSet* set : obstacles) {
            if (!set)
                continue;
            // The member list ends at the first null. Members are registered before their set,
            // while the set can still be walked.
            for (u32 i = 0; iAgent* member = g_uai_server->set_agent(set, i); ++i)
                g_uai_server->register_agent_destroy(member);
            g_uai_server->register_os_destroy(set);
        }
        if (agent)
            g_uai_server->register_agent_destroy(agent);
    }
    // Cleared even without a server, so the object keeps no pointer to agents it has given up.
    obstacles[0] = obstacles[1] = nullptr;
    agent = nullptr;
}

// ---- AI queries --------------------------------------------------------

bool uobject::is_interest() const
{
    // The flag is a cheap test that spares most objects the look-up of the interest record.
    if (!(query_flags() & query_flag::interest))
        return false;
    const interest_info* record = interest();
    return record && record->visible();
}

// Given another object, the only condition is that it is not this one; the visibility flag counts
// only when `other` is null.
bool uobject::is_valid_for_ai(const uobject* other) const
{
    if (other)
        return other != this;
    return (query_flags() & query_flag::visible_for_ai) != 0;
}

// Larger objects get more casts: a radius of 1.5 gives 1, 2.5 gives 2, and exactly 3 already gives
// 3.
u32 uobject::explosion_casts() const
{
    const float r = radius();
    if (r < 2.0f)
        return 1;
    return r < 3.0f ? 2 : 3;
}

u16 uobject::bone_explosion_hit() const
{
    const uskeleton::skeleton* skeleton = skeleton_of(model);
    return skeleton ? skeleton->root_bone() : no_bone;
}

void uobject::collision_hit_params(u16 bone, float& damage, float& second) const
{
    // Something dead takes no collision damage, so both values become 0. For a living object
    // `second` is left as passed.
    if (!is_alive()) {
        damage = 0;
        second = 0;
        return;
    }
    // A living object without a skeleton keeps the damage it was given.
    const uskeleton::skeleton* skeleton = skeleton_of(model);
    if (!skeleton)
        return;
    // A hit without a bone takes the material of the root bone. With a material factor of 0.5,
    // damage 40 becomes 20; a material without a factor leaves it unchanged.
    const u16 material = skeleton->bone_material(bone == no_bone ? skeleton->root_bone() : bone);
    float factor = 1.0f;
    if (material != 0xFFFF && game_material::instance().cl_dmg_factor(material, factor))
        damage *= factor;
}

bool uobject::should_move_avoids() const
{
    // Other bodies' route searches ask this during the frame's updates,
    // while the object's own update moves its transform: the sphere placed
    // in the spatial database is the copy every thread may read.
    const _vec3<float> at = entry().placed().center;
    const _vector& camera = engine.camera().position;
    const float dx = at.x - camera.x, dy = at.y - camera.y, dz = at.z - camera.z;
    // Compares squares to save a root: the limit is 100 units from the camera. An offset of (60,
    // 0, 80) gives exactly 10000 and is already too far.
    return dx * dx + dy * dy + dz * dz < 10000.0f;
}

// ---- eye, fire and surface ---------------------------------------------

void uobject::dir_angles(_vec3<float>& out) const
{
    _matrix::get_angles_xyz(out.x, out.y, out.z, xform.i, xform.j, xform.k);
}

void uobject::fire_params(_vector& pos, _vector& dir) const
{
    pos = eye_position();
    dir = eye_direction();
}

void uobject::fire_params(_vector& pos, _vector& dir, _vector& side) const
{
    fire_params(pos, dir);
    side = xform.i;
}

bool uobject::similar_pos(const _vec3<float>& a, const _vec3<float>& b, float k) const
{
    _aabb3 box;
    physics_box_stand(box);
    // The longest side of the standing box sets one tolerance for all three axes. A box of 0.5 x 2
    // x 0.5 with k = 0.5 allows less than 1 on each axis, so an offset of (0.9, 0.9, 0.9) passes
    // although its length is about 1.56.
    const float extent = std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
    const float size = k * extent;
    return std::fabs(a.x - b.x) < size && std::fabs(a.y - b.y) < size && std::fabs(a.z - b.z) < size;
}

namespace {

// Within 0.005 of 1 on every axis the transform is returned as it is, which avoids three
// normalizations; otherwise the axis rows are made unit length.
_matrix unscaled_xform(const uobject& object)
{
    const auto near_one = [](float v) { return std::fabs(v - 1.0f) <= 0.005f; };
    if (near_one(object.scale.x) && near_one(object.scale.y) && near_one(object.scale.z))
        return object.xform;
    _matrix m = object.xform;
    m.i = unit_row(m.i);
    m.j = unit_row(m.j);
    m.k = unit_row(m.k);
    return m;
}

// The middle of the box's top face: a box from (-1, 0, -1) to (1, 2, 1) gives the local point (0,
// 2, 0), which is then taken into the world.
_vector box_top_center(const _matrix& m, const _aabb3& box)
{
    return transform_point(m, (box.min.x + box.max.x) * 0.5f, box.max.y, (box.min.z + box.max.z) * 0.5f, 0.0f);
}

} // namespace

void uobject::eye_position_simple(_vector& out) const
{
    _aabb3 box;
    physics_box(box);
    out = box_top_center(unscaled_xform(*this), box);
}

void uobject::eye_position_stand(_vector& out) const
{
    _aabb3 box;
    physics_box_stand(box);
    out = box_top_center(unscaled_xform(*this), box);
}

// Builds a matrix that maps a cube from -1 to 1 onto a slightly shrunken bounding box, with one
// chosen axis scaled by its own coefficient.
void uobject::surface_xform(_matrix& out, const _vec3<float>& point, int mode) const
{
    _matrix m = xform;
    // A huge x, such as that of v3f_max, means that no point was given, and the object's own
    // position stays.
    if (point.x < no_value_floor)
        m.c = {point.x, point.y, point.z, m.c.w};
    const float mid[3] = {(bounding_box.min.x + bounding_box.max.x) * 0.5f,
                          (bounding_box.min.y + bounding_box.max.y) * 0.5f,
                          (bounding_box.min.z + bounding_box.max.z) * 0.5f};
    // Half the side, less a tenth: a side of 2 gives 0.9.
    const float e[3] = {(bounding_box.max.x - bounding_box.min.x) * 0.5f * 0.9f,
                        (bounding_box.max.y - bounding_box.min.y) * 0.5f * 0.9f,
                        (bounding_box.max.z - bounding_box.min.z) * 0.5f * 0.9f};
    // Both start at 1, so the full shrunken box results unless surface_xform_coef changes them for
    // this mode.
    float a = 1.0f, b = 1.0f;
    surface_xform_coef(a, b, mode);
    int axis;
    if (e[0] > e[1])
        axis = e[0] > e[2] ? 0 : 2;
    else
        axis = e[2] - 0.2f < e[1] ? 1 : 2;
    float s[3] = {a, a, a};
    float q[3] = {mid[0], mid[1], mid[2]};
    s[axis] = b;
    // Moves the centre so that the positive end of the axis stays in place. With b = 0.25 and a
    // half length of 0.8, the new half length is 0.2 and the centre moves by 0.6, which still ends
    // at 0.8.
    q[axis] += (1.0f - b) * e[axis];
    out.i = scaled(m.i, s[0] * e[0]);
    out.j = scaled(m.j, s[1] * e[1]);
    out.k = scaled(m.k, s[2] * e[2]);
    out.c = transform_point(m, q[0], q[1], q[2], m.c.w);
}

// Tries its sources in order: the root mover, a living parent when attached without a bone, the
// movement since the saved centre, any living parent, and finally zero. An object on a bone thus
// prefers its own measured movement to its parent's velocity.
_vec3<float> uobject::lin_vel() const
{
    if (root_mover)
        return root_mover->linear_velocity();
    const uobject* up = parent.get();
    if (up && att_bone_id == no_bone && up->is_alive())
        return up->lin_vel();
    // The constructor sets the radius to FLT_MAX, so this test fails until a real sample has been
    // saved.
    if (saved_radius < no_value_floor) {
        const u32 now = engine.timing().engine_time();
        // Times are in milliseconds: a move of 0.5 units in 100 ms gives f = 10 and a speed of 5
        // units per second. Requiring a later time rules out a division by zero.
        const u32 d = now - saved_time;
        if (now > saved_time && d > 0) {
            const _vector c = center();
            const float f = 1000.0f / float(d);
            return {(c.x - saved_center.x) * f, (c.y - saved_center.y) * f, (c.z - saved_center.z) * f};
        }
    }
    if (up && up->is_alive())
        return up->lin_vel();
    return {0, 0, 0};
}

// ---- network -----------------------------------------------------------

int uobject::network_params::interpolate(const network_params& a, const network_params& b, float f, u32, u32, u32)
{
    // A straight blend of all four components: f = 0 gives a, f = 1 gives b. The three time
    // arguments are not used.
    position = {a.position.x + f * (b.position.x - a.position.x), a.position.y + f * (b.position.y - a.position.y),
                a.position.z + f * (b.position.z - a.position.z), a.position.w + f * (b.position.w - a.position.w)};
    return 1;
}

int uobject::network_params::extrapolate(const network_params& a, const network_params& b, float f, u32 t0, u32 t1,
                                         u32 t)
{
    // The same line carried on: from 0 to 10, an f of 1.2 gives 12.
    return interpolate(a, b, f, t0, t1, t);
}

// Writes six bytes, the offset from `base` as three half floats. Their precision falls with
// distance, to steps of 0.0625 at an offset of 100, so the base should be near, and load_network
// must be given the same one.
void uobject::save_network(const gtl::intrusive_ptr<vfs::istorage>& out, const _vec3<float>& base) const
{
    out->w_u16(compression::compress::float2half(xform.c.x - base.x));
    out->w_u16(compression::compress::float2half(xform.c.y - base.y));
    out->w_u16(compression::compress::float2half(xform.c.z - base.z));
}

bool uobject::load_network(const gtl::intrusive_ptr<vfs::ireader>& in, const _vec3<float>& base, u32,
                           network_params& out)
{
    // Checked before reading, so a short record is refused without consuming anything. A refusal
    // further down has already consumed the six bytes but leaves `out` untouched.
    if (in->elapsed() < 6)
        return false;
    u16 half[3];
    for (u16& h : half)
        h = in->r_u16();
    // All exponent bits set: the writer's offset was 65,520 or more, or not
    // a number; such a state says nothing about where the object is.
    for (u16 h : half)
        if ((h & 0x7C00) == 0x7C00)
            return false;
    out.position = {base.x + compression::decompress::half2float(half[0]),
                    base.y + compression::decompress::half2float(half[1]),
                    base.z + compression::decompress::half2float(half[2]), out.position.w};
    return true;
}

// Shared by the net_use methods, with this object as the one being used; without a network object
// nothing is sent.
void uobject::send_use(const object_ref& user, int mode)
{
    if (unet)
        unet->send_use(user, object_ref(this), net_core::euse_mode(mode), 0);
}

void uobject::net_use_begin(const object_ref& user)
{
    send_use(user, net_core::use_begin);
}

void uobject::net_use_alt(const object_ref&) {}

void uobject::net_use_end(const object_ref& user)
{
    send_use(user, net_core::use_end);
}

// Taking sends the same use_end message as net_use_end, and so does net_use_use.
void uobject::net_use_take(const object_ref& user)
{
    send_use(user, net_core::use_end);
}

void uobject::net_use_use(const object_ref& user)
{
    send_use(user, net_core::use_end);
}

void uobject::net_use_replace(const object_ref& user)
{
    send_use(user, net_core::use_replace);
}

namespace {

// What network_hit does with a first delivery: local leaves the hit to the caller, cancel also
// marks it cancelled, send passes it to the network.
enum class hit_route { local, cancel, send };

// The order of the tests decides: a forced hit stays local even if it is scripted, and a scripted
// one is settled before anybody asks who caused it.
hit_route first_delivery_route(const uobject& target, const hit_info& h, bool client)
{
    if (h.has(hit_info::forced))
        return hit_route::local;
    if (const base_npc* npc = const_cast<uobject&>(target).dcast_base_npc(); npc && !target.is_alive())
        return hit_route::local;
    if (h.has(hit_info::scripted) || h.has(0x0040))
        return client ? hit_route::cancel : hit_route::send;
    const uobject* local_player = g_level ? g_level->player() : nullptr;
    // Tested before the initiator, so such a hit on the local player is sent even when nobody
    // living caused it.
    if (h.has(hit_info::uncapped) && &target == local_player)
        return hit_route::send;
    uobject* initiator = h.initiator.get();
    if (!initiator || !initiator->is_alive())
        return hit_route::cancel;
    if (!initiator->dcast_cplayer())
        return hit_route::send;
    // Only the machine whose own player caused the hit sends it; elsewhere the same hit is
    // cancelled, which keeps it from being sent twice.
    return initiator == local_player ? hit_route::send : hit_route::cancel;
}

} // namespace

// True only when the network accepted the hit. False leaves it with the caller, who has to look at
// the cancelled flag to tell a hit to apply from one to drop.
bool uobject::network_hit(hit_info& h, int final)
{
    if (engine.network_mode == 0)
        return false;
    const bool client = unet && unet->is_client();
    // Zero marks the first delivery, which is routed by its origin. In later passes a client sends
    // nothing, and a hit already marked final is not sent again.
    if (final == 0) {
        const hit_route route = first_delivery_route(*this, h, client);
        if (route == hit_route::local)
            return false;
        if (route == hit_route::cancel) {
            h.flags |= hit_info::cancelled;
            return false;
        }
    } else if (h.has(hit_info::final_hit) || client) {
        return false;
    }
    return unet && unet->send_hit(object_ref(this), h, final) != 0;
}

// Reads the same engine clock as lin_vel, in milliseconds.
u32 network_interp_now()
{
    return engine.timing().engine_time();
}
