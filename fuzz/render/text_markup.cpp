// Arbitrary bytes as a localized text in the demo string table's stored
// form, through the markup: the parser cuts it into units (at most the
// decode buffer's characters of text), every tag unit takes its glyph or
// key name, the hint layout places it, and the text's wide form is cleaned
// and checked.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "fuzz_check.h"
#include "fuzz_target.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/fonts/text_markup.h"
#include "vEdiroz/services/stable.h"

namespace {

localization::stable* demo_table()
{
    static localization::stable* table = [] {
        auto* made = new localization::stable;
        static const vfx::bytes file = vfx::lng_file(vfx::demo_string_entries());
        vfs::reader_base reader(file.data(), s32(file.size()));
        made->load(reader, str_shared("us"));
        return made;
    }();
    return table;
}

} // namespace

FUZZ_INITIALIZE(text_markup)(int*, char***)
{
    localization::g_stable = demo_table();
    return 0;
}

FUZZ_TARGET(text_markup)(const uint8_t* data, size_t size)
{
    const std::vector<char> text(data, data + size);
    const str_shared stored(text.data(), u32(text.size()), 0);
    subtitle_manager::text_units units;
    subtitle_manager::parse_text(units, stored);
    u32 characters = 0;
    for (subtitle_manager::text_unit& unit : units) {
        subtitle_manager::process_text_unit(unit);
        characters += unit.code == 0 ? unit.text.size() : 0;
    }
    // Two bytes at most for each of the buffer's characters.
    check(characters <= 2 * (subtitle_manager::parse_capacity - 1));
    subtitle_manager::text_units laid;
    subtitle_manager::get_hint_units(stored, nullptr, {-1, -1, 0.5f, 0.5f}, 4, 0, 0, laid);
    wchar_t wide[subtitle_manager::clip_capacity];
    localization::g_stable->decode(stored, wide, subtitle_manager::clip_capacity);
    wchar_t clean[subtitle_manager::clip_capacity];
    subtitle_manager::clarify(wide, clean, subtitle_manager::clip_capacity);
    (void)subtitle_manager::is_valid_text(clean, nullptr);
    return 0;
}
