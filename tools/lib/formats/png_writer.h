#pragma once
// Writes 8-bit RGB pictures as PNG files (libpng's simplified interface),
// for the programs that save what the engine drew.

#include <string>
#include <vector>

#include "core/types.h"

namespace vfx {

// `rgb` holds width x height pixels, rows from the top. False, with
// libpng's reason in `error`, when the file cannot be written.
bool write_png_rgb(const char* path, u32 width, u32 height, const std::vector<u8>& rgb, std::string& error);

} // namespace vfx
