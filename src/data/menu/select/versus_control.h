// The versus screen shown between the selects and the battle, as every mode's versus scene drives
// it: two movies ("VersusBg.gfx" behind, "VersusFg.gfx" in front), the brush-stroke sprites, the
// shared fighter portraits, the players' pictures, the stage and introduction voices, and the
// skip once the battle behind it has loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"
#include "ui/sprite/sprite_controls.h"
#include "ui/user_texture.h"

namespace Prelk::Game {
class UserResource;
}
namespace Prelk::Game::Menu {
class SoundPlayer;
class ICharacter;
}  // namespace Prelk::Game::Menu

namespace Prelk::GameEvents::Versus {

inline constexpr int kCodeBytes = 4;

// Progress states: the opening, skipping allowed, "BTL_READY" sent, finished.
inline constexpr int32_t kProgressStart = 0;
inline constexpr int32_t kProgressSkippable = 1;
inline constexpr int32_t kProgressReady = 2;
inline constexpr int32_t kProgressFinished = 3;

// Flags given to Load.
inline constexpr uint32_t kShowPlayerImages = 0x1;
inline constexpr uint32_t kBonusLayout = 0x4;
inline constexpr uint32_t kOtherIntroVoices = 0x8;
inline constexpr uint32_t kBgm1 = 0x10;
inline constexpr uint32_t kBgm2 = 0x20;
inline constexpr uint32_t kHiddenOpponent = 0x40;
inline constexpr uint32_t kBgm3 = 0x80;
inline constexpr uint32_t kHumanIsPlayer0 = 0x100;
inline constexpr uint32_t kHumanIsPlayer1 = 0x200;

// The sprite container's states.
inline constexpr int32_t kStrokeIdle = 0;
inline constexpr int32_t kStrokeRunning = 1;
inline constexpr int32_t kStrokeDone = 2;
inline constexpr int32_t kStrokeSkip = 3;
inline constexpr int32_t kStrokeFinishing = 4;
// Frames the stroke runs before the battle may be announced as ready.
inline constexpr float kStrokeFrames = 164.0f;

// Sound cues of the versus screen's player.
inline constexpr int32_t kSkipSe = 31;
inline constexpr int32_t kHiddenOpponentPortrait = 45;
// Buttons that skip the screen.
inline constexpr uint32_t kSkipButtons = 0x1000 | 0x10000;

inline constexpr const char* kMovieArchive = "ui\\versus\\versus\\gfx_vrim.emb";
inline constexpr const char* kTextFolder = "ui\\versus\\localize";
inline constexpr const char* kImageFolder = "ui\\versus\\versus";

struct PlayerInfo {
    char fighterCode[kCodeBytes] = {};
    int32_t costume = 0;
    int32_t selection1 = 0;
    int32_t selection2 = 0;
    int32_t edition = 0;  // its low byte is the regulation id
    char16_t name[32] = {};
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    int32_t value3 = 0;
    int32_t value4 = 0;
    int32_t paidContent = 0;
    int32_t value5 = 0;
    int32_t value6 = 0;
    uint32_t value7 = 0;
    int32_t music = 0;
};

struct MatchInfo {
    PlayerInfo player[2];
    char stageCode[kCodeBytes] = {};
    int32_t reserved = 0;
    uint32_t extraFlags = 0;
    // The current versus settings' first four words, when the latest edition is on.
    int32_t settings[4] = {};
};

// The voice channel's one waiting request: a cue asked for while the channel is busy waits for
// it to fall silent, and a later request replaces it.
class VoiceQueue {
public:
    // The cue to play now, or -1 when it has to wait.
    int32_t Request(int32_t cue, bool channelBusy);
    // The waiting cue once the channel is silent (it is then no longer waiting), else -1.
    int32_t Poll(bool channelBusy);
    int32_t GetPending() const { return pending_; }
    void Clear() { pending_ = -1; }

private:
    int32_t pending_ = -1;
};

// The brush stroke: three nodes of the container's package.
class Stroke final : public Game::Sprite::Control {
public:
    Stroke(Game::Sprite::FactoryHandle factory, Game::Sprite::DrawList* list, uint32_t layer);
    ~Stroke() override;
    // 0 while a node is missing; else the nodes go on the list restarted.
    uint32_t Start() override;
    void Stop() override;
    void Update() override {}
    // "vs_stroke", "vs_glare", "vs_spray" (null when the package lacks it).
    Eva::EmSpriteNode* GetNode(int32_t i) const { return nodes_[i].get(); }

private:
    Game::Sprite::NodeHandle nodes_[3];
};

// The stroke animation and its timing.
class SpriteContainer final : public Game::Sprite::ControlContainer {
public:
    SpriteContainer() = default;
    ~SpriteContainer() override;
    SpriteContainer(const SpriteContainer&) = delete;
    SpriteContainer& operator=(const SpriteContainer&) = delete;

    // Starts loading the package's two files.
    void SetFiles(const std::string& layout, const std::string& textures);
    // A package already made (tests and fuzzing).
    void SetFactory(Game::Sprite::FactoryHandle factory) { factory_ = std::move(factory); }
    // True once the stroke is made (or the package failed: then there is no stroke).
    bool Build();
    uint32_t Start() override;
    void Stop() override;
    void Update() override;
    void Draw() const;
    // Deletes the stroke.
    void Clear();

    int32_t GetState() const { return state_; }
    void SetState(int32_t state) { state_ = state; }
    float GetStrokeTime() const { return strokeTime_; }
    bool IsBuilt() const { return built_; }
    const std::string& GetLayoutFile() const { return layoutFile_; }
    const std::string& GetTextureFile() const { return textureFile_; }

private:
    Game::Sprite::FactoryHandle factory_;
    std::string layoutFile_;
    std::string textureFile_;
    Stroke* stroke_ = nullptr;
    uint32_t layer_ = 0xFFFFFFFFu;
    int32_t state_ = kStrokeIdle;
    bool built_ = false;
    bool failureLogged_ = false;
    float strokeTime_ = 0.0f;
};

class Control {
public:
    Control(Game::Menu::SoundPlayer* sound, Game::Menu::ICharacter* portraits,
            Game::UserResource* users = nullptr);
    ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    void Preload();
    // images: the flag, icon and title identifiers of player 0, then of player 1 (may be null).
    void Load(uint32_t flags, const int32_t* images = nullptr);
    bool IsReady();
    void SetupPlayers(const MatchInfo& info);
    void Update();
    void PostUpdate();
    void Render();
    void Stop();
    void Unload();

    int32_t GetProgress() const { return progress_; }
    const MatchInfo& GetMatchInfo() const { return info_; }
    uint32_t GetFlags() const { return flags_; }
    Game::Menu::ICharacter* GetPortraits() const { return portraits_; }
    int32_t GetPendingVoice() const { return voices_.GetPending(); }
    SpriteContainer& GetSprites() { return sprites_; }
    GFx::MovieHandle* GetBackground() { return &background_; }
    GFx::MovieHandle* GetForeground() { return &foreground_; }
    // Movies to show instead of the archive's (tests and fuzzing): IsReady then neither waits
    // for the archive nor makes movies of its own.
    void AdoptMovies(const GFx::MovieHandle& background, const GFx::MovieHandle& foreground);
    // What a movie's callback answers (the movies call them; tests and fuzzing may too).
    GFx::Value Dispatch(bool foreground, const char* name, const GFx::ValueArray& args);

    // Layout kind 0 (ordinary), 1 (bonus stage) or 2 (bonus stage, human as player 1).
    static int32_t LayoutKind(uint32_t flags);
    static std::string LayoutFile(int32_t kind);
    static std::string TextureFile(int32_t kind, const char* languageCode);
    // The mark the movies show for an edition word (its low byte, signed).
    static int32_t EditionMark(int32_t edition);
    // The stage announcement's voice cue; -1 for a code that names no stage 0-29.
    static int32_t StageVoiceCue(const char* stageCode);

private:
    // Makes one movie (the adopted one when given) with its callbacks; false when it cannot be.
    bool MakeMovie(bool foreground, const GFx::MovieHandle* adopted,
                   const GFx::FileTableHandle& table);
    bool ImagesReady() const;
    void RequestVoice(int32_t cue);
    void SendPlayer(int32_t side);

    GFx::MovieHandle background_;
    GFx::MovieHandle foreground_;
    GFx::MovieHandle adoptedBackground_;
    GFx::MovieHandle adoptedForeground_;
    Game::FlashResource resource_;
    MatchInfo info_;
    int32_t progress_ = kProgressStart;
    uint32_t flags_ = 0;
    Game::UserTextureHandle images_[6];
    Game::Menu::SoundPlayer* sound_;
    Game::Menu::ICharacter* portraits_;
    Game::UserResource* users_;
    SpriteContainer sprites_;
    bool requested_ = false;
    bool soundTaken_ = false;
    bool backgroundLoaded_ = false;
    bool foregroundLoaded_ = false;
    bool failureLogged_ = false;
    VoiceQueue voices_;
};

}  // namespace Prelk::GameEvents::Versus
