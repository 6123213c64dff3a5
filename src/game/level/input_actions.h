#pragma once
// The ids of the game's actions (game_actions.h) that the level's own input
// handling looks at: the level as input receiver (clevel_input.cpp) and the
// menu-mode input (menu_input.h). The key codes are the input manager's.

namespace input_action {

inline constexpr int forward = 1;
inline constexpr int back = 2;
inline constexpr int lstrafe = 3;
inline constexpr int rstrafe = 4;
inline constexpr int wpn_fire = 29;
inline constexpr int wpn_aim = 30;
inline constexpr int use = 35;
inline constexpr int pause = 36;
inline constexpr int quit = 38;
inline constexpr int console = 39;
inline constexpr int changemenumap = 45;
inline constexpr int menu_enter = 51;
inline constexpr int rui = 67;
inline constexpr int show_pause_menu = 88;
inline constexpr int retranslate = 90;
inline constexpr int x_dpad_down = 92;
inline constexpr int x_dpad_left = 93;
inline constexpr int x_dpad_right = 94;
inline constexpr int x_dpad_up = 95;

} // namespace input_action
