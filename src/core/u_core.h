#pragma once
// The core object `core` and the platform record `platform`: the first
// things the process sets up.
//
// u_core::_initialize (the process start-up calls it before anything else,
// on the main thread) starts SDL, reads the processor count and the clock
// frequencies, names the content root, makes the package registry and the
// log, finds which edition of the campaign the content holds and fixes the
// folder for the user's files. Afterwards both objects are read-only apart
// from the three progress counters, and any thread may read them.
//
// u_core::params() gives every subsystem the command line as one lower-case
// text; switches are found by searching it, and a value is the word after
// its switch. A start without arguments reads " -map 000".
//
// Nothing here fails visibly: missing content means the "Oska" edition, an
// unknown processor clock reads 0, an unreadable command line is empty.

#include <atomic>

#include "core/strings/str_shared.h"
#include "core/strings/u_string.h"
#include "core/types.h"

// The platform record `platform` and its start-up steps. The namespace also
// holds the floating-point switches (core/threading/thread.h).
namespace u_platform {

// A clock's frequency and the factors derived from it. The integer factors
// are rounded down; an unknown (zero) frequency gives zero factors
// everywhere, never an infinity.
struct clock {
    void set(u64 frequency);

    u64 base = 0;
    u64 ticks_per_second = 0;
    u64 ticks_per_millisecond = 0;
    u64 ticks_per_microsecond = 0;
    float seconds_per_tick = 0;
    float milliseconds_per_tick = 0;
    float microseconds_per_tick = 0;
};

struct record {
    static constexpr u16 kind_mask = 0x3;
    static constexpr u16 kind_this_platform = 2;

    u32 kind() const { return flags & kind_mask; }
    // Processors the process may run on, found at start-up: the online ones
    // within its affinity mask (at most 255).
    u32 processor_count() const { return (flags >> 2) & 0xFF; }

    // Bits 0-1: platform kind; bits 2-9: online processors.
    u16 flags = 0;
    clock counter;    // SDL's performance counter
    clock processor;  // the processor's own clock (0 when unknown)
    u32 reserved = 0;
};

// Start SDL and record the platform kind and the processor count.
void initialize_begin();
// Fill the processor clock and the performance-counter clock.
void initialize_end();

} // namespace u_platform

class u_core {
public:
    // Characters of the parameter text, NUL included.
    static constexpr u32 params_size = 4096;
    static constexpr u32 user_data_folder_size = 1024;

    // Only the first call does the work; every call counts in init_counter.
    // The second name is not used. `quiet` keeps the log nameless and
    // silent. Main thread.
    void _initialize(const char* application_name, const char* second_name, bool quiet);
    // Undoes one _initialize; the last one flushes the log and destroys the
    // package registry. The code is not used. Main thread.
    void _destroy(u32 code);

    // The parameter text, read from the process's arguments on first call.
    const char* params();
    // The parameter text named no map and got " -map 000" in its place:
    // the player's start, which opens the main menu over that level.
    bool map_added() { params(); return m_map_added; }

    // The edition's menu level, e.g. "Oska\000" (a package path: edition,
    // backslash, map "000"); empty for the combined edition.
    str_shared menu_level() const;
    // The package registry's answers (core/fs/package_registry.h).
    bool dlc_downloaded();
    bool level_downloaded(const char* name);

    // The two steps of _initialize that choose the edition and form the user
    // data folder, public so that tools and tests can run them again after
    // pointing the content root or the environment elsewhere.
    void choose_edition();
    void form_user_data_folder();

    const char* application_name() const { return m_application_name.c_str(); }
    const char* content_root() const { return m_content_root.c_str(); }
    const char* user_name() const { return m_user_name.c_str(); }
    const char* platform_name() const { return m_platform_name.c_str(); }
    // "Oska", "Tuvo" or "Oska_Tuvo"; null before start-up.
    const str_shared& edition() const { return m_edition; }
    bool combined() const { return m_combined != 0; }
    // The build version, set by the game object; empty before.
    const char* version() const { return m_version.c_str(); }
    void set_version(const char* text) { m_version = text; }

    // Where the user's files live, ending in '/'; empty when no home folder
    // could be found. Not created here.
    const char* user_data_folder() const { return m_user_data_folder; }
    // For tests and tools. False (folder unchanged, logged) when the folder
    // does not fit.
    bool set_user_data_folder(const char* folder);

    // Raised by the map loader while it waits for a level's content; key
    // handlers test it.
    std::atomic<u32> download_wait{0};
    // Shown by the subtitles' "download_progress"; the registry resets it.
    std::atomic<u32> download_progress{0};
    // The level load's progress in percent, for the loading screen.
    std::atomic<u32> load_progress{0};
    // Percentage shown by the loading screen.
    std::atomic<u32> loading_progress{0};
    // Seconds the loading screen has been shown (its clock, for readers
    // outside the game).
    std::atomic<float> loading_time{0};

private:
    u_string<32> m_application_name;
    // Set again by _initialize; holding it from the start lets tools and
    // tests reach the content without a full start-up.
    u_string<32> m_content_root{"@bundle/"};
    char m_user_data_folder[user_data_folder_size] = {};
    u_string<32> m_user_name;
    u_string<32> m_platform_name;
    str_shared m_edition;
    u32 m_combined = 0;
    u_string<32> m_version;
    char m_params[params_size] = {};
    std::atomic<u8> m_params_read{0};
    bool m_map_added = false;
};

extern u_core core;
extern u_platform::record platform;
// _initialize calls not yet undone by _destroy. Main thread.
extern u32 init_counter;

// 1 when the processor has SSE2 (always on x86-64), else 0.
int is_sse2_supported();

// ---- the pure steps, for tests ---------------------------------------------

// Forms the parameter text from the process's arguments, given as the
// /proc/self/cmdline block: NUL-terminated texts, the program's path first
// (a last text without its NUL ends at the block's end). Arguments holding
// "-psn" or "-NS" (compared before lower-casing) are passed over; every
// other is appended followed by one blank unless it would not fit: then it
// is dropped, and one "!" line tells how many were and names the first. The
// text is lower-cased (A to Z); without " -map " and "-benchmark" it becomes
// " -map 000"; "-benchmark" without " -bench_runs " gains " -bench_runs 2".
// Room for that suffix is always kept.
// `map_added` (when given) tells whether " -map 000" took the text's place.
void form_params(char (&text)[u_core::params_size], const char* arguments, size_t size,
                 bool* map_added = nullptr);

// "<data home>/<product>/" where the data home is `xdg_data_home` when that
// is an absolute path, else `home` + "/.local/share". False (out empty) when
// neither gives a folder or the result does not fit `size` bytes.
bool format_user_data_folder(char* out, u32 size, const char* xdg_data_home, const char* home,
                             const char* product);

// The product folder of an edition: "Velda_Halvern_Tuvo", "..._Complete" for
// "Oska_Tuvo", "..._Oska" for anything else.
const char* product_folder(const char* edition);
