// PNG writing and reading through libpng's simplified interface.
#include "shim/gl/gl_png.h"

#include <png.h>

#include <cstring>

namespace Prelk::Gl {

// Writes and reads RGBA pictures, one call each, through a png_image that is zeroed and given its
// version before use and that carries size, format and error text. The writer refuses a zero size
// or a buffer shorter than width * height * 4 bytes. The reader fills its size outputs only on
// success.
bool WritePng(const std::string& path, uint32_t width, uint32_t height,
              const std::vector<uint8_t>& rgba, std::string* error) {
    if (width == 0 || height == 0 || rgba.size() < size_t(width) * height * 4) {
        if (error) *error = "no picture to write";
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgba.data(),
                                static_cast<png_int_32>(width * 4), nullptr) == 0) {
        if (error) *error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, uint32_t* width, uint32_t* height,
             std::vector<uint8_t>* rgba) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    image.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE depends on the format set just above, which also makes libpng convert to four
    // bytes a pixel: 2x3 pixels need 24 bytes.
    rgba->assign(PNG_IMAGE_SIZE(image), 0);
    if (png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    *width = image.width;
    *height = image.height;
    return true;
}

}  // namespace Prelk::Gl
