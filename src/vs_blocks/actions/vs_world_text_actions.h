#pragma once
// The blocks that put a line of text into the world (at an object and one
// of its bones) or onto the screen, through the subtitle manager's world
// texts. The blocks own the record (iaction_3d_text); the manager keeps a
// pointer to it from add_text to remove_text or the block's destruction.
//
//   "actions/engine/3d_text"  action_3d_text: activation lists the text
//       and ends the action once ("finish" fires the first time only: the
//       activation leaves finish_sig as it is); deactivation takes it out.
//   "actions/engine/weapon_price"  action_wpn_price: the text is the price
//       of the first object of "weapon entity"; nothing (and a text shown
//       before taken away) when that is not an inventory item.
//   "actions/engine/3d_leaderboard"  action_3d_leaderboard: the text is
//       the leaderboard's score (the local one with local_counting), with
//       the label before it (score_align non-zero) or after it.
// The price and the score are taken when the text is listed.
//
// Level data after the editor position: "offset" vec3f, "rotation" fp32 in
// degrees (held in radians), "key" ("choose"), "size" fp32,
// "h_alignment", "v_alignment" u8, "color" ("color, vec4f", packed as
// vs::pack_color does), "bone" ("bone_str"), "font" ("choose"), "flags0"
// (bool8, bits 0 to 2); the leaderboard follows with "_key" ("choose"),
// "_local_counting" bool, "score_align" u8. Damaged level data keeps the
// defaults, with one "!G" line.
//
// Game thread (the thread that runs the graph).

#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "objects/vs/vs_action.h"
#include "uRender/fonts/subtitle_manager.h"
#include "vEdiroz/services/locale.h"

class uobject;

namespace vs {

// The fields of a world text.
struct text_3d_fields {
    // Flag 1: drawn in the level's forward pass, else in the world-text pass.
    bool forward_pass() const { return (flags & 0x2) != 0; }
    // The font's drawing mode: 6 with flag 2, else flag 0.
    u32 font_mode() const { return (flags & 0x4) ? 6 : (flags & 0x1); }

    // Reads the fields (all or none: a damaged record keeps what it held
    // and answers false); writes them back in the same order.
    bool load_3d_text(u_archive& in);
    void save_3d_text(u_archive& out) const;

    // With an object: moved by this in the object's (or bone's) frame;
    // without: (x, y) is a place on the 1024 by 768 screen.
    _vec3<float> offset{0, 0, 0};
    float size = 18;
    float rotation = 0;  // radians
    u32 color = 0xFFFF0000;
    str_shared font{"regular"};
    locale key;
    str_shared bone;
    u32 h_alignment = 2;
    u32 v_alignment = 2;
    u8 flags = 0;  // bits 0 to 2
};

// The text record the subtitle manager reads.
class iaction_3d_text : public subtitle_manager::world_text, public text_3d_fields {
public:
    // The object the text belongs to (the first of the block's "target"),
    // or none.
    virtual gtl::weak_ptr<uobject> get_entity() const = 0;
    virtual const block* self() const = 0;
    const str_shared& font_name() const override { return font; }
};

class action_3d_text : public action, public iaction_3d_text {
public:
    action_3d_text() : action(true) {}
    ~action_3d_text() override;

    iaction_3d_text* dcast_iaction_3d_text() override { return this; }
    gtl::weak_ptr<uobject> get_entity() const override;
    const block* self() const override { return this; }

    virtual void add_text();
    void remove_text();
    void refresh_text() override;

    void on_activate() override;
    void on_deactivate() override { remove_text(); }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_wpn_price : public action_3d_text {
public:
    pin_output weapon_entity;

    void enumerate_output_pins(output_enumerator each) override;
    void add_text() override;
};

class action_3d_leaderboard : public action_3d_text {
public:
    // The longest line the board shows, in characters; a label that would
    // leave no room for the number is cut.
    static constexpr u32 line_limit = 2048;

    locale label;
    bool local_counting = false;
    u8 score_align = 0;

    // The editor's caption.
    const char* view_info() const { return local_counting ? "Local score" : "Global score"; }

    void add_text() override;
    void on_activate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

// The board's line: the label (cut so that the number fits in `limit`
// characters of the stored form) and the number, in the order score_align
// gives. Without label text, the number alone.
str_shared leaderboard_line(const str_shared& label, const str_shared& number, u8 score_align, u32 limit);

} // namespace vs
