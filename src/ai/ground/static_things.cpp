// Scripted static obstacles: up to five things that follow world objects
// with a blocking agent (and a cost agent when they carry a traverse cost),
// placed and moved by the frame's application step.

#include "ai/ground/ground_graph.h"

#include "ai/ground/shape_pool.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"

#include <span>

namespace ground {

// A radius of 0.001 or less asks for the size to be read from the object's physics box: its wider
// horizontal side and its height. If the object is gone too, the sizes keep their defaults.
bool graph::static_obstacle_sphere(const gtl::weak_ptr<uobject>& object, const _vec3<float>& offset, int kind,
                                   float radius, float traverse_cost)
{
    shape_data data;
    data.offset_x = offset.x;
    data.offset_z = offset.z;
    if (radius > 0.001f) {
        data.size_x = radius;
        data.height_tolerance = radius;
    } else if (uobject* o = object.get()) {
        _aabb3 box;
        o->physics_box(box);
        data.size_x = std::max(box.max.x - box.min.x, box.max.z - box.min.z);
        data.height_tolerance = box.max.y - box.min.y;
    }
    return static_obstacle(object, data, kind, traverse_cost);
}

bool graph::static_obstacle_box(const gtl::weak_ptr<uobject>& object, const _vec3<float>& offset,
                                const _vec3<float>& half_sizes, int kind, float traverse_cost)
{
    shape_data data;
    data.offset_x = offset.x;
    data.offset_z = offset.z;
    data.size_x = half_sizes.x;
    data.size_z = half_sizes.z;
    // The vertical half size is not part of the flat shape; it only bounds the height search when
    // the thing is positioned.
    data.height_tolerance = half_sizes.y;
    data.box = true;
    return static_obstacle(object, data, kind, traverse_cost);
}

bool graph::static_obstacle(const gtl::weak_ptr<uobject>& object, const shape_data& data, int kind,
                            float traverse_cost)
{
    // The kind indexes static_obstacle_limits later on, so anything but 0 or 1 has to be refused
    // here.
    if ((engine.network_mode != 0 && engine.network_mode != 3) || !mesh || kind < 0 || kind > 1)
        return false;
    // This may hand back a thing already in use. It then keeps its shape and agents, and only its
    // object and data are replaced below.
    static_thing* thing = static_obstacle_place(data, kind);
    if (!thing)
        return false;
    if (!thing->shape)
        thing->shape = data.box ? uai::create_shape_box(m_inputs.kit, data.size_x, data.size_z)
                                : uai::create_shape_ex(m_inputs.kit, data.size_x, 6);
    // Only a fresh thing can fail here. It stays in the array without an object, so the next
    // check_things drops it.
    if (!thing->shape)
        return false;
    // A fresh thing has no agents yet; place_thing_agents sets their user_data once they exist.
    for (nav::iAgent* agent : {thing->cost_agent, thing->block_agent})
        if (agent)
            agent->user_data = object.get();
    thing->object = object;
    thing->traverse_cost = traverse_cost;
    thing->kind = kind;
    thing->placed = engine.timing().engine_time();
    thing->data = data;
    return true;
}

// Finds a slot for a new thing. At the limit of its kind, kind 1 is refused, while kind 0 reuses
// or evicts the oldest of its kind.
graph::static_thing* graph::static_obstacle_place(const shape_data& data, int kind)
{
    u32 count = 0;
    static_thing* oldest = nullptr;
    for (static_thing& t : std::span(m_things, m_thing_count))
        if (t.kind == kind) {
            ++count;
            // With equal times the later entry counts as the oldest.
            if (!oldest || t.placed <= oldest->placed)
                oldest = &t;
        }
    if (count >= static_obstacle_limits[kind]) {
        if (kind == 1)
            return nullptr;
        const float dx = oldest->data.offset_x - data.offset_x, dz = oldest->data.offset_z - data.offset_z;
        // The limit is on the squared distance, so about 0.032 m: offsets 0.03 apart give 0.0009
        // and reuse the thing, 0.04 apart give 0.0016 and evict it. Only the form and the offsets
        // are compared.
        if (oldest->data.box == data.box && dx * dx + dz * dz < 0.001f)
            return oldest;
        // Its agents go at the next application step.
        oldest->object.reset();
    }
    // An evicted thing holds its slot until check_things removes it, so the array can still be
    // full here.
    if (m_thing_count == max_static_things)
        return nullptr;
    static_thing& fresh = m_things[m_thing_count++];
    fresh = static_thing{};
    return &fresh;
}

// A null object matches the first thing whose own object is gone.
graph::static_thing* graph::static_obstacle_find(const uobject* object)
{
    for (static_thing& t : std::span(m_things, m_thing_count))
        if (t.object.get() == object)
            return &t;
    return nullptr;
}

// Only the link is cut here; agents, shape and slot go when check_things next finds the thing
// without an object.
void graph::static_obstacle_clear(const uobject* object)
{
    if (static_thing* t = static_obstacle_find(object))
        t->object.reset();
}

// Clears the raw pointers the agents hold, which would otherwise outlive the object. Testing the
// cost agent is enough, as both agents are given the same pointer.
void graph::on_object_unload(uobject* object)
{
    for (static_thing& t : std::span(m_things, m_thing_count))
        if (t.cost_agent && t.cost_agent->user_data == object) {
            t.cost_agent->user_data = nullptr;
            if (t.block_agent)
                t.block_agent->user_data = nullptr;
        }
}

void graph::check_things()
{
    for (u32 i = 0; i < m_thing_count;) {
        if (check_thing(m_things[i])) {
            ++i;
            continue;
        }
        // The later things move down one place, so `i` stays put to check the one that moved in.
        // The freed last slot is reset so that it keeps no stale pointers.
        for (u32 k = i + 1; k < m_thing_count; ++k)
            m_things[k - 1] = std::move(m_things[k]);
        m_things[--m_thing_count] = static_thing{};
    }
}

// Returns false when the thing is to be dropped. A thing with a live object stays, whether it was
// moved, left where it was or could not be placed yet.
bool graph::check_thing(static_thing& thing)
{
    uobject* object = thing.object.get();
    if (!object) {
        if (thing.block_agent) {
            register_agent_remove(thing.cost_agent, thing_path_os);
            register_agent_remove(thing.block_agent, thing_move_os);
            // Both roles may be held by one agent. It leaves both obstacle sets but must be
            // destroyed only once.
            if (thing.cost_agent != thing.block_agent)
                register_destroy(thing.cost_agent, nullptr, nullptr);
            register_destroy(thing.block_agent, nullptr, nullptr);
        }
        // The agents keep a pointer to the shape until the destruction step
        // of this same application, which reads only their own fields.
        if (thing.shape)
            thing.shape->destroy();
        return false;
    }
    const _vector center = {object->xform.c.x + thing.data.offset_x, object->xform.c.y,
                            object->xform.c.z + thing.data.offset_z, 1};
    const float tolerance = thing.data.height_tolerance;
    if (thing.block_agent) {
        const nav::cPosition at = thing.block_agent->getPosition();
        pos moved{at.x, at.y, at.cell};
        nav::iShape* first_slot = m_shapes.empty() ? thing.shape : m_shapes[0].shape;
        // When no position is found, the agents stay at their last place and the next check tries
        // again.
        if (!position(moved, center, tolerance, nullptr, first_slot, 1, {}, -1.0f))
            return true;
        const pos before{at.x, at.y, at.cell};
        // Nothing is queued for an unchanged position, nor when the old and the new one are both
        // invalid.
        if (moved == before || (!valid(moved) && !valid(before)))
            return true;
        register_agent_move(thing.block_agent, moved);
        if (thing.cost_agent != thing.block_agent)
            register_agent_move(thing.cost_agent, moved);
        return true;
    }
    pos at = pos::invalid();
    // On failure block_agent stays null, which brings the next check back to this first placement.
    if (position(at, center, tolerance, nullptr, thing.shape, 1, {}, -1.0f))
        place_thing_agents(thing, at);
    return true;
}

void graph::place_thing_agents(static_thing& thing, const pos& at)
{
    const nav::cPosition p{at.x, at.y, at.cell};
    thing.block_agent = mesh->placeAgent(thing.shape, p);
    if (!thing.block_agent)
        return;
    // From here on cost_agent is set whenever block_agent is; the removal and move steps rely on
    // that and test only the blocking one.
    thing.cost_agent = thing.block_agent;
    // A negative cost means no separate cost agent, while 0 still gets one. If the second
    // placement fails, the blocking agent serves both roles and no cost is set.
    if (thing.traverse_cost >= 0.0f) {
        thing.cost_agent = mesh->placeAgent(thing.shape, p);
        if (!thing.cost_agent)
            thing.cost_agent = thing.block_agent;
        else
            thing.cost_agent->setTraverseCost(thing.traverse_cost);
    }
    for (nav::iAgent* agent : {thing.cost_agent, thing.block_agent})
        agent->user_data = thing.object.get();
    register_agent_add(thing.cost_agent, thing_path_os);
    register_agent_add(thing.block_agent, thing_move_os);
}

} // namespace ground
