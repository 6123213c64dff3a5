// Arbitrary bytes as a trade confirmation dialog's layout record: loaded,
// saved, and activated so that its format text is decoded and its
// placeholders replaced into the dialog's buffers.

#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "core/archive/u_archive.h"
#include "fuzz_check.h"
#include "fuzz_target.h"
#include "game/items/trade/trade_confirm_dialog.h"

FUZZ_TARGET(trade_dialog)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    trade_confirm_dialog dialog;
    dialog.load(*input.archive);
    check_saves([&](u_archive& out) { dialog.save(out); });
    const locale name{.key = dialog.format_string, .flags = 0, .kind = locale::literal_kind};
    dialog.activate(0x80000000u, name, name, 7, name, nullptr);
    for (int key : {1, 28, 240, 268})
        dialog.r_on_key_press(0, key, 0, 0);
    dialog.deactivate();
    return 0;
}
