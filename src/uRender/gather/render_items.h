#pragma once
// Render items: the unit of work between the gathering of a view and its
// drawing, one model part drawn with one technique of its shader in one
// place. A view's gather_context fills its four lists of them; the
// material-sorted drawing commits them. Plain records that own nothing: an
// item lives one frame, and its model stays alive through the owner that
// gathered it.
//
// Threads: appended to by gathering jobs, each append or block of appends
// counted in under the list's spin lock; read by the frame once the
// context is done.

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/types.h"

class renderable;

namespace urender {
class model_base;
} // namespace urender

struct r_item_std {
    urender::model_base* model = nullptr;
    // The renderable of the object the part belongs to; null for level
    // geometry and temporary items.
    renderable* owner = nullptr;
    // The part's current transform followed by the previous frame's; null
    // for items in world space.
    const matrix_43T* xform = nullptr;
    // Set once the item is drawn or taken out of its list; skipped then.
    u16 processed = 0;
    // The model kind (the low 7 bits of its flags).
    u16 kind = 0;
    // The technique's key ^ the shader's id ^ the insert context's mode tag.
    u32 batch_key = 0;
    u32 material_id = 0;
    // The sort weight of the list: a size weight, or the squared camera
    // distance in the forward and distortion lists.
    float weight = 0;
    u16 technique = 0;
    // The low half of the mode tag: 0, 0xAAAA (HUD) or 0xCDCD (direct parts).
    u16 hud_mode = 0;
};

using r_item_list = u_vector<r_item_std>;
