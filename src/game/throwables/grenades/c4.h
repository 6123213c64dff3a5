#pragma once
// c4: the remote charge. A sticky charge (sticky_dynamite.h) without a
// fuse: lighting and throwing never set a deadline and nothing burns. It
// sticks to every surface, lying flat on the surface's normal at the point
// of impact, and explodes only when its owner sets it off. The charge the
// owner threw stays known to the owner's inventory as a keepsake of the
// item's slot (inventory::find_keepsakes); while one is placed, the use
// without the view model plays the detonator motion ("anim_control_panel")
// and throws nothing, and the special activation sets the placed charge
// off at once (use event 5) and forgets the keepsake.
//
// Its record continues the sticky charge's with "on_explode" (kept, not
// used) and the detonator motion set.
//
// Threads: the grenade's (dynamite.h).

#include "game/throwables/grenades/sticky_dynamite.h"

class c4 : public sticky_dynamite {
public:
    struct static_params : sticky_dynamite::static_params {
        str_shared on_explode;
        motions_t anim_control_panel;

        // The sticky charge's fields, then the two keys.
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    const static_params& c4_record() const { return *static_cast<const static_params*>(params); }

    // No fuse, no burn, no burn bone.
    void activate_timer(cexplosive* other, const object_ref& initiator) override;
    void start_burn() override {}
    void start_hud_burn() override {}
    void burn_bone_load() override {}
    // The grenade's; then the view model always hangs at the item's
    // locator, and with a charge placed the whole model shows (the
    // detonator in the hand).
    void on_hud_item_init() override;
    // Sticks to every surface.
    bool allow_non_penetrable(uobject* target) const override
    {
        (void)target;
        return true;
    }
    // Flat on the surface at the point of impact.
    void calc_penetrate_mat(_matrix& pose, float flown, float extra, const _vector& origin, const _vector& direction,
                            float range, const _vector& normal) const override;
    // The pose of a charge of side axis `side` and forward axis `forward`
    // laid on a surface of normal `normal` at `at`: up the normal, forward
    // side x normal, side normal x forward, both normalised. A side axis
    // along the normal takes the forward axis laid into the surface; when
    // that vanishes too, any axis of the surface.
    static _matrix laid_on(const _vector& side, const _vector& forward, const _vector& normal, const _vector& at);

    // ---- without the view model ----
    // With a placed charge the detonator motion, else the grenade's.
    void switch2_no_hud() override;
    // Throws a charge only while none is placed.
    void no_hud_drop() override;
    // The placed charge sets off at once and the keepsake is forgotten.
    void on_special_activate() override;
    void on_special_deactivate() override { do_state_switch(e_hidden, 1); }

    // The placed charge: the first keepsake of the item's slot, as a
    // grenade; null for none, or a keepsake that is not a grenade.
    dynamite* placed_charge() const;
    bool has_placed_charge() const;
};
