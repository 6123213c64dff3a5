/*
 * Brings the process up in a fixed order and keeps what it finds on the way. _initialize() starts
 * SDL, makes the package registry, forms the parameter text for the log and fills the clocks; the
 * levels present then decide the edition, and the edition names the user data folder. init_counter
 * pairs these calls with _destroy(), so nested users share one start-up. The parameter text is
 * formed under a lock by the first params() call and kept from then on.
 */
#include "core/u_core.h"

#include <SDL.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sched.h>
#include <unistd.h>

#include "core/fs/package_registry.h"
#include "core/log/debug.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "core/threading/mutex.h"
#include "core/threading/thread.h"

u_core core;
u_platform::record platform;
u32 init_counter = 0;

// ---- platform ---------------------------------------------------------------

void u_platform::clock::set(u64 frequency)
{
    ticks_per_second = frequency;
    // These divisions round down: 24000000 ticks a second give 24000 a millisecond and 24 a
    // microsecond. Below 1000000 the microsecond count is 0, while microseconds_per_tick still
    // holds a usable value.
    ticks_per_millisecond = frequency / 1000;
    ticks_per_microsecond = frequency / 1000000;
    double ticks = double(frequency);
    seconds_per_tick = frequency ? float(1.0 / ticks) : 0.0f;
    milliseconds_per_tick = frequency ? float(1000.0 / ticks) : 0.0f;
    microseconds_per_tick = frequency ? float(1000000.0 / ticks) : 0.0f;
}

namespace {

// SDL gives up on every subsystem when one fails (no haptic device, no
// display); the game can still run with the others, so start them singly.
void start_sdl()
{
    if (SDL_Init(SDL_INIT_EVERYTHING) == 0)
        return;
    rlog("! SDL_Init: %s; starting the subsystems one by one", SDL_GetError());
    static const struct {
        u32 flag;
        const char* name;
    } subsystems[] = {
        {SDL_INIT_TIMER, "timer"},       {SDL_INIT_EVENTS, "events"},
        {SDL_INIT_AUDIO, "audio"},       {SDL_INIT_VIDEO, "video"},
        {SDL_INIT_JOYSTICK, "joystick"}, {SDL_INIT_GAMECONTROLLER, "game controller"},
        {SDL_INIT_HAPTIC, "haptic"},     {SDL_INIT_SENSOR, "sensor"},
    };
    for (const auto& subsystem : subsystems) {
        if (SDL_InitSubSystem(subsystem.flag) != 0)
            rlog("! SDL: no %s subsystem: %s", subsystem.name, SDL_GetError());
    }
}

// The processors this process may run on: the online ones, fewer when its
// affinity mask (taskset, a container's CPU set) allows fewer, so that the
// task pool starts no more workers than can run at once.
u32 usable_processors()
{
    // sysconf() gives -1 when it cannot tell; the mask's count then takes its place, and with
    // neither known the answer is 1. With 16 online and 4 in the mask the result is 4.
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
        const long in_mask = CPU_COUNT(&allowed);
        if (in_mask > 0 && (count < 1 || in_mask < count))
            count = in_mask;
    }
    if (count < 1)
        return 1;
    // platform.flags has eight bits for the count; a larger one would spill past them and read
    // back wrong.
    return count > 0xFF ? 0xFF : u32(count);
}

// The first number of a small text file, or 0.
u64 read_number_file(const char* path)
{
    FILE* file = std::fopen(path, "r");
    if (!file)
        return 0;
    unsigned long long value = 0;
    if (std::fscanf(file, "%llu", &value) != 1)
        value = 0;
    std::fclose(file);
    return value;
}

// "cpu MHz : 2400.000" of the first processor in /proc/cpuinfo, in hertz.
u64 cpuinfo_frequency()
{
    FILE* file = std::fopen("/proc/cpuinfo", "r");
    if (!file)
        return 0;
    char line[256];
    double megahertz = 0;
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, "cpu MHz", 7) != 0)
            continue;
        const char* colon = std::strchr(line, ':');
        if (colon)
            megahertz = std::strtod(colon + 1, nullptr);
        // Only the first such line counts. If no number follows its colon, strtod() gives 0, which
        // the range check below reports as unknown.
        break;
    }
    std::fclose(file);
    // Anything outside (0, 1 THz) is not a clock rate.
    if (!std::isfinite(megahertz) || megahertz <= 0 || megahertz >= 1e6)
        return 0;
    return u64(megahertz * 1e6);
}

// The nominal maximum when the kernel publishes it, else the current rate.
u64 processor_frequency()
{
    // The file holds kilohertz: 3600000 becomes 3600000000 Hz. A missing file reads as 0; that, or
    // a value of 1 THz and more, falls through to /proc/cpuinfo.
    u64 kilohertz = read_number_file("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    if (kilohertz > 0 && kilohertz < 1000000000ull)
        return kilohertz * 1000;
    return cpuinfo_frequency();
}

} // namespace

void u_platform::initialize_begin()
{
    start_sdl();
    u32 kind = record::kind_this_platform;
    // The count sits above the two kind bits: 8 processors give 2 | 8 << 2 = 34, from which kind()
    // reads 2 and processor_count() reads 8.
    platform.flags = u16(kind | usable_processors() << 2);
    // Keeps the frequency non-zero until initialize_end() asks SDL for the real one; the derived
    // factors are not touched here.
    platform.counter.ticks_per_second = 1;
}

void u_platform::initialize_end()
{
    platform.processor.set(processor_frequency());
    platform.counter.set(SDL_GetPerformanceFrequency());
    platform.reserved = 0;
}

int is_sse2_supported()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") ? 1 : 0;
#else
    return 0;
#endif
}

// ---- parameter text ---------------------------------------------------------

namespace {

// The blanks make a switch match as a whole word only, which works because form_params() puts a
// blank after each argument. benchmark_switch has none, so it also matches inside a longer word.
constexpr char map_switch[] = " -map ";
constexpr char benchmark_switch[] = "-benchmark";
constexpr char bench_runs_switch[] = " -bench_runs ";
constexpr char default_params[] = " -map 000";
constexpr char default_bench_runs[] = " -bench_runs 2";

bool contains(const char* text, size_t length, const char* pattern)
{
    // The search goes by length because an argument at the end of the block may have no NUL.
    return memmem(text, length, pattern, std::strlen(pattern)) != nullptr;
}

// Added by the desktop launcher, not by the user.
bool launcher_argument(const char* argument, size_t length)
{
    return contains(argument, length, "-NS") || contains(argument, length, "-psn");
}

// Changes A to Z only, so bytes of UTF-8 names pass through and the length stays the same;
// form_params() relies on that when it appends its suffix.
void lower_case(char* text)
{
    for (; *text; ++text) {
        if (*text >= 'A' && *text <= 'Z')
            *text = char(*text - 'A' + 'a');
    }
}

// Reads a whole file of unknown size (files under /proc report none) into a
// main-heap block; the caller frees it. Null when it cannot be read.
char* read_whole_file(const char* path, size_t& size)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return nullptr;
    size = 0;
    size_t capacity = 4096;
    char* block = static_cast<char*>(memory().main_realloc(nullptr, capacity, 1, "params", true));
    while (block) {
        size += std::fread(block + size, 1, capacity - size, file);
        // A short read means the end. A file of exactly 4096 bytes fills the block, so the block
        // grows to 8192 and the next read, of 0 bytes, ends the loop.
        if (size < capacity)
            break;
        capacity *= 2;
        char* grown = static_cast<char*>(memory().main_realloc(block, capacity, 1, "params", true));
        // The old block is still held when growing fails, so it is freed here; `block` then
        // becomes null, which ends the loop and tells the caller.
        if (!grown)
            memory().main_realloc(block, 0, 1, "params");
        block = grown;
    }
    std::fclose(file);
    return block;
}

} // namespace

// Collects the arguments, lower-cases them and only then looks for switches, so these match in any
// case. The arguments "Game", "-Map", "005" give "game -map 005 "; "Game" alone, or an empty
// block, gives " -map 000".
void form_params(char (&text)[u_core::params_size], const char* arguments, size_t size, bool* map_added)
{
    // Arguments may fill the text only so far that the bench-runs suffix
    // still fits after them.
    constexpr size_t limit = u_core::params_size - sizeof default_bench_runs;
    // The suffix takes 15 bytes with its NUL, so the limit is 4096 - 15 = 4081, and a text filled
    // up to it has exactly enough room left.
    size_t length = 0;
    u32 dropped = 0;
    const char* first_dropped = nullptr;
    size_t first_dropped_length = 0;
    for (size_t start = 0; start < size;) {
        const char* argument = arguments + start;
        // The search stays inside the block. A last argument without a NUL takes the remaining
        // bytes, and the step below then puts `start` beyond `size`, which ends the loop.
        const char* end = static_cast<const char*>(std::memchr(argument, 0, size - start));
        size_t argument_length = end ? size_t(end - argument) : size - start;
        start += argument_length + 1;
        if (launcher_argument(argument, argument_length))
            continue;
        // The extra 1 is for the blank that follows. Dropping an argument does not end the loop,
        // so a shorter one after it may still fit.
        if (length + argument_length + 1 > limit) {
            if (dropped++ == 0) {
                first_dropped = argument;
                first_dropped_length = argument_length;
            }
            continue;
        }
        std::memcpy(text + length, argument, argument_length);
        length += argument_length;
        text[length++] = ' ';
    }
    text[length] = 0;
    // A switch among the dropped arguments would otherwise vanish unseen.
    if (dropped)
        rlog("! command line: %u argument(s) beyond %u characters dropped, the first: '%.*s%s'", dropped,
             u32(limit), int(first_dropped_length < 40 ? first_dropped_length : 40), first_dropped,
             first_dropped_length > 40 ? "..." : "");
    lower_case(text);

    bool benchmark = std::strstr(text, benchmark_switch) != nullptr;
    const bool add_map = !benchmark && !std::strstr(text, map_switch);
    if (map_added)
        *map_added = add_map;
    // Written over the start of the text with its NUL, so readers see neither the program's path
    // nor any other switch collected above.
    if (add_map)
        std::memcpy(text, default_params, sizeof default_params);
    else if (benchmark && !std::strstr(text, bench_runs_switch))
        std::memcpy(text + length, default_bench_runs, sizeof default_bench_runs);
}

const char* u_core::params()
{
    // Pairs with the release store below: a thread that sees the flag set also sees the finished
    // text and m_map_added, without taking the lock.
    if (m_params_read.load(std::memory_order_acquire))
        return m_params;
    static threading::mutex reading("core::params");
    threading::scoped_lock<threading::mutex> lock(reading);
    // Tested again under the lock, since another thread may have formed the text during the wait;
    // forming it twice would rewrite a text that others already read.
    if (!m_params_read.load(std::memory_order_relaxed)) {
        size_t size = 0;
        char* arguments = read_whole_file("/proc/self/cmdline", size);
        if (!arguments)
            rlog("! core: cannot read the command line; starting without arguments");
        // When growing the block failed, `size` still holds the bytes read until then, so a null
        // block must be passed with 0.
        form_params(m_params, arguments, arguments ? size : 0, &m_map_added);
        memory().main_realloc(arguments, 0, 1, "params");
        m_params_read.store(1, std::memory_order_release);
    }
    return m_params;
}

// ---- edition and user folder ------------------------------------------------

namespace {

constexpr char edition_first[] = "Oska";
constexpr char edition_second[] = "Tuvo";
constexpr char edition_both[] = "Oska_Tuvo";

// Package paths separate folders with backslashes.
constexpr char first_menu_level[] = "content\\maps\\Oska\\000\\level";
constexpr char second_menu_level[] = "content\\maps\\Tuvo\\000\\level";

// An empty HOME counts as unset. The result points into the environment or into getpwuid()'s
// static storage, so it is for immediate use and not for keeping.
const char* home_folder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    const passwd* user = getpwuid(getuid());
    return user ? user->pw_dir : nullptr;
}

} // namespace

const char* product_folder(const char* edition)
{
    if (edition && std::strcmp(edition, edition_second) == 0)
        return "Velda_Halvern_Tuvo";
    if (edition && std::strcmp(edition, edition_both) == 0)
        return "Velda_Halvern_Complete";
    return "Velda_Halvern_Oska";
}

bool format_user_data_folder(char* out, u32 size, const char* xdg_data_home, const char* home,
                             const char* product)
{
    const char* base = xdg_data_home;
    const char* below = "";
    if (!base || base[0] != '/') {
        base = home;
        below = "/.local/share";
    }
    // Emptied before the checks, so that a caller who ignores the false result finds an empty
    // text; with `size` 0 there is no byte to write.
    if (size > 0)
        out[0] = 0;
    if (!base || !*base || size == 0)
        return false;
    size_t base_length = std::strlen(base);
    // Trailing slashes go, so "/home/u/" and "/home/u" both give
    // "/home/u/.local/share/Velda_Halvern_Oska/". A base of "/" shrinks to nothing, and the slash
    // that follows keeps the path absolute.
    while (base_length > 0 && base[base_length - 1] == '/')
        --base_length;
    int length = std::snprintf(out, size, "%.*s%s/%s/", int(base_length), base, below, product);
    // snprintf() returns the length it needed without the NUL, so a result equal to `size` was cut
    // as well. A cut path would name a different folder, so it is erased.
    if (length < 0 || u32(length) >= size) {
        out[0] = 0;
        return false;
    }
    return true;
}

void u_core::choose_edition()
{
    // Cleared first because this may run again after a combined edition was found.
    m_combined = 0;
    bool first = vfs::exists(first_menu_level);
    bool second = vfs::exists(second_menu_level);
    if (first && second) {
        m_edition = str_shared(edition_both);
        m_combined = 1;
    } else {
        m_edition = str_shared(second ? edition_second : edition_first);
    }
}

// Must run after choose_edition(), since the product folder comes from m_edition. Each run
// replaces the folder, including one given to set_user_data_folder().
void u_core::form_user_data_folder()
{
    const char* product = product_folder(m_edition.c_str());
    if (!format_user_data_folder(m_user_data_folder, sizeof m_user_data_folder,
                                 std::getenv("XDG_DATA_HOME"), home_folder(), product))
        rlog("! core: no user data folder for '%s' (no home folder, or the path is too long); "
             "user files go to the working folder",
             product);
}

bool u_core::set_user_data_folder(const char* folder)
{
    size_t length = folder ? std::strlen(folder) : 0;
    // The longest accepted text has 1023 characters, leaving one byte for the NUL. The text is
    // stored as given, with no '/' added, and null stores an empty folder.
    if (length >= sizeof m_user_data_folder) {
        rlog("! core: user data folder '%.64s...' is too long", folder);
        return false;
    }
    std::memcpy(m_user_data_folder, folder ? folder : "", length + 1);
    return true;
}

str_shared u_core::menu_level() const
{
    const char* edition = m_edition.c_str();
    if (m_combined || !*edition)
        return str_shared("");
    // Only a single edition gets this far, so the text is short: "Oska" gives the eight characters
    // "Oska\000".
    char name[64];
    std::snprintf(name, sizeof name, "%s\\000", edition);
    return str_shared(name);
}

bool u_core::dlc_downloaded() { return vfs::registry().dlc_downloaded(); }
bool u_core::level_downloaded(const char* name) { return vfs::registry().level_downloaded(name); }

// ---- start-up and shut-down ---------------------------------------------------

void u_core::_initialize(const char* application_name, const char*, bool quiet)
{
    // Later calls only raise the count; their names and `quiet` are ignored.
    if (init_counter++ != 0)
        return;

    m_application_name = application_name ? application_name : "";
    lower_case(m_application_name.data());

    u_platform::initialize_begin();
    threading::cpuinit();

    m_user_name = "user";
    m_platform_name = "mac";
    m_content_root = "@bundle/";
    rlog("* VFS: content_root = %s", m_content_root.c_str());

    vfs::registry();
    // params() is evaluated before log_create() is entered, so the command line is read here at
    // the latest.
    log_create(quiet, params(), m_application_name.c_str(), m_user_name.c_str());
    u_platform::initialize_end();

    choose_edition();
    form_user_data_folder();
}

void u_core::_destroy(u32)
{
    // The count is unsigned: lowering it from 0 would wrap to 4294967295, and the next
    // _initialize() would return without doing its work.
    uassert_msg(init_counter > 0, "core destroyed more often than initialised");
    if (--init_counter != 0)
        return;
    // Reached by the last user only. The parameter text stays marked as read, so a later
    // _initialize() uses the same one again.
    log_flush();
    if (vfs::registry_exists())
        vfs::registry_destroy();
}
