#pragma once
// dynamite_hud_item: the first-person view model of the hand grenade and
// the two charges: the hands holding the grenade. It shows and hides the
// grenade in the hand ("bone_grenade"), carries the lighter's flame and
// the fuse's burn (one light and up to two particle systems each, at a
// bone of the view model with an offset), starts the camera tracks of
// lighting and throwing, gives the throw's start matrix from the grenade
// in the hand and hands its flames to the HUD's render state.
//
// One view model exists per record of a grenade kind (object_manager_hud),
// serving one grenade of that record at a time.
//
// A flame's matrix is x2z() x (the bone's attachment transform x the view
// model's world matrix): its axes are the bone's y, z and x. The free
// particle system lives in world space (played and moved at the matrix,
// drawn at the identity), the constrained one in the flame's frame
// (played at the identity, drawn at the matrix). Particles advance at
// most once per engine time value. A bone the view model lacks (0xFFFF)
// is never shown or hidden, and a flame on such a bone follows the view
// model's origin.
//
// Threads: the game thread (the grenade's calls, the HUD frame's update);
// the render contribution is filled on the game thread and copied for
// the draw by the HUD's serial step.

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "game/weapons/weapon_hud_item.h"

class coloranim;
namespace urender {
class light_proxy;
class model;
} // namespace urender

class dynamite_hud_item final : public weapon_hud_item {
public:
    static constexpr u16 no_bone = 0xFFFF;

    // One flame's parameters, nine keys in file order.
    struct flame_params {
        u16 bone = no_bone;
        str_shared particles, particles_constr;
        str_shared color_anim_name;
        const coloranim* color_anim = nullptr;
        float light_radius = 0;
        float light_brightness = 0;
        _vec4<float> light_color = {0, 0, 0, 0};
        _vec3<float> light_offset = {0, 0, 0};
        bool light_shadow = false;
    };

    struct static_params : weapon_hud_item::static_params {
        flame_params lighter, burn;
        u16 bone_grenade = no_bone;
        // Kept even when empty; precached when read.
        str_shared track_throw0, track_throw1, track_burn;
        // Kept in the record; the grenades do not use them.
        u16 key_top_bone = no_bone;
        _vec3<float> key_top_offset = {0, 0, 0};
        u16 key_bottom_bone = no_bone;
        _vec3<float> key_bottom_offset = {0, 0, 0};

        // The view model's part, then the 26 keys; bones by name against
        // the view model `view`, colour animations by name.
        void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version);
        void save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const;
    };

    // One flame: its matrix, particle systems, light and last particle
    // update.
    struct flame {
        _matrix xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        gtl::intrusive_ptr<urender::model> particles;
        gtl::intrusive_ptr<urender::model> particles_constr;
        gtl::intrusive_ptr<urender::light_proxy> light;
        u32 update_time = 0;
    };

    explicit dynamite_hud_item(const gtl::intrusive_ptr<urender::model>& hud_model);
    // The burn's light and systems go first, then the lighter's.
    ~dynamite_hud_item() override;

    const static_params& own_params() const { return *static_cast<const static_params*>(params); }

    // ---- chud_item ----
    // The flames' particles and lights (off).
    void on_load_static_data() override;
    // The whole model hidden, then the grenade bone shown; update times 0.
    void init() override;
    // Both flames stopped, the grenade bone hidden.
    void deinit() override;
    void update_hud_state() override;
    void hud_render(hud_renderstate& state) override;

    // The grenade bone with its children shown or hidden (hide stops both
    // flames first); the whole model shown (a remote charge's detonator).
    void show();
    void hide();
    void show_all();
    // The camera tracks of lighting and of the two throws (none for an
    // empty name): blend 0, default speeds.
    void on_prepare_attack() { play_track(own_params().track_burn); }
    void on_attack0() { play_track(own_params().track_throw0); }
    void on_attack1() { play_track(own_params().track_throw1); }
    // The throw's start matrix: the view model's world matrix, its start
    // point at the grenade bone pulled back along the view by 1.7 - d when
    // the crosshair distance d is below 1.7 m.
    void update_throw_xform(_matrix& out) const;
    static _vector pulled_back(const _vector& at, const _vector& view_direction, float crosshair_distance);

    void start_lighter() { start(lighter, own_params().lighter); }
    void stop_lighter() { stop(lighter, own_params().lighter); }
    void update_lighter() { update_item(lighter, own_params().lighter); }
    void start_burn() { start(burn, own_params().burn); }
    void stop_burn() { stop(burn, own_params().burn); }
    void update_burn() { update_item(burn, own_params().burn); }
    bool lighter_on() const { return light_on(lighter); }
    bool burn_on() const { return light_on(burn); }

    // The flame's matrix from its bone and the view model's world matrix.
    _matrix flame_matrix(u16 bone) const;

    flame lighter;
    flame burn;

private:
    void setup(flame& f, const flame_params& p);
    void start(flame& f, const flame_params& p);
    void stop(flame& f, const flame_params& p);
    void update_item(flame& f, const flame_params& p);
    void render(const flame& f, hud_renderstate& state) const;
    static bool light_on(const flame& f);
    void set_visible(u16 bone, bool visible);
    void play_track(const str_shared& name);
};
