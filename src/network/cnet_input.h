#pragma once
// The player's input receiver with its network input queue, which the
// player object and the entities that can take the player's input carry
// (uobject::dcast_cnet_input). The network subsystem fills the queue in.
//
// The level routes the player's input to the receiver operations of the
// entity it controls; each answers true when it handled the input.

class cnet_input {
public:
    virtual ~cnet_input() = default;
    // The queue's export step; `time` is the negated engine time in
    // milliseconds while no level runs its own output.
    virtual void netinput_export(int time) = 0;

    virtual bool rcv_key_press(int, int, int, int) { return false; }
    virtual bool rcv_key_release(int, int, int, int) { return false; }
    virtual bool rcv_key_hold(int, int, int) { return false; }
    virtual bool rcv_mouse_move(float, float, int, int) { return false; }
    // Sticks (left x, y, right x, y) in [-1, 1], triggers as they come.
    virtual bool rcv_pad(float, float, float, float, float, float) { return false; }

    // Delivers the input received from the network to the receiver
    // operations; nothing arrives while no network game runs.
    void netinput_dispatch() {}
};
