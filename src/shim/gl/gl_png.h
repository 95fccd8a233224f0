// PNG files of pictures read back from the device: 8-bit RGBA rows, top row first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::Gl {

// False, with the reason, when the file cannot be written.
bool WritePng(const std::string& path, uint32_t width, uint32_t height,
              const std::vector<uint8_t>& rgba, std::string* error);
// False when the file is not an 8-bit RGB or RGBA PNG this reader takes; the pixels come back as
// RGBA rows, top row first.
bool ReadPng(const std::string& path, uint32_t* width, uint32_t* height,
             std::vector<uint8_t>* rgba);

}  // namespace Prelk::Gl
