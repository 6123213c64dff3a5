#pragma once
// The settings of the player's look and keys: mouse sensitivity and its
// acceleration curves, the look inertia, the game pad's response and the
// pop-up delays. The player's look code is in cplayer_look.cpp, its keys in
// cplayer_input.cpp.
//
// Threads: the console writes the variables on the main thread; the
// player reads them on the game thread, which the frame keeps apart.

#include "core/types.h"

// The acceleration curves' gains at 170, 500 and 1500 counts per second,
// one row a "mouse_curve_num" (4 turns the curve off).
inline constexpr u32 mouse_curve_count = 4;
inline constexpr float mouse_curve_speeds[3] = {170, 500, 1500};
inline constexpr float mouse_curve_points[mouse_curve_count][3] = {
    {0.9f, 5.0f, 15.0f},
    {1.1f, 5.5f, 20.0f},
    {1.4f, 6.0f, 24.5f},
    {2.05f, 8.5f, 36.0f},
};

// The mouse.
extern float p_mouse_inertion;
extern float p_sick_mouse;
extern float p_sens;
extern float p_sens_border;
extern s32 p_mouse_curve_num;
extern float p_mouse_curve_coef;
// The game pad.
extern float p_joy_sens_x, p_joy_sens_y_scale, p_joy_sens_aiming_x, p_joy_sens_linear;
extern float p_joy_sens_frict, p_joy_sens_adhersion, p_aim_assist;
extern s32 p_inv_y_controller;
extern float p_joy_boost_speed, p_joy_boost_max, p_joy_zone_boost, p_joy_zone_peak, p_joy_zone_slow;
extern float p_joy_slowdown;
// The stick boost, 0 to 1: grows while the look stick is far out.
extern float pad_boost;
// "d_popup_delay" (ms): the hold that opens the devices and weapons
// pop-ups; "d_popup_delay_short_act": kept for the options menu.
extern s32 d_popup_delay;
extern s32 d_popup_delay_short_act;

// Registers the variables above (once, with the player's settings).
void player_register_look_settings();

// Wraps an angle difference into [-pi, pi].
float look_wrap(float angle);
// An angle cut to 16 bits of a turn and back.
float look_angle16(float angle);
