#pragma once
// waterzone ("O_WATERZONE"): a zone whose top is a water surface. Besides
// the zone's data it loads how the water looks (urender::water_config,
// under the keys "texture", "mask", "color", "opacity_near", "opacity_far",
// "cubemap_opacity", "fresnel", "density", "tile_x", "tile_y", "speed",
// "bump_intensity", "distort_intensity", "distort_distant_fade",
// "farplane", "rdist_lim", "transparency_depth", "angle", "reflectgeom",
// "reflectplayer", "sunshadow", "envlit") and saves it back the same way.
//
// The surface is the top face of the zone's first box. The zone is a
// spatial entity with a render job (query flag 0x8): each frame the main
// view sees it, the renderer runs the job on a pool worker, which hands the
// surface's four corners and the configuration to g_render->add_water,
// with the sector 0xFFFF when there is nothing to draw (no box).
//
// Threads: loaded and saved on the game thread; the render job on a pool
// worker while the frame gathers, reading the form and the configuration,
// which the game thread does not change while a level runs.

#include "core/math/vector.h"
#include "objects/kinds/uobject_zone.h"
#include "uRender/effects/water_config.h"

class waterzone : public uobject_zone {
public:
    waterzone();

    // The zone's, then the water's keys.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    waterzone* dcast_waterzone() override { return this; }
    bool slow_is_waterzone() const override { return true; }
    // The renderer finds the surface in the spatial database, so the zone
    // stays there, unlike a plain restrictor.
    bool need_spatial() const override;
    // The box around the form's shapes: the zone's extent in the database.
    bool extended_bounding_box(_aabb3& box) const override;
    // A little above the middle of the surface: the zone's box reaches
    // under the floor, where no sector is found.
    _vector spatial_sector_point() const override;

    // The top face of the first box of the form, in the world, wound so
    // that its normal points up for an upright box; false without a box.
    bool surface(_vec3<float> (&corners)[4]) const;
    // `p` moved straight up or down onto the surface of the zone (a zone
    // that is gone, or has no surface, leaves it where it is).
    static _vector put_on_surface(const gtl::weak_ptr<uobject>& zone, const _vector& p);

    urender::water_config water;

private:
    // The render job.
    void render_water();

    str_shared m_texture_name;
    str_shared m_mask_name;
};
