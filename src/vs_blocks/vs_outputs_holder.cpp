#include "vs_blocks/vs_outputs_holder.h"

namespace vs {

bool outputs_holder_dynamic::oquantity(unsigned n)
{
    // resize takes exactly the room it needs, keeps the array when
    // shrinking, and leaves everything as it was when refused.
    return grown(m_outputs.resize(n), "script block outputs");
}

} // namespace vs
