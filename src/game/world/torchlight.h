#pragma once
// torchlight: a lamp that a player carries as its torch (the player's torch
// link leads to it). The player's torch key and civil modes switch it
// (game/player/cplayer_devices.cpp); is_player_torch tells whose torch it
// is. Its light and level data are the lamp's. While lit it draws
// power_consumption_ex of the player's charger voltage a second; the
// player's vitals tell it the voltage it gets (0 without a charger).
//
// Threads: the thread that updates the lamp (centity.h).

#include "core/memory/intrusive_ptr.h"
#include "game/world/lamp.h"

class torchlight : public lamp {
public:
    torchlight* dcast_torchlight() override { return this; }
    bool is_players_torch() const override;

    // A level gives a torch no light of its own: it makes one as it loads,
    // a spot that is off (none without a renderer).
    void on_load_static_data() override;
    // A lit torch of a player aims its light from the player's camera
    // along the player's view.
    void update_xform(u32 dt, _matrix& out) override;

    void update_power(float voltage) { power = voltage; }

    // Voltage a lit torch draws a second (every torch alike).
    static inline float power_consumption_ex = 0.01f;
    // The voltage it got in the last vitals step.
    float power = 0;
    // The light it makes: reach (m) and full cone angle (radians).
    static constexpr float light_range = 15.0f;
    static constexpr float light_cone = 0.9f;
};

// Walks the torch's parents: at the first one that is a player whose torch
// link leads to this torch, `out` (when given) gets that player and the
// answer is true; past the last parent `out` is cleared and it is false.
bool is_player_torch(const torchlight* torch, gtl::weak_ptr<uobject>* out);
