#pragma once
// The HUD manager's real-engine cases share this: the packed demo content
// with three probe script holders (a price tag, a hint and a show-menu
// block), the suite fixture that waits for the demo level to run, the
// player's place looking down the demo row and the hit feedback's set-up
// (the journal as the sound manager, the presented frames readable). Each of the two binaries
// (tests/game/hud/engine, tests/game/hud/engine_widgets) starts the engine
// once over this content.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "level/entity_list_writer.h"
#include "level/level_writer.h"
#include "level/script_writer.h"
#include "game/camera/camera_track_data.h"
#include "game/hud/chudmanager.h"
#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "game_data/hud_config_writer.h"
#include "game/records/achievement_type_rec.h"
#include "menu/menu_manager.h"
#include "game/player/ps_actor_flags.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/vs_core.h"
#include "particles/particle_effect.h"
#include "particles/particle_manager.h"
#include "particles/system_def.h"
#include "uRender/models/model.h"
#include "models/screen_writer.h"
#include "graphics/shader_cache_writer.h"
#include "support/demo_engine.h"
#include "support/packed_demo_content.h"
#include "support/presented_pixels.h"
#include "support/journal_sounds.h"
#include "support/target_pixels.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/fonts/subtitle_manager.h"
#include "vEdiroz/window/window.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/benchmark.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/icamera_track.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/stable.h"
#include "vs_blocks/actions/vs_hint_actions.h"
#include "vs_blocks/actions/vs_menu_actions.h"
#include "vs_blocks/actions/vs_world_text_actions.h"
#include "vs_blocks/refs/entity_refs.h"

namespace hud_engine_cases {

// The price probe: a script holder whose graph's only action (block 0) is
// a price tag on the object with the item's id (block 1), which the test
// makes once the level runs.
constexpr u16 price_probe_id = 60, priced_item_id = 61;
constexpr s16 price_tag_block = 0, priced_item_block = 1;

inline vfx::script_graph price_probe_graph()
{
    vfx::script_graph graph;
    const s16 tag = graph.add(vfx::weapon_price_block({}));
    const s16 item = graph.add(vfx::entity_ref_block(priced_item_id));
    graph.link(tag, 2, item, 0);  // "weapon entity"
    return graph;
}

// The hint probe: the demo's hint in a rectangle of its own over the
// demo's back wall (block 0) and the hints switch (block 1), both started
// by the test.
constexpr u16 hint_probe_id = 62;
constexpr s16 hint_probe_hint = 0, hint_probe_switch = 1;
constexpr float hint_probe_rect[4] = {560, 320, 260, 100};

inline vfx::script_graph hint_probe_graph()
{
    vfx::script_graph graph;
    const _vec4<float> rect{hint_probe_rect[0], hint_probe_rect[1], hint_probe_rect[2], hint_probe_rect[3]};
    graph.add(vfx::hint_block(vfx::demo_hint_key, 0x1, rect));
    graph.add({"actions/engine/hints available", {}});
    return graph;
}

// The menu probe: a show-menu block on the page "probe_page" (block 0)
// whose "finish" echoes menu_probe_closed.
constexpr u16 menu_probe_id = 63;
constexpr s16 menu_probe_show = 0;
constexpr const char* menu_probe_closed = "probe: page closed";

inline vfx::script_graph menu_probe_graph()
{
    vfx::script_graph graph;
    const s16 show = graph.add(vfx::show_menu_block(false, "probe_page"));
    const s16 echo = graph.add(vfx::console_action_block("actions/console echo", menu_probe_closed));
    graph.link(show, 1, echo, 0);  // "finish"
    return graph;
}

// The demo content with the probes, and the shader caches beside it, so
// that the frames are drawn and can be read back.
inline bool write_content_and_shaders(const std::string& root)
{
    return support::write_packed_demo_content_with(
               root, {vfx::with_graph(vfx::script_holder_entity(price_probe_id, "price_probe", {0, 0, 6}),
                                      price_probe_graph),
                      vfx::with_graph(vfx::script_holder_entity(hint_probe_id, "hint_probe", {1, 0, 6}),
                                      hint_probe_graph),
                      vfx::with_graph(vfx::script_holder_entity(menu_probe_id, "menu_probe", {2, 0, 6}),
                                      menu_probe_graph)}) &&
           vfx::write_demo_shaders(root);
}

// The block of a probe's graph.
template <class Block>
Block& probe_block(u16 probe, s16 index)
{
    uobject* holder = g_entities->e_find(probe).get();
    vs::core* graph = holder ? holder->vs_vs() : nullptr;
    EXPECT_NE(graph, nullptr) << "the level loads probe " << probe << "'s graph";
    return *static_cast<Block*>(graph->blocks()[u32(index)]);
}

// The suite fixture over the content `Write` puts into the root (this
// content and what a suite adds to it).
template <bool (*Write)(const std::string& root)>
class hud_engine_over : public support::demo_engine<Write> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support::frames_until(support::level_shown, 20000));
        hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
        ASSERT_NE(hud, nullptr) << "the game's HUD is its manager";
        ASSERT_NE(g_level->player(), nullptr) << "the demo level places its player";
        ASSERT_NE(g_level->player()->dcast_human(), nullptr) << "the player is a human";
    }
    void TearDown() override
    {
        hud->full_reset();
        hud->ui_mode(0);
        support::demo_engine<Write>::TearDown();
    }

    chudmanager* hud = nullptr;
};

using hud_engine = hud_engine_over<&write_content_and_shaders>;

// The player standing with its feet at `feet` looking along +z, its head
// pitched down by `pitch` radians, with no camera track playing. Its feet
// on the floor, it does not fall through the frames a case reads.
inline void stand_still_at(cplayer& player, const _vector& feet, float pitch)
{
    g_game->cameras->stop_tracks();
    const _matrix place = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {feet.x, feet.y, feet.z, 1}};
    player.force_transform(place, 0);
    player.head_angles(pitch, 0, 0);
    support::frames(3);
    // A case compares frames drawn from this place, so it waits for the view
    // to stand still: three frames in a row from one eye point. Frames last
    // 50 ms on a quiet machine of many processors and 300 on a loaded one,
    // so a count of frames alone ends at another point of a settling body.
    _vector last = engine.camera().position;
    int still = 0;
    EXPECT_TRUE(support::frames_until(
        [&] {
            const _vector now = engine.camera().position;
            const float moved = std::abs(now.x - last.x) + std::abs(now.y - last.y) + std::abs(now.z - last.z);
            last = now;
            still = moved < 0.001f ? still + 1 : 0;
            return still >= 3;
        },
        200))
        << "the player comes to rest where it was placed";
}

// The player standing on the floor at the origin looking along +z, as the
// frame capture places it: the demo screen stands ahead on the left.
inline void look_from_the_row(cplayer& player)
{
    stand_still_at(player, {0, 0, 0, 1}, 0);
}


// The player's inventory with the demo's two firearms given to it (the
// body makes its inventory when it takes control; one made stays); the
// takes land over the next frames. Null without an inventory.
inline inventory* carry_the_demo_firearms(cplayer& player)
{
    if (inventory_owner* owner = player.dcast_inventory_owner())
        owner->create_inventory_player();
    inventory* items = player.player_inventory();
    if (!items)
        return nullptr;
    for (const char* name : {"demo_abzac", "demo_ak74"}) {
        uobject* object = g_entities->e_find(str_shared(name)).get();
        EXPECT_NE(object, nullptr) << name;
        if (object)
            items->take_task(object->dcast_inventory_item());
    }
    return items;
}

using support::presented_frames_scope;
inline support::presented_pixels& s_pixels = support::presented;

// The hit feedback's set-up for one test: the player looking down the row,
// the journal as the sound manager (the HUD's configuration read again so
// that its sound table binds through it), the hit marks switched on and
// the presented frames readable; all put back at the end.
class hit_feedback_scope {
public:
    explicit hit_feedback_scope(chudmanager& hud) : m_hud(hud)
    {
        look_from_the_row(*g_level->player()->dcast_cplayer());
        hud.reload();
        m_flags = ps_actor_flags;
        ps_actor_flags |= ps_actor::hit_marks;
    }
    ~hit_feedback_scope()
    {
        ps_actor_flags = m_flags;
        m_hud.full_reset();
        sounds.reset();
        m_hud.reload();
    }
    hit_feedback_scope(const hit_feedback_scope&) = delete;
    hit_feedback_scope& operator=(const hit_feedback_scope&) = delete;

    // Runs frames until one is presented and read, calling `before` ahead
    // of each (a slow frame moves the game clock by up to 200 ms, past a
    // short-lived mark).
    template <class Before>
    static bool capture(Before before)
    {
        return support::capture_presented(before);
    }
    static bool capture() { return support::capture_presented(); }

    // Installed for the scope, let go before the configuration is read back.
    std::unique_ptr<support::journal_sounds> sounds = std::make_unique<support::journal_sounds>();

private:
    presented_frames_scope m_presented;
    chudmanager& m_hud;
    u32 m_flags = 0;
};

} // namespace hud_engine_cases
