// The rasterizer's time by stretch of drawing.
#include "shim/gl/gl_pass_profile.h"

#include <dirent.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace Prelk::Gl {

namespace {

uint64_t Nanoseconds(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return 0;
    return uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
}

// The processor-time clock of another thread of this process, by its kernel id (the kernel's
// encoding of a per-thread scheduler clock).
clockid_t ThreadClock(pid_t tid) {
    return clockid_t((~unsigned(tid) << 3) | 6u);
}

// The rasterizer's threads, looked for once they exist (the driver starts them with the first
// context and keeps them).
const std::vector<pid_t>& RasterizerThreads() {
    static std::vector<pid_t> threads;
    static bool found = false;
    if (found) return threads;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            const std::string path = std::string("/proc/self/task/") + e->d_name + "/comm";
            char name[64] = {0};
            if (FILE* f = std::fopen(path.c_str(), "r")) {
                if (std::fgets(name, sizeof(name), f) == nullptr) name[0] = 0;
                std::fclose(f);
            }
            if (std::strncmp(name, "llvmpipe", 8) == 0) threads.push_back(pid_t(std::atoi(e->d_name)));
        }
        closedir(dir);
    }
    found = !threads.empty();
    return threads;
}

}  // namespace

ProfileClocks ReadProfileClocks() {
    ProfileClocks c;
    c.wall = Nanoseconds(CLOCK_MONOTONIC);
    c.drawing = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    c.drawingThread = uint64_t(gettid());
    for (const pid_t tid : RasterizerThreads()) c.rasterizer += Nanoseconds(ThreadClock(tid));
    return c;
}

PassProfile::PassProfile(std::function<ProfileClocks()> clocks, uint32_t minStretches)
    : clocks_(std::move(clocks)), minStretches_(minStretches) {}

void PassProfile::Close() {
    const ProfileClocks now = clocks_();
    if (started_) {
        Stretch s;
        // A name met again in the frame is counted apart: the second use of a target is another
        // pass.
        const uint32_t seen = seen_[current_]++;
        s.name = seen == 0 ? current_ : current_ + " #" + std::to_string(seen + 1);
        // A clock read as lower than before (a rasterizer thread found late) charges nothing.
        s.spent.wall = now.wall >= last_.wall ? now.wall - last_.wall : 0;
        s.spent.rasterizer = now.rasterizer >= last_.rasterizer ? now.rasterizer - last_.rasterizer : 0;
        // A stretch that began on another thread charges the drawing thread nothing: its clock
        // cannot be compared with the other's.
        s.spent.drawing = now.drawingThread == last_.drawingThread && now.drawing >= last_.drawing
                              ? now.drawing - last_.drawing
                              : 0;
        frame_.push_back(std::move(s));
    }
    started_ = true;
    last_ = now;
}

void PassProfile::Mark(const std::string& next) {
    Close();
    current_ = next;
}

void PassProfile::EndFrame() {
    Close();
    current_ = "frame start";
    std::vector<Stretch> frame;
    frame.swap(frame_);
    seen_.clear();
    if (frame.size() < minStretches_) return;
    ++frames_;
    size_t after = 0;  // where a row first met in this frame goes: after the previous one's
    for (const Stretch& s : frame) {
        auto it = std::find_if(rows_.begin(), rows_.end(),
                               [&](const Row& r) { return r.name == s.name; });
        if (it == rows_.end()) {
            Row r;
            r.name = s.name;
            it = rows_.insert(rows_.begin() + std::ptrdiff_t(std::min(after, rows_.size())), r);
        }
        it->wall += double(s.spent.wall) / 1e6;
        it->rasterizer += double(s.spent.rasterizer) / 1e6;
        it->drawing += double(s.spent.drawing) / 1e6;
        ++it->frames;
        after = size_t(it - rows_.begin()) + 1;
    }
}

std::string PassProfile::Report() const {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof(line), "%-40s %9s %12s %10s %8s\n", "stretch (drawn into)",
                  "wall ms", "raster. ms", "drawing ms", "frames");
    out += line;
    if (frames_ == 0) return out + "(no frame of the battle's size was drawn)\n";
    const double n = double(frames_);
    double wall = 0, rasterizer = 0, drawing = 0;
    for (const Row& r : rows_) {
        std::snprintf(line, sizeof(line), "%-40s %9.2f %12.2f %10.2f %8llu\n", r.name.c_str(),
                      r.wall / n, r.rasterizer / n, r.drawing / n,
                      static_cast<unsigned long long>(r.frames));
        out += line;
        wall += r.wall, rasterizer += r.rasterizer, drawing += r.drawing;
    }
    std::snprintf(line, sizeof(line), "%-40s %9.2f %12.2f %10.2f %8llu\n", "the frame", wall / n,
                  rasterizer / n, drawing / n, static_cast<unsigned long long>(frames_));
    return out + line;
}

}  // namespace Prelk::Gl
