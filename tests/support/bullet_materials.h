#pragma once
// A game material library with bullet pairs, installed for the scope of the
// object: the materials "wood", "metal", "flesh" and "knife" (ids 0 to 3)
// and one bullet collection named "metal", the material of the bullets that
// tests fire (and "knife", a throwing knife's stab, finds the same), with
// one description per material that a test may change.
//
//   support::bullet_materials library;
//   library.desc_of(support::bullet_materials::wood).shoot_factor = 0.5f;

#include <string>

#include "game/world/materials/game_material_desc.h"
#include "vEdiroz/game/game_material.h"

namespace support {

class bullet_materials final : public game_material::library {
public:
    static constexpr u16 wood = 0, metal = 1, flesh = 2, knife = 3, count = 4;

    bullet_materials()
    {
        const char* names[count] = {"wood", "metal", "flesh", "knife"};
        for (u16 i = 0; i < count; ++i) {
            m_materials[i].name = str_shared(names[i]);
            m_materials[i].id = i;
            m_pairs[i].mtl = &m_materials[i];
        }
        game_material::install(this);
    }
    ~bullet_materials() override { game_material::install(nullptr); }
    bullet_materials(const bullet_materials&) = delete;
    bullet_materials& operator=(const bullet_materials&) = delete;

    game_material::bullet_desc& desc_of(u16 surface) { return m_pairs[surface]; }

    const game_material::material* record(u16 id) const override { return id < count ? &m_materials[id] : nullptr; }
    u16 find(const str_shared& name) const override
    {
        for (u16 i = 0; i < count; ++i)
            if (m_materials[i].name == name)
                return i;
        return no_material;
    }
    void names(u_vector<str_shared>& out) const override
    {
        for (const game_material::material& m : m_materials)
            (void)out.push_back(m.name);
    }
    s32 bullet_collection(const str_shared& name) const override
    {
        return name == m_materials[metal].name || name == m_materials[knife].name ? 0 : -1;
    }
    const game_material::bullet_desc* bullet(s32 collection, u16 material) const override
    {
        return collection == 0 && material < count ? &m_pairs[material] : nullptr;
    }

private:
    game_material::material m_materials[count];
    game_material::bullet_desc m_pairs[count];
};

} // namespace support
