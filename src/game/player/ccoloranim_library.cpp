/*
 * Loads, searches and saves the colour animations, which the library owns through raw pointers
 * from a successful push until unload. The file overload of load opens the archive and hands it to
 * the archive overload, which appends records. Look-ups by name all go through find_itemi, a
 * linear search where the first match wins, so a later duplicate stays hidden.
 */
#include "game/player/ccoloranim_library.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr char library_file[] = "content\\scripts\\color_anim_lib.bin";

} // namespace

void ccoloranim_library::load()
{
    char path[sizeof(library_file)];
    // sizeof counts the terminating zero, so the copy is a complete C string.
    for (u32 i = 0; i < sizeof(library_file); ++i)
        path[i] = library_file[i];
    const gtl::intrusive_ptr<vfs::ireader> file = engine.load_config(path);
    u_archive_ptr in = file && file->size() > 0 ? create_u_archive_stream(file) : nullptr;
    if (!in) {
        rlog("! colour animations \"%s\" missing or empty: no animation", library_file);
        return;
    }
    load(*in);
}

void ccoloranim_library::load(u_archive& in)
{
    auto records = in.r_array(0, "color_anims", "");
    if (!records)
        return;
    for (auto* record = records->next(); *record; record = records->next()) {
        coloranim* animation = new coloranim;
        animation->load(**record);
        // A refused push leaves the new animation without an owner, so it is deleted here; those
        // already added stay.
        if (!m_animations.push_back(animation)) {
            delete animation;
            rlog("! colour animations: the library is full at %u", m_animations.size());
            return;
        }
    }
}

void ccoloranim_library::unload()
{
    for (coloranim* animation : m_animations)
        delete animation;
    // The pointers must go too: the destructor calls unload again and would delete them twice.
    m_animations.release();
}

void ccoloranim_library::save(u_archive& out) const
{
    auto records = out.w_array(0, "color_anims", "Item %04d", m_animations.size());
    for (const coloranim* animation : m_animations)
        animation->save(**records->next());
}

const coloranim* ccoloranim_library::find_item(const str_shared& name) const
{
    const u32 at = find_itemi(name);
    // With 3 animations an absent name gives position 3, which fails the test and becomes null.
    return at < m_animations.size() ? m_animations[at] : nullptr;
}

const coloranim* ccoloranim_library::find_item(const char* name) const
{
    return name && *name ? find_item(str_shared(name)) : nullptr;
}

u32 ccoloranim_library::find_itemi(const str_shared& name) const
{
    if (name.size() == 0)
        return m_animations.size();
    for (u32 i = 0; i < m_animations.size(); ++i)
        if (m_animations[i]->name == name)
            return i;
    return m_animations.size();
}

bool ccoloranim_library::get_object_name(unsigned index, const char*& name) const
{
    if (index >= m_animations.size())
        return false;
    const str_shared& text = m_animations[index]->name;
    name = text == str_shared() ? nullptr : text.c_str();
    return true;
}
