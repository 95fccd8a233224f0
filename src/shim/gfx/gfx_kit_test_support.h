// Test helpers of the UI kit stand-in: a small DDS picture, a graphics device with its call log
// on, and a file opener over a map of named files.
#pragma once

#include <cstring>
#include <map>
#include <string>

#include "shim/d3d9/d3d9_device.h"
#include "shim/gfx/gfx_kit.h"

namespace Prelk::GFxKit::Testing {

// A one-level 32-bit A8R8G8B8 DDS picture filled with one byte.
inline std::string MakeDds(uint32_t width, uint32_t height, char fill = 0x40) {
    std::string out(128, '\0');
    auto put = [&out](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
    std::memcpy(out.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x1007u);
    put(12, height);
    put(16, width);
    put(76, 32);
    put(80, 0x41);
    put(88, 32);
    put(92, 0x00FF0000u);
    put(96, 0x0000FF00u);
    put(100, 0x000000FFu);
    put(104, 0xFF000000u);
    put(108, 0x1000);
    out.append(size_t(width) * height * 4, fill);
    return out;
}

class MapOpener : public FileOpener {
public:
    bool OpenFile(const std::string& url, std::string* bytes) override {
        ++opens;
        auto it = files.find(url);
        if (it == files.end()) return false;
        *bytes = it->second;
        return true;
    }
    std::map<std::string, std::string> files;
    int opens = 0;
};

class TextLog : public Log {
public:
    void LogMessageVarg(int32_t, const char* format, va_list args) override {
        char buf[512];
        std::vsnprintf(buf, sizeof buf, format, args);
        lines.emplace_back(buf);
    }
    std::vector<std::string> lines;
};

// A graphics device of 1280 x 720 with its call log on; released with the object.
class TestDevice {
public:
    TestDevice() {
        D3D9::ResetTestMachine();
        D3D9::TestMachine().callLog = true;
        d3d = D3D9::Direct3DCreate9(D3D9::kSdkVersion);
        D3D9::PresentParameters p;
        p.backBufferWidth = 1280;
        p.backBufferHeight = 720;
        p.windowed = true;
        d3d->CreateDevice(0, D3D9::kDevTypeHal, 7, 0, &p, &device);
    }
    ~TestDevice() {
        if (device) device->Release();
        if (d3d) d3d->Release();
        D3D9::ResetTestMachine();
    }
    D3D9::Direct3D* d3d = nullptr;
    D3D9::Device* device = nullptr;
};

}  // namespace Prelk::GFxKit::Testing
