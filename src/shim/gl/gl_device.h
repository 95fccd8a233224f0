// The OpenGL 3.3 core backend of the graphics-device stand-in: every draw, clear, copy, present
// and reset the device takes is carried out on a GL context over the game window (or a hidden
// window of its own). GL objects are made and filled lazily on the thread that draws, so the
// threads that load and release resources never touch GL; the context moves between the drawing
// and the presenting thread at scene and present boundaries.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shim/d3d9/d3d9_backend.h"

namespace Prelk::D3D9 {
class Device;
}

namespace Prelk::Gl {

// Sets SDL's context attributes and makes a throw-away GL 3.3 core context to see that one can
// be made (SDL's video must be running). False with the driver's reason otherwise.
bool ProbeContext(std::string* error);
// The most samples per pixel the probed driver gives colour and depth targets alike (1 before a
// probe, or when it gives none).
int32_t ProbedMaxSamples();

std::unique_ptr<D3D9::Backend> MakeDeviceBackend(const D3D9::PresentParameters& params);

// What a platform overlay paints over the finished frame just before it is presented (and
// before screenshots take it): solid rectangles in frame pixels, top row first, painted in order.
struct OverlayRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
    uint32_t rgb = 0;  // 0xRRGGBB
};
// Called on the presenting thread with the frame's size; it fills `out` (empty: nothing shown).
// Null removes the overlay. The function must be safe to call from that thread.
using PresentOverlay = std::function<void(int32_t width, int32_t height, std::vector<OverlayRect>* out)>;
void SetPresentOverlay(PresentOverlay overlay);

// Reads the device's back buffer as RGBA rows, top row first (tests, screenshots). False when
// the device has no GL backend.
bool ReadBackBuffer(D3D9::Device& device, uint32_t* width, uint32_t* height,
                    std::vector<uint8_t>* rgba);

// What the backend met so far: programs that did not compile or link (each named once on
// standard error), draws skipped for want of a program, textures refused, GL errors seen.
struct DeviceReport {
    uint64_t failedPrograms = 0;
    uint64_t skippedDraws = 0;
    uint64_t refusedTextures = 0;
    uint64_t glErrors = 0;
    uint64_t draws = 0;
    // Clears asked, and those left out because their targets held the clear's values already.
    uint64_t clears = 0;
    uint64_t skippedClears = 0;
    // Writes of float shader registers (into the register buffers, or a program's own uniform
    // arrays) and the bytes they carried.
    uint64_t constantUploads = 0;
    uint64_t constantBytes = 0;
};
DeviceReport GetDeviceReport(D3D9::Device& device);

// Every render target of a float format read back: how many there are, how many values they
// hold and how many of those are not finite (NaN or infinite). All zero without a GL backend.
struct FloatTargetReport {
    uint32_t targets = 0;
    uint64_t values = 0;
    uint64_t nonFinite = 0;
};
FloatTargetReport CheckFloatTargets(D3D9::Device& device);

// Every colour render target the frame presented last cleared, drew or copied into (the back
// buffer among them), read back whole whatever its format: its device format and size, whether
// it holds floats, how many of its values are not finite and how many texels are not black (a
// colour channel above zero); a float target also gives its first channel, rows top first (the
// depths of a shadow map). Empty without a GL backend.
struct FrameTarget {
    uint32_t format = 0;
    uint32_t width = 0, height = 0;
    bool floating = false;
    uint64_t nonFinite = 0;
    uint64_t litTexels = 0;
    std::vector<float> firstChannel;
};
std::vector<FrameTarget> CheckFrameTargets(D3D9::Device& device);

}  // namespace Prelk::Gl
