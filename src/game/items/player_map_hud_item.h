#pragma once
// player_map_hud_item: the view model of the player's map. Here only what
// the HUD asks of it: after a language change the HUD tells every shown
// map to make its texts again (retranslate). Its record is empty until the
// map's own kind lands.
//
// Threads: the game thread (the HUD's retranslate runs there).

#include "core/types.h"
#include "objects/base/chud_item.h"

class player_map_hud_item final : public chud_item {
public:
    struct static_params {
        void load(u_archive&, const gtl::intrusive_ptr<urender::model>&, u16) {}
    };

    using chud_item::chud_item;

    player_map_hud_item* dcast_player_map_hud_item() override { return this; }
    // The map's texts are stale: the next draw lays them out again in the
    // current language. Counted, so that a draw can tell.
    void retranslate() { ++m_text_generation; }
    u32 text_generation() const { return m_text_generation; }

    const static_params* params = nullptr;

private:
    u32 m_text_generation = 0;
};
