/*
 * Checks the buffer, then lets libpng open, encode and write the picture in a single call.
 */
#include "formats/png_writer.h"

#include <png.h>

namespace vfx {

bool write_png_rgb(const char* path, u32 width, u32 height, const std::vector<u8>& rgb, std::string& error)
{
    // Widened to size_t before multiplying; a 2 x 2 picture needs 12 bytes, and surplus bytes are
    // ignored.
    if (rgb.size() < size_t(width) * height * 3) {
        error = "fewer pixels than the picture's size";
        return false;
    }
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr)) {
        error = image.message;
        return false;
    }
    return true;
}

} // namespace vfx
