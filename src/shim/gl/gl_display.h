// The real display: SDL's video with one window per game window and an OpenGL 3.3 core device
// behind the graphics-device stand-in. Installing it makes every window the game creates a real
// window whose events arrive as window messages, and every device draw on OpenGL; the screenshot
// requests write frames as PNG files, counted from the moment the game starts their clock or from
// the first start of the scene they name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

namespace Prelk::Gl {

struct Screenshot {
    // The frame presented after the clock started, counted from 1; with a scene, after that
    // scene first started.
    uint64_t frame = 0;
    std::string path;
    std::string scene;  // empty: the clock of the first battle
    bool nextFrame = false;  // due at the next present, whatever the clocks say
};

struct DisplayOptions {
    // No display attached: SDL's offscreen video draws into memory.
    bool offscreen = false;
    std::vector<Screenshot> screenshots;
};

// Starts SDL's video (offscreen when asked, or when no DISPLAY or WAYLAND_DISPLAY is set) and
// installs the windows and the device backend. False, with the reason, when no GL 3.3 core
// context can be made here.
bool InstallDisplay(const DisplayOptions& options, std::string* error);
// Puts the virtual windows and the recorder alone back and ends SDL's video.
void UninstallDisplay();
bool IsDisplayInstalled();

// The SDL window behind a game window (null for none).
SDL_Window* FindSdlWindow(uintptr_t gameWindow);

// The game window behind an SDL window id; an id of no window (events pushed by a program,
// which carry 0) gives the first game window. 0 when there is none.
uintptr_t FindGameWindow(uint32_t sdlWindowId);

// Events the window messages do not carry (keys, pads, text) reach the sinks as SDL gives them,
// before they become messages; the input stand-ins read the real devices through them.
using EventSink = std::function<void(const SDL_Event& event)>;
int32_t AddEventSink(EventSink sink);
void RemoveEventSink(int32_t id);

// Starts counting the screenshots' frames: frame 1 is the next frame presented. Only the first
// call counts; until one comes no screenshot is written.
void StartScreenshotClock();
// A scene started: the screenshots named after it count their frames from the next frame
// presented, if it is the scene's first start.
void NoteSceneStarted(const std::string& name);
// Writes the next frame presented to path as a PNG. False, with the reason, when no display is
// installed (a headless run draws nothing).
bool RequestNextFrameScreenshot(const std::string& path, std::string* why);
// The screenshots due at this present (the device's present count), taken off the list.
void TakeScreenshotsDue(uint64_t presentedFrame, std::vector<Screenshot>* due);

}  // namespace Prelk::Gl
