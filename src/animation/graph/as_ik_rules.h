#pragma once
// The IK rules a pose carries (calc_result::ik_rules, as_context.h): each
// motion appends the rules it drives at its weight, and blending blocks
// scale the rules their inputs appended by those inputs' shares.

#include "animation/motion.h"
#include "core/containers/u_vector.h"

namespace uskeleton {

struct ik_rule {
    const motion_ik_rule* rule = nullptr;
    float weight = 1;
};

} // namespace uskeleton

namespace as {

struct ik_rule_list {
    u_vector<uskeleton::ik_rule> rules;
};

} // namespace as
