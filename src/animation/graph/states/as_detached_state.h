#pragma once
// as::detached_state ("state/detached state"): a state that runs requests
// of its own beside its parent's. Its request never reports that it took
// the request, so the parent goes on with the same name (searching its own
// transitions or a transit target), and the callbacks stay with the parent
// unless the caller's second flag hands them to the detached state too. A
// parent's transit search (which asks with flag 0) never routes a request
// into it. In every other respect it is a plain state (as_state.h).

#include "animation/graph/states/as_state.h"

namespace as {

class detached_state : public state {
public:
    // Passes the request to the state's own machinery (with the callbacks
    // only when `flag1` is set); always false.
    bool request(runtime_data* rd, update_context& context, const str_shared& name, float blend_time,
                 const serializable_callback& begin0, const serializable_callback& begin1,
                 const serializable_callback& end, bool end_for_looped, bool flag1) override;
    // With `flag` set, whether the state could take the request; false
    // otherwise.
    bool can_request(const runtime_data* rd, const str_shared& name, int flag) const override;
};

} // namespace as
