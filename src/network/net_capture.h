#pragma once
// The capture events of the multiplayer zone blocks, as the network core
// carries them: a team capture point reports each player entering or
// leaving its zone, a headquarters its completed capture. The host sends
// them as game events (net_core::send_ctf, send_hq) and every machine
// applies them in the serial step, where the block is told through the
// interface below.
//
// The core declares the interfaces because it calls them; the script
// blocks (vs_blocks/triggers) implement them and offer them through
// vs::block's dcasts. A queued event names its block by its reference
// (vs_block_info), so an event applied after its block went finds nothing
// and does nothing.

#include "core/memory/intrusive_ptr.h"

class uobject;

namespace vs {

// A team capture point's evaluation of one entry or exit.
class inet_ctf {
public:
    virtual void eval_state(const gtl::weak_ptr<uobject>& object, bool leave) = 0;

protected:
    ~inet_ctf() = default;
};

// A headquarters' completed capture.
class inet_hq {
public:
    virtual void ev_captured() = 0;

protected:
    ~inet_hq() = default;
};

} // namespace vs
