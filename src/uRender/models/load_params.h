#pragma once
// What a model load is told: the registry flags its loaders pass to the
// skeleton manager (skeleton_manager.h: 1 share by name, 4 read again) and
// the object's preset link, whose records may name another hit-factor
// preset and voice than the model's own. Filled by the caller of the load,
// read on the loading thread.

#include "core/strings/str_shared.h"
#include "core/types.h"

namespace urender {

// One resolved preset record; an empty name leaves the model's.
struct preset_record {
    str_shared hit_preset;
    str_shared voice;
};

// The two records of a preset link; the second overrides the first.
struct tpreset_link {
    const preset_record* first = nullptr;
    const preset_record* second = nullptr;
};

struct load_params {
    u32 flags = 1;
    const tpreset_link* preset = nullptr;
};

} // namespace urender
