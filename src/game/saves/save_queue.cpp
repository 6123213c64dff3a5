/*
 * Holds save items until their content is ready and deletes those that are replaced or cannot be
 * made. push and pop both go through update, whose check calls sort the items into ready, still
 * waiting and to be dropped.
 */
#include "game/saves/save_queue.h"

#include "core/log/log.h"
#include "vEdiroz/services/save_content.h"

template <class Match>
bool save_queue::drop_if(Match match)
{
    bool dropped = false;
    for (u32 i = 0; i < m_items.size();) {
        if (!match(*m_items[i])) {
            ++i;
            continue;
        }
        delete m_items[i];
        m_items.erase(i);
        dropped = true;
    }
    return dropped;
}

void save_queue::push(save_content_wi* item, bool replace)
{
    update();
    if (replace)
        drop_if([item](const save_content_wi& queued) { return queued.mode() == item->mode(); });
    // A full queue does not refuse the item: older writes of the same file go, otherwise the queue
    // grows past its usual size.
    if (m_items.size() >= usual_size) {
        const bool same_file = drop_if(
            [item](const save_content_wi& queued) { return same_file_name(queued.file_name(), item->file_name()); });
        if (!same_file)
            rlog("! save queue: %u writes wait, %s is queued behind them", m_items.size(), item->file_name().c_str());
    }
    if (!grown(m_items.push_back(item), "save queue")) {
        rlog("! save queue: %s is not written", item->file_name().c_str());
        delete item;
    }
    // This may delete the item just pushed, so the caller must not touch it after push.
    update();
}

s32 save_queue::update()
{
    s32 last_ready = -1;
    for (u32 i = 0; i < m_items.size();) {
        s32 retry = 0;
        if (m_items[i]->check(retry)) {
            // Erasing happens at later positions only, so this index stays right to the end of the
            // loop.
            last_ready = s32(i++);
            continue;
        }
        if (retry) {
            ++i;
            continue;
        }
        rlog("! save queue: %s is not written: its content cannot be made", m_items[i]->file_name().c_str());
        delete m_items[i];
        m_items.erase(i);
    }
    return last_ready;
}

save_content_wi* save_queue::pop()
{
    if (m_items.empty())
        return nullptr;
    const s32 ready = update();
    if (ready < 0)
        return nullptr;
    // Erased without a delete: the caller owns the item from here.
    save_content_wi* item = m_items[u32(ready)];
    m_items.erase(u32(ready));
    return item;
}

void save_queue::clear()
{
    for (save_content_wi* item : m_items)
        delete item;
    m_items.clear();
}

void save_queue::clear_unwritten()
{
    for (save_content_wi* item : m_items)
        rlog("! save queue: %s is not written: its content was never ready", item->file_name().c_str());
    clear();
}
