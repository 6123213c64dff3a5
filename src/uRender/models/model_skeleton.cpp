/*
 * Builds an animated model from a skeleton control and the skin meshes that follow its bones, then
 * keeps its bounds, copies and control consistent. load makes the control first, because
 * load_lod_mesh checks every mesh against that control's skeleton data and bone count before its
 * skins join a level. Both chunk layouts end in that method, whether the skins go to this model or
 * to a lower level. The parent pointer in each skin is the shared state: loading and instance set
 * it, the destructor clears it, and swap_control changes the bones behind it by exchanging
 * m_skeleton.
 */
#include "uRender/models/model_skeleton.h"

#include <cstdio>
#include <cstring>

#include "animation/manager/skeleton_manager.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "uRender/models/chunk_cursor.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_pool.h"
#include "uRender/models/model_skin.h"

namespace urender {

namespace {

constexpr u32 skeleton_id_chunk = 13;
constexpr u32 nested_levels_chunk = 15;
constexpr u32 listed_levels_chunk = 16;
constexpr u32 levels = 3;
constexpr u32 max_list = 1024;
constexpr u32 max_item = 260;

bool is_skeleton_kind(u16 kind)
{
    return kind == model_kind::skeleton || kind == model_kind::skeleton_b || kind == model_kind::skeleton_c;
}

// The kind test is what makes the static_cast valid; null and children of other kinds both come
// back as null, so callers need one check.
model_skin* skin_of(model_base* child)
{
    return child && child->kind() == model_kind::skin ? static_cast<model_skin*>(child) : nullptr;
}

u32 skeleton_id(uskeleton::skeleton* control)
{
    return control && control->model && control->model->skeleton ? control->model->skeleton->crc : 0;
}

u32 skeleton_bones(uskeleton::skeleton* control)
{
    return control && control->model && control->model->skeleton ? control->model->skeleton->bones.size() : 0;
}

} // namespace

model_skeleton* model_skeleton::mem_allocate(const model_skeleton* source) { return pool_allocate(source); }

void model_skeleton::mem_deallocate() { pool_deallocate(this); }

model_skeleton::~model_skeleton()
{
    if (m_skeleton)
        g_skeleton->destroy_control(m_skeleton);
    // Skins are reference counted and can outlive this model. With a null parent their skeleton()
    // gives null, and drawing and bounding return early instead of following a dangling pointer.
    auto orphan = [](const model_base* level) {
        for (u32 i = 0; level && i < level->child_count(); ++i)
            if (model_skin* skin = skin_of(level->child(i)))
                skin->parent(nullptr);
    };
    orphan(this);
    orphan(lod_base(0));
    orphan(lod_base(1));
}

// ---- loading ---------------------------------------------------------------------

bool model_skeleton::load(const str_shared& name, const reader_ptr& reader, load_params& params)
{
    const nesting_guard nested(name);
    if (nested.refused())
        return false;
    u8 header[64];
    // Stays 0 when the header cannot be read, which leaves vis_scale at 1; a stored 0.25 gives
    // 0.75.
    float reduction = 0;
    if (read_model_header(*reader, header))
        std::memcpy(&reduction, header + 48, sizeof reduction);
    params.vis_scale = vis_scale = 1.0f - reduction;
    m_name = name;
    if (params.link)
        params.link->assign(this, params.link->presets ? params.link->presets : meshes().create_mpresets(reader, params));
    const uskeleton::control_params control = control_params_of(params);
    m_skeleton = g_skeleton->create_control(params.name.size() ? params.name : name, reader, &control);
    if (!m_skeleton) {
        rlog("! model '%s': its skeleton control cannot be made; refused", name.c_str());
        return false;
    }
    bool loaded = true;
    // The listed layout wins when both chunks are present. With neither, loaded stays true and the
    // model consists of its control alone.
    if (const reader_ptr lists = reader->chunk_open(listed_levels_chunk))
        loaded = load_levels_listed(*lists, params);
    else if (const reader_ptr levels_chunk = reader->chunk_open(nested_levels_chunk))
        loaded = load_levels_nested(*levels_chunk, params);
    if (!loaded)
        return false;
    lods_fixup(true);
    return true;
}

model_hierrarhy* model_skeleton::level_target(u32 level)
{
    if (level == 0)
        return this;
    const base_ptr made = meshes().create_model(model_kind::hierarchy_b);
    if (!made)
        return nullptr;
    // Level 1 goes to slot 0 and level 2 to slot 1. The raw pointer returned below holds no
    // reference, so it relies on the slot to keep the hierarchy alive.
    set_lod(u16(level - 1), made);
    return static_cast<model_hierrarhy*>(made.get());
}

bool model_skeleton::load_levels_nested(vfs::ireader& levels_chunk, load_params& params)
{
    for (u32 level = 0; level < levels; ++level) {
        const reader_ptr chunk = levels_chunk.chunk_open(level);
        // An absent level is passed over without making a hierarchy for it; later levels are still
        // tried.
        if (!chunk)
            continue;
        model_hierrarhy* target = level_target(level);
        if (!target || !load_lod_meshes(target, chunk, level, params))
            return false;
        if (level > 0)
            target->lods_fixup(true);
    }
    return true;
}

bool model_skeleton::load_levels_listed(vfs::ireader& lists, load_params& params)
{
    // The first u32 is read and dropped; the lists start after it, one string per level, and an
    // empty string skips its level.
    chunk_cursor in(lists);
    (void)in.r_u32();
    for (u32 level = 0; level < levels; ++level) {
        char list[max_list] = {};
        in.r_stringz(list, sizeof list);
        if (!list[0])
            continue;
        model_hierrarhy* target = level_target(level);
        if (!target || !load_lod_meshes(target, list, params))
            return false;
        if (level > 0)
            target->lods_fixup(true);
    }
    return true;
}

bool model_skeleton::load_lod_meshes(model_hierrarhy* target, const reader_ptr& chunk, u32 level, load_params& params)
{
    const str_shared& base = params.name.size() ? params.name : m_name;
    // Mesh chunks must be numbered without gaps, since the first missing index ends the level:
    // with chunks 0, 1 and 3 just the first two are loaded.
    for (u32 m = 0;; ++m) {
        const reader_ptr mesh = chunk->chunk_open(m);
        if (!mesh)
            break;
        char name[512];
        std::snprintf(name, sizeof name, "%s:l%u:m%u", base.c_str(), level, m);
        if (!load_lod_mesh(target, name, mesh, params))
            return false;
    }
    // Computed once the loop is done, because each mesh can still grow the box the sphere is taken
    // from.
    target->bounding_sphere = sphere_around(target->bounding_box);
    return true;
}

bool model_skeleton::load_lod_meshes(model_hierrarhy* target, const char* list, load_params& params)
{
    // For "arm.a,leg" the first pass takes 5 bytes, moves on by 6 to step over the comma and cuts
    // the item to "arm"; the second takes "leg" and stops at the terminating zero. A trailing
    // comma adds no item.
    for (const char* at = list; *at;) {
        const char* comma = std::strchr(at, ',');
        const size_t length = comma ? size_t(comma - at) : std::strlen(at);
        char item[max_item] = {};
        // At most 259 bytes are copied, so the last byte keeps its zero from the initialiser and
        // the string functions below stay inside the array.
        std::memcpy(item, at, length < max_item ? length : max_item - 1);
        at += length + (comma ? 1 : 0);
        if (char* dot = std::strrchr(item, '.'))
            *dot = 0;
        // The fixed text needs 15 bytes before the item and 5 after it; with 259 for the item and
        // the final zero that is 280 of the 292 available.
        char path[max_item + 32];
        std::snprintf(path, sizeof path, "content\\meshes\\%s.mesh", item);
        const reader_ptr file = vfs::ropen(path);
        if (!file) {
            rlog("! model '%s': its mesh file '%s' is missing", m_name.c_str(), path);
            return false;
        }
        if (!load_lod_mesh(target, item, file, params))
            return false;
    }
    target->bounding_sphere = sphere_around(target->bounding_box);
    return true;
}

bool model_skeleton::load_lod_mesh(model_hierrarhy* target, const char* name, const reader_ptr& reader,
                                   load_params& params)
{
    u8 header[64];
    read_model_header(*reader, header);
    u32 made_for = 0;
    // The read is tested first, so a mesh without this chunk is refused even when skeleton_id
    // gives 0 for a control that has no skeleton data.
    if (!reader->chunk_read(skeleton_id_chunk, &made_for, sizeof made_for) || made_for != skeleton_id(m_skeleton)) {
        rlog("! model '%s': mesh '%s' was made for skeleton data %08X, not %08X", m_name.c_str(), name, made_for,
             skeleton_id(m_skeleton));
        return false;
    }
    const base_ptr mesh = meshes().create_model(header[1]);
    if (!mesh) {
        rlog("! model '%s': mesh '%s' is of kind %u, which makes no model", m_name.c_str(), name, header[1]);
        return false;
    }
    // params is shared by all meshes of the model, so the version is set anew before each load; a
    // skin chooses the layout of its index chunk by it.
    params.version = header[0];
    (void)mesh->load(str_shared(name), reader, params);
    // Must pass before any skin is handed over: posing and drawing index the control's bone array
    // with these numbers and do not check them again.
    if (!bones_exist(*mesh)) {
        rlog("! model '%s': a skin of mesh '%s' names a bone past the skeleton's %u", m_name.c_str(), name,
             skeleton_bones(m_skeleton));
        return false;
    }
    // The target takes the skins themselves, not the hierarchy they came in. Each base_ptr holds a
    // reference, so a skin survives when mesh goes out of scope.
    for (u32 i = 0; i < mesh->child_count(); ++i)
        if (!target->add_child(base_ptr(mesh->child(i)))) {
            rlog("! model '%s': too many skins; mesh '%s' is refused", m_name.c_str(), name);
            return false;
        }
    adopt_skins(*target);
    if (aabb_valid(mesh->bounding_box))
        aabb_merge(target->bounding_box, mesh->bounding_box);
    return true;
}

bool model_skeleton::bones_exist(const model_base& mesh) const
{
    // With 12 bones, index 11 passes and 12 fails. A control without skeleton data counts 0 bones,
    // so any bone named by a skin then fails.
    const u32 count = skeleton_bones(m_skeleton);
    for (u32 i = 0; i < mesh.child_count(); ++i)
        if (const model_skin* skin = skin_of(mesh.child(i)))
            for (u8 bone : skin->bones())
                if (bone >= count)
                    return false;
    return true;
}

void model_skeleton::adopt_skins(model_hierrarhy& target)
{
    for (u32 i = 0; i < target.child_count(); ++i)
        if (model_skin* skin = skin_of(target.child(i)))
            skin->parent(this);
}

// ---- bounds ---------------------------------------------------------------------

void update_skins_visy(model_hierrarhy& target, const _matrix* xform)
{
    _aabb3 merged = empty_aabb();
    for (u32 i = 0; i < target.child_count(); ++i) {
        model_skin* skin = skin_of(target.child(i));
        if (!skin)
            continue;
        skin->update_visy_mt(xform);
        if (aabb_valid(skin->bounding_box))
            aabb_merge(merged, skin->bounding_box);
    }
    // When no skin has a valid box, the box from 0 to 1 on each axis stands in, so that the sphere
    // and the written bounds come from a valid one.
    const _aabb3 box = aabb_valid(merged) ? merged : _aabb3{{0, 0, 0, 0}, {1, 1, 1, 0}};
    target.write_bounds(box, sphere_around(box));
}

void model_skeleton::update_visy_mt(const _matrix* xform)
{
    update_skins_visy(*this, xform);
    // The slot is tested as well as the count, because instance leaves it null when the level
    // could not be copied.
    if (m_lod_count != 0 && m_lods[0])
        update_skins_visy(static_cast<model_hierrarhy&>(*m_lods[0]), xform);
}

void model_skeleton::update_visy(const _matrix* xform)
{
    if (xform)
        update_visy_mt(xform);
    else
        meshes().queue_visibility(this);
}

// ---- instances -------------------------------------------------------------------

model* model_skeleton::instance()
{
    // Cloned before the slot is allocated, so a failure here has nothing to undo; a failed
    // allocation has to destroy the clone.
    uskeleton::skeleton* control = m_skeleton ? m_skeleton->clone() : nullptr;
    if (!control)
        return nullptr;
    model_skeleton* copy = mem_allocate(this);
    if (!copy) {
        g_skeleton->destroy_control(control);
        return nullptr;
    }
    // The copy constructor does not pass m_skeleton on, so the copy starts with null and takes its
    // own control here. Sharing one would have both destructors destroy it.
    copy->m_skeleton = control;
    copy->instance_children();
    copy->adopt_skins(*copy);
    if (m_lod_count != 0) {
        model* first = m_lods[0]->instance();
        // Both slots may hold the same hierarchy. Instancing it once keeps them equal in the copy,
        // which swap_control tests for.
        model* second = m_lods[1] == m_lods[0] ? first : m_lods[1]->instance();
        copy->m_lods[0] = first ? first->dcast_model_base() : nullptr;
        copy->m_lods[1] = second ? second->dcast_model_base() : nullptr;
        for (const base_ptr& level : copy->m_lods)
            if (level)
                copy->adopt_skins(static_cast<model_hierrarhy&>(*level));
    }
    copy->lods_fixup(false);
    return copy;
}

void model_skeleton::swap_control(model* other)
{
    model_base* base = other ? other->dcast_model_base() : nullptr;
    if (!base || !is_skeleton_kind(base->kind()))
        return;
    auto* peer = static_cast<model_skeleton*>(base);
    // The skins index the control's bones: a control of another skeleton
    // would have them read past its bones.
    const uskeleton::skeleton_value* mine = m_skeleton && m_skeleton->model ? m_skeleton->model->skeleton.get() : nullptr;
    const uskeleton::skeleton_value* theirs =
        peer->m_skeleton && peer->m_skeleton->model ? peer->m_skeleton->model->skeleton.get() : nullptr;
    if (mine != theirs) {
        rlog("! model '%s': no control exchange with '%s', a model of another skeleton", name().c_str(),
             peer->name().c_str());
        return;
    }
    if (m_lod_count != 0 && peer->m_lod_count != 0) {
        m_lods[0]->swap_control(peer->m_lods[0].get());
        // When the slots share a hierarchy, the call above has covered both, and a second would
        // repeat the exchange on it.
        if (m_lods[1] != m_lods[0])
            m_lods[1]->swap_control(peer->m_lods[1].get());
    }
    // The skins are not touched: they ask their parent for its control at each use, so they follow
    // the new bones from here on. Each model then destroys the control it holds at its end.
    std::swap(m_skeleton, peer->m_skeleton);
}

} // namespace urender
