// The versus screen.
#include "data/menu/select/versus_control.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/menu/menu_hooks.h"
#include "data/menu/menu_resources.h"
#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"
#include "engine/em_random.h"
#include "input/pad_system.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_render_system.h"
#include "ui/display_queries.h"
#include "ui/gfx_manager.h"
#include "ui/movie_functions.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_renderer.h"
#include "ui/ui_language.h"
#include "ui/user_resource.h"

namespace Prelk::GameEvents::Versus {

namespace {

constexpr const char* kStrokeNodes[3] = {"vs_stroke", "vs_glare", "vs_spray"};
// Stroke and glare share layer 1 and the spray has layer 2, because SpriteContainer::Draw renders
// the two layers separately, each under its own sort key.
constexpr uint32_t kStrokeLayers[3] = {1, 1, 2};
// Each node's draw mode: the flags word its sprite filter reads (bit 0 the program that also
// writes the second target, bit 1 that target's blend) and the filter's outline texture, a
// number in the stroke's texture list.
struct DrawMode {
    uint32_t flags;
    int32_t texture;
};
// In the order of kStrokeNodes, so only "vs_glare" gets both bits (flags 3), and the spray takes
// texture 2 where the other two take 3.
constexpr DrawMode kStrokeModes[3] = {{1, 3}, {3, 3}, {1, 2}};
constexpr const char* kBackgroundMovie = "VersusBg.gfx";
constexpr const char* kForegroundMovie = "VersusFg.gfx";
constexpr int32_t kBackgroundSlot = 1;
constexpr int32_t kForegroundSlot = 2;
constexpr uint32_t kBackgroundKey = 0x5000001;
constexpr uint32_t kForegroundKey = 0x17000001;
constexpr float kMovieStep = 1.0f / 60.0f;
constexpr int16_t kStrokeStartFrame = 120;
constexpr int16_t kStrokeSkipFrame = 285;
// Flag, icon, title for side 0, then for side 1: index side * 3 + kind. Load fills images_ in the
// same order, and SetupPlayers pairs the two arrays by index, so they must change together.
constexpr const char* kImageNames[6] = {"player_flag0", "player_icon0", "player_title0",
                                        "player_flag1", "player_icon1", "player_title1"};
// Cues of the background movie's sound requests.
constexpr int32_t kRequestCues[7] = {0, 24, 1, 2, 25, 31, 26};
// These two entries of kRequestCues are not played as effects. Request 3 reads cue 2 and becomes
// the stage's voice; request 6 reads cue 26 and becomes an intro voice.
constexpr int32_t kStageVoiceRequest = 2;
constexpr int32_t kIntroVoiceRequest = 26;
constexpr uint32_t kValueLimit = 100000000;

// The players keep these words until they restart, so the mode is set after the node restarts.
void SetDrawMode(Eva::EmSpriteNode* node, const DrawMode& mode) {
    // A node without a player is passed over, but its children are still visited, so the mode
    // reaches the whole subtree.
    if (Eva::EmSpriteActionPlayer* player = node->GetPlayer()) {
        Eva::EmSpriteCallbackParams* params = player->GetCallbackParams();
        params->flags = mode.flags;
        params->words[0] = mode.texture;
    }
    for (int32_t i = 0; i < node->GetChildCount(); ++i) SetDrawMode(node->GetChild(i), mode);
}

void Log(const char* what) {
    std::printf("versus screen: %s\n", what);
    std::fflush(stdout);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// VoiceQueue

int32_t VoiceQueue::Request(int32_t cue, bool channelBusy) {
    // There is one waiting place: a request made while the channel is busy replaces the one
    // already waiting. -1 tells the caller to play nothing now; Poll hands the cue out later.
    if (!channelBusy) return cue;
    pending_ = cue;
    return -1;
}

// Gives the waiting cue once, when the channel is free, and -1 otherwise. The place is emptied
// before returning, so the same cue is not played again on the next frame.
int32_t VoiceQueue::Poll(bool channelBusy) {
    if (pending_ < 0 || channelBusy) return -1;
    const int32_t cue = pending_;
    pending_ = -1;
    return cue;
}

// ---------------------------------------------------------------------------------------------
// Stroke

Stroke::Stroke(Game::Sprite::FactoryHandle factory, Game::Sprite::DrawList* list, uint32_t layer)
    : Control(std::move(factory), list, layer) {
    for (int i = 0; i < 3; ++i) nodes_[i] = CreateNode(kStrokeNodes[i]);
}

Stroke::~Stroke() {
    Stroke::Stop();
}

uint32_t Stroke::Start() {
    Game::Sprite::DrawList* list = GetDrawList();
    if (list == nullptr) return 0;
    // All three nodes are checked before the first is added, so the stroke is shown whole or not
    // at all; 0 reports that nothing started.
    for (const auto& node : nodes_)
        if (node == nullptr) return 0;
    for (int i = 0; i < 3; ++i) {
        nodes_[i]->Restart();
        list->Add(nodes_[i], kStrokeLayers[i], 0);
        SetDrawMode(nodes_[i].get(), kStrokeModes[i]);
    }
    Control::Start();
    return 1;
}

void Stroke::Stop() {
    if (Game::Sprite::DrawList* list = GetDrawList())
        for (const auto& node : nodes_)
            if (node != nullptr) list->Remove(node.get());
    Control::Stop();
}

// ---------------------------------------------------------------------------------------------
// SpriteContainer

SpriteContainer::~SpriteContainer() {
    Clear();
}

void SpriteContainer::SetFiles(const std::string& layout, const std::string& textures) {
    layoutFile_ = layout;
    textureFile_ = textures;
    // The factory is made on the first call only. A later call changes just the stored names,
    // which Build uses in its log line.
    if (factory_ != nullptr) return;
    factory_ = std::make_shared<Game::Sprite::Factory>(
        std::make_shared<Game::Sprite::SpriteResource>(layout.c_str()),
        std::make_shared<Game::Sprite::TextureResource>(textures.c_str()));
}

// Polled from Control::IsReady: false means ask again, true means there is nothing more to wait
// for. A failed package also gives true, with stroke_ left null, so users of stroke_ must test it.
bool SpriteContainer::Build() {
    if (built_) return true;
    if (factory_ == nullptr) return false;
    if (factory_->IsError()) {
        // The screen goes on without its stroke.
        if (!failureLogged_) Log(("the stroke's package " + layoutFile_ + " did not load").c_str());
        failureLogged_ = true;
        built_ = true;
        return true;
    }
    if (!factory_->IsReady()) return false;
    // stroke_ is only a shortcut to the child handed to AddChild. Clear therefore nulls it
    // together with dropping the children, and resets built_ so that Build can make a new one.
    stroke_ = new Stroke(factory_, GetDrawList(), layer_);
    AddChild(stroke_);
    built_ = true;
    return true;
}

void SpriteContainer::Clear() {
    ControlContainer::Stop();
    ClearChildren(true);
    stroke_ = nullptr;
    built_ = false;
}

// Called when the foreground movie asks for the stroke. The state becomes running even if no
// stroke was built: Update still counts the time to kStrokeFrames, and PostUpdate waits for the
// done state that follows before it signals that the battle is ready.
uint32_t SpriteContainer::Start() {
    MarkStarted();
    if (stroke_ != nullptr) stroke_->Start();
    if (Game::Sprite::DrawList* list = GetDrawList())
        list->SetFrameFrames(kStrokeStartFrame, 0, Eva::kEmSpriteLayerEvery);
    state_ = kStrokeRunning;
    return 1;
}

void SpriteContainer::Stop() {
    ControlContainer::Stop();
    ClearStarted();
}

void SpriteContainer::Update() {
    if (!IsStarted() || state_ == kStrokeIdle || state_ == kStrokeDone) return;
    Game::Sprite::DrawList* list = GetDrawList();
    // The skip state lasts one update: it jumps the list to frame 285 and passes on to finishing.
    // Finishing has no time limit here, so the sprites keep advancing; only the running state
    // leads to done.
    if (state_ == kStrokeSkip) {
        if (list != nullptr) list->SetFrameFrames(kStrokeSkipFrame, 0, Eva::kEmSpriteLayerEvery);
        state_ = kStrokeFinishing;
    } else if (state_ == kStrokeRunning) {
        const Eva::EmSpriteRenderer* renderer = Eva::EmSpriteRenderer::GetInstance();
        const int32_t step = renderer != nullptr ? renderer->GetFrameStepFixed() : 0x10000;
        // The step is 16.16 fixed point, so 0x10000 counts as one frame and 0x8000 as half a
        // frame. Without a renderer each update counts as one whole frame.
        strokeTime_ += static_cast<float>(step) / 65536.0f;
        if (strokeTime_ >= kStrokeFrames) state_ = kStrokeDone;
    }
    ControlContainer::Update();
    if (list != nullptr) list->Update(0, Eva::kEmSpriteLayerEvery);
}

void SpriteContainer::Draw() const {
    Game::Sprite::DrawList* list = GetDrawList();
    Eva::EmRenderSystem* system = Eva::EmRenderSystem::GetInstance();
    Eva::EmRenderView* view = system != nullptr ? system->GetRenderView() : nullptr;
    if (list == nullptr || view == nullptr || list->GetCount() == 0) return;
    Eva::EmRenderState* state = view->GetRenderState();
    // The key is saved here and put back at the end. Each change needs ApplySortKey to take
    // effect, the final pop included, or what is drawn next would still use the stroke's key.
    state->PushSortKey();
    // The spray under the portraits' frame, the stroke and glare over them (and over the
    // fade once the screen finishes).
    state->SetSortKeyParts(0, 5, 0, 1);
    state->ApplySortKey();
    list->Render(view, 2, Eva::kEmSpriteLayerShares, 0);
    state->SetSortKeyParts(0, 23, 0, state_ == kStrokeFinishing ? 2 : 0);
    state->ApplySortKey();
    list->Render(view, 1, Eva::kEmSpriteLayerShares, 0);
    state->PopSortKey();
    state->ApplySortKey();
}

// ---------------------------------------------------------------------------------------------
// Control

Control::Control(Game::Menu::SoundPlayer* sound, Game::Menu::ICharacter* portraits,
                 Game::UserResource* users)
    : sound_(sound), portraits_(portraits), users_(users) {}

Control::~Control() {
    Unload();
}

// Picks the package: 0 is the normal layout, 1 the bonus one, 2 the bonus one reversed for a human
// on side 1. Without kBonusLayout the human's side does not matter.
int32_t Control::LayoutKind(uint32_t flags) {
    if ((flags & kBonusLayout) == 0) return 0;
    return (flags & kHumanIsPlayer1) != 0 ? 2 : 1;
}

std::string Control::LayoutFile(int32_t kind) {
    static constexpr const char* kLayouts[3] = {"vs.ems.emz", "vs_bonus.ems.emz",
                                                "vs_bonus_rev.ems.emz"};
    // A kind outside the table is clamped to its nearest end: -1 gives "vs.ems.emz", 5 gives
    // "vs_bonus_rev.ems.emz".
    return std::string("ui\\versus\\") + kLayouts[std::clamp(kind, 0, 2)];
}

// The normal layout has one texture package for every language. Both bonus kinds share one per
// language, in a folder named by the code; a null or empty code falls back to "ENG".
std::string Control::TextureFile(int32_t kind, const char* languageCode) {
    if (kind == 0) return "ui\\versus\\vs.tex.emz";
    const char* code = languageCode != nullptr && languageCode[0] != '\0' ? languageCode : "ENG";
    return std::string("ui\\versus\\localize\\") + code + "\\vs_bonus.tex.emz";
}

int32_t Control::EditionMark(int32_t edition) {
    // Only the low byte counts, read as signed: 0x103 is taken as 3 and gives mark 3, while 0xFF
    // becomes -1 and gives the default 5.
    switch (static_cast<int8_t>(edition & 0xFF)) {
        case 7: case 9: case 11: case 13: case 15: return 0;
        case 1: return 1;
        case 2: return 2;
        case 3: case 4: return 3;
        case 6: case 16: return 4;
        default: return 5;
    }
}

// Stages 0 to 21 map to cues 2 to 23, stages 22 and 23 share cue 33, and 24 to 29 map to 41 to 46.
// An unknown code gives -1, which Dispatch takes as no voice.
int32_t Control::StageVoiceCue(const char* stageCode) {
    const int32_t stage = Game::FindStageByCode(stageCode);
    if (stage < 0 || stage > 29) return -1;
    if (stage == 22 || stage == 23) return 33;
    return stage < 24 ? stage + 2 : stage + 17;
}

void Control::Preload() {
    resource_.AddLocalizedTextTable(kTextFolder, "versus_tu03.m4s");
    // An adopted foreground movie means the archive is not requested, so AdoptMovies has to come
    // before Preload or Load.
    if (!adoptedForeground_.IsValid())
        resource_.Load(kMovieArchive, kTextFolder, "versus.m4s", kImageFolder);
    // soundTaken_ pairs this Acquire with the one Release in Unload, however often either method
    // is called.
    if (sound_ != nullptr && !soundTaken_) {
        sound_->Acquire();
        soundTaken_ = true;
    }
    requested_ = true;
}

// images holds six ids, three for each side in the order flag, icon, title; side 1 reads images[3]
// to images[5]. Calling Preload beforehand is optional, since it is run here if it has not been.
void Control::Load(uint32_t flags, const int32_t* images) {
    flags_ = flags;
    if (!requested_) Preload();
    const int32_t kind = LayoutKind(flags);
    sprites_.SetFiles(LayoutFile(kind), TextureFile(kind, Game::GetUiLanguageCode()));
    if ((flags & kShowPlayerImages) == 0 || images == nullptr || users_ == nullptr) return;
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t* ids = images + side * 3;
        users_->GetFlagTexture(&images_[side * 3], ids[0]);
        users_->GetIconTexture(&images_[side * 3 + 1], ids[1], true);
        users_->GetTitleTexture(&images_[side * 3 + 2], ids[2], true);
    }
}

void Control::AdoptMovies(const GFx::MovieHandle& background, const GFx::MovieHandle& foreground) {
    adoptedBackground_ = background;
    adoptedForeground_ = foreground;
}

bool Control::ImagesReady() const {
    // A picture that failed counts as settled, so it cannot hold up the screen; SetupPlayers later
    // passes over it because it is not ready.
    for (const auto& image : images_)
        if (image != nullptr && !image->IsReady() && !image->HasFailed()) return false;
    return true;
}

bool Control::MakeMovie(bool foreground, const GFx::MovieHandle* adopted,
                        const GFx::FileTableHandle& table) {
    static constexpr const char* kBackgroundCallbacks[] = {"REQUEST_SE", "LOAD_COMPLETE"};
    static constexpr const char* kForegroundCallbacks[] = {
        "START_STROKE", "ACTOR_FRAMEIN", "SKIP_CHECK",   "FADE_OUT",
        "NEXT_EVENT",   "UPDATE_IMAGE",  "LOAD_COMPLETE"};
    GFx::MovieHandle& movie = foreground ? foreground_ : background_;
    if (adopted != nullptr) {
        movie = *adopted;
    } else {
        GFx::Manager::GetInstance()->CreateMovie(
            &movie, foreground ? kForegroundMovie : kBackgroundMovie, table, nullptr,
            foreground ? kForegroundSlot : kBackgroundSlot);
    }
    if (!movie.IsValid()) return false;
    Game::SendLanguageToMovie(&movie);
    if (foreground && adopted == nullptr) {
        GFx::TranslationHandle translation;
        resource_.GetTranslation(&translation);
        Game::SetMovieTranslation(&movie, &translation);
    }
    const auto add = [this, &movie, foreground](const char* name) {
        // The callback keeps the name as a bare pointer. That holds because the names are string
        // literals in static arrays; a temporary string must not be passed to add.
        movie.AddCallback(name, [this, name, foreground](const GFx::ValueArray& args) {
            return Dispatch(foreground, name, args);
        });
    };
    if (foreground) {
        for (const char* name : kForegroundCallbacks) add(name);
    } else {
        for (const char* name : kBackgroundCallbacks) add(name);
    }
    // The callbacks are in place before this first advance, so a call the movie makes during it,
    // such as LOAD_COMPLETE, already reaches Dispatch.
    movie.Advance(0.0f);
    return true;
}

// Meant to be polled until true; each call goes as far as the loads allow. True can also mean that
// the screen was given up, in which case progress_ is finished and the movies may be invalid.
bool Control::IsReady() {
    if (progress_ == kProgressFinished) return true;
    if (!ImagesReady()) return false;
    // A null sound player counts as loaded.
    if (sound_ != nullptr && !sound_->IsLoaded()) return false;
    if (!sprites_.Build()) return false;
    const bool adopted = adoptedBackground_.IsValid() && adoptedForeground_.IsValid();
    if (!adopted) {
        if (resource_.HasFailed()) {
            // Nothing to show: the screen ends, and the scene goes on to the battle.
            if (!failureLogged_) Log("the movie archive did not load; the screen is skipped");
            failureLogged_ = true;
            progress_ = kProgressFinished;
            return true;
        }
        if (!resource_.IsLoaded()) return false;
    }
    GFx::FileTableHandle table;
    if (!adopted) resource_.GetFileTable(&table);
    // A movie that cannot be made from the archive once it has loaded never will be: the
    // screen ends, as one whose archive did not load.
    const auto cannotMake = [this](const char* movie) {
        if (!failureLogged_) {
            Log((std::string("the movie archive ") + kMovieArchive + " holds no " + movie +
                 " that can be made; the screen is skipped")
                    .c_str());
        }
        failureLogged_ = true;
        progress_ = kProgressFinished;
        return true;
    };
    // The validity tests keep a movie made by an earlier poll, so repeated calls do not make it
    // again.
    if (!background_.IsValid() &&
        !MakeMovie(false, adopted ? &adoptedBackground_ : nullptr, table))
        return cannotMake(kBackgroundMovie);
    if (!foreground_.IsValid() && !MakeMovie(true, adopted ? &adoptedForeground_ : nullptr, table))
        return cannotMake(kForegroundMovie);
    // Both movies must have called LOAD_COMPLETE. Until then each poll moves them on one sixtieth
    // of a second, and a flag set by that advance is noticed on the next poll.
    if (backgroundLoaded_ && foregroundLoaded_) return true;
    background_.Advance(kMovieStep);
    foreground_.Advance(kMovieStep);
    return false;
}

GFx::Value Control::Dispatch(bool foreground, const char* name, const GFx::ValueArray& args) {
    const auto is = [name](const char* what) { return std::strcmp(name, what) == 0; };
    // Handled before the split because both movies send it; every other name belongs to one movie
    // only.
    if (is("LOAD_COMPLETE")) {
        (foreground ? foregroundLoaded_ : backgroundLoaded_) = true;
        return GFx::Value::Number(1.0);
    }
    if (!foreground) {
        if (!is("REQUEST_SE")) return GFx::Value();
        int32_t n = -1;
        if (!Game::MovieArgToInt(args, 0, &n) || n < 0 || n > 6)
            return GFx::Value("error request sound.");
        int32_t cue = kRequestCues[n];
        // The bonus layout has its own sounds: request 4 plays 32 instead of 25, and request 5
        // plays 34 instead of 31.
        if ((flags_ & kBonusLayout) != 0 && cue == 25) cue = 32;
        if ((flags_ & kBonusLayout) != 0 && cue == 31) cue = 34;
        if (cue == kStageVoiceRequest) {
            const int32_t voice = StageVoiceCue(info_.stageCode);
            if (voice >= 0) RequestVoice(voice);
        } else if (cue == kIntroVoiceRequest) {
            if ((flags_ & kBonusLayout) == 0) {
                const int32_t base = (flags_ & kOtherIntroVoices) != 0 ? 26 : 35;
                RequestVoice(Eva::EmRandom::GetInstance().NextBelow(5) + base);
            }
        } else if (sound_ != nullptr) {
            sound_->PlaySe(cue);
        }
        return GFx::Value("request sound external interface.");
    }
    if (is("START_STROKE")) {
        sprites_.Start();
        return GFx::Value("stroke external interface.");
    }
    if (is("ACTOR_FRAMEIN")) return GFx::Value("framein external interface.");
    if (is("SKIP_CHECK")) {
        // Skipping is only opened from the start stage, so a late request cannot take a ready or
        // finished screen back.
        if (progress_ <= kProgressStart) progress_ = kProgressSkippable;
        return GFx::Value("start skip external interface.");
    }
    if (is("FADE_OUT")) {
        sprites_.SetState(kStrokeFinishing);
        return GFx::Value("fadeout external interface.");
    }
    if (is("NEXT_EVENT")) {
        if (portraits_ != nullptr) {
            portraits_->SetVisible(false, 0);
            portraits_->SetVisible(false, 1);
        }
        progress_ = kProgressFinished;
        return GFx::Value("next event external interface.");
    }
    if (is("UPDATE_IMAGE")) {
        if (portraits_ == nullptr) return GFx::Value("error update image external interface.");
        int32_t side = -1;
        if (!Game::MovieArgToInt(args, 0, &side) || side < 0 || side > 1)
            return GFx::Value("error update image external interface.");
        float x = 0.0f;
        float y = 0.0f;
        float percent = 0.0f;
        // A position or alpha no number can stand for hides the image where it is.
        const bool placed = Game::MovieArgToFloat(args, 1, &x) && Game::MovieArgToFloat(args, 2, &y);
        // The image is shown only if position and percent can all be read. If just the percent is
        // bad, the image still moves but gets alpha 0.
        const bool shown = Game::MovieArgToFloat(args, 3, &percent) && placed;
        if (Game::IsWideScreen()) y -= 120.0f;
        // Percent to a byte: 50 gives 127.5 and is cut to 127, 150 gives 382.5 and is capped at
        // 255, and a negative value gives 0.
        const float scaled = std::max(0.0f, percent * 0.01f * 255.0f);
        const uint32_t alpha = shown ? std::min<uint32_t>(255, static_cast<uint32_t>(scaled)) : 0;
        if (placed) {
            const float rect[4] = {x, y, 0.0f, 0.0f};
            portraits_->SetRect(rect, side, 1);
        }
        // Alpha goes in the top byte over white: 127 gives 0x7FFFFFFF.
        portraits_->SetColor((alpha << 24) | 0xFFFFFFu, side, 1);
        return GFx::Value("update image external interface.");
    }
    return GFx::Value();
}

void Control::RequestVoice(int32_t cue) {
    if (sound_ == nullptr) return;
    // A free channel plays the cue at once; otherwise it waits in voices_ until Update finds the
    // channel free.
    const int32_t now = voices_.Request(cue, sound_->IsVoicePlaying());
    if (now >= 0) sound_->PlayVoice(now);
}

void Control::SendPlayer(int32_t side) {
    const PlayerInfo& p = info_.player[side];
    std::u16string name;
    for (char16_t c : p.name) {
        if (c == 0) break;
        name.push_back(c);
    }
    char data[64];
    // The buffer is ample: two ints of up to 11 characters, two commas, "PAID_DLC2" and the
    // terminator take 34 bytes.
    std::snprintf(data, sizeof data, "%d,%d,%s", p.value3, p.value4,
                  p.paidContent != 0 ? "PAID_DLC2" : "NONE");
    // 99999999 is sent as it is; 100000000 and above are sent as 0.
    const auto limited = [](uint32_t v) { return GFx::Value::Number(v >= kValueLimit ? 0 : v); };
    foreground_.Invoke("SendPlayerData",
                       GFx::ValueArray{GFx::Value::Number(side), GFx::Value::Wide(name),
                                       limited(p.value1), limited(p.value2),
                                       GFx::Value::Number(p.value5), GFx::Value::Number(p.value6),
                                       GFx::Value::Number(p.value7),
                                       GFx::Value::Number(EditionMark(p.edition)),
                                       GFx::Value(data)},
                       nullptr);
}

void Control::SetupPlayers(const MatchInfo& info) {
    // The movies are made from this resource in IsReady, so SetupPlayers must wait until that has
    // returned true.
    resource_.Unload();
    info_ = info;
    // The copy's strings are terminated by force, since the codes are passed on as C strings and
    // SendPlayer reads the name up to its zero.
    info_.stageCode[kCodeBytes - 1] = '\0';
    for (PlayerInfo& p : info_.player) {
        p.fighterCode[kCodeBytes - 1] = '\0';
        p.name[31] = 0;
    }
    // extraFlags reach the movies only; the choices of portrait and music below test flags_ alone.
    const double flags = static_cast<double>(flags_ | info_.extraFlags);
    background_.Invoke("SendInitData",
                       GFx::ValueArray{GFx::Value::Number(flags), GFx::Value(info_.stageCode)},
                       nullptr);
    foreground_.Invoke(
        "SendInitData",
        GFx::ValueArray{GFx::Value::Number(flags), GFx::Value(info_.stageCode),
                        GFx::Value(info_.player[0].fighterCode),
                        GFx::Value(info_.player[1].fighterCode),
                        GFx::Value::Number(info_.player[0].costume),
                        GFx::Value::Number(info_.player[1].costume), GFx::Value("Ver.2014")},
        nullptr);
    SendPlayer(0);
    SendPlayer(1);
    for (int i = 0; i < 6; ++i) {
        if (images_[i] == nullptr || !images_[i]->IsReady()) continue;
        Eva::EmTextureList* list = images_[i]->GetTextureList();
        Eva::EmTexture* texture = list != nullptr ? list->GetTexture(0) : nullptr;
        if (texture != nullptr)
            foreground_.ReplaceImageTexture(kImageNames[i], texture->GetDeviceTexture());
    }
    if (portraits_ != nullptr) {
        portraits_->Reset();
        const int32_t human = (flags_ & kHumanIsPlayer1) != 0 ? 1 : 0;
        // The opponent is the side facing the human. With neither human flag set it is -1, which
        // matches no side, so no portrait is hidden.
        const int32_t opponent = (flags_ & kHumanIsPlayer0) != 0   ? 1
                                 : (flags_ & kHumanIsPlayer1) != 0 ? 0
                                                                   : -1;
        for (int32_t side = 0; side < 2; ++side) {
            // The bonus layout shows the human's portrait only, side 0 unless kHumanIsPlayer1 is
            // set.
            if ((flags_ & kBonusLayout) != 0 && side != human) continue;
            int32_t fighter = Game::FindFighterByCode(info_.player[side].fighterCode);
            if ((flags_ & kHiddenOpponent) != 0 && side == opponent)
                fighter = kHiddenOpponentPortrait;
            portraits_->SetFighter(fighter, side, false);
            portraits_->SetVisible(true, side);
        }
    }
    if (sound_ != nullptr) {
        sound_->StopAll(1);
        if (sound_->IsBgmPlaying()) sound_->StopBgm(0);
        int32_t cue = 0;
        // The first match wins: kBgm1, then kBgm2 or a hidden opponent, then kBgm3, and cue 0 when
        // none is set.
        if ((flags_ & kBgm1) != 0) cue = 1;
        else if ((flags_ & (kBgm2 | kHiddenOpponent)) != 0) cue = 2;
        else if ((flags_ & kBgm3) != 0) cue = 3;
        sound_->PlayBgm(cue);
    }
}

void Control::Update() {
    sprites_.Update();
    if (sound_ == nullptr) return;
    const int32_t cue = voices_.Poll(sound_->IsVoicePlaying());
    if (cue >= 0) sound_->PlayVoice(cue);
}

void Control::PostUpdate() {
    // The movies advance before any early return, so they play on after the screen is ready,
    // skipped or finished.
    background_.Advance(kMovieStep);
    foreground_.Advance(kMovieStep);
    if (!Game::Menu::IsBattleLoaded() || progress_ > kProgressSkippable) return;
    const bool voiceSilent = sound_ == nullptr || !sound_->IsVoicePlaying();
    // The battle signal waits for three things: the battle loaded, the voice channel silent and
    // the stroke done. The change of progress_ also makes the test below return, so a button
    // pressed on this frame no longer skips.
    if (voiceSilent && sprites_.GetState() == kStrokeDone) {
        progress_ = kProgressReady;
        const GFx::ValueArray ready{GFx::Value("BTL_READY"), GFx::Value::Number(0)};
        background_.Invoke("SendSignal", ready, nullptr);
        foreground_.Invoke("SendSignal", ready, nullptr);
    }
    if (progress_ != kProgressSkippable) return;
    Pad::System* pads = Pad::System::GetInstance();
    if (pads == nullptr) return;
    if (((pads->GetTrigger(0) | pads->GetTrigger(1)) & kSkipButtons) == 0) return;
    // Only marks the skip; the jump itself happens in the next SpriteContainer::Update. Either pad
    // can trigger it.
    sprites_.SetState(kStrokeSkip);
    if (sound_ != nullptr) sound_->PlaySe(kSkipSe);
    progress_ = kProgressFinished;
}

void Control::Render() {
    Game::DrawMovieWithKey(&background_, &kBackgroundKey);
    if (portraits_ != nullptr) portraits_->Render();
    sprites_.Draw();
    Game::DrawMovieWithKey(&foreground_, &kForegroundKey);
}

void Control::Stop() {
    sprites_.Stop();
}

// Can be called repeatedly, and the destructor does so once more: handles are reset, the sound is
// released only if taken, and clearing requested_ lets a later Load request everything again.
void Control::Unload() {
    background_.Reset();
    foreground_.Reset();
    adoptedBackground_.Reset();
    adoptedForeground_.Reset();
    resource_.Unload();
    sprites_.Clear();
    if (soundTaken_ && sound_ != nullptr) sound_->Release(false);
    soundTaken_ = false;
    requested_ = false;
    backgroundLoaded_ = false;
    foregroundLoaded_ = false;
    for (auto& image : images_) image.reset();
    voices_.Clear();
}

}  // namespace Prelk::GameEvents::Versus
