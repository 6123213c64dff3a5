#pragma once
// ai_look_manager: where an NPC looks. Here as far as the brain's frame
// needs it: it is bound to the body, steps each frame while the body lives
// (zeroize once it does not) and hears the brain's mental state. Its look
// point, mode and facing flag are what tasks set (the common combat task
// writes modes 0, 1 and 2, each with the tag of who set it). Interests,
// targets and the head, aim and eye turning come with the look manager.
//
// Threads: the brain's thread.

#include "core/math/vector.h"
#include "core/types.h"

class base_npc;

class ai_look_manager {
public:
    void construct(base_npc* body) { m_body = body; }
    void destroy() { m_body = nullptr; }
    void update(u32 delta) { (void)delta, ++updates; }
    void zeroize(u32 delta) { (void)delta, ++zeroized; }
    void on_mental_state_change(u8 state) { mental_state = state; }
    base_npc* body() const { return m_body; }
    // The look mode and the constant text naming who set it (debugging).
    void look_mode(u32 value, const char* who)
    {
        mode = value;
        tag = who;
    }

    _vec3<float> point = {0, 0, 0};
    u32 mode = 0;
    const char* tag = "";
    // While set the body keeps facing the look point as it moves.
    bool facing = false;
    u32 updates = 0;
    u32 zeroized = 0;
    u8 mental_state = 0;

private:
    base_npc* m_body = nullptr;
};
