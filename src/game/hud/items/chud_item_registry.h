#pragma once
// chud_item_registry: the HUD manager's list of the hud items on screen
// (objects/base/chud_item.h) and what it does with them each frame: poses
// them after the camera with inertia and turn lag, places the items and
// world objects that hang on a locator of another hud model, and hands the
// draw pass a stable copy of the list.
//
// Threads: add_item, remove_item, destroy_item, attach and detach run on the
// game thread; frame_step runs in the HUD's frame step (a task-pool job
// while the game thread waits); serial_copy and the draw run on the main
// thread between frames' game halves, and the draw reads only the render
// copy (and the attached objects' copy beside it, which holds their
// models). The release list is emptied only by serial_copy, so no item is
// freed while a draw may still use it. The phases keep the threads apart:
// nothing of the registry is locked. The world objects on locators are not
// the HUD's: task-pool jobs read them meanwhile (the player's pickup job,
// queued just before the HUD's step), each holding a share of the entity
// registry's serial-job claim, so the frame step moves them under that
// claim held alone (entities_core::ser_lock).

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "objects/base/chud_item.h"

class uobject;

// The camera a frame poses the hud after: its position and axes, the
// frame's field of view and time.
struct hud_camera {
    _vec3<float> position{0, 0, 0};
    _vec3<float> direction{0, 0, 1};
    _vec3<float> up{0, 1, 0};
    _vec3<float> right{1, 0, 0};
    // The camera manager's hud transform of the frame (its playing tracks'
    // sway of the view models), applied over each item's pose.
    _matrix hud_transform = m4f_identity;
    // The frame's field of view over the base one (clamped to 0..1 here).
    float fov_ratio = 1;
    float dt = 0;
    // The player hangs on a moving parent: its sideways movement is not a
    // turn.
    bool carried = false;
};

// The console variables that govern the pose, with their defaults.
struct hud_inertia_settings {
    s32 inertion = 1;  // 0 tracked only, 1 moves the hud, 2 off
    s32 inertion_anim = 1;
    float sick_hud = 0.33f;
    float inertion_pow = 10;
    float inertion_speed = 8;
    float inertion_speed_aimed = 50;
    float inertion_dt_clamp = 0.045f;
    float turn_pow = 1;
    float turn_speed = 0.4f;
    float turn_clamp = 1;
    float turn_pos_coef = 1;
    s32 anim_debug = 0;
};
// The values the console sets ("hud_inertion" ... "hud_anim_debug").
extern hud_inertia_settings g_hud_inertia;

class chud_item_registry final : public hud_item_registry {
public:
    chud_item_registry() = default;
    chud_item_registry(const chud_item_registry&) = delete;
    chud_item_registry& operator=(const chud_item_registry&) = delete;
    ~chud_item_registry() = default;

    // ---- hud_item_registry ----
    // Appends (an item already there moves to the end); the first item
    // resets the inertia to the current camera.
    void add_item(chud_item* item) override;
    // Removes the first occurrence, the last entry taking its place; the
    // list counts as changed even when the item was not there.
    void remove_item(chud_item* item) override;
    // Keeps a reference until the next serial copy.
    void destroy_item(chud_item* item) override;
    // Animation requests (objects/base/chud_item.h): items whose model has
    // no skeleton or no sequence player are passed over.
    void anim_play(chud_item* item, const str_shared& name, float speed, bool force, uskeleton::plan* plan,
                   bool exclusive) override;
    void anim_add_gesture(chud_item* item, const str_shared& name, int mode, u32 mark, float weight,
                          bool loop) override;
    void anim_remove_gestures(u32 mark, float fade) override;
    void anim_param(const str_shared& name, float value) override;
    void add_hturn_channels(const str_shared& name) override;
    void remove_hturn_channels() override;

    // The transform of `locator` of the first registered item whose model
    // knows it: offset x locator x the item's hud pose. False, `out`
    // untouched, when none does.
    bool calc_attach_matrix(_matrix& out, const str_shared& locator, const matrix_43T& offset) const;
    // World objects on the HUD: `object` follows `locator` of the hud
    // models, at `offset`. Fails for a dead object, one hanging on a live
    // parent, or an empty locator; an object already attached is replaced.
    // `owner` tags the record (the script block that asked, else null), so
    // that an owner that goes takes its objects down with it. The offset
    // stays in the record, not on the object (its own attachment offset,
    // which saves write): the HUD's list is not saved, and a load would
    // not give the offset back. While it hangs the object is drawn with
    // the hud models (under their projection and in front of the world, so
    // that it shows on the arms it hangs on) and not in the world: attach
    // clears its visible flag and every way off the list sets it again
    // when it was set.
    struct hud_attach {
        gtl::weak_ptr<uobject> object;
        str_shared locator;
        matrix_43T offset;
        const void* owner = nullptr;
        bool shown_in_world = false;
    };
    bool attach(const gtl::weak_ptr<uobject>& object, const str_shared& locator, const matrix_43T& offset,
                const void* owner = nullptr);
    bool detach(const gtl::weak_ptr<uobject>& object);
    // Every object that `owner` hung leaves the HUD; the others stay.
    void detach_owned(const void* owner);
    // The record of a living object, or null when it hangs nowhere.
    const hud_attach* attached(const uobject* object) const;
    // The parent carrying the player moved from `from` to `to`: the turn lag
    // follows it instead of seeing a turn.
    void on_player_attached_xform(const _matrix& from, const _matrix& to);

    // The frame step: every registered item posed after `camera`, then the
    // attached ones and the world objects on locators placed.
    void frame_step(const hud_camera& camera);
    // The serial step: the release list emptied, the render copy refreshed,
    // and, when `drawable`, every copied item's render state refilled.
    void serial_copy(bool drawable);
    // The level goes: the release list and the render copy are emptied.
    void reset();

    // ---- state the draw and the tests read ----
    const u_vector<chud_item*>& items() const { return m_items; }
    const u_vector<chud_item*>& render_copy() const { return m_render; }
    // The world objects on locators as the last serial copy found them
    // drawable: each one's model and its world transform.
    struct attached_draw {
        gtl::intrusive_ptr<urender::model> model;
        matrix_43T transform;
    };
    const u_vector<attached_draw>& attached_render_copy() const { return m_attached_render; }
    u32 release_count() const { return m_release.size(); }
    chud_item* main_item() const { return m_main; }
    void main_item(chud_item* item) { m_main = item; }
    // The inertia and turn lag state, kept in the HUD's part of saves.
    struct inertia_state {
        _vec3<float> inertia_dir{0, 0, 1};
        _vec3<float> last_dir{0, 0, 1};
        _vec3<float> last_pos{0, 0, 0};
        float turn = 0;
    };
    const inertia_state& inertia() const { return m_state; }
    void inertia(const inertia_state& state) { m_state = state; }
    u32 attached_count() const { return m_attached.size(); }

private:
    void reset_inertia(const hud_camera& camera);
    // Steps 1 to 4 of the pose: the inertia direction and the hud's
    // position for the frame.
    _vec3<float> inertia_position(const hud_camera& camera);
    void update_turn(const hud_camera& camera);
    void place_attached();
    void place_world_objects();
    // The drawable attached objects' models and transforms, for the draw.
    void copy_attached(bool drawable);
    // The record leaves the list; its object, when living, is drawn in the
    // world again if it was before it hung.
    void drop_attached(u32 index);

    u_vector<chud_item*> m_items;
    bool m_changed = false;
    u_vector<chud_item*> m_render;
    u_vector<gtl::intrusive_ptr<chud_item>> m_release;
    chud_item* m_main = nullptr;
    inertia_state m_state;
    // The camera the last frame step saw (add_item's reset takes it).
    hud_camera m_camera;
    u_vector<hud_attach> m_attached;
    u_vector<attached_draw> m_attached_render;
};
