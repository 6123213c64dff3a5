// Saves the demo level and loads the save back in place, driving the real
// engine in this process by console lines, as a player at the console
// would: "map 000" (the start), frames, "gamesave demo" until the save file
// "<edition>_demo" is written, "gameload demo", frames, "quit". Every object
// of the level is compared with its state when the save was built: the
// same objects (id, class, name, parent), each with the same spawn record
// and the same active data.
//
// Run from a working folder of its own, with a fresh user data folder, as
// scripts/run.sh does:  demo_save <folder of the demo packages>
// (exit status 0 when every object was equal). Only "!" lines of the log
// are shown; DEMO_SAVE_LOG=1 in the environment shows every line.
#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/os_file.h"
#include "core/fs/storage.h"
#include "core/fs/streaming.h"
#include "core/log/log.h"
#include "core/u_core.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/entrypoint.h"
#include "vEdiroz/entities/entities_core.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/objects/uobject.h"

namespace {

// A quiet run: only the lines the demo wants a person to see.
void log_errors(const char* line)
{
    if (line[0] == '!' || std::getenv("DEMO_SAVE_LOG"))
        log_write_escaped(stderr, line);
}

struct object_state {
    u32 class_id = 0;
    std::string name;
    u16 parent = 0xFFFF;
    std::vector<u8> spawn;
    std::vector<u8> active;
    bool operator==(const object_state&) const = default;
};

using level_snapshot = std::map<u16, object_state>;

template <class Write>
std::vector<u8> image(Write write)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0x30);
        if (out)
            write(*out);
    }
    return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
}

level_snapshot snapshot()
{
    std::vector<entities_core::object_ref> objects;
    g_entities->e_walk(0, [&](uobject* object) {
        if (object)
            objects.emplace_back(object);
        return true;
    });
    level_snapshot states;
    engine.serialization = 2;
    for (const entities_core::object_ref& ref : objects) {
        uobject* object = ref.get();
        if (!object)
            continue;
        object_state& state = states[object->id];
        state.class_id = object->params ? object->params->info.class_id : 0;
        state.name = object->name().c_str();
        state.parent = object->parent.get() ? object->parent.get()->id : 0xFFFF;
        state.spawn = image([&](u_archive& out) { g_entities->e_save(*object, out); });
        if (object->has_active_state())
            state.active = image([&](u_archive& out) { object->save_active(out); });
    }
    engine.serialization = 0;
    return states;
}

// One frame, and what the parts not built yet will do in it: the
// renderer's frame commits the streaming server's finished items (the
// packing of a save among them) and counts a warm-up frame down, and the
// loading screen's end lifts the loader's pause.
void frame()
{
    vediroz_frame();
    if (g_streamer)
        g_streamer->commit(2);
    if (engine.warmup[0] > 0)
        --engine.warmup[0];
    if (engine.state() == cengine::state_running) {
        for (const str_shared& reason : engine.pause_stack()) {
            if (reason == str_shared("loader")) {
                engine.pop_pause(reason);
                break;
            }
        }
    }
}

// Runs frames until `done` answers true; false after `limit` frames.
template <class Done>
bool frames_until(Done done, int limit)
{
    for (int count = 0; count < limit; ++count) {
        if (done())
            return true;
        frame();
        SDL_Delay(1);
    }
    return done();
}

bool level_running(int frames)
{
    return g_level && engine.state() == cengine::state_running && g_level->frames > u32(frames);
}

int compare(const level_snapshot& saved, const level_snapshot& loaded)
{
    int differences = 0;
    for (const auto& [id, state] : saved) {
        const auto found = loaded.find(id);
        if (found == loaded.end()) {
            std::printf("demo_save: object %u '%s' is missing after the load\n", id, state.name.c_str());
            ++differences;
        } else if (!(found->second == state)) {
            std::printf("demo_save: object %u '%s' differs after the load (%s)\n", id, state.name.c_str(),
                        found->second.spawn != state.spawn ? "spawn record" : "class, name, parent or active data");
            ++differences;
        }
    }
    for (const auto& [id, state] : loaded) {
        if (!saved.count(id)) {
            std::printf("demo_save: object %u '%s' appeared with the load\n", id, state.name.c_str());
            ++differences;
        }
    }
    return differences;
}

int run()
{
    vediroz_initialize();
    console()->execute_deferred("map 000");
    if (!frames_until([] { return level_running(30); }, 20000)) {
        std::printf("demo_save: the demo level did not start\n");
        return 1;
    }
    // A pending timer (a script's delay) is saved as its time left, which
    // the comparison after the load would find changed: the level's timers
    // are let run out first, as far as they do.
    frames_until([] { return engine.timing().queue().size() == 0; }, 5000);
    std::printf("demo_save: level '%s' runs, saving\n", g_level->name().c_str());
    std::fflush(stdout);
    const std::string file = std::string(core.edition().c_str()) + "_demo";
    console()->execute("gamesave demo");
    level_snapshot saved;
    // The save is built at the start of the next game frame: the state of
    // the objects is taken right after it.
    if (!frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 2000)) {
        std::printf("demo_save: the save was never built\n");
        return 1;
    }
    saved = snapshot();
    if (!frames_until([&] { return vfs::exist_safe(file.c_str()); }, 60000)) {
        std::printf("demo_save: '%s' was not written\n", file.c_str());
        return 1;
    }
    std::printf("demo_save: '%s' written, %zu objects saved\n", file.c_str(), saved.size());
    console()->execute("gameload demo");
    if (!frames_until([] { return g_game->serial_state == igame::serial_idle && level_running(10); }, 20000)) {
        std::printf("demo_save: the load did not finish (engine state %d, save state %u, %u pause reasons, "
                    "warm-up %u)\n",
                    engine.state(), g_game->serial_state, engine.pause_stack().size(), engine.warmup[0]);
        return 1;
    }
    const int differences = compare(saved, snapshot());
    std::printf("demo_save: %s after the load (%d differences)\n", differences ? "objects differ" : "every object equal",
                differences);
    console()->execute("quit");
    frames_until([] { return false; }, 3);
    return differences ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_save <folder of the demo packages>\n");
        return 2;
    }
    vfs::set_bundle_folder(argv[1]);
    log_add_callback(log_errors);
    const int status = run();
    vediroz_destroy();
    SDL_Quit();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}
