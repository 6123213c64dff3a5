#pragma once
// A magazine firearm as a brain drives it (ai/fire_control.h): each call
// goes to the firearm, the trigger through weapon::action_fire.
//
// Threads: the game frame that updates the firearm's holder.

#include "ai/fire_control.h"
#include "game/weapons/magazined/weapon_magazined.h"

class magazined_fire_control final : public ifire_control {
public:
    explicit magazined_fire_control(weapon_magazined& gun) : m_gun(gun) {}
    void queue_size(u32 min_count, u32 max_count) override { m_gun.queue_size(min_count, max_count); }
    void queue_interval(u32 min_ms, u32 max_ms) override { m_gun.queue_interval(min_ms, max_ms); }
    void vs_ignore_ammo(bool on) override { m_gun.vs_ignore_ammo(on); }
    bool action_fire(bool on) override { return m_gun.action_fire(on ? 1 : 0); }
    void action_reload() override { m_gun.action_reload(); }
    u32 magazine_size() const override { return m_gun.magazine_size(); }

private:
    weapon_magazined& m_gun;
};
