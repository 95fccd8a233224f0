// The movie player with subtitles.
#include "video/movie_player.h"

#include <charconv>
#include <cstdio>
#include <new>

#include "data/tables/fighter_table.h"
#include "engine/em_file.h"
#include "engine/em_file_stream.h"
#include "engine/em_file_system.h"
#include "platform/afx_display.h"
#include "platform/afx_system.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_bundle.h"
#include "ui/ui_language.h"
#include "video/movie_control_win32.h"

namespace Prelk::Movie {

namespace {

// The highest fighter number accepted, itself included.
constexpr int32_t kLastFighter = 43;
// The movie plays a little below the volume it is given: the subtitled movies are mixed louder.
constexpr float kVolumeShare = 0.8f;
constexpr uint32_t kSubtitleFileFlags = Eva::kEmFileDetectCompression;
// Where the lines sit: the middle of the screen's width, near its bottom (higher when the
// picture is letterboxed).
constexpr float kAnchorX = 0.5f;
constexpr float kAnchorY = 0.91f;
constexpr float kAnchorYLetterboxed = 0.85f;

// Tells whether a file can be opened, by opening it for reading and closing it again. The stream
// belongs to this function, and its error is read before it is closed.
bool FileAnswers(const std::string& path) {
    // A missing file comes back as a stream holding its error.
    Eva::IEmFileStream* stream = Eva::EmFileOpen(path.c_str(), Eva::kEmFileOpenRead, 0, nullptr);
    if (stream == nullptr) return false;
    const bool found = !stream->HasError();
    stream->Close();
    delete stream;
    return found;
}

// Reads a number of the timing text: the C locale's form, whatever locale the program has.
template <typename T>
const char* ReadNumber(const char* at, const char* end, T* out) {
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    // from_chars takes neither leading blanks nor a plus sign, so both are stepped over by hand.
    if (at < end && *at == '+') ++at;
    const auto result = std::from_chars(at, end, *out);
    // On failure from_chars leaves the output as it was, which is how the caller's -1 survives; on
    // success the pointer just past the number lets the caller look for the comma.
    return result.ec == std::errc() ? result.ptr : nullptr;
}

MoviePlayer::Line ReadLine(const char* at, const char* end) {
    MoviePlayer::Line line;
    float start = -1.0f;
    float stop = -1.0f;
    int32_t index = -1;
    // As a scan of "%f,%f,%d": what reads is kept, the first value that does not ends it.
    const char* p = ReadNumber(at, end, &start);
    // For "0,1" the start and end are read but the index stays -1, and ParseTiming then drops the
    // line.
    if (p != nullptr && p < end && *p == ',') {
        p = ReadNumber(p + 1, end, &stop);
        if (p != nullptr && p < end && *p == ',') ReadNumber(p + 1, end, &index);
    }
    line.start = start;
    line.end = stop;
    line.record.index = index;
    // No length in frames is set here: UpdateLines ends the line by the movie's position.
    line.record.shownFrames = -1;
    line.record.fadeInFrames = MoviePlayer::kLineFadeFrames;
    line.record.fadeOutFrames = MoviePlayer::kLineFadeFrames;
    return line;
}

}  // namespace

MoviePlayer::MoviePlayer() = default;

MoviePlayer::~MoviePlayer() {
    Close();
}

// The control and the display are made once and reused by a later Open. A bad fighter or kind
// returns with both still in place, while a movie that fails to open goes through Close and frees
// everything.
bool MoviePlayer::Open(int32_t fighter, int32_t kind, int32_t audioLanguage, int32_t subtitles,
                       float volume, int32_t loop) {
    if (control_ == nullptr) control_ = MovieControlWin32::Create();
    if (display_ == nullptr) display_ = new (std::nothrow) Game::SubtitleDisplay();
    if (control_ == nullptr || display_ == nullptr) return false;
    // The unsigned compare refuses negative numbers too: -1 becomes 4294967295, which is above 43.
    if (static_cast<uint32_t>(fighter) > kLastFighter || (kind != kPrologue && kind != kEnding))
        return false;
    const char* kindName = kind == kPrologue ? "prologue" : "ending";
    const char* code = Game::GetFighterCode(fighter);
    const char* language = Game::GetUiLanguageCode();
    if (code == nullptr || language == nullptr) return false;
    moviePath_ = std::string("movie\\") + kindName + "\\" + code + ".wmv";
    const std::string folder = std::string("movie\\") + kindName + "\\subtitle\\" + language + "\\";
    // Every sound choice but 2 takes the "_E" name, no sound included. The plain name used as the
    // fallback is not tested here; if it is missing too, LoadSubtitles finds that out.
    std::string subtitlePath = folder + code + (audioLanguage == 2 ? "_J" : "_E") + ".emz";
    if (!FileAnswers(subtitlePath)) subtitlePath = folder + code + ".emz";
    if (control_->Open(moviePath_.c_str(), audioLanguage, volume * kVolumeShare, 0, 0, 1280, 720,
                       loop) != 0) {
        Close();
        return false;
    }
    // The result stays true whatever happens to the subtitles, since the movie can play without
    // them.
    if (subtitles == 1) LoadSubtitles(subtitlePath);
    return true;
}

// Fills the line list from the bundle, and on any failure returns early with the list empty. It
// uses the display without a check, so Open must have made it first.
void MoviePlayer::LoadSubtitles(const std::string& path) {
    // A second Open's subtitles replace the first one's.
    lines_.clear();
    if (file_ != nullptr) file_->Release();
    subtitlePath_ = path;
    file_ = Eva::EmFile::Create(__FILE__, __LINE__);
    if (file_ == nullptr) return;
    // A file that cannot be read leaves the movie without subtitles.
    if (file_->Load(path.c_str(), kSubtitleFileFlags, nullptr, 0) != 1 || file_->GetData() == nullptr ||
        file_->GetSize() <= 0)
        return;
    Eva::EmBundleView archive;
    if (!archive.Open(file_->GetData(), static_cast<size_t>(file_->GetSize()))) return;
    const uint8_t* pictures = nullptr;
    uint32_t picturesSize = 0;
    if (!archive.GetEntry(0, &pictures, &picturesSize) || pictures == nullptr ||
        display_->BindTextures(pictures, picturesSize) != 0)
        return;
    Afx::System* system = Afx::System::GetInstance();
    // Without a display system the higher, letterboxed anchor is taken.
    const bool wide = system != nullptr && system->GetAspectMode() == Afx::kAspect16x9;
    display_->SetAnchor(kAnchorX, wide ? kAnchorY : kAnchorYLetterboxed);
    const uint8_t* timing = nullptr;
    uint32_t timingSize = 0;
    // A bundle with pictures but no timing entry ends here, with the textures bound and no lines.
    if (archive.GetCount() < 2 || !archive.GetEntry(1, &timing, &timingSize) || timing == nullptr)
        return;
    const Eva::EmTextureList* list = display_->GetTextures();
    // Without a texture list the count is 0, so ParseTiming keeps no line and the loop below never
    // touches the null list.
    const int32_t count = list != nullptr ? list->GetCount() : 0;
    for (const Line& parsed :
         ParseTiming(reinterpret_cast<const char*>(timing), timingSize, count)) {
        // Each line has its own allocation, so pointers from GetLine stay good while the list
        // grows.
        auto line = std::make_unique<Line>(parsed);
        // Centred on the anchor: half the picture's height up.
        line->record.yOffset = -static_cast<float>(list->GetHeight(line->record.index)) / 2.0f;
        lines_.push_back(std::move(line));
    }
}

// Lines come back in the order of the text, not sorted by time. An index must be below the picture
// count because LoadSubtitles looks up the picture's height with it.
std::vector<MoviePlayer::Line> MoviePlayer::ParseTiming(const char* text, size_t length,
                                                        int32_t pictures) {
    std::vector<Line> lines;
    if (text == nullptr) return lines;
    const char* end = text + length;
    const char* piece = text;
    // Every piece counts, the last one too when no separator ends it.
    for (const char* at = text; at <= end; ++at) {
        // The end of the text acts as a separator, and testing for it first keeps the byte there
        // from being read. The cast is needed because a signed char holds byte 255 as -1.
        if (at < end && *at != '\n' && static_cast<unsigned char>(*at) != 255) continue;
        // Two separators in a row leave an empty piece, which is skipped.
        if (at > piece) {
            Line line = ReadLine(piece, at);
            if (line.record.index >= 0 && line.record.index < pictures) lines.push_back(line);
        }
        piece = at + 1;
    }
    return lines;
}

void MoviePlayer::Play() {
    if (control_ != nullptr) control_->Play();
}

// The lines keep their states, so a later Play does not show again those already shown.
void MoviePlayer::Stop(int32_t) {
    if (control_ != nullptr) control_->Stop();
    if (display_ != nullptr) display_->Clear();
}

void MoviePlayer::Update() {
    // The fades run first, so a slot whose fade-out has just ended can take a waiting line in this
    // same update.
    if (display_ != nullptr) display_->Update();
    UpdateLines(GetPosition());
}

// A line goes from waiting to shown to done and never back, so a looping movie shows it only in
// the first round.
void MoviePlayer::UpdateLines(float position) {
    if (display_ == nullptr) return;
    for (const std::unique_ptr<Line>& line : lines_) {
        if (line->state == kLineWaiting && position >= line->start) {
            // The first free slot takes it; with none free it waits for the next frame.
            for (int32_t slot = 0; slot < Game::SubtitleDisplay::kSlotCount; ++slot) {
                // ShowLine answers 0 when the slot did not take the line, and the next one is
                // tried.
                if (display_->ShowLine(slot, line->record) == 0) continue;
                line->slot = slot;
                line->state = kLineShown;
                break;
            }
        } else if (line->state == kLineShown && position >= line->end) {
            display_->HideLine(line->slot);
            line->state = kLineDone;
        }
    }
}

void MoviePlayer::Draw(Eva::EmRenderView* view) {
    if (control_ != nullptr) control_->Draw(view, true);
    if (display_ != nullptr) display_->Render();
}

float MoviePlayer::GetPosition() const {
    return control_ != nullptr ? static_cast<float>(control_->GetPosition()) : 0.0f;
}

// After a failed Open there is no control and this stays false, so a caller waiting for the end
// must go by Open's result.
bool MoviePlayer::IsFinished() const {
    return control_ != nullptr && control_->IsEnd();
}

// Can be called again at any time, as each pointer is cleared once freed; a failed Open and the
// destructor both come here.
void MoviePlayer::Close() {
    lines_.clear();
    // The display goes before the file whose data its textures were bound from.
    if (display_ != nullptr) {
        display_->Destroy();
        delete display_;
        display_ = nullptr;
    }
    if (file_ != nullptr) {
        file_->Release();
        file_ = nullptr;
    }
    if (control_ != nullptr) {
        control_->Destroy();
        control_ = nullptr;
    }
}

void MoviePlayer::FreeSubtitleBuffer() {
    lines_.clear();
    // Clearing keeps the vector's capacity; this asks for that memory back as well.
    lines_.shrink_to_fit();
}

// The pointer is good until the lines are cleared by Close, FreeSubtitleBuffer or the next
// subtitle load.
const MoviePlayer::Line* MoviePlayer::GetLine(int32_t index) const {
    if (index < 0 || index >= GetLineCount()) return nullptr;
    return lines_[static_cast<size_t>(index)].get();
}

}  // namespace Prelk::Movie
