#pragma once
// dumb_convex_volume: the caster volume of the far sun cascade.
//
// Objects outside the view still throw shadows into it. The far cascade
// therefore gathers its casters not in the view's frustum slice but in the
// slice swept toward the sun without end: the slice's faces that look away
// from the sun, and one plane through each silhouette edge, parallel to the
// light. This small convex polyhedron of points and polygons turns the
// slice into those planes.
//
// The owner fills `points` and `polygons` (the eight corners of the slice
// and its six quadrilateral faces), leaves `edges` empty and calls
// compute_caster_model once; the volume's lists are changed in the process.
// Planes follow the frustum's convention: n.p + d > 0 is outside.
//
// The three lists live on the renderer pool. Threads: one thread at a time
// (the main thread, while it spawns the far cascade).

#include "core/math/vector.h"
#include "core/types.h"
#include "uRender/rmem_alloc.h"

namespace urender {

class dumb_convex_volume {
public:
    struct _poly {
        // Indices into points, in winding order.
        r_vector<u32> indices;
        _plane plane = {{0, 0, 0}, 0};
    };
    // Vertex indices (smaller first) and the sum of the signs of the
    // polygons using the edge: -1 for one facing the sun, +1 for one
    // facing away.
    struct edge {
        s32 a;
        s32 b;
        s32 counter;
    };

    r_vector<_vector> points;
    r_vector<_poly> polygons;
    r_vector<edge> edges;

    // Appends the planes of the caster volume to `planes`. `direction` is
    // the light's direction of travel, from the sun into the scene. Drops
    // the polygons facing the sun (a face seen edge-on counts as facing
    // it) and adds one polygon per silhouette edge. When a list cannot
    // grow nothing is appended: a frustum without planes culls nothing, so
    // the cascade gathers too much rather than losing a shadow.
    void compute_caster_model(r_vector<_plane>& planes, const _vector& direction);

private:
    _vec3<float> centre() const;
    void compute_planes();
    // Reverses every polygon that has `inside` on its positive side, then
    // computes the planes again, so every normal points away from it.
    void orient(const _vec3<float>& inside);
    // Counts the polygon's edges with its sign; false when the edge list
    // cannot grow.
    bool count_edges(const _poly& poly, s32 sign);
    bool classify(const _vec3<float>& direction);
    bool add_silhouette(const _vec3<float>& direction);
};

} // namespace urender
