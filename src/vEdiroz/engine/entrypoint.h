#pragma once
// Hooks of the process start-up unit that other subsystems call.
//
// Main thread.

// Queues the console line "quit" for the next serial frame half; the input
// manager calls it for Command+Q.
void windows_quit();

// Opens the game-platform overlay on "Friends" when the platform service is
// up and reports the overlay enabled; the input manager calls it for
// Shift+Tab. Until the platform service exists it only logs.
void steam_show_overlay();
