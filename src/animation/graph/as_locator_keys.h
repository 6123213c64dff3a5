#pragma once
// What calculate_locator fills (as_block.h): per locator of the skeleton, the
// weighted keys that blocks contributed, each owned by the run-time record
// of the block that made it or last took it over (the direct player's keys
// have no owner). A result holds up to 20 locators with up to 32 keys each;
// blocks compute two results together.

#include "animation/motion/motion.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/containers/u_svector.h"

namespace as {

struct runtime_data;

// A weighted key (key and weight, uskeleton::key_w), the block that owns
// it, and its reference: the attachment point in whose frame the key is
// given (no_id: the model's own frame).
struct locator_key : uskeleton::key_w {
    const runtime_data* owner = nullptr;
    u16 reference = uskeleton::no_id;
};

using locator_key_list = u_svector<locator_key, 32>;

// The locators a call computes: the skeleton's definitions, or null. A
// block that splits a request among its inputs hands each a view of its
// own: entry i stands for locator i, null where that input is not asked.
struct locator_list {
    const u_vector<uskeleton::locator_def>* defs = nullptr;
    const uskeleton::locator_def* const* entries = nullptr;
    u32 entry_count = 0;

    // Locator i as this list asks for it; null when it does not.
    const uskeleton::locator_def* at(u32 i) const
    {
        if (entries)
            return i < entry_count ? entries[i] : nullptr;
        return defs && i < defs->size() ? &(*defs)[i] : nullptr;
    }
    u32 size() const { return entries ? entry_count : (defs ? defs->size() : 0); }
};

struct locator_keys {
    static constexpr u32 most = 20;
    u_svector<locator_key_list, most> locators;
};

} // namespace as
