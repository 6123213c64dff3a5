#pragma once
// The player's input receiver with its network input queue, which the
// player object and the entities that can take the player's input carry
// (uobject::dcast_cnet_input).
//
// The level routes the player's input here: key presses, releases and holds
// become timed records on the staging list (netinput_stage); the entity
// server's output step moves them to the dispatch list (netinput_export),
// and the owner's update plays the due ones, oldest first, through the
// receiver operations (netinput_dispatch). Mouse and pad input reach the
// receiver operations directly. Each operation answers true when it
// handled the input.
//
// Threads: the game thread and the main thread's input dispatch, which the
// frame keeps apart; nothing here is locked.

#include "core/containers/u_vector.h"
#include "core/types.h"

class cnet_input {
public:
    // The kinds of an input record.
    enum record_kind : u32 { kind_press = 0, kind_release = 1, kind_hold = 2 };
    // Bit of input_record::action: a press or release the input manager
    // sent again after a change of receiver.
    static constexpr u32 resent_bit = 0x80000000u;

    // One key event, five words in this order.
    struct input_record {
        u32 action;
        u32 key;
        u32 modifiers;
        // Engine time in milliseconds at which the record is due.
        u32 time;
        u32 kind;
    };
    static_assert(sizeof(input_record) == 20);

    virtual ~cnet_input() = default;
    // The export step: the staged records join the dispatch list (dropped,
    // with a "!" line, when it cannot grow) and the staging list is freed.
    // False when nothing was staged (the dispatch list is left alone).
    // `time` is not used.
    virtual bool netinput_export(int time);

    virtual bool rcv_key_press(int, int, int, int) { return false; }
    virtual bool rcv_key_release(int, int, int, int) { return false; }
    virtual bool rcv_key_hold(int, int, int) { return false; }
    virtual bool rcv_mouse_move(float, float, int, int) { return false; }
    // Sticks (left x, y, right x, y) in [-1, 1], triggers as they come.
    virtual bool rcv_pad(float, float, float, float, float, float) { return false; }

    // The most records staged between two exports: far more than a frame
    // brings, and a bound for the queue of a controlled object that nothing
    // exports (only the level's player is exported).
    static constexpr u32 max_staged = 1024;

    // Appends a record to the staging list; false when it holds max_staged
    // records or cannot grow (one "!" line until the next export).
    bool netinput_stage(const input_record& record);
    // Plays every record of the dispatch list that is due at the engine's
    // current time, in order, and removes it; records of unknown kinds are
    // removed without effect.
    void netinput_dispatch();
    // The same at a given engine time.
    void netinput_dispatch(u32 now);

    const u_vector<input_record>& staged_input() const { return m_staged; }
    const u_vector<input_record>& queued_input() const { return m_queued; }

private:
    void play(const input_record& record);

    u_vector<input_record> m_staged;
    u_vector<input_record> m_queued;
    bool m_drop_reported = false;
};
