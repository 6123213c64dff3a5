#pragma once
// ucover::cover: a cover place of the AI's cover network, as the level sees
// it: somewhere a copy of an object can be put. Only the placing transform
// is here yet; the cover network fills in the rest.
//
// Threads: covers are read on the thread that uses them; the level reads
// one in the serial step.

#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"

namespace ucover {

class cover : public gtl::intrusive_base {
public:
    // The world transform at which something is put at the cover.
    _matrix create_xform() const { return xform; }

    _matrix xform;
};

} // namespace ucover
