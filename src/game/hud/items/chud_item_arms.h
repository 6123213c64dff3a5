#pragma once
// player_arms: the player's always-carried arms, a hud item container whose
// hud item is the arms' view model. Its record is the configuration chunk
// "content\scripts\player_arms.bin": the container's hud part (the view
// model "hud_model", "disable_hud_anim"), then the view model's pose
// relative to the camera ("hud") and the motion it idles in ("anim_idle").
// A missing or cut record gives one "!" line and no arms.
//
// Threads: the game thread (the HUD's game update drives it); the giving
// back runs in the serial step on the main thread.

#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "objects/base/chud_item.h"

class u_archive;

class player_arms final : public chud_item_container {
public:
    struct record {
        static_params hud;
        _matrix pose = m4f_identity;
        str_shared idle;

        // False (the record as it was) when the archive is cut short.
        bool load(u_archive& in);
        void save(u_archive& out) const;
    };

    player_arms() = default;
    ~player_arms() override;

    // Reads the record once (on the first frame that shows the arms).
    void load_record();
    // Per frame: shown while `holder` sees through the hud; the idle motion
    // starts when the arms appear.
    void update(uobject* holder);

    chud_item* do_create_hud_item() override;
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override;
    const static_params* hud_params() const override { return m_loaded ? &m_record.hud : nullptr; }
    bool is_hidden() const override { return !m_loaded || !m_record.hud.hud_model; }

    const record& arms_record() const { return m_record; }
    // The suit's arms: the hud item goes, the model becomes the view model
    // and the hud mode is reset (the next use makes the hud item anew). A
    // null model changes nothing.
    void replace_hud_model(const gtl::intrusive_ptr<urender::model>& model);
    // For tests and tools: the record given instead of read.
    void set_record(const record& given);

    // ---- the throwing point ----
    // Where a thrown weapon leaves the hand: the world transform of the
    // arms' locator `point` (the root when the model lacks it), its
    // model-space transform by the view model's current world transform;
    // the view model is made when there is none. False without arms.
    bool throwing_xform(const str_shared& point, _matrix& out);

private:
    record m_record;
    bool m_loaded = false;
    bool m_tried = false;
    gtl::intrusive_ptr<chud_item> m_item;
};
