// A three-line hint with four tags (an action, a held pad button, a menu
// key and the money glyph) parsed into text units and its tags given their
// key names and glyphs, as a hint or caption is each time it is drawn,
// against a plain loop cutting the same stored text at its spaces into
// interned words. The counter "ratio" is the least thread time of 200
// texts, work over peer; the aim is 3 or less.

#include <benchmark/benchmark.h>

#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "thread_clock.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/fonts/text_markup.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/services/stable.h"

namespace {

constexpr int texts_per_sample = 200;
constexpr const wchar_t* hint = L"Press <use> to open the door.<br>Hold <#xpad_a> to run and <menu_ok> to "
                                L"confirm;<br>the trader takes <money> for each of the goods.";
const u_token actions[] = {{"use", 35}, {nullptr, 0}};

// The plain peer: the words between spaces of the stored text, interned.
u32 split_at_spaces(const str_shared& text, str_shared* words, u32 capacity, char space)
{
    const char* at = text.c_str();
    u32 count = 0;
    while (*at && count < capacity) {
        const char* end = at;
        while (*end && *end != space)
            ++end;
        if (*end)
            ++end;
        words[count++] = str_shared(at, u32(end - at), 0);
        at = end;
    }
    return count;
}

void hint_markup(benchmark::State& state)
{
    const vfx::bytes file = vfx::lng_file(vfx::demo_string_entries());
    vfs::reader_base reader(file.data(), s32(file.size()));
    localization::stable table;
    if (!table.load(reader, str_shared("us"))) {
        state.SkipWithError("no string table");
        return;
    }
    localization::g_stable = &table;
    cinput_manager_core input;
    input.set_action_names(actions);
    input.bind_action(18, 35);
    g_input = &input;
    const str_shared text = table.encode(hint);
    const char space = table.encode(L" ").c_str()[0];
    str_shared words[64];
    bench::paired_times times;
    u32 units_made = 0;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            for (int i = 0; i < texts_per_sample; ++i) {
                subtitle_manager::text_units units;
                subtitle_manager::parse_text(units, text);
                for (subtitle_manager::text_unit& unit : units)
                    subtitle_manager::process_text_unit(unit);
                units_made = units.size();
                benchmark::DoNotOptimize(units.begin());
            }
        });
        const double plain = bench::thread_time([&] {
            for (int i = 0; i < texts_per_sample; ++i)
                benchmark::DoNotOptimize(split_at_spaces(text, words, 64, space));
        });
        times.add(work, plain);
    }
    state.counters["units"] = double(units_made);
    state.counters["ratio"] = times.ratio();
    g_input = nullptr;
    localization::g_stable = nullptr;
}

BENCHMARK(hint_markup)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
