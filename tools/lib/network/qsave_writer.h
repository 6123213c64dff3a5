#pragma once
// Writers of the joiner's quick save as it travels in packet type 4 (the
// payload after the type byte): the session, the host's clock, the game's
// chunk, then the player and team records. Tests and the quick-save fuzz
// seeds build theirs with them; counts and sizes may be set apart from
// what follows, to write the broken packets a joiner meets.

#include <string>
#include <vector>

#include "core/math/vector.h"
#include "network/packet_writer.h"

namespace vfx::net {

struct qsave_player {
    _vec3<float> origin = {0, 0, 0};
    std::string name;
    u16 entity = 0xFFFF;
    u32 flags = 0;
    std::vector<s32> props;
};
struct qsave_team {
    std::string name;
    std::vector<s32> props;
};
struct qsave {
    u8 session = 1;
    u32 host_time = 0;
    // The game's save (any bytes for the test worlds).
    bytes game;
    // -1: the game's size, the players' and teams' counts.
    s64 chunk_size = -1;
    std::vector<qsave_player> players;
    s64 player_count = -1;
    std::vector<qsave_team> teams;
    s64 team_count = -1;
};
bytes qsave_payload(const qsave& q);

} // namespace vfx::net
