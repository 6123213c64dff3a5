#pragma once
// The map loader's working state. It belongs to loader.cpp; the few units of
// this folder that take part in a load reach it here (the waiter notes when
// its wait began, start-up marks the IO counter, a closed window cancels the
// download wait), and so do the loader's tests. Code outside the engine
// folder never includes this header.
//
// Threads: the main thread writes the phase and the quick-load request
// before it signals the secondary thread, which reads them after the signal;
// what both threads touch while a load runs is atomic.

#include <atomic>

#include "core/strings/str_shared.h"
#include "core/types.h"

struct save_data;

struct map_loader_state {
    // The performance counter at the load's start and the file-system read
    // time at the IO mark, for the loader's progress lines.
    u64 start = 0;
    u32 io_mark = 0;
    // The phase text, which also hands the map name to the secondary thread.
    const char* phase = "";
    // The quick load asked for: a save by name, or save data, and its argument.
    const char* ql_save_name = nullptr;
    save_data* ql_save_data = nullptr;
    s32 ql_arg = 0;
    // Uptime milliseconds at which the current loading wait began: set by
    // the waiter on the secondary thread, read by the loading screen that
    // the main thread draws meanwhile.
    std::atomic<u32> wait_start{0};

    // The wait for the level's content (cancel is set from input on the
    // main thread).
    struct download_wait {
        std::atomic<bool> cancel{false};
        std::atomic<bool> arrived{false};
        std::atomic<bool> stop{false};
        str_shared level;
    };
    download_wait download;
};

extern map_loader_state g_map_loader;
