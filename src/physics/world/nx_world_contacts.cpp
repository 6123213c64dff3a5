// Contact processing of the physics world (physics/world/nx_contacts.h): the
// unsafe half that validates and records contact points on the simulator
// thread, the processing half that merges them into hits and static
// callbacks, and the bottom plane's penetrations.

#include <algorithm>
#include <cmath>

#include "core/fs/compression.h"
#include "core/math/constants.h"
#include "physics/controllers/nx_character.h"
#include "physics/forms/cnx_shape.h"
#include "physics/forms/cnx_terrain.h"
#include "physics/forms/collision_filter.h"
#include "physics/shells/nx_element.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_owner.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"

namespace {

// Turns the simulator's contact pairs into game hits and static callbacks, in two stages joined by
// the locked lists in m_contacts. For each point of an ordinary pair, process_contact_unsafe
// offers one record per direction; the target's own filter or the checks on pair kind, speed,
// energy and camera distance decide whether it is queued. process_contacts later swaps the queue
// out, groups it by target, merges runs of equal material and passes the results to
// add_filtered_contact, which suppresses repeats through a timed memory. Shapes that touch the
// bottom plane are listed separately, and process_penetrations kills their shell elements.
float contact_length2(const _vec3<float>& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

_vec3<float> contact_vec(const px::vec3& v)
{
    return {v.x, v.y, v.z};
}

// The body of a shape's actor when it is a rigid dynamic; no lock (the
// unsafe half reads bodies while the simulation is idle).
px::rigid_dynamic* dynamic_of(uph_shape_base* shape)
{
    px::rigid_actor* actor = shape ? shape_actor_unsafe(shape) : nullptr;
    return actor ? actor->is_rigid_dynamic() : nullptr;
}

// A null body counts as not kinematic, so the result of is_rigid_dynamic() can be passed in
// unchecked.
bool is_kinematic(const px::rigid_dynamic* body)
{
    return body && (body->body_flags() & px::body_flag::kinematic);
}

// Shapes without a rigid dynamic weigh 0, so the impulse worked out from them in
// add_incoming_contact_unsafe is 0 as well.
float mass_of(uph_shape_base* shape)
{
    const px::rigid_dynamic* body = dynamic_of(shape);
    return body ? body->mass() : 0.0f;
}

// The game material of a shape: a body geometry's through its owner's
// material table, a terrain piece's from the engine's record of its
// surface (the piece holds the engine material id), none otherwise.
u16 material_of(uph_shape_base* shape)
{
    if (cnx_geom* geom = shape->is_bone_geom())
        return geom2gmtrl(gtl::weak_ptr<cnx_geom>(geom));
    if (const cnx_terrain* terrain = shape->is_terrain()) {
        return engine.materials().game_material(terrain->material());
    }
    return 0xFFFF;
}

// Climbs owner_parent() to the topmost owner. The cap of 256 steps ends the walk even if the
// parent links form a loop; the owner reached by then is returned. Null comes back as null.
uphysics::iphysics_owner* root_of(uphysics::iphysics_owner* object)
{
    for (u32 depth = 0; object && depth < 256; ++depth) {
        uphysics::iphysics_owner* up = object->owner_parent();
        if (!up)
            return object;
        object = up;
    }
    return object;
}

enum class contact_side { other, geom, terrain, controller };

// The first matching test wins: bone geometry, then terrain, then controller.
contact_side side_of(uph_shape_base* shape)
{
    if (shape->is_bone_geom())
        return contact_side::geom;
    if (shape->is_terrain())
        return contact_side::terrain;
    if (shape->is_nx_character())
        return contact_side::controller;
    return contact_side::other;
}

// The pairs whose contacts count: a body against a controller, terrain or
// another body; a controller against a body or an owned terrain piece.
bool counted_pair(contact_side a, contact_side b, uph_shape_base* s1)
{
    using s = contact_side;
    if (a == s::geom)
        return b == s::controller || b == s::terrain || b == s::geom;
    // The order of the pair matters: a controller against an owned terrain piece counts, but the
    // same pair with the terrain first does not. Of the two records made for such a contact, only
    // the one with the controller as initiator can pass this test.
    if (a == s::terrain)
        return b == s::geom;
    if (a == s::controller)
        return b == s::geom || (b == s::terrain && !s1->owner_object().expired());
    return false;
}

} // namespace

// ---- the unsafe half ----

void cnxph_world::process_contact_unsafe(const px::contact_pair& pair, px::rigid_actor* const* actors)
{
    if ((pair.flags & 0x3) || !pair.shapes[0] || !pair.shapes[1] || !actors[0] || !actors[1])
        return;
    uph_shape_base* s0 = cast_uph_shape_base(*pair.shapes[0]);
    uph_shape_base* s1 = cast_uph_shape_base(*pair.shapes[1]);
    if (!s0 || !s1)
        return;
    px::rigid_dynamic* d0 = actors[0]->is_rigid_dynamic();
    px::rigid_dynamic* d1 = actors[1]->is_rigid_dynamic();
    // Two kinematic bodies are judged once per pair instead of once per point, and can only lead
    // to a hit on a controller.
    if (is_kinematic(d0) && is_kinematic(d1)) {
        process_kin2kin_contact_unsafe(*actors[0], *actors[1]);
        return;
    }
    for (u32 i = 0; i < pair.point_count; ++i) {
        const px::contact_point& point = pair.points[i];
        // The velocity is asked for at the contact point, so two points of one pair can yield
        // different records. An actor that is not a rigid dynamic counts as standing still.
        const _vec3<float> vel0 = d0 ? contact_vec(px::step_velocity_at_pos(*d0, point.position)) : _vec3<float>{0, 0, 0};
        const _vec3<float> vel1 = d1 ? contact_vec(px::step_velocity_at_pos(*d1, point.position)) : _vec3<float>{0, 0, 0};
        add_incoming_contact_unsafe(s0, s1, vel0, vel1, contact_vec(point.position), contact_vec(point.normal), true);
    }
}

// Looks for a geometry on one actor and a controller on the other, trying both orders and reading
// just the first shape of each actor. Returns 1 once a pair has gone to hit_mc, even if hit_mc
// then drops it as too slow.
int cnxph_world::process_kin2kin_contact_unsafe(px::rigid_actor& a, px::rigid_actor& b)
{
    px::rigid_actor* pairs[2][2] = {{&a, &b}, {&b, &a}};
    for (auto& pair : pairs) {
        px::shape* sx = nullptr;
        px::shape* sy = nullptr;
        if (!pair[0]->shapes(&sx, 1) || !pair[1]->shapes(&sy, 1))
            continue;
        cnx_geom* geom = cast_geom(*sx);
        nx_character* control = cast_mc(*sy);
        if (!geom || !control)
            continue;
        const u32 group = uphysics::filter_group(sx->simulation_filter_data());
        if (group == 4 || group == 8)
            continue;
        uphysics::iphysics_owner* controller_owner = uphysics::physics_owner_of(control->shape_owner().owner_object());
        uphysics::iphysics_owner* geom_owner = uphysics::physics_owner_of(geom->owner_object());
        // Owners with the same root are parts of one hierarchy and must not hit each other. A
        // controller without a physics owner has no hierarchy to share, so it is hit regardless.
        if (!controller_owner || root_of(controller_owner) != root_of(geom_owner)) {
            hit_mc(sx, control);
            return 1;
        }
    }
    return 0;
}

void cnxph_world::hit_mc(px::shape* shape, nx_character* control)
{
    cnx_geom* geom = shape ? cast_geom(*shape) : nullptr;
    px::rigid_actor* actor = shape ? shape->actor() : nullptr;
    px::rigid_dynamic* body = actor ? actor->is_rigid_dynamic() : nullptr;
    if (!geom || !body || !control)
        return;
    _vec3<float> v = contact_vec(body->linear_velocity());
    const float v2 = contact_length2(v);
    // Speeds under 5 are ignored and speeds over 20 are cut to 20 with the direction kept. A body
    // of mass 10 moving at 30 gets k = 20/30, hence speed 20 and impulse 200. The lower bound also
    // keeps the division by speed below away from zero.
    if (v2 < 25.0f)
        return;
    if (v2 > 400.0f) {
        const float k = 20.0f / std::sqrt(v2);
        v = {v.x * k, v.y * k, v.z * k};
    }
    const float speed = std::sqrt(contact_length2(v));
    incoming_contact contact;
    contact.shape0 = geom;
    contact.shape1 = &control->shape_owner();
    contact.normal = {v.x / speed, v.y / speed, v.z / speed};
    // No contact point is passed in, so the actor's origin serves as the point, just as the
    // direction of travel serves as the normal.
    contact.point = contact_vec(actor->global_pose().p);
    contact.impulse = speed * body->mass();
    const _vec3<float> cv = control->vel();
    contact.rel_vel = {v.x - cv.x, v.y - cv.y, v.z - cv.z};
    add_incoming_contact_unsafe(contact);
}

// Records the contact with s0 as initiator and, when both is set, once more with the shapes
// swapped and the relative velocity negated. Velocities of 3 and -1 along one axis give 4 for the
// first record and -4 for the second.
void cnxph_world::add_incoming_contact_unsafe(uph_shape_base* s0, uph_shape_base* s1, const _vec3<float>& vel0,
                                              const _vec3<float>& vel1, const _vec3<float>& point,
                                              const _vec3<float>& normal, bool both)
{
    const float impulse = std::sqrt(contact_length2(vel0)) * mass_of(s0);
    incoming_contact contact{s0, s1, normal, point, impulse, {vel0.x - vel1.x, vel0.y - vel1.y, vel0.z - vel1.z}};
    add_incoming_contact_unsafe(contact);
    if (!both)
        return;
    contact.shape0 = s1;
    contact.shape1 = s0;
    contact.rel_vel = {vel1.x - vel0.x, vel1.y - vel0.y, vel1.z - vel0.z};
    add_incoming_contact_unsafe(contact);
}

// Builds the queued record for one direction of a contact: shape0's owner becomes the initiator
// and shape1's owner the target. Returning early queues nothing.
void cnxph_world::add_incoming_contact_unsafe(const incoming_contact& c)
{
    uphysics::iphysics_owner* o0 = uphysics::physics_owner_of(c.shape0->owner_object());
    uphysics::iphysics_owner* o1 = uphysics::physics_owner_of(c.shape1->owner_object());
    // A target without a physics owner could not receive the hit in deliver_group.
    if (!o1)
        return;
    float speed = 0;
    // The target's own filter is asked first. If it accepts, the validation is skipped entirely,
    // so speed stays 0 and no bottom plane penetration is listed by this call.
    const bool accepted = o1->slow_on_contact_filter(c.shape0->owner_object()) ||
                          valid_incoming_contact_unsafe(c.shape0, c.shape1, c.rel_vel, speed);
    // This lower bound applies to records accepted by either route, and it protects the division
    // by rel further down.
    if (!accepted || contact_length2(c.rel_vel) < contact_limits::min_normal2)
        return;

    contact_desc record;
    hit_info& hit = record.hit;
    hit.initiator = c.shape0->owner_object();
    hit.explosion_center = v3f_invalid;
    hit.impulse = c.impulse;
    hit.point = c.point;
    if (cnx_geom* touched = c.shape1->is_bone_geom())
        hit.bone = touched->bone;
    const float rel = std::sqrt(contact_length2(c.rel_vel));
    hit.direction = compression::compress::normal({c.rel_vel.x / rel, c.rel_vel.y / rel, c.rel_vel.z / rel});
    // The contact normal travels in second_direction; contact_run::add unpacks it there to sum the
    // normals of a run.
    hit.second_direction = compression::compress::normal(c.normal);
    hit.explosion_radius = 0;
    hit.material = 0xFFFF;
    hit.type = hit_info::type_collision;
    hit.fraction = 65535;
    record.speed = speed;
    record.material0 = material_of(c.shape0);
    record.material1 = material_of(c.shape1);
    record.target = c.shape1->owner_object();

    if (cnx_geom* geom = c.shape0->is_bone_geom()) {
        px::rigid_actor* actor = shape_actor_unsafe(geom);
        const cnxph_element* element =
            actor && actor->user_data ? static_cast<const cnxph_element*>(actor->user_data) : nullptr;
        const cphysics_shell* shell = element ? element->shell() : nullptr;
        const u8 shell_type = shell ? shell->hit_type : u8(8);
        // A geometry touching a controller gets its own power and type, and its owner is consulted
        // through collision_hit_params. This needs o0, so an initiator without a physics owner
        // takes the other branch.
        if (c.shape1->is_nx_character() && o0) {
            px::rigid_dynamic* body = actor ? actor->is_rigid_dynamic() : nullptr;
            // Impulse maps linearly to power and saturates at 1: an impulse of 200 gives 200/1600
            // = 0.125, and 1600 or more gives 1.
            if (is_kinematic(body))
                hit.power = std::clamp(hit.impulse, 0.0f, 1600.0f) / 1600.0f;
            hit.type = body && body->mass() >= 350.0f ? 1u : shell_type;
            o0->collision_hit_params(element ? element->root_bid() : u16(0xFFFF), hit.power, hit.impulse);
            // Both values must be low for the hit to be dropped: power 0 with impulse 30 is still
            // queued.
            if (hit.power < 0.05f && hit.impulse < 20.0f)
                return;
        } else if (!c.shape1->is_bone_geom()) {
            // Terrain and other shapes take the shell's type, as does a controller when the
            // initiator has no physics owner. Geometry against geometry keeps type_collision.
            hit.type = shell_type;
        }
    }
    push_contact(std::move(record));
}

// Decides whether a contact is strong and near enough to report. speed is set only after the pair,
// speed and energy tests pass; a failure in those leaves it at 0 or untouched, so callers should
// initialise it.
int cnxph_world::valid_incoming_contact_unsafe(uph_shape_base* s0, uph_shape_base* s1, const _vec3<float>& rel_vel,
                                               float& speed)
{
    // Must come first because it also lists the penetrating shape. The tests below would discard
    // many plane contacts before they were noted.
    if (check_for_downplane_unsafe(s0, s1))
        return 0;
    if (s0->owner_object() == s1->owner_object())
        return 0;
    const contact_side a = side_of(s0), b = side_of(s1);
    if (!counted_pair(a, b, s1))
        return 0;
    speed = 0;
    // Energy, owner and camera distance are judged on the active shape. For terrain touched by a
    // geometry that is the geometry, since terrain has no moving mass to measure.
    uph_shape_base* active = a == contact_side::terrain && b == contact_side::geom ? s1 : s0;
    const float v2 = contact_length2(rel_vel);
    if (v2 < contact_limits::min_speed2)
        return 0;
    if (get_energy(v2, mass_of(active)) < contact_limits::min_energy)
        return 0;
    speed = std::sqrt(v2);
    // An owner that asks for contacts gets them at any distance from the camera; the distance
    // limit applies to the rest.
    if (uphysics::iphysics_owner* owner = uphysics::physics_owner_of(active->owner_object());
        owner && owner->should_send_contacts())
        return 1;
    px::rigid_actor* actor = shape_actor_unsafe(active);
    if (!actor)
        return 0;
    const px::vec3 at = actor->global_pose().p;
    const px::vec3 camera = view_position();
    const _vec3<float> d{at.x - camera.x, at.y - camera.y, at.z - camera.z};
    return contact_length2(d) <= contact_limits::camera_distance2 ? 1 : 0;
}

// Applies the same tests to whole actors, using linear velocities only and discarding the speed.
// It too can add a bottom plane penetration to the list.
int cnxph_world::valid_incoming_contact_unsafe(px::rigid_actor& a, px::rigid_actor& b)
{
    uph_shape_base* s0 = cast_uph_shape_base(a);
    uph_shape_base* s1 = cast_uph_shape_base(b);
    if (!s0 || !s1)
        return 0;
    const px::rigid_dynamic* d0 = a.is_rigid_dynamic();
    const px::rigid_dynamic* d1 = b.is_rigid_dynamic();
    const px::vec3 v0 = d0 ? d0->linear_velocity() : px::vec3{0, 0, 0};
    const px::vec3 v1 = d1 ? d1->linear_velocity() : px::vec3{0, 0, 0};
    float speed = 0;
    return valid_incoming_contact_unsafe(s0, s1, contact_vec(v0 - v1), speed);
}

// Returns true when one of the two shapes is the bottom plane and the other is a cnx_shape_base,
// which tells the caller to drop the contact. The other shape is queued for process_penetrations.
bool cnxph_world::check_for_downplane_unsafe(uph_shape_base* a, uph_shape_base* b)
{
    uph_shape_base* plane = m_bottom_plane.get();
    if (!plane || (a != plane && b != plane))
        return false;
    cnx_shape_base* other = (a == plane ? b : a)->is_cnx_shape_base();
    if (!other)
        return false;
    const gtl::weak_ptr<cnx_shape_base> listed(other);
    threading::scoped_lock<threading::spin_lock> hold(m_contacts.lock);
    // A resting shape touches the plane at many points and steps, so it is listed once until the
    // list is next taken.
    for (const auto& each : m_contacts.penetrations)
        if (each == listed)
            return true;
    // A full list drops the shape, but the contact is still reported as a plane contact.
    if (m_contacts.penetrations.size() < contact_lists::max_records)
        m_contacts.penetrations.push_back(listed);
    return true;
}

// Queues under the spin lock shared with process_contacts. Once max_records are waiting, further
// records are dropped until the queue is taken.
void cnxph_world::push_contact(contact_desc&& record)
{
    threading::scoped_lock<threading::spin_lock> hold(m_contacts.lock);
    if (m_contacts.contacts.size() < contact_lists::max_records)
        m_contacts.contacts.push_back(std::move(record));
}

// ---- the processing half ----

void sort_contacts_by_material(u64* keys, u32 count)
{
    // Shell sort in place with gaps 1, 4, 13 and so on. For 40 keys it starts at 13, since 13 is
    // no longer below 40/3, then runs 4 and 1. Keys of equal material may change their relative
    // order, so callers must not rely on arrival order within a run.
    u32 gap = 1;
    while (gap < count / 3)
        gap = gap * 3 + 1;
    for (; gap > 0; gap /= 3)
        for (u32 i = gap; i < count; ++i) {
            const u64 moving = keys[i];
            const u16 material = contact_key_material(moving);
            u32 j = i;
            for (; j >= gap && contact_key_material(keys[j - gap]) > material; j -= gap)
                keys[j] = keys[j - gap];
            keys[j] = moving;
        }
}

namespace {

// One run of equal material being merged.
struct contact_run {
    // Points into the record vector being delivered, which must not change while the run is open.
    const contact_desc* first = nullptr;
    _vec3<float> normal = {0, 0, 0};
    _vec3<float> position = {0, 0, 0};
    float speed = 0;
    u32 count = 0;

    void add(const contact_desc& record)
    {
        if (!first)
            first = &record;
        const _vec3<float> n = compression::decompress::normal(record.hit.second_direction);
        normal = {normal.x + n.x, normal.y + n.y, normal.z + n.z};
        position = {position.x + record.hit.point.x, position.y + record.hit.point.y,
                    position.z + record.hit.point.z};
        // Speeds are summed and never divided by count: records of 2 and 3 merge to 5. Only the
        // position is averaged.
        speed += record.speed;
        ++count;
    }
};

u32 memory_hash(const void* initiator, u16 material, const void* target)
{
    // The low four bits are shifted out because they barely vary between aligned addresses and
    // would add little to the hash.
    const uintptr_t a = reinterpret_cast<uintptr_t>(initiator) >> 4;
    const uintptr_t b = reinterpret_cast<uintptr_t>(target) >> 4;
    return u32(a * 0x9E3779B1u) ^ u32(b * 0x85EBCA77u) ^ u32(material * 0xC2B2AE3Du);
}

// The index slot of the entry for (initiator, material, target), or the
// empty slot where it would go.
u32& memory_slot(contact_lists& lists, const void* initiator, u16 material, const void* target)
{
    // Linear probing. The mask requires a power of two as table size, and the loop ends only
    // because index_memory and add_filtered_contact keep empty slots in the table. The returned
    // reference dies when the table is reassigned.
    const u32 mask = u32(lists.memory_slots.size() - 1);
    for (u32 slot = memory_hash(initiator, material, target) & mask;; slot = (slot + 1) & mask) {
        u32& at = lists.memory_slots[slot];
        if (at == ~0u)
            return at;
        const contact_memory_entry& e = lists.memory[at];
        if (e.initiator.shared_part() == initiator && e.material1 == material && e.target.shared_part() == target)
            return at;
    }
}

// Rebuilds the whole index with at least twice as many slots as entries: 31 entries fit in 64
// slots, 32 need 128.
void index_memory(contact_lists& lists)
{
    size_t slots = 64;
    while (slots < lists.memory.size() * 2 + 2)
        slots *= 2;
    lists.memory_slots.assign(slots, ~0u);
    for (u32 i = 0; i < lists.memory.size(); ++i) {
        const contact_memory_entry& e = lists.memory[i];
        memory_slot(lists, e.initiator.shared_part(), e.material1, e.target.shared_part()) = i;
    }
}

} // namespace

void cnxph_world::process_contacts()
{
    const u32 now = engine.timing().engine_time();
    std::vector<contact_desc> taken;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_contacts.lock);
        // Erasing shifts the remaining entries, and the index stores positions, so it must be
        // rebuilt before the lock is released.
        if (std::erase_if(m_contacts.memory, [now](const contact_memory_entry& e) {
                return now - e.stamp >= contact_lists::memory_ms;
            }) != 0)
            index_memory(m_contacts);
        const size_t count = m_contacts.contacts.size();
        taken.swap(m_contacts.contacts);
        // Gives the emptied queue room for a quarter more than the last batch, so 100 records
        // reserve 125 and push_contact reallocates less often under its spin lock.
        if (count != 0 && count <= contact_lists::max_records)
            m_contacts.contacts.reserve(count * 5 / 4);
    }
    // Without a static callback the batch just taken is discarded, hits included.
    if (!m_static_callback || taken.empty())
        return;
    group_contacts(taken);
    for (const contact_group& group : m_contact_groups)
        deliver_group(taken, group, now);
}

// Record indices grouped by target, the groups in the order their first
// record came, each group's records in arrival order.
void cnxph_world::group_contacts(const std::vector<contact_desc>& records)
{
    const u32 count = u32(records.size());
    u32 slots = 16;
    // At most half of the slots fill up, so the probing below always meets an empty slot or its
    // own key.
    while (slots < count * 2)
        slots *= 2;
    m_contact_slots.assign(slots, ~0u);
    m_contact_groups.clear();
    m_contact_order.resize(count);
    // m_contact_order first holds the group number of each record; the ordered indices replace it
    // at the end.
    std::vector<u32>& group_of = m_contact_order;
    for (u32 i = 0; i < count; ++i) {
        const void* key = records[i].target.shared_part();
        u32 slot = u32((reinterpret_cast<uintptr_t>(key) >> 4) * 0x9E3779B1u) & (slots - 1);
        while (m_contact_slots[slot] != ~0u && m_contact_groups[m_contact_slots[slot]].key != key)
            slot = (slot + 1) & (slots - 1);
        if (m_contact_slots[slot] == ~0u) {
            m_contact_slots[slot] = u32(m_contact_groups.size());
            m_contact_groups.push_back({key, 0, 0});
        }
        group_of[i] = m_contact_slots[slot];
        ++m_contact_groups[group_of[i]].count;
    }
    u32 start = 0;
    // Turns counts into start offsets, then reuses count as a write cursor that ends at its old
    // value. Targets A, B, A give groups 0, 1, 0, starts 0 and 2, and the final order 0, 2, 1.
    for (contact_group& group : m_contact_groups) {
        group.first = start;
        start += group.count;
        group.count = 0;
    }
    // Reuses the slot table as the ordered index list.
    m_contact_slots.resize(count);
    for (u32 i = 0; i < count; ++i) {
        contact_group& group = m_contact_groups[group_of[i]];
        m_contact_slots[group.first + group.count++] = i;
    }
    m_contact_order.swap(m_contact_slots);
}

// Sorts one target's records by material and merges each run of equal material into a single
// contact. It relies on m_contact_order as group_contacts left it for this same vector.
void cnxph_world::deliver_group(const std::vector<contact_desc>& records, const contact_group& group, u32 now)
{
    uphysics::iphysics_owner* target = uphysics::physics_owner_of(records[m_contact_order[group.first]].target);
    // The touched object went before its contacts were processed.
    if (!target)
        return;
    const u32* indices = m_contact_order.data() + group.first;
    m_contact_keys.resize(group.count);
    u64* keys = m_contact_keys.data();
    // A key holds both material and record index, so the sort moves 64-bit values and leaves the
    // large records in place.
    for (u32 i = 0; i < group.count; ++i)
        keys[i] = contact_sort_key(records[indices[i]], indices[i]);
    sort_contacts_by_material(keys, group.count);
    const bool unfiltered = target->slow_on_contact_filter(gtl::weak_ptr<uobject>());
    contact_run run;
    for (u32 i = 0; i < group.count; ++i) {
        const contact_desc& record = records[contact_key_index(keys[i])];
        run.add(record);
        // An unfiltered target gets every record by itself. The test for the last index comes
        // before keys[i + 1] is read, which keeps that read inside the array.
        const bool run_ends = unfiltered || i + 1 == group.count ||
                              contact_key_material(keys[i + 1]) != record.material1;
        if (!run_ends)
            continue;
        // Opposing normals can cancel out in the sum; such a run has no direction to normalise and
        // is dropped.
        if (contact_length2(run.normal) >= contact_limits::min_normal2) {
            contact_desc merged = *run.first;
            const float n = std::sqrt(contact_length2(run.normal));
            merged.hit.second_direction =
                compression::compress::normal({run.normal.x / n, run.normal.y / n, run.normal.z / n});
            const float k = 1.0f / float(run.count);
            merged.hit.point = {run.position.x * k, run.position.y * k, run.position.z * k};
            merged.speed = run.speed;
            add_filtered_contact(merged, now, unfiltered);
        }
        run = contact_run();
    }
}

// Delivers a merged contact as a hit and as a static callback. For filtered targets a contact with
// the same initiator, target and material is swallowed while its memory entry lives. Repeats do
// not renew the stamp, so a lasting contact is reported again after memory_ms.
void cnxph_world::add_filtered_contact(const contact_desc& record, u32 time, bool unfiltered)
{
    if (!unfiltered) {
        threading::scoped_lock<threading::spin_lock> hold(m_contacts.lock);
        if (m_contacts.memory_slots.empty())
            index_memory(m_contacts);
        u32& slot = memory_slot(m_contacts, record.hit.initiator.shared_part(), record.material1,
                                record.target.shared_part());
        if (slot != ~0u)
            return;
        // With the memory full the contact is still delivered, just not remembered. The slot is
        // written before index_memory can run, because rebuilding invalidates the reference.
        if (m_contacts.memory.size() < contact_lists::max_records) {
            slot = u32(m_contacts.memory.size());
            m_contacts.memory.push_back({record.hit.initiator, record.target, record.material1, time});
            if (m_contacts.memory.size() * 2 >= m_contacts.memory_slots.size())
                index_memory(m_contacts);
        }
    }
    uphysics::iphysics_owner* target = uphysics::physics_owner_of(record.target);
    uphysics::iphysics_owner* initiator = uphysics::physics_owner_of(record.hit.initiator);
    if (target) {
        // An object and its direct parent do not hit each other, in either direction, but the
        // static callback below still runs for them.
        const bool related = initiator && (initiator == target || initiator == target->owner_parent() ||
                                           target == initiator->owner_parent());
        if (!related && target->on_contact(record.hit.initiator))
            target->ph_hit(record.hit);
    }
    const _vec3<float> normal = compression::decompress::normal(record.hit.second_direction);
    if (record.material0 == 0xFFFF || record.material1 == 0xFFFF || contact_length2(normal) < contact_limits::min_normal2)
        return;
    if (m_static_callback)
        m_static_callback(record.speed, record.material1, record.material0,
                          _vector{record.hit.point.x, record.hit.point.y, record.hit.point.z, 1},
                          _vector{normal.x, normal.y, normal.z, 0});
}

// Kills the shell elements whose bone geometry touched the bottom plane. The list is swapped out
// first, so the contacts lock is not held while the scene and shell locks are taken.
void cnxph_world::process_penetrations()
{
    std::vector<gtl::weak_ptr<cnx_shape_base>> taken;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_contacts.lock);
        taken.swap(m_contacts.penetrations);
    }
    for (const auto& each : taken) {
        cnx_shape_base* shape = each.get();
        if (!shape || !shape->is_bone_geom())
            continue;
        px::rigid_actor* actor = shape->nx_actor();
        if (!actor)
            continue;
        gtl::intrusive_ptr<cnxph_element> element;
        {
            // The scene read lock covers only the lookup; it is released before the shell's write
            // lock is requested, and the counted pointer keeps the element alive in between.
            px::scene_read_lock hold(actor->get_scene());
            element = actor_element(*actor);
        }
        // Shells are not counted by their owners: reached through a weak
        // pointer, never held.
        const gtl::weak_ptr<cphysics_shell> held(element ? element->shell() : nullptr);
        cphysics_shell* shell = held.get();
        if (!shell)
            continue;
        ph_write_lock hold(*shell);
        shell->kill_element(element->root_bid(), true, false);
    }
}

// With no plane set, check_for_downplane_unsafe returns false at once and lists nothing more.
void cnxph_world::deinit_penetrations()
{
    m_bottom_plane = nullptr;
}

void cnxph_world::clear_contacts()
{
    // Declared before the lock, these vectors are destroyed after it is released, so freeing the
    // records does not hold up the simulator thread. The emptied memory_slots makes
    // add_filtered_contact build a new index on next use.
    std::vector<contact_desc> contacts;
    std::vector<contact_memory_entry> memory;
    std::vector<u32> memory_slots;
    std::vector<gtl::weak_ptr<cnx_shape_base>> penetrations;
    threading::scoped_lock<threading::spin_lock> hold(m_contacts.lock);
    contacts.swap(m_contacts.contacts);
    memory.swap(m_contacts.memory);
    memory_slots.swap(m_contacts.memory_slots);
    penetrations.swap(m_contacts.penetrations);
}

// The number is a snapshot; the simulator thread may queue more as soon as the lock is released.
u32 cnxph_world::contact_count()
{
    threading::scoped_lock<threading::spin_lock> hold(m_contacts.lock);
    return u32(m_contacts.contacts.size());
}

u32 cnxph_world::contact_memory_count()
{
    threading::scoped_lock<threading::spin_lock> hold(m_contacts.lock);
    return u32(m_contacts.memory.size());
}

u32 cnxph_world::penetration_count()
{
    threading::scoped_lock<threading::spin_lock> hold(m_contacts.lock);
    return u32(m_contacts.penetrations.size());
}
