#include "particles/base_def.h"

#include "core/archive/u_archive.h"

namespace upapi {

u32 seconds_to_ms(float seconds)
{
    const float ms = seconds * 1000.0f;
    if (!(ms > 0))
        return 0;
    if (ms >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return u32(ms);
}

effect_base_def::~effect_base_def()
{
    action_list list = {actions, actions_size};
    free_action_list(list);
}

// A loaded definition keeps only its packed list, which cannot be turned
// back into actions: it saves none.
void effect_base_def::_save(u_archive& out) const
{
    _save_def(out);
    out.w_u16(0, "action_count", "u16", 0);
}

bool effect_base_def::_load(u_archive& in)
{
    _load_def(in);
    action_list list = {actions, actions_size};
    free_action_list(list);
    const bool whole = load_action_list(in, name, list);
    actions = list.data;
    actions_size = list.size;
    return whole && !in.failed();
}

} // namespace upapi
