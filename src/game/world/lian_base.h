#pragma once
// lian_base: the base of the fixed, bone-animated hazards (the large
// biomass now; the lianas when they land). It is an anim_entity that plays
// its model's sequences through a plan, joined with the monster_base part
// that turns its contacts into blows between the class's collision-attack
// bounds and carries the optional add shell that follows the animated body.
//
// These hazards never keep a physics shell of their own: the level-data
// load makes the add shell when the model names one and then destroys the
// entity's shell. Nothing of the base's own is saved beyond anim_entity's.
//
// Class record: anim_entity's (centity's) record, then monster_base's four
// collision-attack bounds.
//
// Threads: loaded, updated and saved on the game thread, under the entity's
// update lock; the physics world reads the collision bounds through
// collision_hit_params while the hazard lives (monster_base.h).

#include "core/strings/str_shared.h"
#include "objects/kinds/anim_entity.h"
#include "objects/motion/monster_base.h"

class lian_base : public anim_entity {
public:
    struct static_params : centity::static_params {
        monster_base::static_params monster;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    void on_load_static_data() override;
    void update_xform(u32 dt, _matrix& out) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void unload_dynamic() override;
    bool use_monster_hit_power() const override { return true; }
    void collision_hit_params(u16 bone, float& power, float& impulse) const override;
    int get_ph_mode() const override { return 0; }

    // Writes the first skeleton parameter called `name` as a number;
    // nothing when the model has no such parameter.
    void write_param(const str_shared& name, float value);

    monster_base& add_shell() { return m_add_shell; }

private:
    monster_base m_add_shell;
};
