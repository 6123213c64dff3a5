#pragma once
// ".ani" sequence files: an animated texture's frames.
//
// A text file, one item a line (lines of up to 255 characters): an optional
// first line "cycled" (any case: play forward, then backward), the frame
// rate in frames per second, then one frame texture name a line (blanks
// trimmed, empty lines skipped).
//
// The frame period p = 1000 / rate milliseconds is kept in 7 bits as an
// even number: 62 when p is 64 or more, else p with its lowest bit cleared.
// A rate of 0, a negative one or one above 500 would give no period at all
// (and a division by zero when a frame is chosen): such a file gets 2 ms and
// a "!A" line.

#include "core/containers/u_vector.h"
#include "core/fs/reader.h"
#include "core/strings/str_shared.h"

namespace textures {

struct sequence_def {
    bool cycled = false;
    u32 period = 2;  // milliseconds: even, 2 to 62
    u_vector<str_shared> frames;
};

// The period kept for a frame rate; 0 when the rate gives none.
u32 sequence_period(s32 rate);

// Reads the file's text; `name` names it in log lines. Frames beyond
// 65,535 are dropped.
void read_sequence(vfs::reader_base in, const char* name, sequence_def& out);

} // namespace textures
