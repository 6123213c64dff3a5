// Arbitrary bytes as the player's scripted-walk points: any count (past the
// list's limit, past the stream) ends with the list whole or empty, and the
// list saves again.

#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "fuzz_check.h"
#include "objects/base/cplayer.h"
#include "fuzz_target.h"

namespace {

class walker final : public cplayer {};

} // namespace

FUZZ_TARGET(automove_points)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    walker player;
    player.load_automove(*input.archive);
    check(player.automove_points.empty() || !input.archive->failed());
    check_saves([&](u_archive& out) { player.save_automove(out); });
    return 0;
}
