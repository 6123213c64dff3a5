// The player's look: mouse motion through the acceleration curve, the game
// pad's sticks through their zones, and held look keys become the look
// accumulators (move_x pitch, move_y yaw); once a frame the inertia step
// hands them to the current camera, and the camera lock turns the view
// towards an object. Settings in cplayer_look.h.
//
// Threads: mouse and pad input arrive in the main thread's input update,
// the frame steps run on the game thread; the frame keeps the two apart.

#include "game/player/cplayer_look.h"

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/math/matrix4.h"
#include "game/hud/chudmanager.h"
#include "game/items/inventory.h"
#include "game/npc/base_npc_cameras.h"
#include "game/cameras/ccamera_base.h"
#include "game/player/player_desktop.h"
#include "game/player/player_settings.h"
#include "game/player/player_static_params.h"
#include "game/player/sight/cplayer_pickup.h"
#include "game/weapons/weapon.h"
#include "game/world/station.h"
#include "objects/base/attachment.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

// Defaults of the look settings. player_register_look_settings binds them to console commands by
// address, so they must stay at namespace scope, and the formulas below read them afresh at each
// input, so a change acts at once.
float p_mouse_inertion = 0.9f;
float p_sick_mouse = 0;
float p_sens = 0.4f;
float p_sens_border = 0.5f;
s32 p_mouse_curve_num = 1;
float p_mouse_curve_coef = 70;
float p_joy_sens_x = 0.5f, p_joy_sens_y_scale = 0.748f, p_joy_sens_aiming_x = 0.45f, p_joy_sens_linear = 0;
float p_joy_sens_frict = 0.4f, p_joy_sens_adhersion = 0.25f, p_aim_assist = 1;
s32 p_inv_y_controller = 0;
float p_joy_boost_speed = 0.99f, p_joy_boost_max = 1.5f, p_joy_zone_boost = 0.7f, p_joy_zone_peak = 0.9f;
float p_joy_zone_slow = 0.3f, p_joy_slowdown = 0.3f;
// The stick's boost, from 0 to 1, kept from one rcv_pad call to the next. It is one value for the
// process, not one for each player.
float pad_boost = 0;

namespace {

using uconsole::command;

constexpr float epsilon = 1e-7f;
constexpr float look_pi = std::numbers::pi_v<float>;
// The bit of g_commonflags that "invert_y_axis" sets.
constexpr u32 invert_y_axis_bit = 0x200;

// The first four values equal the action ids 5 to 8 of the look keys: rcv_key_hold passes its
// action straight to process_mouse_move, so renumbering either side breaks the keyboard look.
enum look_kind : int { look_left = 5, look_right = 6, look_up = 7, look_down = 8, wheel_up = 9, wheel_down = 10 };

u32 look_now() { return engine.timing().engine_time(); }

// The view's field of view; the base one before a frame set it.
float view_fov() { return engine.camera().fov > 0 ? engine.camera().fov : r_base_fov; }

// Without a game or a camera manager the answer is yes, so only an existing manager can forbid the
// look.
bool camera_rotation_allowed() { return !g_game || !g_game->cameras || g_game->cameras->allow_player_rotate_the_camera(); }

bool camera_move_allowed() { return !g_game || !g_game->cameras || g_game->cameras->allow_player_move_the_camera(); }

float item_sens_coef(const cplayer& player)
{
    (void)player;
    // The carried items give no sensitivity factor yet.
    return 1.0f;
}

// Pitch and yaw towards `d`; straight up or down without a yaw.
void angles_of(const _vec3<float>& d, float& pitch, float& yaw)
{
    // A negative pitch points up: d = (0, 1, 1) gives pitch -pi/4 and yaw 0. A zero vector gives 0
    // for both angles.
    if (d.x == 0 && d.z == 0) {
        yaw = 0;
        pitch = d.y > 0 ? -look_pi / 2 : d.y < 0 ? look_pi / 2 : 0;
        return;
    }
    yaw = std::atan2(d.x, d.z);
    pitch = std::atan2(-d.y, std::hypot(d.x, d.z));
}

// Null when the player has no camera set; callers must check.
ccamera_base* current_camera(const cplayer& player)
{
    base_npc_cameras* set = player.cameras();
    return set ? set->camera(set->active_kind()) : nullptr;
}

chudmanager* assist_hud()
{
    igame_hud* any = g_game ? g_game->hud : nullptr;
    return any ? any->dcast_chudmanager() : nullptr;
}

bool assist_gamepad_mode() { return g_input && g_input->gamepad_mode(); }

// Whether the player has given no look or move input for longer than ms.
bool input_idle_for(const cplayer& player, u32 ms) { return look_now() - player.last_input_ms > ms; }

} // namespace

bool cplayer::camera_lock_holds_view() const
{
    // A centring lock holds the view outright. A lasting lock does so only after more than
    // noinput_delay ms without input and while its target exists; a delay of 0 turns that part
    // off. Fresh look input renews last_input_ms and so gives the view back to the player.
    const u32 timeout = view_target.noinput_delay;
    return (lock_bits & lock_centring) != 0 ||
           ((lock_bits & lock_locked) != 0 && timeout != 0 && input_idle_for(*this, timeout) &&
            view_target.target.get() != nullptr);
}

float look_wrap(float angle)
{
    // The result lies between -pi and pi, so a difference of two angles becomes the short way
    // round: 3.5 becomes about -2.78.
    angle = std::remainder(angle, 2 * look_pi);
    return angle;
}

float look_angle16(float angle)
{
    // Rounds towards zero to 1/65536 of a turn, then keeps the low 16 bits, which brings negative
    // angles into the range from 0 up to a full turn: -pi/2 is step -16384, cut to 49152, that is
    // 3pi/2. The difference of two such angles can near a full turn, so callers pass it through
    // look_wrap.
    const s64 steps = s64(angle * 65536.0f / (2 * look_pi));
    const u32 cut = u32(steps) & 0xFFFFu;
    return float(cut) * (2 * look_pi) / 65536.0f;
}

void player_register_look_settings()
{
    constexpr u8 plain = command::flag_enabled | command::flag_lower_case;
    constexpr u8 saved = plain | command::flag_saved;
    using uconsole::cmd_float;
    using uconsole::cmd_integer;
    // The commands are function statics: they are built on the first call and a later call does
    // not build them again. Some bounds matter to the formulas: sens_border starts at 0.1 because
    // rcv_mouse_move divides by it.
    static cmd_float inertion("mouse_inertion", plain, &p_mouse_inertion, 0.01f, 1);
    static cmd_float sick("sick_mouse", plain, &p_sick_mouse, 0, 1);
    static cmd_float sens("sens", saved, &p_sens, 0.1f, 2);
    static cmd_float border("sens_border", saved, &p_sens_border, 0.1f, 2);
    static cmd_integer curve("mouse_curve_num", saved, &p_mouse_curve_num, 0, 4);
    static cmd_float coef("mouse_curve_coef", saved, &p_mouse_curve_coef, 0, 200);
    static cmd_float joy_x("joy_sens_x", saved, &p_joy_sens_x, 0.1f, 1);
    static cmd_float joy_y("joy_sens_y_scale", saved, &p_joy_sens_y_scale, 0.1f, 1);
    static cmd_float joy_aim("joy_sens_aiming_x", saved, &p_joy_sens_aiming_x, 0.01f, 1);
    static cmd_float joy_linear("joy_sens_linear", saved, &p_joy_sens_linear, 0, 1);
    static cmd_float joy_frict("joy_sens_frict", saved, &p_joy_sens_frict, 0, 1);
    static cmd_float joy_adh("joy_sens_adhersion", saved, &p_joy_sens_adhersion, 0, 1);
    static cmd_float assist("aim_assist", saved, &p_aim_assist, 0, 1);
    // Static because the commands below are given the addresses of these elements and outlive the
    // call.
    static float presets[8] = {0.5f, 0.4f, 0.45f, 0.3f, 1, 1, 0.22f, 0.25f};
    static cmd_float p0x("preset0_joy_sens_x", saved, &presets[0], 0.1f, 1);
    static cmd_float p1x("preset1_joy_sens_x", saved, &presets[1], 0.1f, 1);
    static cmd_float p0a("preset0_joy_sens_aiming_x", saved, &presets[2], 0.01f, 1);
    static cmd_float p1a("preset1_joy_sens_aiming_x", saved, &presets[3], 0.01f, 1);
    static cmd_float p0s("preset0_aim_assist", saved, &presets[4], 0, 1);
    static cmd_float p1s("preset1_aim_assist", saved, &presets[5], 0, 1);
    static cmd_float p0b("preset0_auto_aim_border", saved, &presets[6], 0, 1);
    static cmd_float p1b("preset1_auto_aim_border", saved, &presets[7], 0, 1);
    static cmd_integer inv_y("inv_y_controller", saved, &p_inv_y_controller, 0, 1);
    static cmd_float boost_speed("joy_boost_speed", plain, &p_joy_boost_speed, 0, 3);
    static cmd_float boost_max("joy_boost_max", plain, &p_joy_boost_max, 1, 5);
    static cmd_float zone_boost("joy_zone_boost", plain, &p_joy_zone_boost, 0, 1);
    static cmd_float zone_peak("joy_zone_peak", plain, &p_joy_zone_peak, 0.01f, 1);
    static cmd_float zone_slow("joy_zone_slow", plain, &p_joy_zone_slow, 0, 0.99f);
    static cmd_float slowdown("joy_slowdown", plain, &p_joy_slowdown, 0, 1);
    // The lower bound of 0 matters: the press handlers cast this signed delay to u32, where a
    // negative value would become a wait of weeks.
    static cmd_integer popup("d_popup_delay", plain, &d_popup_delay, 0, 2147483647);
    static cmd_integer popup_short("d_popup_delay_short_act", plain, &d_popup_delay_short_act, 0, 2147483647);
    player_register_desktop_settings();
}

// ---- the mouse ------------------------------------------------------------------------------

bool cplayer::apply_ballistics(const float in[2], float out[2]) const
{
    // A curve number past the table means no curve: the motion is passed on as it came, and this
    // counts as success. On false the output is left unwritten and the caller must keep its raw
    // motion.
    if (p_mouse_curve_num >= s32(mouse_curve_count)) {
        out[0] = in[0], out[1] = in[1];
        return true;
    }
    const u32 frame_us = engine.timing().raw_delta_us();
    if (frame_us == 0)
        return false;
    // Speed is per second, so the gain follows the hand and not the frame rate: 10 units in a
    // 10000 us frame are 1000 per second. The zero check above protects this division.
    const float speed = std::hypot(in[0], in[1]) * 1e6f / float(frame_us);
    if (speed < 0.001f)
        return false;
    // The upper end was tested above; the max keeps a negative number from indexing before the
    // table.
    const float* p = mouse_curve_points[std::max(p_mouse_curve_num, 0)];
    const float c = p_mouse_curve_coef;
    const float g1 = p[0] * c / mouse_curve_speeds[0];
    const float g2 = p[1] * c / mouse_curve_speeds[1];
    const float g3 = p[2] * c / mouse_curve_speeds[2];
    // Below the first breakpoint the gain is flat at g1, after that it is interpolated: 165 above
    // the first speed lies halfway from g1 to g2. The last segment has no upper end, so faster
    // motion follows the same line further.
    float gain = g1;
    if (speed >= mouse_curve_speeds[1])
        gain = g2 + (g3 - g2) * (speed - mouse_curve_speeds[1]) / 1000.0f;
    else if (speed >= mouse_curve_speeds[0])
        gain = g1 + (g2 - g1) * (speed - mouse_curve_speeds[0]) / 330.0f;
    // One gain scales both axes, so the curve changes the length of the motion but not its
    // direction.
    out[0] = in[0] * gain, out[1] = in[1] * gain;
    return true;
}

bool cplayer::rcv_mouse_move(float dx, float dy, int wheel, int)
{
    // All paths of this function return false, so the motion is never reported as consumed, even
    // when the HUD has used it.
    if (!engine.pause_stack().empty() || !is_alive() || !camera_rotation_allowed())
        return false;
    igame_hud* any = g_game ? g_game->hud : nullptr;
    chudmanager* hud = any ? any->dcast_chudmanager() : nullptr;
    if (hud && hud->is_weapon_active() && hud->is_weapon_enabled()) {
        // The open weapon menu takes the motion and the look gets none of it; the wheel is still
        // handled below.
        hud->change_weapon_xmode(dx, dy, true);
        dx = dy = 0;
    }
    // The platform's motion grows down the screen, the look's pitch kinds
    // count up the screen: a mouse moved up must look up.
    dy = -dy;
    // The share of the curve in the result. With a border of 0.5, sens 0.4 gives 0 (raw motion),
    // 0.75 gives 0.5 (half and half) and 1.0 gives 1 (the curve alone).
    const float b = std::clamp((p_sens - p_sens_border) / p_sens_border, 0.0f, 1.0f);
    const float in[2] = {dx, dy};
    float curved[2];
    if (b >= epsilon && apply_ballistics(in, curved)) {
        dx = (1 - b) * dx + b * curved[0];
        dy = (1 - b) * dy + b * curved[1];
    }
    if (dx == 0 && dy == 0 && wheel == 0)
        return false;
    const float fov = view_fov();
    // Sensitivity enters squared, and a narrower view slows the look in proportion, so a zoomed
    // view at half the base field of view turns half as far for the same motion.
    const float u = p_sens * p_sens * (fov / r_base_fov) / 180.0f * item_sens_coef(*this);
    if (std::fabs(dx) >= epsilon) {
        float aspect = engine.camera().aspect > 0 ? engine.camera().aspect : 1.0f;
        // A very wide view counts as three side by side: 5.33 is taken as 1.78, which keeps the
        // yaw from becoming three times as fast. Pitch does not use the aspect.
        if (aspect >= 3)
            aspect /= 3;
        const float v = dx * u * aspect;
        process_mouse_move(v >= 0 ? look_right : look_left, std::fabs(v));
    }
    if (std::fabs(dy) >= epsilon) {
        // A positive value goes out as look_down, which lowers move_x. The held up key reaches the
        // same result the other way, as look_up with a negated amount, so a change of sign here
        // must be matched there.
        const float v = dy * u;
        process_mouse_move(v >= 0 ? look_down : look_up, std::fabs(v));
    }
    // Wheel kinds are only offered to the HUD: process_mouse_move has no case for them and leaves
    // the accumulators alone.
    if (wheel != 0)
        process_mouse_move(wheel > 0 ? wheel_up : wheel_down, float(std::abs(wheel)));
    return false;
}

void cplayer::process_mouse_move(int kind, float amount)
{
    if (!is_alive())
        return;
    // This bit turns only the pitch and comes before the HUD's turn, so the HUD sees the inverted
    // amount. The player's invert_mouse flag below comes after it and turns both axes.
    if ((kind == look_up || kind == look_down) && (g_commonflags & invert_y_axis_bit) != 0)
        amount = -amount;
    if (igame_hud* hud = g_game ? g_game->hud : nullptr; hud && hud->process_mouse_move(kind, amount, this))
        return;
    const float sign = (flags0 & player_flags0::invert_mouse) != 0 ? -1.0f : 1.0f;
    switch (kind) {
    case look_left: move_y -= sign * amount; break;
    case look_right: move_y += sign * amount; break;
    case look_up: move_x += sign * amount; break;
    case look_down: move_x -= sign * amount; break;
    default: break;
    }
    // The test is on the accumulators, not on this call's amount, so motion still waiting there
    // also counts as input. The time feeds the idle checks of the camera lock.
    if (std::fabs(move_x) > epsilon || std::fabs(move_y) > epsilon)
        last_input_ms = look_now();
}

// ---- the game pad ------------------------------------------------------------------------

namespace {

// The stick response of one look axis.
float pad_curve(float axis, float hi)
{
    // Deflection saturates at hi. The response blends a straight line with a signed square; at the
    // default linear share of 0 half deflection gives a quarter of the full 0.05, which makes
    // small corrections finer.
    const float v = std::clamp(axis / hi, -1.0f, 1.0f);
    return 0.05f * (p_joy_sens_linear * v + (1 - p_joy_sens_linear) * v * std::fabs(v));
}

void pad_move_bits(cplayer& p, float x, float y)
{
    namespace ps = player_state;
    // These are the directions of the previous call, taken from joy_x and joy_y before they are
    // overwritten further down. They tell which bits to drop when the stick lets go.
    const u32 last_side = p.joy_x > 0 ? ps::right : ps::left;
    const u32 last_forward = p.joy_y > 0 ? ps::forward : ps::back;
    if (std::fabs(x) < epsilon && std::fabs(y) < epsilon) {
        // The flag makes the release happen once, on the way back to the centre. Without it a
        // resting pad would clear the keyboard's movement bits on every call.
        if (p.flags0 & player_flags0::pad_moving) {
            p.state_target &= ~(last_side | last_forward);
            p.flags0 &= u8(~player_flags0::pad_moving);
        }
    } else {
        p.flags0 |= player_flags0::pad_moving;
        p.last_input_ms = look_now();
        if (std::fabs(x) >= epsilon) {
            // Both sides are cleared before one is set, so a quick flick across the centre cannot
            // leave left and right set together.
            p.state_target = (p.state_target & ~(ps::left | ps::right)) | (x > 0 ? ps::right : ps::left);
        } else {
            p.state_target &= ~last_side;
        }
        if (std::fabs(y) >= epsilon) {
            if (p.ladder.get())
                p.state_target |= ps::ladder;
            p.state_target = (p.state_target & ~(ps::forward | ps::back)) | (y > 0 ? ps::forward : ps::back);
        } else {
            p.state_target &= ~last_forward;
        }
    }
    p.joy_x = x, p.joy_y = y;
    const bool moving = (p.flags0 & player_flags0::pad_moving) != 0;
    const float threshold = p.player_params() ? p.player_params()->joy_walk_threshold : 0;
    const float deflection = std::clamp(std::hypot(x, y), 0.0f, 1.0f);
    // A lightly pushed stick walks. pad_walk records that the pad set the walk bit, so a walk held
    // by a key is not cleared here. Pushing past the threshold or letting go ends the pad's walk
    // and drops sprint with it. Without player parameters the threshold is 0 and the pad never
    // walks.
    if (moving && deflection < threshold) {
        if ((p.flags0 & player_flags0::pad_walk) == 0) {
            p.state_target |= ps::walk;
            p.flags0 |= player_flags0::pad_walk;
        }
    } else if (p.flags0 & player_flags0::pad_walk) {
        p.state_target &= ~(ps::walk | ps::sprint);
        p.flags0 &= u8(~player_flags0::pad_walk);
    }
}

} // namespace

bool cplayer::rcv_pad(float move_x_in, float move_y_in, float look_x, float look_y, float left, float right)
{
    // While the device menu is open a stick direction picks a device: the
    // choice goes to the HUD like a bound key, and neither stick moves or
    // looks in that call.
    if (chudmanager* hud = assist_hud(); hud && hud->is_popup_active()) {
        const float axes[6] = {move_x_in, move_y_in, look_x, look_y, left, right};
        int action = 0, key = 0, handled = 0;
        if (hud->popup_translate_pad(axes, action, key, handled)) {
            (void)hud->change_wpn_slot(action, u32(key), this, 0);
            move_x_in = move_y_in = look_x = look_y = 0;
        }
    }
    if (!camera_rotation_allowed())
        look_x = look_y = 0;
    // The axes are zeroed instead of leaving early, so pad_move_bits still runs and releases a
    // direction the stick had set before the ban.
    if (!camera_move_allowed())
        move_x_in = move_y_in = 0;
    const float dt = float(engine.timing().delta_ms()) / 1000.0f;
    const float m = std::hypot(look_x, look_y);
    // Past the boost zone the boost grows with time, at the default speed to its full value in
    // about a second; back inside the zone it falls to 0 at once.
    pad_boost = m > p_joy_zone_boost ? std::min(pad_boost + dt * p_joy_boost_speed, 1.0f) : 0.0f;
    // The max and the two margins of 0.001 keep hi at least 0.002 above lo, so the division below
    // is never by zero. With the defaults the range is 0.299 to 0.901: a deflection of 0.6 gives o
    // = 0.5 and a speed factor of 0.5 + 0.5 * 0.3 = 0.65.
    const float hi = std::max(p_joy_zone_slow, p_joy_zone_peak) + 0.001f;
    const float lo = p_joy_zone_slow - 0.001f;
    const float o = std::clamp((m - lo) / (hi - lo), 0.0f, 1.0f);
    const float speed_factor = o + (1 - o) * p_joy_slowdown;
    float yaw_e = pad_curve(look_x, hi), pitch_e = pad_curve(look_y, hi);
    // Friction over an enemy under the crosshair: the boost drops and the
    // look slows by the assist's share.
    if (pickup().enemy_under_crosshair) {
        pad_boost *= 1 - p_aim_assist;
        // With the assist at 1 this is p_joy_sens_frict itself, 0.4 by default; with the assist at
        // 0 it is 1 and changes nothing.
        const float friction = p_aim_assist * p_joy_sens_frict + 1 - p_aim_assist;
        yaw_e *= friction;
        pitch_e *= friction;
    }
    if (!is_alive())
        return false;
    if (g_level)
        g_level->on_pad_connect_point(move_x_in, move_y_in, gtl::weak_ptr<uobject>(static_cast<uobject*>(this)));
    pad_move_bits(*this, move_x_in, move_y_in);
    // Aiming has a sensitivity of its own; the zoom (the narrower view)
    // blends towards z, which aiming takes to 0.
    const float s_root = std::sqrt(p_joy_sens_x);
    const weapon* held = active_weapon(0);
    const bool aiming = held && held->is_aimed();
    const float k = aiming ? s_root * std::sqrt(p_joy_sens_aiming_x) : s_root;
    const float z = aiming ? 0.0f : s_root;
    const float zoom = std::clamp(1 - view_fov() / r_base_fov, 0.0f, 1.0f);
    // Not aiming, z equals k and the zoom drops out. Aiming, only (1 - zoom) * k is left: with the
    // defaults k is about 0.474, and a view at half the base width gives about 0.237.
    const float sens = z * zoom + (1 - zoom) * k;
    const float boost = pad_boost * p_joy_boost_max + 1 - pad_boost;
    const float scale = speed_factor * boost * sens * item_sens_coef(*this);
    // The frame's length in thirtieths of a second, so the turn per second does not depend on the
    // frame rate: a 60 Hz frame counts 0.5.
    const float f = dt / (1.0f / 30.0f);
    if (std::fabs(yaw_e) >= epsilon) {
        const float v = yaw_e * scale * f * 16.0f / 9.0f;
        process_mouse_move(v >= 0 ? look_right : look_left, std::fabs(v));
    }
    if (std::fabs(pitch_e) >= epsilon) {
        const float e = p_inv_y_controller ? -pitch_e : pitch_e;
        // Pitch goes straight into move_x, past process_mouse_move, so the mouse's inversions do
        // not touch it and the controller's own setting decides.
        move_x -= f * scale * e * p_joy_sens_y_scale;
    }
    // Only a manned station can consume the pad. It gets the axes after the device menu and the
    // camera bans have had their say.
    station* seat = manned_station();
    return seat && seat->action_joy(move_x_in, move_y_in, look_x, look_y);
}

// ---- the frame's look ------------------------------------------------------------------------

float cplayer::def_player_moust_inert() const { return p_mouse_inertion * (1 - p_sick_mouse) + p_sick_mouse; }

void cplayer::override_mouse_inertion(float value, u32 ms)
{
    mouse_inert_tgt = value;
    if (ms == 0) {
        mouse_inert = value;
        mouse_inert_blend = 0;
        return;
    }
    // A rate per second: 500 ms gives 2. mouse_inert_update moves by rate * gap * dt, a share of
    // what is left, so ms is a time constant and not the moment of arrival; after 500 ms about 37
    // % of the gap remains.
    mouse_inert_blend = 1000.0f / float(ms);
}

void cplayer::restore_mouse_inertion(u32 ms) { override_mouse_inertion(def_player_moust_inert(), ms); }

void cplayer::mouse_inert_update(float dt)
{
    if (std::fabs(dt) < epsilon || !is_alive())
        return;
    // The smoothed frame time also paces update_camera_locking. One long frame moves it little:
    // from 0.016 a frame of 0.1 s gives 0.0244.
    delta_time_smooth = 0.1f * dt + 0.9f * delta_time_smooth;
    if (mouse_inert_blend >= epsilon) {
        const float gap = mouse_inert_tgt - mouse_inert;
        // The jump to the target when a step would cover the whole gap prevents overshoot on long
        // frames.
        if (std::fabs(gap) < 0.001f || mouse_inert_blend * dt >= 1) {
            mouse_inert = mouse_inert_tgt;
        } else {
            const float step = mouse_inert_blend * gap * dt;
            mouse_inert = std::fabs(step) < epsilon ? mouse_inert_tgt : mouse_inert + step;
        }
    }
    // Ending a lock or leaving a ladder sets this factor to 0; it climbs back at 0.5 per second,
    // so the inertia's full weight returns over about two seconds.
    if (mouse_inertion_factor < 1)
        mouse_inertion_factor = std::clamp(mouse_inertion_factor + 0.5f * delta_time_smooth, 0.0f, 1.0f);
    if (camera_lock_holds_view()) {
        // Motion gathered during the hold is thrown away; otherwise it would turn the view in one
        // jump when the lock lets go.
        move_x = move_y = 0;
        return;
    }
    float pitch = head.x, yaw = head.y;
    float ref_pitch = 0, ref_yaw = 0;
    base_npc_cameras* set = cameras();
    // Only cameras other than the first-person one get reference angles. A lasting lock comes
    // before a station, and a station before a ladder; with none of them both stay 0.
    if (!set || set->active_kind() != base_npc_cameras::first_eye) {
        if ((lock_bits & lock_locked) != 0)
            update_camera_target(ref_pitch, ref_yaw);
        else if (const station* seat = manned_station())
            seat->get_angles(ref_pitch, ref_yaw);
        else if (const ::ladder* climbed = on_ladder())
            climbed->get_move_angles(ref_pitch, ref_yaw);
    }
    if (set && set->active_kind() == base_npc_cameras::first_eye)
        aim_assist_turn(pitch, yaw, dt);
    if (ccamera_base* camera = current_camera(*this)) {
        const float weight = mouse_inert * mouse_inertion_factor;
        camera->update_yaw(yaw, move_y, ref_yaw, weight);
        camera->update_pitch(pitch, move_x, ref_pitch, weight);
    }
    head_angles(pitch, yaw, head.z);
    // On foot the body follows the head's yaw, without its pitch. Attached to a living parent, the
    // body is left alone.
    if (!alive_parent_attached())
        body_angles = {0, yaw, 0};
}

// ---- the aim assist -------------------------------------------------------------------------

void cplayer::aim_assist_turn(float& pitch, float& yaw, float dt) const
{
    const chudmanager* hud = assist_hud();
    const uobject* target = hud ? hud->sight.aim_assist_target.get() : nullptr;
    const base_npc_cameras* set = cameras();
    if (!target || !target->is_alive() || !set || !assist_gamepad_mode())
        return;
    const _vector local = hud->sight.aim_assist_point;
    // The aim point is stored in the target's own space, so it moves and turns with the target
    // between searches.
    const _vector aim = transform4(_vector{local.x, local.y, local.z, 1}, target->xform);
    const _vec3<float> from = set->position;
    const _vec3<float> d = {aim.x - from.x, aim.y - from.y, aim.z - from.z};
    float w = 0;
    if (crosshair_auto_aim()) {
        w = std::clamp(crosshair_auto_aim_speed() * dt, 0.0f, 1.0f);
    } else {
        // Adhesion: stronger the faster the player moves and the farther
        // the target (up to 2 m); a tenth of the assist at rest.
        const float g = std::clamp(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * 0.5f, 0.0f, 1.0f);
        const _vec3<float> v = lin_vel();
        const float n = std::clamp(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 0.0f, 1.0f) * g;
        // Standing still with the default settings the weight is 0.1; at a speed of 1 or more and
        // a distance of at least 2 m it is 0.25.
        w = p_aim_assist * p_joy_sens_adhersion * n + 0.1f * p_aim_assist * (1 - n);
    }
    float target_pitch = 0, target_yaw = 0;
    angles_of(d, target_pitch, target_yaw);
    // Wrapping the difference makes the pull take the short way when the angles lie on either side
    // of the half turn.
    pitch += w * look_wrap(target_pitch - pitch);
    yaw += w * look_wrap(target_yaw - yaw);
}

void cplayer::crosshair_auto_aim(int search, int melee)
{
    auto_aim_found = false;
    if (!search || (!assist_gamepad_mode() && !melee))
        return;
    chudmanager* hud = assist_hud();
    // A living target is kept and no search is made, so the assist does not hop between enemies.
    if (!hud || (hud->sight.aim_assist_target.get() && hud->sight.aim_assist_target.get()->is_alive()))
        return;
    const engine_camera& view = engine.camera();
    const _vec3<float> from = {view.position.x, view.position.y, view.position.z};
    const _vec3<float> direction = {view.direction.x, view.direction.y, view.direction.z};
    _vec3<float> point = {0, 0, 0};
    float distance = 0;
    const object_ref found = find_ntd_enemy(point, distance, 1, from, direction);
    uobject* enemy = found.get();
    if (!enemy)
        return;
    // The search's off-axis value: sin² of the angle off the view times the
    // distance.
    const _vec3<float> d = {point.x - from.x, point.y - from.y, point.z - from.z};
    const float along = distance > 0 ? (d.x * direction.x + d.y * direction.y + d.z * direction.z) / distance : 1;
    // For example, along = 0.995 at a distance of 10 gives about 0.1. crosshair_auto_aim_speed
    // adds twice this value, so a target further off the axis is approached faster.
    const float off_axis = std::max(0.0f, 1 - along * along) * distance;
    if (melee) {
        const cplayer::static_params* params = player_params();
        const _vec3<float> to = {point.x - xform.c.x, point.y - xform.c.y, point.z - xform.c.z};
        const float reach = params ? params->melee_auto_aim_dist : 0;
        // Melee demands reach, measured from the body and not from the eye, and a small enough
        // angle to the view. Without player parameters it finds nothing.
        if (!params || to.x * to.x + to.y * to.y + to.z * to.z > reach * reach || along < params->melee_auto_aim_ang_dot)
            return;
    }
    auto_aim_found = true;
    auto_aim_start = look_now();
    auto_aim_value = off_axis;
    hud->sight.aim_assist_target = gtl::weak_ptr<uobject>(enemy);
    // The inverse of the transform in aim_assist_turn, which brings the point back to world space
    // with the target's transform of that moment.
    const _vector local = transform4(_vector{point.x, point.y, point.z, 1}, matrix4::inverse(enemy->xform));
    hud->sight.aim_assist_point = local;
}

bool cplayer::crosshair_auto_aim() const
{
    const u32 now = look_now();
    // A start time ahead of the clock counts as active; the unsigned difference would otherwise
    // wrap to a huge age.
    return now < auto_aim_start || float(now - auto_aim_start) < p_auto_aim_time;
}

float cplayer::crosshair_auto_aim_speed() const { return 2 * auto_aim_value + p_auto_aim_speed; }

// ---- the camera lock -------------------------------------------------------------------------

void cplayer::lock_camera(uobject* target, u16 point, bool centre, const serializable_callback& callback)
{
    view_target.target = gtl::weak_ptr<uobject>(target);
    view_target.attp_id = point;
    // An earlier lock's callback is replaced without being called.
    view_target.on_locking_finished = callback;
    // Both mode bits are dropped first, so this makes a one-time centring at most and ends a
    // lasting lock.
    lock_bits = u8((lock_bits & ~(lock_locked | lock_centring)) | (centre ? lock_centring : 0));
}

void cplayer::stop_locking_camera(bool call)
{
    // The callback is copied and the stored one cleared before the call, so that it may start a
    // new lock with a callback of its own. The target and lock_locked stay, so a lasting lock
    // survives the end of its centring.
    const serializable_callback callback = view_target.on_locking_finished;
    view_target.on_locking_finished = serializable_callback();
    lock_bits &= u8(~(lock_centring | lock_skip));
    mouse_inertion_factor = 0;
    if (call && !callback.empty())
        callback();
}

void cplayer::check_lock_camera()
{
    // Handles lasting locks whose target is gone, and drops them without calling the callback.
    // input_step runs it just before update_camera_locking, which ends a centring lock itself.
    if ((lock_bits & lock_locked) == 0 || view_target.target.get())
        return;
    view_target.clear();
    lock_bits = 0;
    mouse_inertion_factor = 0;
}

// The skip bit makes the next update_camera_locking pass without a turn.
void cplayer::restart_locking_camera() { lock_bits |= lock_centring | lock_skip; }

void cplayer::update_camera_target(float& pitch, float& yaw) const
{
    uobject* target = view_target.target.get();
    if (!target)
        return;
    // The attach point's position, or the object's centre for none (and for
    // a point its skeleton lacks) where the spatial database placed it: its
    // own update may move its transform on another pool worker meanwhile.
    _matrix point;
    const _vector at = attp_world_matrix(target, view_target.attp_id, point) ? point.c : target->placed_center();
    const _vector eye = engine.camera().position;
    const _vec3<float> d = {at.x - eye.x, at.y - eye.y, at.z - eye.z};
    // Closer than 1 cm the direction means nothing, so the caller's angles stay as they were.
    if (d.x * d.x + d.y * d.y + d.z * d.z > 1e-4f)
        angles_of(d, pitch, yaw);
}

void cplayer::update_camera_locking()
{
    const bool centring = (lock_bits & lock_centring) != 0;
    if (!centring && !camera_lock_holds_view())
        return;
    if (lock_bits & lock_skip) {
        lock_bits &= u8(~lock_skip);
        return;
    }
    // A centring lock whose target is gone ends without a turn: the view
    // would otherwise swing to pitch 0, yaw 0.
    if (!view_target.target.get()) {
        stop_locking_camera(true);
        return;
    }
    const station* seat = manned_station();
    // A station that is itself the target supplies its own angles, then a climbed ladder; only
    // otherwise is the direction to the target worked out.
    if (seat && parent.get() == view_target.target.get())
        seat->get_angles(lock_pitch, lock_yaw);
    else if (const ::ladder* climbed = on_ladder())
        climbed->get_lock_angles(lock_pitch, lock_yaw);
    else
        update_camera_target(lock_pitch, lock_yaw);
    if (!alive_parent_attached())
        body_angles = {0, head.y, 0};
    const cplayer::static_params* params = player_params();
    float tolerance = params ? ((lock_bits & lock_accurate) ? params->centering_epsilon_accuracy : params->centering_epsilon)
                             : 0.0f;
    const u32 timeout = view_target.noinput_delay;
    // A lasting lock works in two stages. With a delay of 1000 ms, from 1 s to 2 s of idleness the
    // view is turned only when it strays beyond noinput_angle; after 2 s that allowance goes and
    // it is centred fully.
    const bool long_idle = (lock_bits & lock_locked) && timeout != 0 && input_idle_for(*this, 2 * timeout);
    if (!centring && !long_idle)
        tolerance += view_target.noinput_angle;
    const float d_pitch = look_wrap(look_angle16(lock_pitch) - look_angle16(head.x));
    const float d_yaw = look_wrap(look_angle16(lock_yaw) - look_angle16(head.y));
    if (std::fabs(d_pitch) >= tolerance || std::fabs(d_yaw) >= tolerance) {
        const float factor = (lock_bits & lock_locked) ? lock_speed : (params ? params->centering_factor : 1.0f);
        // The share of the remaining angle turned in this step, so the turn slows as it nears the
        // target: a factor of 5 and a frame of 0.02 s cover a tenth. The clamp prevents overshoot.
        const float speed = std::clamp(factor * delta_time_smooth, 0.0f, 1.0f);
        head_angles(head.x + speed * d_pitch, head.y + speed * d_yaw, head.z);
        move_x = move_y = 0;
        return;
    }
    // Within tolerance a centring is finished and its callback runs; a lasting lock just rests and
    // stays ready to turn again.
    if (centring)
        stop_locking_camera(true);
}

// ---- ladders ---------------------------------------------------------------------------------

void cplayer::ladder_set(uobject* on, bool stop)
{
    ::ladder* climbed = on ? on->dcast_ladder() : nullptr;
    if (!climbed)
        return;
    ladder = gtl::weak_ptr<uobject>(on);
    lock_camera(on, 0xFFFF, true, serializable_callback());
    if (base_npc_cameras* set = cameras())
        set->cam_set(base_npc_cameras::ladder, FLT_MAX, 0);
    state_target &= ~player_state::crouch;
    // Drops the forward command that may have led the player onto the ladder, so that a key still
    // held does not go on acting.
    if (stop)
        state_target &= ~player_state::forward;
    if (inventory* carried = player_inventory(); carried && !climbed->custom_civil_mode)
        carried->civil_mode(1, serializable_callback(), civil_reason_ladder, false, 0, nullptr);
}

void cplayer::ladder_reset()
{
    // Read before the ladder is cleared below: its custom_civil_mode decides whether ladder_set
    // turned civil mode on and so whether it must be turned off here.
    const ::ladder* climbed = on_ladder();
    if (inventory* carried = player_inventory(); carried && !(climbed && climbed->custom_civil_mode))
        carried->civil_mode(0, serializable_callback(), civil_reason_ladder, false, 0, nullptr);
    ladder = {};
    ladder_zone = {};
    mouse_inertion_factor = 0;
    view_target.clear();
    // Ends any lock, a centring included, without its callback.
    lock_bits = 0;
    if (base_npc_cameras* set = cameras())
        set->cam_set(base_npc_cameras::first_eye, FLT_MAX, 0);
}

