#pragma once
// Hints of several pages: the hint pages (type 10) turn through numbered
// texts of one key, the extended hint pages (type 44) through a list of
// pages each with its own text and picture. Both are hints (ui_hint.h)
// and answer the hint's cast; the extended kind is not a hint-pages
// control and does not answer that cast.
//
// Here is what the kinds are; their records and their page turning join
// with the pages that show them (the tutorial's and the manual's); until
// then the factory makes none (control_factory.h).
//
// Threads: as every control (ui_control.h).

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "menu/controls/ui_hint.h"

namespace umainmenu {

class ui_hint_pages final : public ui_hint {
public:
    static constexpr control_type type_number = 10;

    explicit ui_hint_pages(ui_menu* page) : ui_hint(page) {}

    control_type type() const override { return type_number; }
    ui_hint_pages* dcast_ui_hint_pages() override { return this; }
};

class ui_hint_pages_ex final : public ui_hint {
public:
    static constexpr control_type type_number = 44;

    // A page: its text's key and its picture's texture.
    struct page_record {
        str_shared text;
        str_shared picture;
    };

    explicit ui_hint_pages_ex(ui_menu* page) : ui_hint(page) {}

    control_type type() const override { return type_number; }
    ui_hint_pages_ex* dcast_ui_hint_pages_ex() override { return this; }

    u_vector<page_record> pages;
};

} // namespace umainmenu
