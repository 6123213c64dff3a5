#pragma once
// The numbered names of the special weapons' records: a prefix and an
// index through a format ("%s%d", or the record's "s_anim_format"), found
// in the view model's skeleton.
//
// Threads: the class registry's loading thread, with the record.

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "core/memory/intrusive_ptr.h"

namespace urender {
class model;
}

// The motion id (or with `bone` the bone id) named `format` of `prefix` and
// `index` in the view model's skeleton; 0xFFFF without a prefix, a format
// or such a name. A motion found is handed to the skeleton manager's
// prefetch.
u16 indexed_name_id(const gtl::intrusive_ptr<urender::model>& view, const char* format, const str_shared& prefix,
                    u32 index, bool bone = false);
