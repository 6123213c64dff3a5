// The renderer's level render data and model creation: level_load on the
// loading thread in its fixed order (wall marks, material map, light map,
// geometry and models, sectors, texture prefetch, each step reported to the
// loader), the post-load commit, the unload, and model_create with its
// preset and modifier choice.

#include <cstring>

#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/u_core.h"
#include "particles/particle_manager.h"
#include "uRender/backend/shaders/shader_manager.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/effects/r_water.h"
#include "uRender/front/crender.h"
#include "uRender/front/decal_attach.h"
#include "uRender/lights/light_proxy.h"
#include "uRender/lights/light_server.h"
#include "uRender/models/model_hierrarhy.h"
#include "uRender/models/model_names.h"
#include "uRender/models/model_soft.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace urender {

mesh_server& meshes() { return rimpl.meshes(); }

namespace {

gtl::intrusive_ptr<vfs::ireader> open_prefetch_list(const str_shared& folder)
{
    char path[512];
    const int length = std::snprintf(path, sizeof path, "%slevel.pf", folder.c_str());
    return length > 0 && size_t(length) < sizeof path ? vfs::ropen(path) : nullptr;
}

} // namespace

void crender::level_load(const gtl::intrusive_ptr<vfs::ireader>& level)
{
    m_level_name = g_level ? g_level->name() : str_shared();
    m_level_folder = g_level ? g_level->folder() : str_shared("");
    if (!m_created)
        return;
    m_wmarks.make();
    engine.loader_log("render-wmarks");
    m_meshes.set_level(m_level_name, m_level_folder);
    m_meshes.load_mtlmap(level);
    gtl::intrusive_ptr<vfs::ireader> prefetch = open_prefetch_list(m_level_folder);
    const str_shared menu = core.menu_level();
    gres_texture()->set_menu_level(menu.c_str()[0] && std::strstr(m_level_folder.c_str(), menu.c_str()));
    gres_texture()->load_lmap(m_level_folder.c_str());
    engine.loader_log("render-lmap");
    m_meshes.load(level, prefetch);
    engine.loader_log("render-meshes");
    if (level)
        m_sectors.load(*level, m_level_folder.c_str());
    engine.loader_log("render-sectors");
    gres_texture()->prefetch(m_level_folder.c_str());
    engine.loader_log("render-tex_prefetch");
    m_level_loaded = 1;
}

void crender::level_postload()
{
    if (!m_created)
        return;
    update_mt();
    gres_shader()->cleanup(false, false);
    gres_texture()->cleanup();
}

void crender::level_unload()
{
    if (!m_created || !m_level_loaded)
        return;
    g_particles->update_clear();
    m_lights->flush_loccq();
    m_lights->commit();
    // The lights' level-of-detail jobs read the sectors; until the next
    // level's first frame moved lights queue none.
    m_lights->lod_wait();
    m_frustum = frustum();
    m_sectors.unload();
    m_meshes.unload();
    m_wmarks.drop();
    model_soft::cleanup_vbibs();
    m_level_loaded = 0;
    m_player_light = nullptr;
    m_prev_player_light = nullptr;
}

// The static wall marks of a level that stays loaded (a quick load) go;
// the dynamic ones die with their targets.
void crender::unload_dynamic() { m_wmarks.unload_static(); }

void crender::add_bulletmark(u16 frame, const _vector& point, const _vector& normal, float size, bool aligned,
                             const gtl::weak_ptr<uobject>& target, u16 bone, float angle, const _vector& extra)
{
    m_wmarks.add_bulletmark(frame, point, normal, size, aligned, target, bone, angle, extra);
}

namespace {

// The sector geometry as decal_attach.h walks it: a node's box, whether it
// is a hierarchy, and its children.
struct geometry_tree {
    const _aabb3& box(model_base* node) const { return node->bounding_box; }
    bool hierarchy(model_base* node) const { return node->kind() == model_kind::hierarchy; }
    template <class Visit>
    void for_each_child(model_base* node, const Visit& visit) const
    {
        for (u32 i = 0; i < node->child_count(); ++i)
            if (model_base* child = node->child(i))
                visit(child);
    }
};

} // namespace

bool crender::add_decal(const gtl::intrusive_ptr<model>& decal)
{
    model_base* made = decal ? decal->dcast_model_base() : nullptr;
    if (!made || m_sectors.count() == 0)
        return false;
    const _aabb3& decal_box = made->bounding_box;
    bool attached = false;
    for (u32 i = 0; i < m_sectors.count(); ++i) {
        model_base* geometry = m_sectors.sectors()[i].model.get();
        if (!geometry || geometry->kind() != model_kind::hierarchy || !boxes_overlap(geometry->bounding_box, decal_box))
            continue;
        const _aabb3 part = shrunk_overlap(geometry->bounding_box, decal_box);
        model_base* node = smallest_node_containing(geometry, part, geometry_tree{});
        if (node && static_cast<model_hierrarhy*>(node)->add_child(made))
            attached = true;
    }
    if (attached)
        made->kind_flags = u16(made->kind_flags | 0x9000);
    return attached;
}

void crender::load_decals(const gtl::intrusive_ptr<vfs::ireader>& reader)
{
    if (m_created && reader)
        m_meshes.load_decals(reader);
}

// A modifier the base model's cached presets lack is dropped from the name
// (logged); with presets not cached yet the name is used as it is.
gtl::intrusive_ptr<model> crender::model_create(const str_shared& name, const gtl::intrusive_ptr<vfs::ireader>& reader,
                                                u32 flags)
{
    // Without the device there are no shared buffers to load into.
    if (!m_created)
        return nullptr;
    char base[model_name_item], preset[model_name_item], modifier[model_name_item];
    sz_split_model_name(name.c_str(), base, preset, modifier);
    tpreset_link link;
    link.preset_name = str_shared(preset);
    link.modificator_name = str_shared(modifier);
    load_params params;
    params.name = str_shared(base);
    params.link = &link;
    params.flags = flags;
    str_shared full = name;
    presets_ptr presets;
    if (modifier[0] && m_meshes.find_mpresets(params.name, presets)) {
        bool found = false;
        for (u32 i = 0; presets && i < presets->modificators.size(); ++i)
            found = found || presets->modificators[i].name == link.modificator_name;
        if (!found) {
            rlog("!!Can't find model preset modificator [%s] in model [%s]", modifier, base);
            link.modificator_name = str_shared("");
            full = sz_build_model_name(base, preset, "");
        }
    }
    gtl::intrusive_ptr<model> made = m_meshes.create_model(full, reader, params);
    if (made && params.result == 1 && link.presets)
        make_modificator_variants(base, preset, reader, params);
    if (!made)
        rlog("!G Missing model: %s", full.c_str());
    return made;
}

// The variants go to the mesh server's cache under "base@preset,variant"
// (when the load shares), so that objects asking for one later take it
// from there. They are not the model's children: a hierarchy draws every
// child, so each variant would be drawn over the model.
void crender::make_modificator_variants(const char* base, const char* preset,
                                        const gtl::intrusive_ptr<vfs::ireader>& reader, load_params& params)
{
    tpreset_link& link = *params.link;
    const presets_ptr presets = link.presets;
    for (const tpreset& variant : presets->modificators) {
        link.modificator_name = variant.name;
        link.modificator = &variant;
        link.owner = nullptr;
        (void)m_meshes.create_model(sz_build_model_name(base, preset, variant.name.c_str()), reader, params);
    }
}

u16 crender::get_sector_at_position(uspatial::collider& collider, const _vector& point)
{
    const r_sector* found = m_sectors.detect(collider, {point.x, point.y, point.z});
    return found ? found->id : sector_server::none;
}

void crender::add_water(u16 sector, _vec3<float>* polygon, water_config& config)
{
    if (sector == sector_server::none || !m_water || !polygon)
        return;
    const r_sector* found = m_sectors.sector(sector);
    if (!found && m_sectors.count() != 0)
        return;
    m_water->add(found, polygon, config);
}

} // namespace urender
