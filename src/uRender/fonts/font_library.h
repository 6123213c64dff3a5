#pragma once
// font_library: the bitmap fonts of the renderer, a member of crender.
//
// The fonts of the engine's language come from one file,
// "content\scripts\fonts_<language>.bin" (a table of the configuration,
// cengine::load_config), read as a tagged archive: "descriptions", an array
// of elements "lang", "name", "texture", "inv_scale", "line_height",
// "tcmap" (font_handle.h). load reads them once the string table is there
// (crender::create), logging "* font: <name>" for each; reload reads the
// same file again after a language change and reloads the fonts it names.
// Extra fonts of another language come from that language's file through
// create_font_ext and live until unload_ext.
//
// create_font and create_font_ext hand out the one font_renderer of a
// font, counted; a name the library lacks gives an empty handle.
//
// Threads: main thread.

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "uRender/fonts/font_handle.h"
#include "uRender/front/font.h"

class u_archive;

namespace urender {

class font_library {
public:
    void load();
    void reload();
    gtl::intrusive_ptr<font> create_font(const str_shared& name);
    gtl::intrusive_ptr<font> create_font_ext(const str_shared& name, const str_shared& lang);
    // Drops the extra fonts, and the string table they used.
    void unload_ext();
    // Drops every font (the renderer's tear-down). A renderer a caller still
    // holds keeps its own font.
    void release_all();

    // The fonts of one description archive, as load reads the language's
    // file (tests and the fuzz target).
    void load_descriptions(u_archive& in);
    const u_vector<font_handle_ptr>& fonts() const { return m_fonts; }
    const u_vector<font_handle_ptr>& extra_fonts() const { return m_extra; }

private:
    static void drop(u_vector<font_handle_ptr>& fonts);

    u_vector<font_handle_ptr> m_fonts;
    u_vector<font_handle_ptr> m_extra;
};

} // namespace urender
