#pragma once
// The ray front: the one entry for game rays (bullets, sight, picking,
// occlusion, camera checks). Three questions: is anything hit (ray_test),
// what is hit first (ray_pick), what is hit at all (ray_query). Each asks,
// in this order, the caller's cache of the last triangle that stopped a
// ray, the level's static geometry (the physics world's super-static form,
// when the ray's options carry option_static_forms), and the collideable
// objects the world's spatial database finds along the ray, whose forms
// give the exact hits. Objects attached to a bone of a hit candidate are
// asked as well.
//
// Filters decide per object; test_callback1 and test_callback2 skip one
// given object (and what is attached below it): the first still lets the
// given object be hit while it is itself attached to another.
//
// Any thread: state lives in the caller's records and the database, read
// under its reader lock. A ray cache must not be shared between threads
// casting at once.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/fastdelegate.h"
#include "physics/world/ray_query.h"

class uobject;
namespace uphysics {
class iphysics_owner;
}

namespace uspatial {

// The three corners of the last triangle that stopped a ray (the fourth
// float of each is ignored); a zeroed cache never hits.
struct ray_cache {
    _vector corners[3] = {};
};

using ray_filter = fastdelegate::FastDelegate<bool(const ray_defs&, uphysics::iphysics_owner*)>;
using hit_receiver = fastdelegate::FastDelegate<void(rq_result&)>;

// Skips the attachment root when it is `skip`.
struct test_callback1 {
    bool call(const ray_defs& ray, uphysics::iphysics_owner* object);
    uphysics::iphysics_owner* skip;
};
// Skips `skip` itself and every object attached below it.
struct test_callback2 {
    bool call(const ray_defs& ray, uphysics::iphysics_owner* object);
    uphysics::iphysics_owner* skip;
};
// Lets every object through.
struct test_callback_t {
    static bool empty(const ray_defs& ray, uphysics::iphysics_owner* object);
};

bool ray_test(const ray_defs& ray, ray_cache* cache, const ray_filter& filter);
bool ray_test(const ray_defs& ray, ray_cache* cache, const gtl::weak_ptr<uobject>& skip);
// The nearest hit in `result`; true when there is one.
bool ray_pick(const ray_defs& ray, ray_cache* cache, rq_result& result, const ray_filter& filter,
              const hit_receiver& on_hit);
bool ray_pick(const ray_defs& ray, ray_cache* cache, rq_result& result, const gtl::weak_ptr<uobject>& skip);
// Every hit of every form to `on_hit`, in no set order.
void ray_query(const ray_defs& ray, const hit_receiver& on_hit, const ray_filter& filter);
void ray_query(const ray_defs& ray, const hit_receiver& on_hit, const gtl::weak_ptr<uobject>& skip);

// The one-sided test of the cached triangle: the distance of the hit.
bool cached_triangle_hit(const ray_defs& ray, const ray_cache& cache, float& distance);

} // namespace uspatial
