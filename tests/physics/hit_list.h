#pragma once
// Keeps every hit a form or the ray front reports.

#include <vector>

#include "core/threading/fastdelegate.h"
#include "physics/forms/cform.h"
#include "physics/world/ray_query.h"

namespace physics_test {

struct hit_list {
    void take(uspatial::rq_result& hit) { hits.push_back(hit); }
    icform::ray_receiver receiver() { return fastdelegate::MakeDelegate<&hit_list::take>(this); }
    std::vector<uspatial::rq_result> hits;
};

} // namespace physics_test
