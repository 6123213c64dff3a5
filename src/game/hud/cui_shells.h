#pragma once
// cui_shells: the pick-up counters ("ui.ui_shells" of the HUD
// configuration). Each ammunition or throwable pick-up shows a slot with
// the item's icon, "+" and the number taken in a column above the weapon
// widget's pop-ups in the top-right corner, the newest lowest; at most five
// at once, a sixth kind pushing out the oldest. A slot is hidden for its
// first 100 ms, in which pick-ups of its kind merge into it, then stays
// "slot_life_time" ms and fades out over "slot_fadeout" ms.
//
// Clock: the engine's game time in milliseconds, compared as unsigned
// 32-bit values.
//
// Threads: show, update and hide_all run on the game thread and change the
// slots under m_lock; draw runs on the main thread and holds the lock only
// while it copies the slots into a fixed local array.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "uRender/front/font.h"
#include "vEdiroz/game/ui_item.h"

class u_archive;
class cui_weapon;
class inventory_item;

class cui_shells {
public:
    static constexpr u32 max_slots = 5;
    // The hidden start of a slot, in which pick-ups of its kind merge.
    static constexpr u32 merge_ms = 100;

    struct item_slot {
        ui_item icon;
        str_shared count_text;
        u32 count = 0;
        u32 item_type = 0;
        // Game time the slot shows from: its creation plus merge_ms.
        u32 start = 0;
    };

    explicit cui_shells(cui_weapon* weapon) : m_weapon(weapon) {}
    cui_shells(const cui_shells& other);
    cui_shells& operator=(const cui_shells& other);
    cui_weapon* weapon() const { return m_weapon; }

    void load(u_archive& archive);
    void save(u_archive& archive) const;
    void show(const inventory_item* item, u32 count);
    void update();
    void hide_all();
    void draw();

    // A copy of the slots, index 0 the newest.
    u32 slots(item_slot (&out)[max_slots]) const;

    ui_item frame;
    _vec2<float> slot_size{0, 0};
    u32 font_color = 0xFFFFFFFF;
    str_shared font_name;
    u32 slot_life_time = 0;
    u32 slot_fadeout = 0;
    str_shared plus;

private:
    // The slots' opacity at `now` (0..1); a fade-out of 0 ms is skipped.
    float slot_alpha(const item_slot& slot, u32 now) const;
    void draw_slot(const item_slot& slot, float x0, float y, float alpha);

    cui_weapon* m_weapon;
    mutable threading::spin_lock m_lock;
    gtl::intrusive_ptr<urender::font> m_font;
    // The label as the HUD font shows it.
    str_shared m_plus_shown;
    item_slot m_slots[max_slots];
    u16 m_count = 0;
};
