#include "network/cnet_input.h"

#include "core/log/log.h"
#include "vEdiroz/engine/cengine.h"

bool cnet_input::netinput_stage(const input_record& record)
{
    if (m_staged.size() < max_staged && m_staged.push_back(record))
        return true;
    // One line until the next export, not one per key.
    if (!m_drop_reported)
        rlog("! input queue: the staging list is full; input records are dropped until the next export");
    m_drop_reported = true;
    return false;
}

bool cnet_input::netinput_export(int)
{
    m_drop_reported = false;
    if (m_staged.empty())
        return false;
    const u32 count = m_queued.size();
    if (m_queued.resize(count + m_staged.size())) {
        for (u32 i = 0; i < m_staged.size(); ++i)
            m_queued[count + i] = m_staged[i];
    } else {
        rlog("! input queue: the dispatch list is full; %u input records are dropped", m_staged.size());
    }
    m_staged.release();
    return true;
}

void cnet_input::netinput_dispatch()
{
    netinput_dispatch(engine.timing().engine_time());
}

void cnet_input::netinput_dispatch(u32 now)
{
    // Times compare by their difference, so that the engine clock's wrap
    // keeps the order. A record played may stage new input, never queue it,
    // so the played records go in one move at the end (erasing each from
    // the front would cost the whole list per record).
    u32 played = 0;
    while (played < m_queued.size() && s32(now - m_queued[played].time) >= 0) {
        const input_record record = m_queued[played];
        ++played;
        play(record);
    }
    if (played == 0)
        return;
    const u32 left = m_queued.size() - played;
    for (u32 i = 0; i < left; ++i)
        m_queued[i] = m_queued[played + i];
    m_queued.truncate(left);
}

void cnet_input::play(const input_record& record)
{
    const int action = int(record.action & ~resent_bit);
    const int resent = (record.action & resent_bit) ? 1 : 0;
    switch (record.kind) {
    case kind_press:
        rcv_key_press(action, int(record.key), int(record.modifiers), resent);
        break;
    case kind_release:
        rcv_key_release(action, int(record.key), int(record.modifiers), resent);
        break;
    case kind_hold:
        rcv_key_hold(int(record.action), int(record.key), int(record.modifiers));
        break;
    default:
        break;
    }
}
