// Arbitrary bytes as a menu page record and its control list (the
// archive's options byte says whether fields are tagged and records lie
// in place). What the page kept saves again; saved, loaded and saved once
// more it gives the same bytes, its controls sorted by name and each
// member of a group listed once in it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive_input.h"
#include "core/archive/u_archive.h"
#include "fuzz_check.h"
#include "fuzz_target.h"
#include "menu/controls/ui_group_control.h"
#include "menu/ui_menu.h"

namespace {

std::vector<u8> saved(const umainmenu::ui_menu& page)
{
    return saved_bytes([&](u_archive& out) { page.save(out); });
}

void check_groups(const umainmenu::ui_menu& page)
{
    for (const umainmenu::ui_control* control : page.controls()) {
        const umainmenu::ui_group_control* group = control->group();
        if (!group)
            continue;
        u32 listed = 0;
        for (const umainmenu::ui_control* member : group->members())
            listed += member == control;
        check(listed == 1);
    }
}

} // namespace

FUZZ_TARGET(menu_pages)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    umainmenu::ui_menu first;
    first.load(*input.archive);
    check_groups(first);
    check_saves([&](u_archive& out) { first.save(out); });
    const std::vector<u8> once = saved(first);
    archive_input again(once.data(), once.size());
    check(again.archive != nullptr);
    umainmenu::ui_menu second;
    second.load(*again.archive);
    check(second.controls().size() == first.controls().size());
    check(saved(second) == once);
    return 0;
}
