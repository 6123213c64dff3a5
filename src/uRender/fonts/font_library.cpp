/*
 * Reads font descriptions from a language's archive and turns them into font handles, which are
 * then looked up by name, or by name and language, to hand out their renderers. Fonts of the
 * engine's language sit in one list, and those requested for a given language in a second. Both
 * are filled through the same walk over the archive, whose callback has to consume the element it
 * is given. A reload changes held handles in place, so renderers already handed out stay attached
 * to their fonts. Tear-down must break the references between handle and renderer before a list is
 * cleared.
 */
#include "uRender/fonts/font_library.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/strings/sz.h"
#include "uRender/fonts/font_renderer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/services/stable.h"

namespace urender {

namespace {

// The archive of a language's font file; null when it is missing or empty.
u_archive_ptr open_fonts(const str_shared& language)
{
    if (!engine.created())
        return nullptr;
    char path[256];
    sz_printf(path, sizeof(path), "content\\scripts\\fonts_%s.bin", language.c_str());
    const gtl::intrusive_ptr<vfs::ireader> file = engine.load_config(path);
    u_archive_ptr in = file->size() > 0 ? create_u_archive_stream(file) : nullptr;
    if (!in)
        rlog("! [font] \"%s\" is missing or cannot be read: no fonts", path);
    return in;
}

// Returns a borrowed pointer, good while the list holds the handle; of two fonts with one name,
// the first added is found.
font_handle* find(const u_vector<font_handle_ptr>& fonts, const str_shared& name)
{
    for (const font_handle_ptr& handle : fonts)
        if (handle->name() == name)
            return handle.get();
    return nullptr;
}

// Visits the elements of a font file's "descriptions" with their lang and
// name read; `visit` reads the rest of the element (an element is read in
// one go) and answers false to stop.
template <class Visit>
void each_description(u_archive& in, Visit visit)
{
    auto elements = in.r_array(0, "descriptions", "rec_%04d");
    if (!elements)
        return;
    for (auto* element = elements->next(); *element; element = elements->next()) {
        u_archive& e = **element;
        const str_shared lang = e.r_str(0, "lang");
        const str_shared name = e.r_str(0, "name");
        if (!visit(e, lang, name))
            return;
    }
}

gtl::intrusive_ptr<font> renderer_of(font_handle* handle)
{
    return handle ? gtl::intrusive_ptr<font>(handle->shared_renderer()) : nullptr;
}

} // namespace

void font_library::load()
{
    if (u_archive_ptr in = open_fonts(engine.language()))
        load_descriptions(*in);
}

void font_library::load_descriptions(u_archive& in)
{
    each_description(in, [this](u_archive& e, const str_shared& lang, const str_shared& name) {
        font_handle_ptr handle(new font_handle(name, lang));
        handle->load(e);
        if (!m_fonts.push_back(handle)) {
            rlog("! [font] no room for the font '%s'", name.c_str());
            return false;
        }
        rlog("* font: %s", name.c_str());
        return true;
    });
}

void font_library::reload()
{
    u_archive_ptr in = open_fonts(engine.language());
    if (!in)
        return;
    each_description(*in, [this](u_archive& e, const str_shared& lang, const str_shared& name) {
        // One the library does not hold is read into a scratch font.
        if (font_handle* held = find(m_fonts, name)) {
            // The language is set first because load picks the string table by it.
            held->set_lang(lang);
            held->load(e);
        } else {
            // load_bin alone consumes the element, so no texture or shaders are fetched for a font
            // that is dropped at once.
            font_handle scratch(name, lang);
            scratch.load_bin(e);
        }
        return true;
    });
}

gtl::intrusive_ptr<font> font_library::create_font(const str_shared& name) { return renderer_of(find(m_fonts, name)); }

gtl::intrusive_ptr<font> font_library::create_font_ext(const str_shared& name, const str_shared& lang)
{
    for (const font_handle_ptr& handle : m_extra)
        if (handle->name() == name && handle->lang() == lang)
            return renderer_of(handle.get());
    u_archive_ptr in = open_fonts(lang);
    if (!in)
        return nullptr;
    // The last element of that name and lang.
    font_handle_ptr chosen;
    // Every element gets a candidate, matching or not, because its table has to be read to move
    // past it; the string table, texture and shaders wait until one is chosen.
    each_description(*in, [&](u_archive& e, const str_shared& element_lang, const str_shared& element_name) {
        font_handle_ptr candidate(new font_handle(name, lang));
        candidate->load_bin(e);
        if (element_lang == lang && element_name == name)
            chosen = candidate;
        return true;
    });
    if (!chosen)
        return nullptr;
    chosen->prepare_table();
    chosen->load_resources();
    if (!m_extra.push_back(chosen))
        return nullptr;
    rlog("* font_ext: %s", name.c_str());
    return renderer_of(chosen.get());
}

void font_library::drop(u_vector<font_handle_ptr>& fonts)
{
    // Handle and renderer hold counted references to each other, so clearing the list alone would
    // leave both alive.
    for (font_handle_ptr& handle : fonts)
        handle->drop_renderer();
    fonts.clear();
}

void font_library::unload_ext()
{
    drop(m_extra);
    if (localization::g_stable_ext) {
        localization::g_stable_ext->unload();
        delete localization::g_stable_ext;
        // The null makes a second call skip this block.
        localization::g_stable_ext = nullptr;
    }
}

void font_library::release_all()
{
    drop(m_fonts);
    drop(m_extra);
}

} // namespace urender
