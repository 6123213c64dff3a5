#pragma once
// The main view's analysis: one task-pool job a frame (crender::
// r_analyze_primary) looks once through the items the main view drew and
// derives three things from them while the main thread records the passes:
//
//  - which world objects were drawn, for the objects that ask to hear of it
//    (renderable::asks_report): appended to the engine's rendered-object
//    list, once per drawn item;
//  - the bounds, in the far sun cascade's space, of what the camera sees
//    between r_sun_mid_range and the far view distance (the receivers the
//    far cascade is cropped to): sun_receiver_bounds;
//  - which skinned models and particle effects near the camera get object
//    motion blur: copies of their items, switched to their shader's
//    "lmblur" technique, in lmblur_items, which the motion-blur pass draws.
//
// analyzer<sun, motion>::analyze runs over one list; the first parameter
// turns on the receiver bounds, the second the motion-blur selection. The
// frame fills an analysis_frame before it queues the job, and reads the
// analysis_result only after the job has ended (crender::wait_analysis):
// in between the job alone writes the result, without locks.

#include "core/math/matrix.h"
#include "uRender/gather/render_items.h"
#include "uRender/lights/sun_clipper.h"

class rendered_objects;

namespace urender {

// "r_lmb_treshold": the least movement per second, relative to the camera
// distance, for object motion blur (0..0.01, 0.0001).
extern float r_lmb_treshold;

// Skinned models (unless bound to a single bone) and particle effects
// farther from the camera than this get no motion blur.
inline constexpr float lmblur_max_distance = 25.0f;

// What the analysis reads of the frame.
struct analysis_frame {
    // The frame camera's view matrix, position, vertical field of view in
    // degrees and aspect ratio.
    _matrix view = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    _vector camera_position = {0, 0, 0, 1};
    float fov_degrees = 60;
    float aspect = 1;
    // The far cascade's slice of the view: from r_sun_mid_range to the far
    // view distance (at least near + 1).
    float sun_near = 16;
    float sun_far = 17;
    // World to the far cascade's space, the space of sun_receiver_bounds.
    _matrix far_cascade = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The frame time step in seconds.
    float time_step = 1.0f / 30;
    // Where drawn objects that ask for it are reported; null: nowhere.
    rendered_objects* report_to = nullptr;
};

// What it finds.
struct analysis_result {
    // In far_cascade's space, over x, y, z and w; emptied (minimum +FLT_MAX,
    // maximum -FLT_MAX) by a sun analysis of a non-empty list.
    _aabb3 sun_receiver_bounds = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    r_item_list lmblur_items;

    bool receivers_valid() const
    {
        return sun_receiver_bounds.max.x >= sun_receiver_bounds.min.x &&
               sun_receiver_bounds.max.y >= sun_receiver_bounds.min.y &&
               sun_receiver_bounds.max.z >= sun_receiver_bounds.min.z;
    }
};

template <bool sun, bool motion>
struct analyzer {
    // Items already processed are skipped. Any thread; the list, the frame
    // and the result must not change meanwhile.
    static void analyze(const r_item_list& items, const analysis_frame& frame, analysis_result& result);
};

extern template struct analyzer<true, true>;
extern template struct analyzer<true, false>;
extern template struct analyzer<false, true>;
extern template struct analyzer<false, false>;

// The clipper of the far cascade's slice of the camera frustum: the view
// times a perspective from sun_near to sun_far, all six planes.
sun_clipper far_slice_clipper(const analysis_frame& frame);

} // namespace urender
