#pragma once
// The level files of a level's folder ("level.bin", "level.add.bin") and
// the player files carried between levels share one layout:
//
//     u32 magic                 "levl" (level files), "artm" (player files)
//     [build text, NUL]         player files only
//     u32 raw size
//     the data: one LZ4 packet of the raw size, or the raw bytes
//
// The writers always pack. A reader takes the data for a packet only when
// the packet's head matches it (its packed size is exactly the bytes left
// and its raw size the file's), and for raw bytes otherwise, when at least
// the raw size is there; player files have no raw form (their writers never
// made one), so there a packet that does not match is damage. Files come from outside: every size is checked
// against the bytes really there, and a damaged file gives a "!" line and
// no data, never a read beyond its end.

#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

namespace vfs {
class ireader;
}

namespace level_file {

inline constexpr u32 levl_magic = 0x6C76656C;  // "levl"
inline constexpr u32 artm_magic = 0x6D747261;  // "artm"

// The data of the file `file` (named `name` in log lines): a reader at the
// data's first byte, either `file` itself or a new reader over the unpacked
// bytes. `build`, when not null, is the build text the file holds after its
// magic (skipped). Null, logged, when the magic differs, a size does not fit
// the bytes there or the packet does not unpack.
gtl::intrusive_ptr<vfs::ireader> data_of(u32 magic, const gtl::intrusive_ptr<vfs::ireader>& file,
                                         const char* build, const char* name);

} // namespace level_file
