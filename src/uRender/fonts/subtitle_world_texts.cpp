// The subtitle manager's list of world texts: registered and taken out by
// script blocks on the game thread, read by the draw on the main thread.
// Every field below is read and written under s_texts_lock.

#include "core/log/log.h"
#include "core/threading/mutex.h"
#include "uRender/fonts/subtitle_manager.h"

namespace subtitle_manager {

namespace {

threading::spin_lock s_texts_lock;
u_vector<world_text*> s_texts;
bool s_changed = false;

using hold_texts = threading::scoped_lock<threading::spin_lock>;

int listed_at(const world_text* text)
{
    for (u32 i = 0; i < s_texts.size(); ++i)
        if (s_texts[i] == text)
            return int(i);
    return -1;
}

} // namespace

void vs_add_wms(world_text* text)
{
    if (!text || text->font_name().size() == 0)
        return;
    hold_texts locked(s_texts_lock);
    if (listed_at(text) >= 0)
        return;
    if (!s_texts.push_back(text)) {
        rlog("! subtitles: the world text list is full, a text is not shown");
        return;
    }
    s_changed = true;
}

void vs_del_wms(const world_text* text)
{
    hold_texts locked(s_texts_lock);
    const int at = listed_at(text);
    if (at < 0)
        return;
    s_texts[u32(at)] = s_texts.back();
    s_texts.pop_back();
    s_changed = true;
}

// Each text puts itself back, taking the lock again: it is not held while
// they run.
void refresh_vs_text()
{
    u_vector<world_text*> listed;
    {
        hold_texts locked(s_texts_lock);
        listed = std::move(s_texts);
        s_texts.clear();
        s_changed = true;
    }
    for (world_text* text : listed)
        text->refresh_text();
}

u_vector<world_text*> world_texts()
{
    hold_texts locked(s_texts_lock);
    return s_texts;
}

bool world_texts_changed()
{
    hold_texts locked(s_texts_lock);
    return s_changed;
}

} // namespace subtitle_manager
