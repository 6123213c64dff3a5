#pragma once
// font_library: the fonts of the current language and the counted font
// handles the renderer hands out, a member of crender. load at start-up,
// reload after a language change, release_all at tear-down. The fonts come
// with the font work; until then the library makes none.
//
// Threads: main thread.

#include "core/strings/str_shared.h"
#include "uRender/front/font.h"

namespace urender {

class font_library {
public:
    void load() {}
    void reload() {}
    void unload_ext() {}
    void release_all() {}
    gtl::intrusive_ptr<font> create_font(const str_shared& name)
    {
        (void)name;
        return nullptr;
    }
    gtl::intrusive_ptr<font> create_font_ext(const str_shared& name, const str_shared& second)
    {
        (void)name, (void)second;
        return nullptr;
    }
};

} // namespace urender
