// The water zone: its water keys and its render job.

#include "game/world/waterzone.h"

#include "core/archive/u_archive.h"
#include "physics/forms/cform.h"
#include "uRender/front/server.h"

waterzone::waterzone()
{
    render_job = renderable::job::bind<&waterzone::render_water>(this);
    // Kept by every later update of the mask: not one of its variable bits.
    type_flags.fetch_or(query_flag::render_job, std::memory_order_relaxed);
}

void waterzone::load_dynamic(u_archive& in, u16 version)
{
    uobject_zone::load_dynamic(in, version);
    urender::water_params& p = water.params;
    m_texture_name = in.r_str(0, "texture");
    m_mask_name = in.r_str(0, "mask");
    p.color = in.r_vec4f(0, "color");
    p.opacity_near = in.r_fp32(0, "opacity_near");
    p.opacity_far = in.r_fp32(0, "opacity_far");
    p.cubemap_opacity = in.r_fp32(0, "cubemap_opacity");
    p.fresnel = in.r_fp32(0, "fresnel");
    p.density = in.r_fp32(0, "density");
    p.tile_x = in.r_fp32(0, "tile_x");
    p.tile_y = in.r_fp32(0, "tile_y");
    p.speed = in.r_fp32(0, "speed");
    p.bump_intensity = in.r_fp32(0, "bump_intensity");
    p.distort_intensity = in.r_fp32(0, "distort_intensity");
    p.distort_distant_fade = in.r_fp32(0, "distort_distant_fade");
    p.farplane = in.r_fp32(0, "farplane");
    p.rdist_lim = in.r_fp32(0, "rdist_lim");
    p.transparency_depth = in.r_fp32(0, "transparency_depth");
    p.angle = in.r_fp32(0, "angle");
    p.reflectgeom = in.r_bool(0, "reflectgeom");
    p.reflectplayer = in.r_bool(0, "reflectplayer");
    p.sunshadow = in.r_bool(0, "sunshadow");
    p.envlit = in.r_bool(0, "envlit");
    p.count_hint = 64;
    urender::create_as_file(water.texture, m_texture_name.c_str());
    urender::create_as_file(water.mask, m_mask_name.c_str());
}

void waterzone::save_dynamic(u_archive& out)
{
    uobject_zone::save_dynamic(out);
    const urender::water_params& p = water.params;
    out.w_str(0, "texture", "stringz", m_texture_name);
    out.w_str(0, "mask", "stringz", m_mask_name);
    out.w_vec4f(0, "color", "vec4f", p.color);
    out.w_fp32(0, "opacity_near", "fp32", p.opacity_near);
    out.w_fp32(0, "opacity_far", "fp32", p.opacity_far);
    out.w_fp32(0, "cubemap_opacity", "fp32", p.cubemap_opacity);
    out.w_fp32(0, "fresnel", "fp32", p.fresnel);
    out.w_fp32(0, "density", "fp32", p.density);
    out.w_fp32(0, "tile_x", "fp32", p.tile_x);
    out.w_fp32(0, "tile_y", "fp32", p.tile_y);
    out.w_fp32(0, "speed", "fp32", p.speed);
    out.w_fp32(0, "bump_intensity", "fp32", p.bump_intensity);
    out.w_fp32(0, "distort_intensity", "fp32", p.distort_intensity);
    out.w_fp32(0, "distort_distant_fade", "fp32", p.distort_distant_fade);
    out.w_fp32(0, "farplane", "fp32", p.farplane);
    out.w_fp32(0, "rdist_lim", "fp32", p.rdist_lim);
    out.w_fp32(0, "transparency_depth", "fp32", p.transparency_depth);
    out.w_fp32(0, "angle", "fp32", p.angle);
    out.w_bool(0, "reflectgeom", "bool", p.reflectgeom);
    out.w_bool(0, "reflectplayer", "bool", p.reflectplayer);
    out.w_bool(0, "sunshadow", "bool", p.sunshadow);
    out.w_bool(0, "envlit", "bool", p.envlit);
}

bool waterzone::need_spatial() const { return !(object_flags & object_flag::destroy_requested); }

bool waterzone::extended_bounding_box(_aabb3& box) const
{
    if (!cform)
        return false;
    box = cform->compute_bounds();
    return true;
}

_vector waterzone::spatial_sector_point() const
{
    _vec3<float> corners[4];
    if (!surface(corners))
        return uobject_zone::spatial_sector_point();
    constexpr float above = 0.1f;
    return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2 + above,
            (corners[0].z + corners[2].z) / 2, 0};
}

bool waterzone::surface(_vec3<float> (&corners)[4]) const
{
    icform_shape::shape_list shapes;
    enum_orig_shapes(shapes);
    for (const icform_shape::shape_def& shape : shapes) {
        if (shape.kind == icform_shape::shape_def::sphere)
            continue;
        const _vec3<float>& h = shape.center;
        const _vec3<float> local[4] = {{-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}};
        for (u32 i = 0; i < 4; ++i)
            corners[i] = transform_point(transform_point(local[i], shape.pose), xform);
        return true;
    }
    return false;
}

void waterzone::render_water()
{
    _vec3<float> corners[4];
    const bool drawn = surface(corners);
    // A level without sectors is one space: its sector index is 0.
    const u16 place = g_render->sectors_count() == 0 ? 0 : u16(sector);
    g_render->add_water(drawn ? place : no_sector, corners, water);
}

_vector waterzone::put_on_surface(const gtl::weak_ptr<uobject>& zone, const _vector& p)
{
    uobject* object = zone.get();
    const waterzone* water = object ? object->dcast_waterzone() : nullptr;
    _vec3<float> corners[4];
    if (!water || !water->surface(corners))
        return p;
    const float top = (corners[0].y + corners[1].y + corners[2].y + corners[3].y) / 4;
    return {p.x, top, p.z, p.w};
}
