#pragma once
// The skeleton manager: where skeleton definitions, model descriptions and
// motions are made, cached and prefetched. Reached through g_skeleton, which
// is null until the manager exists.

#include "core/strings/str_shared.h"

class skeleton_manager {
public:
    virtual ~skeleton_manager() = default;

    // Asks for the motion to be prefetched for the skeleton; the result is
    // not awaited. Any thread.
    virtual void mpf_request(const str_shared& skeleton, const str_shared& motion) = 0;
};

extern skeleton_manager* g_skeleton;
