// The physics world's force fields: making the game fields the game asks
// for, keeping them in one list under the world's force-field mutex, and
// their step on the physics side before each substep of the main scene.

#include <algorithm>
#include <cmath>

#include "physics/force_fields/force_field.h"
#include "physics/force_fields/nx_force_field.h"
#include "physics/shells/nx_element.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_owner.h"
#include "vEdiroz/engine/cengine.h"

// Keeps the world's force fields in one mutex-guarded list and steps those nearest the view. The
// create and invoke methods build a field, call create() on it and list it through ffs_listed,
// whose reference keeps the returned raw pointer valid. ffs_update refreshes the list, drops
// fields that are no longer constructed, and simulates from a private copy so that the mutex is
// free during the physics work. Destroying a field does not unlist it; the next updating pass
// does.
struct cnxph_world::ff_registry {
    threading::mutex lock{"force fields"};
    std::vector<gtl::intrusive_ptr<base_force_field>> fields;
    // The step's copy of the list and its ranking, kept between steps;
    // touched only by the thread that simulates.
    std::vector<gtl::intrusive_ptr<base_force_field>> copy;
    // The pointer is borrowed from copy, so the ranking must not be used after copy is cleared.
    // outside is the distance from the view to the field's bounding sphere, 0 when the view is
    // inside it, and centre breaks ties.
    struct ranked {
        base_force_field* field;
        float outside;
        float centre;
    };
    std::vector<ranked> ranking;
};

namespace {

// The type takes the low byte of type_word and the flags are ORed into the same word.
force_field_data record_of(u8 type, const icform_shape::shape_list& shapes, u16 flags)
{
    force_field_data data;
    data.shapes = shapes;
    data.type_word = u16(type | flags);
    return data;
}

} // namespace

// Creates the registry on first use without a lock. If two threads race, the failed exchange loads
// the winner's pointer into registry, and the loser deletes its own object and returns the
// winner's.
cnxph_world::ff_registry& cnxph_world::ffs()
{
    ff_registry* registry = m_ffs.load(std::memory_order_acquire);
    if (registry)
        return *registry;
    ff_registry* made = new ff_registry;
    if (m_ffs.compare_exchange_strong(registry, made, std::memory_order_acq_rel))
        return *made;
    delete made;
    return *registry;
}

// No other thread may still be using the registry here. Calling this twice is harmless, but a
// later ffs() would create a new, empty registry.
void cnxph_world::ffs_release() { delete m_ffs.exchange(nullptr); }

// Takes over a freshly created field. If create() did not leave it constructed, the local
// reference is the only one taken here and its release disposes of the field; the caller gets
// null.
uphysics::i_ph_force_field* cnxph_world::ffs_listed(base_force_field* field)
{
    gtl::intrusive_ptr<base_force_field> held(field);
    if (!held->is_contructed())
        return nullptr;
    ff_registry& registry = ffs();
    threading::scoped_lock<threading::mutex> hold(registry.lock);
    registry.fields.push_back(held);
    return field;
}

uphysics::i_ph_force_field* cnxph_world::create_force_field(const gtl::weak_ptr<uobject>& owner)
{
    uphysics::iphysics_owner* object = uphysics::physics_owner_of(owner);
    iforce_field* part = object ? object->dcast_iforce_field() : nullptr;
    if (!part || !m_scene)
        return nullptr;
    // The record's type chooses the class: directional animated fields need their own, the rest
    // share the base.
    base_force_field* field = part->ff_data.type() == force_field_data::type_directional_anim
                                  ? new directional_anim_force_field(owner)
                                  : new base_force_field(owner);
    field->create();
    return ffs_listed(field);
}

// The list entry stays until ffs_update finds the field no longer constructed, so the pointer must
// not be used after this call.
void cnxph_world::destroy_force_field(uphysics::i_ph_force_field* field)
{
    if (field)
        field->destroy();
}

// Makes a radial field in a sphere that carries its own end time: at engine time 10000 a lifetime
// of 500 gives 10500. It is flagged for cloth and fluid, not for rigid bodies.
uphysics::i_ph_force_field* cnxph_world::invoke_explosion_field(const _vec3<float>& center, float radius,
                                                                float power, float speed, u32 lifetime)
{
    if (!m_scene)
        return nullptr;
    icform_shape::shape_list shapes;
    icform_shape::shape_def* sphere = shapes.emplace_back();
    sphere->kind = force_field_data::shape_sphere;
    sphere->radius = radius;
    force_field_data data = record_of(force_field_data::type_radial, shapes,
                                      force_field_data::flag_cloth | force_field_data::flag_fluid |
                                          force_field_data::flag_active);
    data.params[0] = power;
    data.params[1] = speed;
    auto* field = new self_destruct_force_field(data, engine.timing().engine_time() + lifetime, center);
    field->create();
    return ffs_listed(field);
}

uphysics::i_ph_force_field* cnxph_world::invoke_wakeup_field(const icform_shape::shape_list& shapes,
                                                             const gtl::weak_ptr<uobject>& object)
{
    if (!m_scene)
        return nullptr;
    auto* field = new wakeup_force_field(
        record_of(force_field_data::type_wakeup, shapes, force_field_data::flag_rigid | force_field_data::flag_active),
        object);
    field->create();
    // The transform is set before listing, so a step on another thread cannot pick the field up
    // without it.
    field->update_xform();
    return ffs_listed(field);
}

uphysics::i_ph_force_field* cnxph_world::invoke_mc_field(const icform_shape::shape_list& shapes, float power,
                                                         const _vec3<float>& velocity, int rigid, int cloth,
                                                         int fluids)
{
    if (!m_scene)
        return nullptr;
    // Only the lowest bit of each switch is read, so 1 turns a kind on and 2 does not. Unlike the
    // explosion and wakeup fields, the record starts without flag_active.
    const u16 flags = u16((rigid & 1 ? force_field_data::flag_rigid : 0) |
                          (cloth & 1 ? force_field_data::flag_cloth : 0) |
                          (fluids & 1 ? force_field_data::flag_fluid : 0));
    force_field_data data = record_of(force_field_data::type_mov_control, shapes, flags);
    data.params[0] = power;
    data.params[1] = velocity.x;
    auto* field = new base_force_field(data);
    field->create();
    return ffs_listed(field);
}

// A field whose record asks for breaking splits off the breakable pieces
// it touched in its last step: shapes of elements that still carry other
// shapes, of shells whose breaking is open. The splits run after every
// lock but the shell's own is released.
void cnxph_world::ffs_split(base_force_field& field)
{
    // Shells are not held by counts of their owners: weak pointers only.
    std::vector<std::pair<gtl::weak_ptr<cphysics_shell>, u16>> splits;
    {
        ph_write_lock hold(field);
        const force_field_data* data = field._data();
        NxForceField* first = field.first_field();
        if (!data || !first || !(data->type_word & force_field_data::flag_break))
            return;
        px::scene_read_lock read(m_scene);
        for (const NxForceFieldShapeGroup* group : first->groups())
            for (px::shape* shape : group->touched_shapes) {
                const cnx_geom* geom = cast_geom(*shape);
                px::rigid_actor* actor = shape->actor();
                // An actor with a single shape has nothing to split off, so at least two are
                // required.
                cnxph_element* element = geom && actor && actor->shape_count() >= 2 ? actor_element(*actor) : nullptr;
                cphysics_shell* shell = element ? element->shell() : nullptr;
                if (shell && shell->is_breakable() && !shell->breaking_blocked())
                    splits.emplace_back(shell, geom->bone);
            }
    }
    for (auto& [shell, bone] : splits)
        if (cphysics_shell* living = shell.get())
            living->split_element(bone);
}

// update refreshes the fields and prunes the list, simulate steps the nearest ones, and report
// lets stepped fields split what they touched. The flags are independent, except that report has
// no effect without simulate.
void cnxph_world::ffs_update(int update, int simulate, int report)
{
    ff_registry& registry = ffs();
    {
        threading::scoped_lock<threading::mutex> hold(registry.lock);
        if (update) {
            for (const auto& field : registry.fields)
                field->update();
            // Read under the field's lock: a game thread may be destroying
            // it meanwhile.
            std::erase_if(registry.fields, [](const auto& field) {
                ph_read_lock hold(*field);
                return !field->is_contructed();
            });
        }
        // Only the physics side simulates: the copy and the ranking are
        // its own.
        if (simulate)
            registry.copy = registry.fields;
    }
    if (!simulate)
        return;
    registry.ranking.clear();
    const px::vec3 view = view_position();
    for (const auto& field : registry.copy) {
        if (!field->is_active())
            continue;
        const px::bounds3 box = field->volume_bbox();
        const px::vec3 centre = (box.min + box.max) * 0.5f;
        const float radius = px::length(box.max - box.min) * 0.5f;
        const float distance = px::length(centre - view);
        // A field of radius 5 at distance 12 scores 7, while one of radius 10 at distance 8 scores
        // 0 and goes first because the view lies inside its sphere.
        registry.ranking.push_back({field.get(), std::max(0.0f, distance - radius), distance});
    }
    // Only the nearest max_simulated_fields are stepped. A partial sort is enough, since the order
    // of the fields cut off does not matter.
    if (registry.ranking.size() > max_simulated_fields) {
        std::partial_sort(registry.ranking.begin(), registry.ranking.begin() + max_simulated_fields,
                          registry.ranking.end(), [](const auto& a, const auto& b) {
                              return a.outside != b.outside ? a.outside < b.outside : a.centre < b.centre;
                          });
        registry.ranking.resize(max_simulated_fields);
    }
    for (const auto& each : registry.ranking) {
        each.field->simulate(m_step_length);
        if (report)
            ffs_split(*each.field);
    }
    // Drops the references taken for this step; a field unlisted in the meantime may be freed
    // here, after its last use.
    registry.copy.clear();
}

void cnxph_world::_ffs_force2destruct()
{
    ff_registry& registry = ffs();
    {
        threading::scoped_lock<threading::mutex> hold(registry.lock);
        for (const auto& field : registry.fields)
            field->force2destruct();
    }
    // Called after the block has released the mutex, because ffs_update locks it again. It updates
    // and prunes without simulating.
    ffs_update(1, 0, 0);
}

u32 cnxph_world::force_field_count()
{
    ff_registry& registry = ffs();
    threading::scoped_lock<threading::mutex> hold(registry.lock);
    return u32(registry.fields.size());
}

// Both numbers are taken under one lock, so they describe the same list.
void cnxph_world::ffs_count(u32& whole, u32& active)
{
    ff_registry& registry = ffs();
    threading::scoped_lock<threading::mutex> hold(registry.lock);
    whole = u32(registry.fields.size());
    active = 0;
    for (const auto& field : registry.fields)
        active += field->is_active();
}

// Empties the list under the mutex and destroys the fields outside it, so destroy() never runs
// with the list locked. The local vector keeps the fields alive until the loop is done.
void cnxph_world::ffs_cleanup()
{
    ff_registry& registry = ffs();
    std::vector<gtl::intrusive_ptr<base_force_field>> fields;
    {
        threading::scoped_lock<threading::mutex> hold(registry.lock);
        fields.swap(registry.fields);
    }
    for (const auto& field : fields)
        field->destroy();
}
