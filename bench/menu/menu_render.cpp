// The demo's main menu page "default" drawn as the renderer's menu pass
// draws it (its two localized labels laid out by the subtitle manager, its
// three buttons in their font of the manager's cache), against a plain
// loop laying out the same five captions in the same boxes with
// get_hint_units alone and queueing their units with the same font, in the
// same run; both flush their fonts into the recording device. The counter
// "ratio" is the ratio of the least thread times of 100 pages; the aim is
// 1.3 or less.

#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/uRender/backend/device/device_double.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "graphics/font_writer.h"
#include "menu/menu_files_writer.h"
#include "menu/menu_manager.h"
#include "menu/ui_menu.h"
#include "bench_fonts.h"
#include "thread_clock.h"
#include "uRender/fonts/font_library.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/front/font.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/services/stable.h"
#include "vEdiroz/window/window.h"

namespace {

constexpr int pages_per_sample = 100;
// The page draws through the plain 2D transform.
const _matrix screen = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// A renderer whose fonts are the library's.
class font_render final : public urender::server {
public:
    explicit font_render(urender::font_library& fonts) : m_fonts(fonts) {}
    gtl::intrusive_ptr<urender::font> create_font(const str_shared& name) override
    {
        return m_fonts.create_font(name);
    }

private:
    urender::font_library& m_fonts;
};

struct caption_box {
    str_shared text;
    _vec4<float> rect;
    int h_align;
    float size;
};

// The page's captions, boxes and sizes as its records give them.
std::vector<caption_box> demo_captions()
{
    std::vector<caption_box> boxes;
    // Held: a loop over a member of the temporary would read freed records.
    const vfx::menus_record demo = vfx::demo_menus();
    for (const vfx::menu_control_record& control : demo.pages[0].controls) {
        const bool button = control.type == vfx::menu_button_type;
        const float size = button ? float(control.font_size) : control.font_text_size;
        boxes.push_back({locale{str_shared(control.caption.c_str())}.value(),
                         subtitle_manager::get_irect({float(control.position_x), float(control.position_y),
                                                      float(control.size_x), float(control.size_y)}),
                         control.h_alignment, size});
    }
    return boxes;
}

void plain_captions(const std::vector<caption_box>& boxes, urender::font& font)
{
    for (const caption_box& box : boxes) {
        font.set_sizei(box.size / subtitle_manager::design_height, false);
        subtitle_manager::text_units units;
        subtitle_manager::get_hint_units(box.text, &font, box.rect, subtitle_manager::hint_line_spacing(), box.h_align,
                                         urender::v_top, units);
        for (const subtitle_manager::text_unit& unit : units)
            font.outi(unit.x, unit.y, "%s", unit.text.c_str());
        font.render(urender::font::rendermode(0), 0);
    }
}

void main_menu_page(benchmark::State& state)
{
    static int native = 0;
    engine.window().initialize(1024, 768, true, &native, &native);
    const auto entries = vfx::demo_string_entries();
    const vfx::bytes strings = vfx::lng_file(entries);
    vfs::reader_base string_reader(strings.data(), s32(strings.size()));
    localization::stable table;
    if (!table.load(string_reader, str_shared("us"))) {
        state.SkipWithError("no string table");
        return;
    }
    localization::g_stable = &table;
    urender::font_library library;
    bench::load_fonts(library, vfx::demo_fonts(vfx::lng_character_map(entries)));
    test_backend::recorder_on_double on;
    font_render render(library);
    urender::server* const engine_render = g_render;
    g_render = &render;
    subtitle_manager::create();
    {
        umainmenu::menu_manager menus;
        umainmenu::install(&menus);
        const vfx::bytes pages = vfx::menus_file(vfx::demo_menus(), 0);
        gtl::intrusive_ptr<vfs::ireader> page_reader(new vfs::ireader(pages.data(), s32(pages.size())));
        menus.load_menus(*create_u_archive_stream(page_reader));
        umainmenu::ui_menu* page = menus.find(str_shared("default"));
        const std::vector<caption_box> boxes = demo_captions();
        gtl::intrusive_ptr<urender::font> font = render.create_font(str_shared("regular"));
        if (!page || !font) {
            state.SkipWithError(page ? "no font 'regular'" : "no page 'default'");
        } else {
            // Shown without the stack: the page does not wait for its
            // fonts (the buttons' texture is never resident here) and draws
            // as it would with them loaded.
            page->activate_special();
            bench::paired_times times;
            for (auto _ : state) {
                const double work = bench::thread_time([&] {
                    for (int i = 0; i < pages_per_sample; ++i)
                        page->render(screen);
                    backend_mt.kickoff(false);
                });
                on.device.clear();
                backend_mt.vb_restart();
                const double plain = bench::thread_time([&] {
                    for (int i = 0; i < pages_per_sample; ++i)
                        plain_captions(boxes, *font);
                    backend_mt.kickoff(false);
                });
                on.device.clear();
                backend_mt.vb_restart();
                times.add(work, plain);
            }
            state.counters["ratio"] = times.ratio();
        }
        font.reset();
        menus.deactivate_all();
        umainmenu::install(nullptr);
    }
    subtitle_manager::destroy();
    g_render = engine_render;
    library.release_all();
    localization::g_stable = nullptr;
}

BENCHMARK(main_menu_page)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
