/*
 * Turns the text of an animated texture into a sequence_def, line by line through one reused
 * buffer, with the frame rate reduced to a period by sequence_period.
 */
#include "uRender/backend/textures/texture_sequence.h"

#include <cstdlib>
#include <strings.h>

#include "core/log/log.h"
#include "core/strings/sz.h"

namespace textures {

namespace {

constexpr u32 line_size = 256;

} // namespace

u32 sequence_period(s32 rate)
{
    if (rate <= 0)
        return 0;
    // Rate 30 gives 33, kept as 32; rate 10 gives 100, kept as 62; rate 600 gives 1, which the
    // cleared bit turns into 0.
    const u32 period = 1000 / u32(rate);
    return period >= 64 ? 62 : period & ~1u;
}

void read_sequence(vfs::reader_base in, const char* name, sequence_def& out)
{
    out = sequence_def();
    char line[line_size];
    in.r_string(line, sizeof(line));
    if (strcasecmp(line, "cycled") == 0) {
        out.cycled = true;
        in.r_string(line, sizeof(line));
    }
    // Without "cycled" the buffer still holds the first line; text that is no number gives 0 and
    // takes the fallback below.
    const s32 rate = s32(std::strtol(line, nullptr, 10));
    out.period = sequence_period(rate);
    if (out.period == 0) {
        rlog("!A texture sequence '%s': frame rate '%s' out of range, 2 ms a frame", name, line);
        out.period = 2;
    }
    while (!in.eof()) {
        in.r_string(line, sizeof(line));
        const char* frame = sz_trim(line);
        if (*frame && !out.frames.push_back(str_shared(frame)))
            break;
    }
}

} // namespace textures
