#pragma once
// A colour-animation library of named animations (a name and a length,
// no keys), installed in canim_lib while it lives, for tests of what
// looks animations up by name. Test thread only.
//
//   support::colour_animations library({{"pulse", 1000}});
//   library.find("pulse")->length == 1000

#include <deque>
#include <initializer_list>
#include <utility>

#include "core/math/coloranim.h"
#include "vEdiroz/game/coloranim_library.h"

namespace support {

class colour_animations final : public coloranim_library {
public:
    colour_animations(std::initializer_list<std::pair<const char*, u32>> named = {}) : m_previous(canim_lib)
    {
        for (const auto& [name, length] : named)
            add(name, length);
        canim_lib = this;
    }
    ~colour_animations() override { canim_lib = m_previous; }
    colour_animations(const colour_animations&) = delete;
    colour_animations& operator=(const colour_animations&) = delete;

    const coloranim* add(const char* name, u32 length)
    {
        coloranim& made = m_animations.emplace_back();
        made.name = str_shared(name);
        made.length = length;
        return &made;
    }

    using coloranim_library::get_animation;
    const coloranim* get_animation(const str_shared& name) const override
    {
        for (const coloranim& each : m_animations)
            if (name.size() && each.name == name)
                return &each;
        return nullptr;
    }
    const coloranim* find(const char* name) const { return get_animation(name); }

private:
    coloranim_library* m_previous;
    std::deque<coloranim> m_animations;
};

} // namespace support
