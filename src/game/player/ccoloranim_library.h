#pragma once
// ccoloranim_library: the game's colour-animation library, installed in
// canim_lib by ugame_libinit. load() reads "content\scripts\color_anim_lib.bin"
// through the engine's configuration reader: a tagged archive whose array
// "color_anims" holds one record per animation (coloranim::load). Loading
// again appends; unload deletes every animation. A missing or empty file
// leaves the library empty, with a line.
//
// Main thread for load and unload; the look-ups only read.

#include "core/containers/u_vector.h"
#include "core/math/coloranim.h"
#include "vEdiroz/game/coloranim_library.h"

class ccoloranim_library final : public coloranim_library {
public:
    ccoloranim_library() = default;
    ccoloranim_library(const ccoloranim_library&) = delete;
    ccoloranim_library& operator=(const ccoloranim_library&) = delete;
    ~ccoloranim_library() override { unload(); }

    void load() override;
    void load(u_archive& in);
    void unload() override;
    // Writes "color_anims" with an empty record "Item %04d" per animation.
    void save(u_archive& out) const;
    void save() {}
    void safe_reload() {}

    using coloranim_library::get_animation;
    const coloranim* get_animation(const str_shared& name) const override { return find_item(name); }
    const coloranim* find_item(const str_shared& name) const;
    const coloranim* find_item(const char* name) const;
    // The animation's position in the library, or count() when absent.
    u32 find_itemi(const str_shared& name) const;
    // False when index is past the end; else the animation's name text
    // (null for a null name).
    bool get_object_name(unsigned index, const char*& name) const;

    u32 count() const { return m_animations.size(); }
    const coloranim* operator[](u32 index) const { return m_animations[index]; }

private:
    u_vector16<coloranim*> m_animations;
};
