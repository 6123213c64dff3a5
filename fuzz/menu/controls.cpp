// Arbitrary bytes as one menu control's record: the first byte picks the
// type number (kinds the factory does not make, 0 and past 44 among them,
// make nothing), the rest is the archive (its options byte says whether
// fields are tagged). What the control kept saves again, and saved, loaded
// into a fresh control of its kind and saved once more it gives the same
// bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "archive_input.h"
#include "core/archive/u_archive.h"
#include "fuzz_check.h"
#include "fuzz_target.h"
#include "menu/controls/control_factory.h"

namespace {

using umainmenu::ui_control;

std::vector<u8> saved(const ui_control& control)
{
    return saved_bytes([&](u_archive& out) { control.save(out); });
}

} // namespace

FUZZ_TARGET(controls)(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const u32 type = data[0];
    std::unique_ptr<ui_control> first(umainmenu::create_control(nullptr, type));
    if (!first)
        return 0;
    check(first->type() == type);
    archive_input input(data + 1, size - 1);
    if (!input.archive)
        return 0;
    first->load(*input.archive);
    check_saves([&](u_archive& out) { first->save(out); });
    const std::vector<u8> once = saved(*first);
    archive_input again(once.data(), once.size());
    check(again.archive != nullptr);
    std::unique_ptr<ui_control> second(umainmenu::create_control(nullptr, type));
    second->load(*again.archive);
    check(saved(*second) == once);
    return 0;
}
