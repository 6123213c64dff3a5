/*
 * Sleeps in steps of 1 ms until the uptime clock reaches the due time, compared by signed
 * difference so a 32-bit wrap does no harm, then switches vibration off.
 */
#include "vEdiroz/console/vibration_wi.h"

#include <chrono>
#include <thread>

#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/input/input.h"

vibration_wi::vibration_wi(u32 due_ms) : wi(str_shared("$")), m_due_ms(due_ms) {}

void vibration_wi::process()
{
    while (s32(engine.timing().uptime_now() - m_due_ms) < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void vibration_wi::commit()
{
    if (g_input)
        g_input->set_option_vibration(false);
}
