// Arbitrary bytes as the menu manager's description and pages files (the
// archive's options byte says whether fields are tagged and records lie in
// place). The first byte picks the file. What was read saves again, and a
// second load of the pages replaces the first without leaving a page open.

#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "core/archive/u_archive.h"
#include "fuzz_check.h"
#include "fuzz_target.h"
#include "menu/menu_manager.h"

FUZZ_TARGET(menu_files)(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool pages = (data[0] & 1) != 0;
    archive_input input(data + 1, size - 1);
    if (!input.archive)
        return 0;
    umainmenu::menu_manager menus;
    if (!pages) {
        menus.load(*input.archive);
        check_saves([&](u_archive& out) { menus.save(out); });
        return 0;
    }
    menus.load_menus(*input.archive);
    if (!menus.menus().empty())
        (void)menus.show(menus.menus()[0]->name, {});
    check_saves([&](u_archive& out) { menus.save_menus(out); });
    archive_input again(data + 1, size - 1);
    if (again.archive)
        menus.load_menus(*again.archive);
    check(menus.active_menu() == nullptr);
    return 0;
}
