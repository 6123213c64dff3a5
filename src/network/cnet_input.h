#pragma once
// The player's network input queue, which the player object carries
// (uobject::dcast_cnet_input). The network subsystem fills it in.

class cnet_input {
public:
    virtual ~cnet_input() = default;
    // The queue's export step; `time` is the negated engine time in
    // milliseconds while no level runs its own output.
    virtual void netinput_export(int time) = 0;
};
