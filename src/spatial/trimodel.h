#pragma once
// Static triangle models: indexed triangle meshes, built once on a thread of
// their own into a bounding-volume tree, then asked which triangles a ray or
// a box meets, without the physics engine. The render sectors ask which
// portal cell a point or ray lies in, the environment zones which zone lies
// below a point; their meshes come from the collectors (collectors.h).
//
//   MODEL* m = trimodel_create();
//   m->build(verts, nverts, tris, ntris, nullptr, nullptr); // returns once the input is copied
//   uspatial::collider hits;
//   hits.ray_flags = uspatial::collider::ray_nearest;
//   ray_query(&hits, m, origin, dir, length);              // waits for the build
//   trimodel_destroy(m);
//
// Threads: build() starts the thread "collision-base-construction", which
// holds the model's mutex for the whole build; the caller waits only until
// the input is copied, and a query waits for the build through that mutex,
// then reads the model without a lock (a built model never changes). Several
// models may build at once. A collider belongs to one query at a time.
//
// Failure: a model whose build fails (no memory, fewer than two triangles,
// an index past the vertices, a thread that cannot start) keeps no tree and
// no arrays and answers every query with no hit.

#include <atomic>

#include "core/containers/u_hvector.h"
#include "core/math/vector.h"
#include "core/threading/mutex.h"
#include "core/types.h"

namespace opcode {
class opcode_model;
}

namespace uspatial {

// Three vertex indices and a word that belongs to the model's user (the
// collectors store (a & 0x3FFF) | (b << 14); zone lookups read the zone as
// data >> 14).
struct triangle {
    u32 v[3];
    u32 data;
};

class trimodel {
public:
    using build_callback = void (*)(_vec3<float>* verts, int nverts, triangle* tris, int ntris, void* arg);

    // The model's own arrays: three floats per vertex, and the triangles.
    virtual float* get_verts() = 0;
    virtual triangle* get_tris() = 0;
    // Copies the input (the caller may free it on return) and builds the
    // tree on the build thread. The callback, when given, may edit the
    // model's copies in place before the tree is made.
    virtual void build(const float* verts, int nverts, const triangle* tris, int ntris, build_callback callback,
                       void* arg) = 0;
    // Bytes held: 0 while building.
    virtual u32 memory_usage() = 0;

protected:
    ~trimodel() = default;
};

// The triangles a query met, owned by the caller and reused across queries.
class collider {
public:
    // ray_flags
    static constexpr u32 ray_one_sided = 1;  // back faces and edge-on triangles are not hit
    static constexpr u32 ray_first = 2;      // stop at the first hit found
    static constexpr u32 ray_nearest = 4;    // keep only the nearest hit
    // box_flags
    static constexpr u32 box_first = 2;      // stop at the first hit found
    static constexpr u32 box_exact = 8;      // exact triangle-box test

    struct hit {
        _vec3<float> corners[3];
        u32 triangle;
        u32 data;
        // Ray hits only: along the ray, and the weights of the second and
        // third corner at the hit point.
        float distance;
        float bary_u, bary_v;
    };

    u32 ray_flags = 0;
    u32 box_flags = 0;
    // At most 65,535 hits; the first four need no heap. A query empties the
    // list and keeps its storage; the collider frees it when destroyed.
    u_hvector<hit, 4> hits;
};

} // namespace uspatial

class MODEL final : public uspatial::trimodel {
public:
    enum : u32 { ready = 0, not_built = 1, building = 2 };

    MODEL() = default;
    // Waits for a running build.
    ~MODEL();
    MODEL(const MODEL&) = delete;
    MODEL& operator=(const MODEL&) = delete;

    float* get_verts() override { return verts; }
    uspatial::triangle* get_tris() override { return tris; }
    void build(const float* verts, int nverts, const uspatial::triangle* tris, int ntris, build_callback callback,
               void* arg) override;
    u32 memory_usage() override;

    // Returns once no build runs.
    void wait_built();
    const opcode::opcode_model* tree() const { return model; }
    u32 triangle_count() const { return ntris; }

private:
    struct build_record;

    void build_thread(void* record);
    void build_internal(const build_record& input);
    bool copy_input(const build_record& input);
    void free_arrays();

    threading::mutex lock{"trimesh::construct"};
    opcode::opcode_model* model = nullptr;
    std::atomic<u32> state{not_built};
    uspatial::triangle* tris = nullptr;
    u32 ntris = 0;
    float* verts = nullptr;
    u32 nverts = 0;
};

// A new, unbuilt model on the engine heap, or null.
MODEL* trimodel_create();
// Clears the caller's pointer, waits for a running build, frees the model;
// null is allowed.
void trimodel_destroy(MODEL*& model);

// The triangles of a built model that the ray (unit `dir`) meets within
// `length`, by the collider's ray_flags; any thread.
void ray_query(uspatial::collider* out, MODEL* model, const _vec3<float>& origin, const _vec3<float>& dir,
               float length);
// The triangles that meet the box [centre - half, centre + half], by the
// collider's box_flags; any thread.
void box_query(uspatial::collider* out, MODEL* model, const _vec3<float>& centre, const _vec3<float>& half);
