#pragma once
// The tip control of a menu page (the death screen's "random_hints_00"):
// it holds the tips "<prefix>_1" .. "<prefix>_<count>" in a random order
// and each activation shows the next one, starting the order again after
// the last.
//
// Threads: the game half, like its page.

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "menu/controls/ui_hint.h"
#include "vEdiroz/services/locale.h"

namespace umainmenu {

// A hint (ui_hint.h) of its own text: the tip shown.
class ui_random_hint : public ui_hint {
public:
    static constexpr control_type type_number = 14;

    control_type type() const override { return type_number; }
    ui_random_hint* dcast_ui_random_hint() override { return this; }

    // Keeps the prefix and deals the numbers 1 to count in an order drawn
    // from urandom::primary; no tip is shown until the next activation.
    void init(const str_shared& prefix, u8 count);
    // Shows the tip of the next number (none while the control holds none).
    void activate();

    // The tip shown: its key, empty before the first activation.
    const locale& tip() const { return m_tip; }
    const u_vector<u8>& order() const { return m_order; }

private:
    str_shared m_prefix;
    u_vector<u8> m_order;
    u32 m_next = 0;
    locale m_tip;
};

} // namespace umainmenu
