#include "vs_blocks/logic/vs_outputs_holder.h"

namespace vs {

bool outputs_holder_dynamic::oquantity(unsigned n)
{
    // resize takes exactly the room it needs, keeps the array when
    // shrinking, and leaves everything as it was when refused.
    return grown(m_outputs.resize(n), "script block outputs");
}

void load_current_output(u_archive& in, u8& current, const block& item)
{
    const u8 saved = in.r_u8(0, "_current");
    if (in.failed()) {
        rlog("!G script [%s]: damaged output state, output %u kept", item.dbg_script(), unsigned(current));
        return;
    }
    current = saved;
}

void save_current_output(u_archive& out, u8 current)
{
    out.w_u8(0, "_current", "u8", current);
}

} // namespace vs
