#pragma once
// A station's control block as the tests see it: every signal the station
// gives (a mounted gun's "fire_start", "on_shot", ...) by name, in order.

#include <string>
#include <utility>
#include <vector>

#include "game/world/station.h"

namespace support {

class station_signal_log final : public station_control {
public:
    void station_signal(signal_t signal) override
    {
        static const char* const names[] = {"fire_start", "fire_end",    "on_shot",     "no_ammo",
                                            "overheat",   "empty_click", "cooled_down", "cannot_fire"};
        seen.push_back(names[signal]);
    }
    // What was heard since the last take.
    std::vector<std::string> take() { return std::exchange(seen, {}); }

    std::vector<std::string> seen;
};

} // namespace support
