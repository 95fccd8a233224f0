// Where the rasterizer's time of a frame goes: the device's backend, asked by the environment
// (PRELK_GL_PASS_PROFILE=file), finishes the rasterizer's work at every change of render targets,
// at every copy and at the present, and charges the wall time and the processor time spent since
// the last such point to the stretch of drawing that just ended. The stretches are named by what
// they drew into; the table written at the end gives each its mean per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Prelk::Gl {

// A reading of the clocks a stretch is charged with, in nanoseconds.
struct ProfileClocks {
    uint64_t wall = 0;
    // The rasterizer's own threads together.
    uint64_t rasterizer = 0;
    // The thread that draws (the driver's front end and the backend itself), and which thread
    // that is: the context moves between threads, and a thread's clock says nothing of another's.
    uint64_t drawing = 0;
    uint64_t drawingThread = 0;
};

// The clocks as this process reads them now: the steady clock, the processor time of the
// rasterizer's threads (the driver names them "llvmpipe-N") and of the calling thread.
ProfileClocks ReadProfileClocks();

class PassProfile {
public:
    // Frames with fewer stretches than this (menus, loading screens) are left out of the table:
    // it is the battle's frame that is measured.
    explicit PassProfile(std::function<ProfileClocks()> clocks, uint32_t minStretches = 12);

    // The stretch drawn so far ends here (the rasterizer has finished it); the next one is named
    // `next`.
    void Mark(const std::string& next);
    // The frame ends here (after its present); the next stretch is the next frame's start.
    void EndFrame();

    // Frames counted so far.
    uint64_t Frames() const { return frames_; }
    // The table: one row per stretch in the order the frames draw them, its mean wall,
    // rasterizer and drawing-thread milliseconds per counted frame and how many of the frames
    // drew it, then the frame's totals.
    std::string Report() const;

private:
    struct Row {
        std::string name;
        double wall = 0, rasterizer = 0, drawing = 0;
        uint64_t frames = 0;
    };
    struct Stretch {
        std::string name;
        ProfileClocks spent;
    };
    void Close();

    std::function<ProfileClocks()> clocks_;
    uint32_t minStretches_;
    ProfileClocks last_;
    bool started_ = false;
    std::string current_ = "frame start";
    std::vector<Stretch> frame_;
    std::map<std::string, uint32_t> seen_;
    std::vector<Row> rows_;
    uint64_t frames_ = 0;
};

}  // namespace Prelk::Gl
