#pragma once
// A weapon in the hands for the lean tests: it writes down the lean
// transitions it is sent and the lean factor it is given, and its state
// is set by the test; the hands that hold it.

#include <string>

#include "game/items/inventory.h"
#include "game/weapons/weapon.h"
#include "objects/spawning/uobject_t.h"

namespace lean_test {

class lean_gun : public weapon {
public:
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name(); }
    void to_lean_left_idle() override { calls += "left_idle "; }
    void to_lean_right_idle() override { calls += "right_idle "; }
    void to_lean_up_idle() override { calls += "up_idle "; }
    void to_lean_left_attack() override { calls += "left_attack "; }
    void to_lean_right_attack() override { calls += "right_attack "; }
    void to_lean_up_attack() override { calls += "up_attack "; }
    void to_idle_from_lean() override { calls += "idle "; }
    float lean_factor(float f) const override
    {
        factor = f;
        return f;
    }
    void state(u8 s) { m_current = s; }
    std::string calls;
    mutable float factor = -1;
};
using gun_object = uobject_t<lean_gun, 1, 25>;

class gun_hands final : public inventory {
public:
    weapon* active_weapon(int) const override { return held; }
    weapon* held = nullptr;
};

} // namespace lean_test
