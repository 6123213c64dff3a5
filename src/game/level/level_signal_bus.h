#pragma once
// The level's named signals: the subscriptions of script graphs to signal
// names, raised by name or id. The level object holds one
// (igame_level::signals), made empty with the level and released with it.

struct level_signal_bus {};
