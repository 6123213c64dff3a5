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
// Scripts slide the whole zone by an offset over time (move: rising or
// falling water; the surface drawn follows the zone, the form follows as a
// dynamic form until the move ends) and blend its look from one water
// zone's configuration to another's (blend_begin). A move under way is
// saved with the zone's active state ("offset" left to go, "move_time"
// milliseconds left; both 0 when it rests) and continues after a load.
//
// Threads: loaded, saved, moved and updated on the game thread; the render
// job on a pool worker while the frame gathers, reading the form and the
// configuration. The surface is read from the place the zone's last update
// published under m_placed_lock (the render job and the main thread's
// sector search read it beside a move's update writing the transform).
// The game thread writes the configuration only through a blend, which
// the render job itself steps (the job is the blend's only writer while it
// runs; blend_begin sets the blend's fields between frames).

#include "core/math/constants.h"
#include "core/math/vector.h"
#include "core/threading/mutex.h"
#include "objects/kinds/uobject_zone.h"
#include "uRender/effects/water_config.h"

class waterzone : public uobject_zone {
public:
    waterzone();

    // The zone's, then the water's keys.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    waterzone* dcast_waterzone() override { return this; }
    // The game material a body's steps in the water sound of: the
    // library's "water" (no_material without one).
    u16 step_material() const;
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

    // Slides the zone from where it is to there plus `offset` over
    // `time_ms` of engine time (0: the next update puts it there). A
    // non-finite offset moves nothing.
    void move(const _vec3<float>& offset, u32 time_ms);
    // Blends the look from the source zone's configuration to the
    // destination's over `time_ms`, while both live; a source or
    // destination that is not a water zone blends nothing.
    void blend_begin(const gtl::weak_ptr<uobject>& source, const gtl::weak_ptr<uobject>& dest, u32 time_ms);
    bool moving() const { return m_move_time != 0; }

    // While a move runs: the position between its start and its end.
    void update_xform(u32 time, _matrix& out) override;
    // The restrictor's, with 0x100 while a move runs (it keeps the zone in
    // the scheduler).
    u32 update_type() const override;
    // The restrictor's state, then "offset" (vec3f) and "move_time" (u32).
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    urender::water_config water;

    // Every float of the colour up to "transparency_depth" is mixed by
    // `t`; the four switches are the source's below one half, else the
    // destination's; textures, angle and the count hint stay.
    static void blend_params(urender::water_params& out, const urender::water_params& from,
                             const urender::water_params& to, float t);

private:
    // The render job.
    void render_water();
    // The blend's step of this frame (the render job's).
    void step_blend();
    void set_form_dynamic(bool on);
    // The zone's place for the surface's readers: the published one once
    // the zone has moved, else its transform, which nothing writes then.
    _matrix placed() const;
    void publish_place(const _matrix& place);

    struct move_state {
        _vec3<float> from = {0, 0, 0};
        _vec3<float> to = {0, 0, 0};
    } m_move;
    u32 m_move_start = 0;
    u32 m_move_time = 0;

    mutable threading::spin_lock m_placed_lock;
    _matrix m_placed = m4f_identity;
    bool m_placed_set = false;

    gtl::weak_ptr<uobject> m_blend_source;
    gtl::weak_ptr<uobject> m_blend_dest;
    u32 m_blend_start = 0;
    u32 m_blend_time = 0;

    str_shared m_texture_name;
    str_shared m_mask_name;
};
