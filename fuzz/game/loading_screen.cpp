// Arbitrary bytes as the loading screen's data: the first byte picks the
// reader ("loader_data", a screen description with its labels, or the
// "maploader_datas" table through its record), the rest is the archive.
// Readers must stay inside the bytes, keep their defaults for what is
// missing and leave the held values sound; whatever loaded must save.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/archive/u_archive.h"
#include "game/loading/loading_screen_data.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

namespace {

void check_screen(const maploader_data_ex& screen)
{
    check(screen.labels.size() <= u_vector<maploader_label>::max_count);
    for (const maploader_label& label : screen.labels)
        check(label.units.size() <= label.units.capacity());
    check(screen.press_any_key <= 1);
    check_saves([&](u_archive& out) { screen.save(out); });
}

void check_loader(const loader_data& data)
{
    check(data.typewriter.random_div != 0);
    check_saves([&](u_archive& out) {
        data.typewriter.save(out);
        data.loadsave_label.save(out);
    });
}

} // namespace

FUZZ_TARGET(loading_screen)(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    // An exact-size copy, so that any overrun lands outside it.
    std::vector<u8> bytes(data + 1, data + size);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    if (!in)
        return 0;
    switch (data[0] % 3) {
    case 0: {
        loader_data loaded;
        loaded.load(*in);
        check_loader(loaded);
        break;
    }
    case 1: {
        maploader_data_ex screen;
        screen.load(*in);
        check_screen(screen);
        break;
    }
    default: {
        auto rows = in->r_array(0, "loader", "rec_%04d");
        for (auto* row = rows ? rows->next() : nullptr; row && *row; row = rows->next()) {
            igame::maploader_data head;
            head.load(**row);
            check(head.press_any_key <= 1);
        }
        break;
    }
    }
    check(in->unread() >= 0 && in->unread() <= in->lane().size());
    return 0;
}
