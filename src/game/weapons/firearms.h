#pragma once
// The seven firearms of the weapons core, each a world class T and a view
// model H that the class registry makes together (object_manager_hud, under
// "WEAPON_HELLBREATH", "WEAPON_ABZAC", "WEAPON_REVOLVER", "WEAPON_DUPLET",
// "WEAPON_UBOYNICHEG", "WEAPON_FLAMETHROWER" and "WEAPON_MEDVED").
//
// Each class's record is its base's record followed by its own part; each
// loader reads its base's part first, so a record holds the weapon part,
// the firearm part (weapon_magazined_params.h), the parts of the classes
// between (the pneumatic part, pneumatic/weapon_pneumo.h; the gatling
// part; the launcher block) and the
// class's own part last; the view model's chain the same way after it.
// The classes' own parts are the motion ids of their own motions, none
// (0xFFFF) before loading. The flamethrower is its own class
// (pneumatic/weapon_flamethrower.h).
//
// The revolver and the abzac are their own classes (special/). The other
// classes add no behaviour yet: what sets each apart in play
// belongs to its own class, built later.
//
// Threads: the thread that updates the weapon (centity.h).

#include <cstddef>

#include "game/weapons/attachments/weapon_launcher.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/pneumatic/weapon_flamethrower.h"
#include "game/weapons/pneumatic/weapon_gatling.h"
#include "game/weapons/pneumatic/weapon_hellbreath.h"
#include "game/weapons/special/weapon_abzac.h"
#include "game/weapons/special/weapon_revolver.h"
#include "sound/sound.h"

namespace firearm_parts {

using model_ptr = gtl::intrusive_ptr<urender::model>;
inline constexpr u16 no_motion = 0xFFFF;

// The view model's motion ids of `keys`, in key order.
void load_motion_ids(u_archive& in, const char* const* keys, u16* ids, size_t count, const model_ptr& view);
void save_motion_ids(u_archive& out, const char* const* keys, const u16* ids, size_t count, const model_ptr& view);

// A world class's record: the base's, then the motion ids of `Keys`.
template <class Base, const auto& Keys>
struct world_part : Base {
    static constexpr size_t count = std::size(Keys);
    u16 motion_ids[count];

    world_part()
    {
        for (u16& id : motion_ids)
            id = no_motion;
    }
    void load(u_archive& in, u16 version)
    {
        Base::load(in, version);
        load_motion_ids(in, Keys, motion_ids, count, this->hud_model);
    }
    void save(u_archive& out) const
    {
        Base::save(out);
        save_motion_ids(out, Keys, motion_ids, count, this->hud_model);
    }
};

// A view model's record: the base's, then the motion ids of `Keys`.
template <class Base, const auto& Keys>
struct view_part : Base {
    static constexpr size_t count = std::size(Keys);
    u16 motion_ids[count];

    view_part()
    {
        for (u16& id : motion_ids)
            id = no_motion;
    }
    void load(u_archive& in, const model_ptr& view, u16 version)
    {
        Base::load(in, view, version);
        load_motion_ids(in, Keys, motion_ids, count, view);
    }
    void save(u_archive& out, const model_ptr& view) const
    {
        Base::save(out, view);
        save_motion_ids(out, Keys, motion_ids, count, view);
    }
};

inline constexpr const char* duplet_hud_keys[] = {"anim_draw",          "anim_idle",           "anim_idle_patron",
                                                  "anim_attack_boy_left", "anim_attack_boy_right",
                                                  "anim_attack_boy_dbl",  "anim_boy_idle_left", "anim_boy_idle_right"};
inline constexpr const char* uboynicheg_keys[] = {"anim_mehanism_shoot"};
inline constexpr const char* uboynicheg_hud_keys[] = {"anim_shoot_empty"};

} // namespace firearm_parts

// ---- the seven ---------------------------------------------------------------------------------



class weapon_duplet : public weapon_magazined {};
class weapon_duplet_hud_item final : public cweapon_magazined_hud_item {
public:
    // "anim_draw" ... "anim_boy_idle_right".
    using static_params =
        firearm_parts::view_part<cweapon_magazined_hud_item::static_params, firearm_parts::duplet_hud_keys>;
    using cweapon_magazined_hud_item::cweapon_magazined_hud_item;
};

class weapon_uboynicheg : public weapon_magazined {
public:
    // "anim_mehanism_shoot".
    using static_params = firearm_parts::world_part<weapon_magazined::static_params, firearm_parts::uboynicheg_keys>;
};
class weapon_uboynicheg_hud_item final : public cweapon_magazined_hud_item {
public:
    // "anim_shoot_empty".
    using static_params =
        firearm_parts::view_part<cweapon_magazined_hud_item::static_params, firearm_parts::uboynicheg_hud_keys>;
    using cweapon_magazined_hud_item::cweapon_magazined_hud_item;
};

class weapon_medved : public weapon_launcher {};
class weapon_medved_hud_item final : public cweapon_magazined_hud_item {
public:
    using cweapon_magazined_hud_item::cweapon_magazined_hud_item;
};
