/*
 * Builds a model out of child models and up to two LOD models, and answers counts, bounds and
 * instancing by walking them. load() runs the base load first, fills m_children from indices or
 * from nested files, and ends in lods_fixup, which settles m_lod_count. That must happen before
 * update_visy or instance, since both dereference the LOD slots whenever the count is not zero.
 * instance() starts from a copy that shares the template's children and then puts instances in
 * their place. A thread-local depth counter bounds the recursion of nested loads.
 */
#include "uRender/models/model_hierrarhy.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "core/log/log.h"
#include "uRender/models/chunk_cursor.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_pool.h"

namespace urender {

namespace {

constexpr u32 children_chunk = 9;
constexpr u32 references_chunk = 10;
constexpr u32 first_lod_chunk = 11;
constexpr u32 second_lod_chunk = 12;
// A LOD may keep at most 1/1.8 of the vertices of the level above it.
constexpr float lod_vertex_factor = 1.8f;

// The nesting depth of the hierarchy loads running on this thread.
thread_local u32 t_depth = 0;

u32 vertices_of(const model* m) { return m ? m->get_v_count() : 0; }

} // namespace

// The neutral start for aabb_merge: merging a valid box into it gives that box on x, y and z, and
// aabb_valid rejects it until something has been merged.
_aabb3 empty_aabb() { return {{FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX}}; }

bool aabb_valid(const _aabb3& box)
{
    // A flat box (minimum equal to maximum) passes; a NaN coordinate fails, because comparisons
    // with NaN are false.
    return box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z;
}

// Grows x, y and z only; the w components of `into` keep their values.
void aabb_merge(_aabb3& into, const _aabb3& box)
{
    into.min.x = std::fmin(into.min.x, box.min.x);
    into.min.y = std::fmin(into.min.y, box.min.y);
    into.min.z = std::fmin(into.min.z, box.min.z);
    into.max.x = std::fmax(into.max.x, box.max.x);
    into.max.y = std::fmax(into.max.y, box.max.y);
    into.max.z = std::fmax(into.max.z, box.max.z);
}

_sphere sphere_around(const _aabb3& box)
{
    const float c[3] = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                        (box.min.z + box.max.z) * 0.5f};
    const float d[3] = {box.max.x - c[0], box.max.y - c[1], box.max.z - c[2]};
    return {{c[0], c[1], c[2]}, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])};
}

// The depth is tested before this load is counted: 32 loads may be open at once, and the 33rd
// finds t_depth at 32 and is refused.
nesting_guard::nesting_guard(const str_shared& name) : m_refused(t_depth >= model_hierrarhy::max_depth)
{
    // Counted even when refused, because the destructor takes one off in either case.
    ++t_depth;
    if (m_refused)
        rlog("! model '%s': hierarchies nest more than %u deep; refused", name.c_str(), model_hierrarhy::max_depth);
}

nesting_guard::~nesting_guard() { --t_depth; }

model_hierrarhy* model_hierrarhy::mem_allocate(const model_hierrarhy* source) { return pool_allocate(source); }

void model_hierrarhy::mem_deallocate() { pool_deallocate(this); }

model_hierrarhy::model_hierrarhy(const model_hierrarhy& source)
    : model_base(source), m_children(source.m_children), m_lod_count(source.m_lod_count)
{
    m_lods[0] = source.m_lods[0];
    m_lods[1] = source.m_lods[1];
}

model_hierrarhy::~model_hierrarhy()
{
    m_children.release();
    m_lods[0] = nullptr;
    m_lods[1] = nullptr;
    m_lod_count = 0;
}

// ---- loading ------------------------------------------------------------------

bool model_hierrarhy::load(const str_shared& name, const reader_ptr& reader, load_params& params)
{
    // Has to live until the function returns: children load recursively inside this call, and the
    // guard lowers the depth on each way out.
    const nesting_guard nested(name);
    if (nested.refused() || !model_base::load(name, reader, params))
        return false;
    // With a references chunk the nested children and LOD chunks are not read; on a new model both
    // LOD slots are then empty and lods_fixup takes the count from 2 to 0.
    if (const reader_ptr references = reader->chunk_open(references_chunk)) {
        if (!load_references(*references))
            return false;
    } else {
        load_nested(reader, params);
    }
    lods_fixup(true);
    return true;
}

bool model_hierrarhy::load_references(vfs::ireader& chunk)
{
    chunk_cursor in(chunk);
    const u32 count = in.r_u32();
    // The count comes from the file, so it is checked against the chunk, at four bytes an index,
    // before it sizes an allocation. The reserve is also why the result of push_back below can be
    // ignored.
    if (!in.fits(count, 4) || !m_children.reserve(count)) {
        rlog("! model '%s': its child references are damaged", m_name.c_str());
        return false;
    }
    const mesh_server& server = meshes();
    for (u32 i = 0; i < count; ++i) {
        const u32 index = in.r_u32();
        // A skipped index leaves no gap: later children move up, so a child's position can be
        // lower than its place in the chunk.
        if (index >= server.static_model_count()) {
            rlog("! model '%s': child %u names static model %u of %u; skipped", m_name.c_str(), i, index,
                 server.static_model_count());
            continue;
        }
        (void)m_children.push_back(base_ptr(server.static_model(index)));
    }
    return true;
}

base_ptr model_hierrarhy::load_child(const reader_ptr& file, const char* suffix, load_params& params)
{
    // A hierarchy that does not own the link builds on its own name: m_name "a:1" with suffix "2"
    // gives "a:1:2".
    const str_shared& base = params.link && params.link->owner == this ? params.name : m_name;
    char text[512];
    std::snprintf(text, sizeof text, "%s:%s", base.c_str(), suffix);
    // `made` keeps the model alive until the returned base_ptr holds its own reference; a model
    // rejected below is let go with it.
    const model_ptr made = meshes().create_model(str_shared(text), file, params);
    model_base* child = made ? made->dcast_model_base() : nullptr;
    return child && child->valid_mesh() ? base_ptr(child) : nullptr;
}

void model_hierrarhy::load_nested(const reader_ptr& reader, load_params& params)
{
    // Claims the link before any child loads: a nested hierarchy then finds an owner and leaves
    // the link alone, and load_child already sees this model as owner when it picks the base name.
    // Presets already in the link are kept.
    if (kind() == model_kind::hierarchy && params.link && !params.link->owner)
        params.link->assign(this, params.link->presets ? params.link->presets : meshes().create_mpresets(reader, params));
    if (const reader_ptr children = reader->chunk_open(children_chunk)) {
        char suffix[16];
        for (u32 k = 0;; ++k) {
            const reader_ptr nested = children->chunk_open(k);
            if (!nested)
                break;
            // Chunk ids count from 0, suffixes from 1. A child that is left out still uses up its
            // number, so the names after it do not shift.
            std::snprintf(suffix, sizeof suffix, "%u", k + 1);
            if (const base_ptr child = load_child(nested, suffix, params))
                if (!add_child(child))
                    rlog("! model '%s': too many children; child %u is left out", m_name.c_str(), k + 1);
        }
    }
    if (const reader_ptr lod = reader->chunk_open(first_lod_chunk))
        m_lods[0] = load_child(lod, "lod_1", params);
    if (const reader_ptr lod = reader->chunk_open(second_lod_chunk))
        m_lods[1] = load_child(lod, "lod_2", params);
}

bool model_hierrarhy::add_child(const base_ptr& made) { return m_children.push_back(made); }

// ---- levels of detail ---------------------------------------------------------------

void model_hierrarhy::lods_fixup(bool check)
{
    // Looks at the slots as they were loaded, so it runs before the moves below, which would hide
    // a missing first LOD.
    if (check && m_lod_count == 2) {
        if (!m_lods[0] && m_lods[1])
            rlog("!Invalid model: {model:%s} (second lod is present but not the first one). Please resave it in "
                 "model editor!",
                 m_name.c_str());
        else if (m_lods[0] && m_lods[1] && vertices_of(m_lods[1].get()) > vertices_of(m_lods[0].get()))
            rlog("!Invalid model: {model:%s} (second lod has more vertices than the first one). Please resave it "
                 "in model editor!",
                 m_name.c_str());
    }
    // From count 2, slots {A, none} drop to 1 here and end as {A, A} with count 2; {none, B} moves
    // B down and ends as {B, B} with count 2; {none, none} goes to 1 and then 0.
    if (m_lod_count == 2 && !m_lods[1])
        m_lod_count = 1;
    if (m_lod_count > 0 && !m_lods[0]) {
        m_lods[0] = std::move(m_lods[1]);
        m_lods[1] = nullptr;
        --m_lod_count;
    }
    if (m_lod_count == 1) {
        m_lods[1] = m_lods[0];
        m_lod_count = 2;
    }
    shrink_children();
    if (!check || m_lod_count != 2)
        return;
    const float own = float(get_v_count());
    const float first = float(vertices_of(m_lods[0].get()));
    if (lod_vertex_factor * first > own)
        rlog("!Invalid model: {model:%s} (lod1 has too many vertices (%d of maximum %d)).", m_name.c_str(),
             int(first), int(own * 0.5f));
    // A single LOD sits in both slots; measured against itself it would fail the factor test
    // whenever it has vertices.
    if (m_lods[0] != m_lods[1]) {
        const float second = float(vertices_of(m_lods[1].get()));
        if (lod_vertex_factor * second > first)
            rlog("!Invalid model: {model:%s} (lod2 has too many vertices (%d of maximum %d)).", m_name.c_str(),
                 int(second), int(first * 0.5f));
    }
}

u32 model_hierrarhy::get_lod_count() const
{
    if (m_lod_count == 0)
        return 0;
    // After lods_fixup the slot count is 0 or 2, so only the equality of the slots tells one LOD
    // from two.
    return m_lods[0] == m_lods[1] ? 1 : 2;
}

void model_hierrarhy::shrink_children()
{
    // Applies only to a list that has outgrown its inline room of 4: with a capacity of 8, 3
    // children are moved back and 5 stay where they are.
    if (m_children.capacity() > children_list::inline_capacity &&
        m_children.size() <= children_list::inline_capacity)
        (void)m_children.template inner_try_reserve<1, 1>(m_children.size());
}

// ---- counts and bounds ---------------------------------------------------------------

u32 model_hierrarhy::get_v_count() const
{
    u32 sum = 0;
    // Entries can be empty after instance_children, so each walk over the children tests for null.
    for (const base_ptr& child : m_children)
        sum += child ? child->get_v_count() : 0;
    return sum;
}

u32 model_hierrarhy::get_f_count() const
{
    u32 sum = 0;
    for (const base_ptr& child : m_children)
        sum += child ? child->get_f_count() : 0;
    return sum;
}

void model_hierrarhy::store_merged_box(const _aabb3& merged)
{
    // Without a valid child box the unit box is used, whose sphere has its centre at (0.5, 0.5,
    // 0.5) and a radius of sqrt(0.75), about 0.866.
    const _aabb3 box = aabb_valid(merged) ? merged : _aabb3{{0, 0, 0, 0}, {1, 1, 1, 0}};
    write_bounds(box, sphere_around(box));
}

void model_hierrarhy::update_visy(const _matrix* xform)
{
    if (!xform)
        return;
    _aabb3 merged = empty_aabb();
    for (const base_ptr& child : m_children) {
        if (!child)
            continue;
        // Comes before the merge because it is the child's refreshed bounding_box that is merged.
        child->update_visy(xform);
        if (aabb_valid(child->bounding_box))
            aabb_merge(merged, child->bounding_box);
    }
    store_merged_box(merged);
    if (m_lod_count == 0)
        return;
    m_lods[0]->update_visy(xform);
    // Keeps a single LOD, held by both slots, from being updated twice.
    if (m_lods[1] != m_lods[0])
        m_lods[1]->update_visy(xform);
}

// ---- instancing ----------------------------------------------------------------

void model_hierrarhy::instance_children()
{
    for (base_ptr& child : m_children) {
        if (!child)
            continue;
        // The entry keeps the template's child referenced while the instance is made; the
        // assignment then drops that share from this copy only.
        model* copy = child->instance();
        child = copy ? base_ptr(copy->dcast_model_base()) : nullptr;
    }
    shrink_children();
}

model* model_hierrarhy::instance()
{
    model_hierrarhy* copy = mem_allocate(this);
    if (!copy)
        return nullptr;
    copy->instance_children();
    if (m_lod_count != 0) {
        model* first = m_lods[0]->instance();
        copy->m_lods[0] = first ? first->dcast_model_base() : nullptr;
        // A single LOD is instanced once and shared by both slots, which preserves the equality
        // that marks the one-LOD state.
        model* second = m_lods[1] == m_lods[0] ? first : m_lods[1]->instance();
        copy->m_lods[1] = second ? second->dcast_model_base() : nullptr;
    }
    // An LOD that could not be instanced left a null slot; this closes the gap or lowers the
    // count, so update_visy does not meet a null LOD.
    copy->lods_fixup(false);
    return copy;
}

} // namespace urender
