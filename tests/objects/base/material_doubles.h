/*
 * Serves material lookups from a fixed list of names for as long as an installed_materials value
 * lives. Its constructor passes the address of its own library member to game_material::install,
 * and its destructor installs null, not whatever was installed before, so two such values must not
 * overlap.
 */
#pragma once
// A game-material library of named materials, by default "default",
// "metal" and "wood" at indices 0, 1 and 2, and its installation for the
// life of a value.

#include <vector>

#include "vEdiroz/game/game_material.h"

namespace object_test {

class named_materials final : public game_material::library {
public:
    explicit named_materials(std::vector<const char*> list = {"default", "metal", "wood"})
    {
        for (const char* name : list)
            m_names.emplace_back(name);
    }
    u16 find(const str_shared& name) const override
    {
        // The search is linear, so of duplicate names the lowest index wins, and an unlisted name
        // ends in no_material.
        for (u16 i = 0; i < m_names.size(); ++i)
            if (m_names[i] == name)
                return i;
        return no_material;
    }
    str_shared name(u16 index) const override { return index < m_names.size() ? m_names[index] : str_shared(); }
    void names(u_vector<str_shared>& out) const override
    {
        for (const str_shared& name : m_names)
            (void)out.push_back(name);
    }

private:
    std::vector<str_shared> m_names;
};

class installed_materials {
public:
    explicit installed_materials(std::vector<const char*> list = {"default", "metal", "wood"}) : library(list)
    {
        game_material::install(&library);
    }
    ~installed_materials() { game_material::install(nullptr); }
    // Copying is ruled out because the installed pointer refers to this value's own member.
    installed_materials(const installed_materials&) = delete;
    installed_materials& operator=(const installed_materials&) = delete;

    named_materials library;
};

} // namespace object_test
