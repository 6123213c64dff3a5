// Arbitrary bytes as what a save holds of scripts, against a small world:
// objects 12 and 300, the first with three graphs, the second with seven, made
// by the script writer from state-keeping blocks and blocks of the game's
// library. The first byte picks the road and the mode: bit 0 clear, the
// rest is a graph's state (bits 3-6 pick the graph), read, then saved and
// read again to the same bytes; bit 0 set, it is a run of block references
// and saved callbacks, each found block one of the world's and its
// reference leading back to it, each restored callback called. Bit 1 sets
// the registry's carried-over player mode, bit 2 asks for quiet references.
// Nothing may be read past the bytes or into a block that is not there.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "fuzz_check.h"
#include "level/npc_script_writer.h"
#include "level/script_writer.h"
#include "level/session_action_writer.h"
#include "level/trade_trigger_writer.h"
#include "level/world_action_writer.h"
#include "core/archive/serializable_callback.h"
#include "objects/entities/entities_server.h"
#include "objects/spawning/uobject_t.h"
#include "objects/vs/named_vs.h"
#include "objects/vs/vs_core.h"
#include "objects/vs/vs_object_factory.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/triggers/vs_trigger.h"
#include "vs_blocks/vs_register.h"
#include "fuzz_target.h"

namespace {

// A block whose state is a u32 and a string.
class state_block : public vs::block {
public:
    void load_active(u_archive& in, u16) override
    {
        value = in.r_u32(0, "value");
        text = in.r_str(0, "text");
    }
    void save_active(u_archive& out) const override
    {
        out.w_u32(0, "value", "u32", value);
        out.w_str(0, "text", "stringz", text);
    }

    u32 value = 0;
    str_shared text;
};

// A real trigger, since restored callbacks of the trigger steps may reach
// it; its level record holds only the block's own fields.
class trigger_block final : public vs::trigger_abstract {
public:
    void load_dynamic(u_archive& in, u16 version) override { vs::block::load_dynamic(in, version); }
    void save_dynamic(u_archive& out) const override { vs::block::save_dynamic(out); }
};

class listing_owner : public uobject {
public:
    void enum_vs(vs_callback_list& list) const override
    {
        for (vs::core* graph : graphs)
            check(list.push_back(named_vs{str_shared("_vs"), str_shared(), graph}));
    }

    std::vector<vs::core*> graphs;
};
using owner = uobject_t<listing_owner, 0, 25>;

struct world {
    world()
    {
        vs_register();
        vs_register_block<state_block>("fuzz/state", nullptr);
        vs_register_block<trigger_block>("fuzz/trigger", nullptr);
        g_entities = &registry;
        entities_server_install(true);
        first = new owner;
        second = new owner;
        check(registry.e_register(first.get(), 12) && registry.e_register(second.get(), 300));
        first->graphs = {graph(first.get(), first_blocks()), graph(first.get(), zone_blocks()),
                         graph(first.get(), saved_positions())};
        second->graphs = {graph(second.get(), {"actions/dynamite/throw_grenade", "fuzz/state"}),
                          graph(second.get(), {"fuzz/trigger", "fuzz/state", "fun/text splash", "actions/camera attach",
                                               "fuzz/state"}),
                          graph(second.get(), delays()), graph(second.get(), colour_animations()),
                          graph(second.get(), use_blocks()), graph(second.get(), session_blocks()),
                          graph(second.get(), npc_combat_blocks())};
    }

    ~world()
    {
        for (owner* each : {first.get(), second.get()})
            for (vs::core* made : each->graphs) {
                made->unload();
                delete made;
            }
        entities_server_install(false);
        g_entities = nullptr;
    }
    world(const world&) = delete;
    world& operator=(const world&) = delete;

    // State, trigger and die blocks, then zone, animation-event, attach,
    // take-cover, after-cloned and player-state triggers.
    static vfx::script_graph first_blocks()
    {
        vfx::script_graph record;
        record.blocks = {{"fuzz/state", {}},
                         {"fuzz/trigger", {}},
                         vfx::die_trigger_block(true, true, false),
                         vfx::zone_trigger_block(true, 1, 4321),
                         vfx::anim_event_block(true, 0xFFFE, "step"),
                         vfx::trigger_block("triggers/attach-detach", true),
                         vfx::trigger_block("triggers/game/take_cover", true),
                         vfx::after_cloned_block(true, "red"),
                         vfx::trigger_block("triggers/net/state", true)};
        return record;
    }

    // The zone triggers that filter who enters, then the capture and
    // headquarters triggers.
    static vfx::script_graph zone_blocks()
    {
        vfx::script_graph record;
        record.blocks = {vfx::zone_filter_block("triggers/generic-no-player", true, -1, 4321),
                         vfx::zone_filter_block("triggers/player", true, 1, 4321),
                         vfx::any_player_block(true, -1, 4321, 6, 0),
                         vfx::zone_filter_block("triggers/npc", true, 2, 4321),
                         vfx::object_zone_block(true, -1, 4321, 4322),
                         vfx::player_npc_special_block(true, -1, 3),
                         vfx::any_player_special_block(true, -1, 3, 6, 0),
                         vfx::ctf_block(true, -1, 4321, 7),
                         vfx::hq_block(true, -1, 4321, 2)};
        return record;
    }

    // A delay, a repeating delay, a boosted countdown and a state block.
    static vfx::script_graph delays()
    {
        vfx::script_graph record;
        record.blocks = {vfx::delay_block({}), vfx::delay_ex_block({}, 1, 0), vfx::delay_hq_block({}),
                         {"fuzz/state", {}}};
        return record;
    }

    // Colour animations that end by themselves, loop, and name none the
    // library holds, whose queued deactivations a save may restore; then a
    // play-motion block and its ex kin, whose pending motion ends a save
    // holds.
    static vfx::script_graph colour_animations()
    {
        vfx::play_motion_record wave;
        wave.animation = "wave";
        vfx::script_graph record;
        record.blocks = {vfx::play_coloranim_block("pulse", false), vfx::play_coloranim_block("", true),
                         vfx::play_motion_block(wave), vfx::play_motion_ex_block(wave, {})};
        return record;
    }

    // The player's saved position, the saved poses of several objects, a
    // clone block's last copy, then a purge-slot block's last item and a
    // take-item block whose check a save may hold.
    static vfx::script_graph saved_positions()
    {
        const float movepos[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
        vfx::script_graph record;
        record.blocks = {vfx::move_block(2, {0, 0, 0}, "actions/savepos"),
                         vfx::move_restore_block(0, {0, 0, 0}, movepos),
                         vfx::clone_block(10000, 1, "copy", 300, 12),
                         vfx::trade_purge_slot_block({.slot = 2, .attach_entity = true}),
                         vfx::trade_take_item_block(0x3)};
        return record;
    }

    // A use trigger (begin/end mode and flags in its state), a bomb
    // trigger (the same, then its team) and a state block; then the water
    // move, whose end a save may hold on the timer queue, the water blend
    // and the colour cube (an action state each), the texture,
    // achievement and leaderboard blocks (none), and a velocity trigger
    // watching the first object.
    static vfx::script_graph use_blocks()
    {
        vfx::script_graph record;
        vfx::use_trigger_settings use;
        use.mp_classes = {1, 2, 3};
        record.blocks = {vfx::use_trigger_block(use),
                         vfx::use_bomb_trigger_block(use),
                         {"fuzz/state", {}},
                         vfx::water_move_block({0, 1, 0}, 2000),
                         vfx::water_blend_block(1000),
                         vfx::play_cc_block("fuzz_cube", 500, false),
                         vfx::object_texture_block("fuzz_new", "fuzz_old"),
                         vfx::screen_texture_block(true, "fuzz_screen"),
                         vfx::achievement_block(false, "fuzz_achievement", 3),
                         vfx::leaderboard_block(0, 5),
                         vfx::velocity_trigger_block(true, 12, 1.0f)};
        return record;
    }

    // The save, cut-scene, physics, HUD particle, locator particle and
    // sound-control actions ("finish_sig" each, the sound control none).
    static vfx::script_graph session_blocks()
    {
        vfx::script_graph record;
        record.blocks = {vfx::quick_save_block("demo_quick"),
                         {"actions/engine/cut_scene", {}},
                         vfx::change_physics_block(1, 255),
                         vfx::play_hud_particles_block("blood", 0x0103),
                         vfx::play_particles_ex_block("sparks", 1, "loc", true, 2),
                         vfx::sound_control_block(true),
                         vfx::link_block("a", "b", true, 1)};
        return record;
    }

    // The alert-search, precondition, cover-invalid and wounded triggers
    // and checker, and the combat-task actions (their "finish_sig"), with
    // no NPC to aim at: a trigger linked again on load finds none.
    static vfx::script_graph npc_combat_blocks()
    {
        vfx::cover_task_params_record reversed;
        reversed.lookout_min = 800;
        reversed.lookout_max = 300;
        vfx::script_graph record;
        record.blocks = {vfx::alert_search_trigger_block(true),
                         vfx::plain_npc_block("actions/alert search enable"),
                         vfx::precond_checker_block(137),
                         vfx::cover_invalid_block(true, 1000.0f),
                         vfx::trigger_block("triggers/wounded", true),
                         vfx::make_scripted_block(true),
                         vfx::cover_combat_block(true),
                         vfx::no_combat_block(true),
                         vfx::plain_npc_block("actions/common_combat"),
                         vfx::cover_task_params_block(reversed),
                         vfx::plain_npc_block("actions/npc/wounded"),
                         vfx::plain_npc_block("actions/npc/flinch_clear")};
        return record;
    }

    static vs::core* graph(uobject* holder, const std::vector<const char*>& types)
    {
        vfx::script_graph record;
        for (const char* type : types)
            record.blocks.push_back(vfx::script_block{type, {}});
        return graph(holder, record);
    }
    static vs::core* graph(uobject* holder, const vfx::script_graph& record)
    {
        const std::vector<u8> data =
            vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_script_graph(out, record); });
        u_archive_ptr in =
            create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
        auto* made = new vs::core(holder);
        check(made->load(*in, 0, true, false));
        return made;
    }

    static constexpr u8 graph_count = 10;
    // 0, 4 and 6 the first owner's graphs, 1 to 3, 5 and 7 to 9 the
    // second's; beyond 9 counted round.
    vs::core* pick(u8 choice) const
    {
        choice %= graph_count;
        if (choice == 9)
            return second->graphs[6];
        if (choice == 8)
            return second->graphs[5];
        if (choice == 6)
            return first->graphs[2];
        if (choice == 0 || choice == 4)
            return first->graphs[choice / 4];
        return second->graphs[choice == 7 ? 4 : choice == 5 ? 3 : choice - 1];
    }

    // A block of the owners' graphs, or an owner itself (callbacks may aim
    // at the object that holds the graph).
    bool known(const void* item) const
    {
        for (const owner* holder : {first.get(), second.get()}) {
            if (item == holder)
                return true;
            for (vs::core* graph : holder->graphs)
                for (const vs::block* each : graph->blocks())
                    if (each == item)
                        return true;
        }
        return false;
    }

    entities_server registry;
    gtl::intrusive_ptr<owner> first;
    gtl::intrusive_ptr<owner> second;
};

world& the_world()
{
    static world made;
    return made;
}

std::vector<u8> state_of(const vs::core& graph)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        graph.save_active(*out);
    }
    return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
}

u_archive_ptr reading(const std::vector<u8>& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

void graph_state(u_archive& in, vs::core& graph)
{
    graph.load_active(in, 30);
    const std::vector<u8> first = state_of(graph);
    u_archive_ptr again = reading(first);
    check(again != nullptr);
    graph.load_active(*again, 30);
    check(!again->failed());
    check(state_of(graph) == first);
}

void references(u_archive& in, int quiet)
{
    const world& here = the_world();
    for (u32 i = 0; i < 64 && !in.failed(); ++i) {
        vs::block* item = nullptr;
        vs::block::deserialize(in, "reference", item, quiet);
        if (item) {
            check(here.known(item));
            u16 entity = 0, graph = 0, index = 0;
            str_shared name;
            check(vs::block::serialize(entity, name, graph, index, item));
            check(vs::block::deserialize_saved(entity, name, graph, index, 1) == item);
        }
        serializable_callback callback;
        serializable_callback::deserialize(in, "callback", &callback);
        if (!callback.empty()) {
            check(here.known(callback.target()));
            callback();
        }
    }
}

// The graphs' state as the world made them, noted on the first call and
// read back by every later one: each input starts from it, so that what one
// input left behind (an object a block still names, read back empty in the
// player mode of the next) cannot decide how the next one reads back, and
// an input that fails does so on its own.
void restart(world& here)
{
    static std::vector<std::vector<u8>> start;
    for (u8 choice = 0; choice < world::graph_count; ++choice) {
        vs::core& graph = *here.pick(choice);
        if (start.size() < world::graph_count) {
            start.push_back(state_of(graph));
            continue;
        }
        u_archive_ptr in = reading(start[choice]);
        check(in != nullptr);
        graph.load_active(*in, 30);
    }
}

} // namespace

// The world is made before the first input, which would otherwise be
// charged with its memory.
FUZZ_INITIALIZE(graph_state)(int*, char***)
{
    restart(the_world());
    return 0;
}

FUZZ_TARGET(graph_state)(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    world& here = the_world();
    // An exact-size copy, so that any overrun lands outside it.
    const std::vector<u8> bytes(data + 1, data + size);
    u_archive_ptr in = reading(bytes);
    if (!in)
        return 0;
    restart(here);
    here.registry.player_loading = (data[0] & 2) ? 1 : 0;
    if (data[0] & 1)
        references(*in, (data[0] & 4) ? 1 : 0);
    else
        graph_state(*in, *here.pick(u8((data[0] >> 3) & 15)));
    here.registry.player_loading = 0;
    // Restored delays may have queued waits on the blocks of the world.
    engine.timing().queue().clear();
    return 0;
}
