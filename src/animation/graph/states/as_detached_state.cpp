/*
 * Runs a request through the plain state's code for its side effects alone: the answer is dropped,
 * so the caller still has the request to place.
 */
#include "animation/graph/states/as_detached_state.h"

namespace as {

bool detached_state::request(runtime_data* rd, update_context& context, const str_shared& name, float blend_time,
                             const serializable_callback& begin0, const serializable_callback& begin1,
                             const serializable_callback& end, bool end_for_looped, bool flag1)
{
    if (flag1)
        (void)state::request(rd, context, name, blend_time, begin0, begin1, end, end_for_looped, flag1);
    else
        (void)state::request(rd, context, name, blend_time, {}, {}, {}, end_for_looped, flag1);
    return false;
}

bool detached_state::can_request(const runtime_data*, const str_shared& name, int flag) const
{
    // The base is asked with a null runtime_data, so its answer cannot depend on the caller's rd.
    return flag && state::can_request(nullptr, name, 1);
}

} // namespace as
