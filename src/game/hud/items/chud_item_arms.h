#pragma once
// player_arms: the player's always-carried arms (a player_item), a hud item
// container whose hud item is the arms' view model. Its record is the configuration chunk
// "content\scripts\player_arms.bin": the container's hud part (the view
// model "hud_model", "disable_hud_anim"), then the hud item's record (its
// pose relative to the camera "hud", "allow_inertion", "tend_to_speed",
// "fov_coef_tend", "hud_anim_speed"), the motion it idles in ("anim_idle")
// and the timer's camera track ("camera_timer_track").
// A missing or cut record gives one "!" line and no arms.
//
// Threads: the game thread (the HUD's game update drives it); the giving
// back runs in the serial step on the main thread.

#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "game/items/player_item.h"
#include "objects/base/chud_item.h"

class level_tables;
class u_archive;

class player_arms final : public player_item {
public:
    struct record {
        static_params hud;
        chud_item::static_params item;
        str_shared idle;
        // The camera track the arms' timer plays ("camera_timer_track"),
        // precached with the camera manager when the record is read.
        str_shared camera_timer_track;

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
    void update(uobject* holder) override;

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

    // ---- the arms as an always-carried item ----
    // The arms take no input.
    bool action(u32 id, u32 flags, u32 key) override { return (void)id, (void)flags, (void)key, false; }
    const char* section_name() const override { return "arms"; }
    // Where a thrown object starts in the hands: the world transform of the
    // view model's point `point` (the skeleton's default point for a name
    // it lacks), the point's model-space transform by the hud item's
    // transform; the hud item alone without a view model skeleton. The
    // hud item is made when there is none; false without one.
    bool throwing_xform(const str_shared& point, _matrix& out);
    // Dynamic data (the player's level data, its section "arms"):
    // "suit_visual", the arms' model for the suit worn, then the
    // container's (nothing). On loading every suit's hud model follows the
    // current arms (with the level's tables) and a model of another name
    // becomes the view model, made to follow too. A cut record, or a model
    // that cannot be made, keeps the arms as they are, with one "!G" line.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_suit_visual(u_archive& in, const level_tables* tables);
    void save_suit_visual(u_archive& out) const;

private:
    record m_record;
    bool m_loaded = false;
    bool m_tried = false;
    gtl::intrusive_ptr<chud_item> m_item;
};
