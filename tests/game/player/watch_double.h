#pragma once
// A watch device for the player tests: it writes down the time and light
// meter level it is told and counts its forward-pass drawings.

#include "game/items/player_timer_entity.h"
#include "objects/kinds/centity.h"

namespace watch_test {

class test_watch : public centity, public player_timer_entity_base {
public:
    player_timer_entity_base* dcast_player_timer_entity_base() override { return this; }
    void set_time(u32 seconds, bool spend, u32 delta_ms, u32 mode) override
    {
        told = {seconds, spend, delta_ms, mode};
        ++times;
    }
    bool update_lightmeter(u8 level) override
    {
        const bool changed = level != meter;
        meter = level;
        return changed;
    }
    void render_wms(const engine_camera&) override { ++drawn; }

    struct call {
        u32 seconds = 0;
        bool spend = false;
        u32 delta_ms = 0, mode = 99;
    } told;
    int times = 0;
    int drawn = 0;
    u8 meter = 0;
};

} // namespace watch_test
