// The movie player with subtitles: a fighter's prologue or ending movie, its sound in the chosen
// language, and its subtitle lines (pictures) shown and hidden by the movie's position through
// the subtitle line display the battle HUD uses too. The subtitle file of the movie and the
// game's language ("movie\<kind>\subtitle\<language>\<code>_E.emz", "_J" with the Japanese
// sound, else the file without a suffix) is an "#EMB" of two entries: the lines' pictures (an
// "#EMB" of textures, in line order) and the timing text, one line per subtitle ("start,end,
// picture index", seconds of the movie), ended by LF or the byte 255. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/subtitle_display.h"

namespace Prelk::Eva {
class EmFile;
class EmRenderView;
}  // namespace Prelk::Eva

namespace Prelk::Movie {

class MovieControlWin32;

class MoviePlayer {
public:
    // Movie kinds.
    static constexpr int32_t kPrologue = 0;
    static constexpr int32_t kEnding = 1;
    // Line states.
    static constexpr int32_t kLineWaiting = 1;
    static constexpr int32_t kLineShown = 2;
    static constexpr int32_t kLineDone = 3;
    // A subtitle line fades in and out over this many frames.
    static constexpr int32_t kLineFadeFrames = 10;

    struct Line {
        int32_t state = kLineWaiting;
        int32_t slot = -1;  // the display slot while shown
        float start = -1.0f;
        float end = -1.0f;
        Game::SubtitleLine record;
    };

    MoviePlayer();
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // Opens the fighter's movie of `kind` with the sound of `audioLanguage` (1 English, 2
    // Japanese, 0 none) at volume x 0.8, and with `subtitles` 1 its subtitle lines. False for a
    // fighter above 43, a kind other than the two, or a movie that does not open (what was made
    // stays until Close).
    bool Open(int32_t fighter, int32_t kind, int32_t audioLanguage, int32_t subtitles, float volume,
              int32_t loop);
    void Play();
    // Stops the movie and takes every line off the screen at once.
    void Stop(int32_t value);
    // Once a frame: the display's fades, then the lines against the movie's position.
    void Update();
    // The movie full screen, then the subtitles over it.
    void Draw(Eva::EmRenderView* view);
    // Seconds played (0 without a movie).
    float GetPosition() const;
    bool IsFinished() const;
    // Frees the lines, the display with its pictures, the subtitle file and the movie control.
    void Close();
    // Frees the line list itself (after Close).
    void FreeSubtitleBuffer();

    // Inspection.
    const Game::SubtitleDisplay* GetDisplay() const { return display_; }
    int32_t GetLineCount() const { return static_cast<int32_t>(lines_.size()); }
    const Line* GetLine(int32_t index) const;
    const std::string& GetMoviePath() const { return moviePath_; }
    // The subtitle file chosen (empty without subtitles).
    const std::string& GetSubtitlePath() const { return subtitlePath_; }
    MovieControlWin32* GetControl() const { return control_; }

    // The lines of a timing text (for tests and the loader): pieces split at LF and 255, each
    // read as "start,end,index"; numbers that do not read stay -1. A piece whose index is not
    // below `pictures` has no picture to show and is left out.
    static std::vector<Line> ParseTiming(const char* text, size_t length, int32_t pictures);

private:
    void LoadSubtitles(const std::string& path);
    void UpdateLines(float position);

    MovieControlWin32* control_ = nullptr;
    Game::SubtitleDisplay* display_ = nullptr;
    Eva::EmFile* file_ = nullptr;
    std::vector<std::unique_ptr<Line>> lines_;
    std::string moviePath_;
    std::string subtitlePath_;
};

}  // namespace Prelk::Movie
