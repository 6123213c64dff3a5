/*
 * Answers the brains' questions about a weapon and passes on their fire and reload orders by
 * casting the object on each call, so nothing is kept between calls and one static instance serves
 * every caller. An object whose cast fails gives false and leaves the outputs as they were.
 */
#include "game/weapons/ai_weapon_views.h"

#include "ai/ai_brain_unit.h"
#include "game/weapons/magazined/magazined_fire_control.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/weapon.h"

namespace {

_vec3<float> xyz(const _vector& v)
{
    return {v.x, v.y, v.z};
}

class weapon_views final : public iai_weapons {
public:
    bool magazine(uobject& item, u32& loaded, u32& size) const override
    {
        const weapon_magazined* gun = item.dcast_weapon_magazined();
        if (!gun)
            return false;
        loaded = gun->ammo_loaded();
        size = gun->magazine_size();
        return true;
    }
    bool view(uobject& item, weapon_view& out) const override
    {
        weapon* gun = item.dcast_weapon();
        if (!gun)
            return false;
        // Cleared after the cast, so a refused object leaves the caller's view alone. A weapon
        // without a magazine keeps the default counts, because magazine() writes neither when it
        // fails.
        out = weapon_view{};
        out.weapon = 1;
        out.magazine = magazine(item, out.loaded, out.size) ? 1 : 0;
        out.fire_point = xyz(gun->current_fire_point(1));
        out.fire_direction = xyz(gun->current_fire_direction(1));
        return true;
    }
    bool fire(uobject& item, bool on, const fire_order& order) const override
    {
        weapon_magazined* gun = item.dcast_weapon_magazined();
        if (!gun)
            return false;
        magazined_fire_control control(*gun);
        // The control lives for this call alone; the result is ai_brain_unit's, not just the
        // cast's.
        return on ? ai_brain_unit::fire(control, order) : ai_brain_unit::cease_fire(control);
    }
    bool reload(uobject& item) const override
    {
        weapon_magazined* gun = item.dcast_weapon_magazined();
        if (!gun)
            return false;
        magazined_fire_control(*gun).action_reload();
        return true;
    }
};

} // namespace

iai_weapons& ai_weapon_views()
{
    static weapon_views views;
    return views;
}
