#pragma once
// The script blocks that take input events, as the network core carries
// them: a script input trigger handles a code, its value and a second byte;
// a menu event trigger a code alone. Any machine sends them
// (net_core::send_input); every machine applies them in the serial step.
//
// The core declares the interfaces because it calls them; the script
// blocks implement them and offer them through vs::block's dcasts. A
// queued event names its block by its reference (vs_block_info), so an
// event applied after its block went finds nothing and does nothing.

#include "core/types.h"

namespace vs {

class inet_input {
public:
    virtual void net_handle(int code, int value, u32 second) = 0;

protected:
    ~inet_input() = default;
};

class inet_menu_event {
public:
    virtual void net_handle(int code) = 0;

protected:
    ~inet_menu_event() = default;
};

} // namespace vs
