// The whole game over the built sample data plays the attract demo's battle, and each battle
// frame about to be played is decoded: the stage's chimney smoke draws under the stage effects'
// group 16 in every frame; the lens flare's two quads are drawn as additive triangle fans in the
// post-effect group of the "LensFlare" pass; the stage's props cast into the shadow pass, draw
// into the reflection and velocity passes and draw in the main scene with the stage's lights
// uploaded before them; the stage's sweeping spot light is among the lights uploaded; every list
// of a fighter's skinned body carries the lights chosen for it, and its player's colour fade
// while a hit flash runs (the neutral fade otherwise); while a signal holds a fighter's pose,
// the held pose is drawn inside the ghost's stencil marking; and the stage's fog reaches the
// main scene every frame (its multiply and add colours at PS 54/55 and its range at VS 57),
// turning to the running script's other look every 300 round frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/whole_game_test_support.h"
#include "battle/base/unit.h"
#include "battle/system/battle_system.h"
#include "battle/view/light_unit.h"
#include "battle/world/stage/stage_effect.h"
#include "battle/world/stage/stage_unit.h"
#include "battle/world/vfx/vfx_color_fade.h"
#include "battle/world/vfx/vfx_unit.h"
#include "render/core/em_light_pool.h"
#include "render/core/em_render_state_test_support.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;

constexpr uint64_t kDemoFrames = Testing::kDemoSuiteFrames;

// Groups of the frame: the main scene, the shadow casters, the stage's effects and the
// post-effect passes ("LensFlare" among them).
constexpr unsigned kMainGroup = 12;
// The fighters' bodies draw in their own group, before the main group's stage.
constexpr unsigned kBodyGroup = 9;
constexpr unsigned kReflectGroup = 2;
constexpr unsigned kShadowGroup = 4;
constexpr unsigned kVelocityGroup = 28;
constexpr unsigned kStageEffectGroup = 16;
constexpr unsigned kPostEffectGroup = 31;
// The stage's effects draw with their two colour vectors at VS 47 set to ones.
const std::string kStageEffectColours = "VsFloat 47 2: 1 1 1 1 1 1 1 1";
// The flare: two-triangle fans of 24-byte clip-space vertices, blended additively.
const std::string kFlareFan = "DrawPrimitiveUP 6 2 24 ";
const std::string kFlareBlend = "Blend 0 0x02250225";
// The props' rigid vertices (12 bytes) and the fighters' skinned ones (48 bytes).
const std::string kRigidStream = "StreamSource 0 12 ";
const std::string kSkinnedStream = "StreamSource 0 48 ";
const std::string kLight0 = "VsFloat 65 1: ";
// The sample fighters' body list: the 24-bone palette from VS 104.
const std::string kBodyPalette = "VsFloat 104 72: ";
const std::string kGhostStencil = "StencilFunc 8 250 7";
// The colour fade's three vectors; the neutral fade is white with factor 0, then two blacks.
const std::string kFade = "PsFloat 51 3: ";
const std::string kNeutralFade = kFade + "1 1 1 0 0 0 0 1 0 0 0 1";
// The stage's fog: its multiply and add colours (neutral unless a fade draws the fog in), and
// its range (near, far, then two factors).
const std::string kFogColours = "PsFloat 54 2: ";
const std::string kNeutralFogColours = kFogColours + "1 1 1 1 0 0 0 0";
const std::string kFogRange = "VsFloat 57 1: ";
// The sample stage's running script turns the fog from one look to the other every 300 round
// frames; the set-up script starts it on the first. Their near and far planes.
constexpr float kFogLooks[2][2] = {{20.0f, 300.0f}, {12.0f, 180.0f}};
int32_t FogLookAt(float roundFrame) {
    return static_cast<int32_t>(roundFrame) / 300 % 2;
}
// The spot light's diffuse colour (its intensity in the fourth component) uploaded as one of the
// four lights of a draw.
bool IsSpotUpload(const std::string& line) {
    for (const char* reg : {"VsFloat 65 1: ", "VsFloat 68 1: ", "VsFloat 71 1: ", "VsFloat 74 1: "})
        if (line.rfind(std::string(reg) + "1 0.9 0.7 ", 0) == 0) return true;
    return false;
}

bool Starts(const std::string& line, const std::string& prefix) {
    return line.rfind(prefix, 0) == 0;
}

struct List {
    unsigned layer = 0, group = 0, subGroup = 0, order = 0;
    std::vector<std::string> lines;
};

std::vector<List> Lists(const std::vector<std::string>& decoded) {
    std::vector<List> lists;
    for (const std::string& line : decoded) {
        List l;
        if (std::sscanf(line.c_str(), "key %u %u %u %u", &l.layer, &l.group, &l.subGroup,
                        &l.order) == 4) {
            lists.push_back(l);
            continue;
        }
        if (!lists.empty()) lists.back().lines.push_back(line);
    }
    return lists;
}

// What one decoded battle frame shows.
struct FrameFacts {
    bool smoke = false;         // a stage effect drawn under group 16
    int32_t flareFans = 0;      // additive fans in the post-effect group
    int32_t shadowProps = 0;    // rigid draws in the shadow group
    int32_t reflectProps = 0;   // rigid draws in the reflection group
    int32_t velocityProps = 0;  // rigid draws in the velocity group
    int32_t litMainProps = 0;   // rigid draws in the main group after a light upload
    int32_t bodyLists = 0;      // the fighters' skinned bodies drawn in their group
    int32_t unlitBodies = 0;    // ... without a light upload since the draw before
    int32_t flashedBodies = 0;  // ... with a fade other than the neutral one
    int32_t unfadedBodies = 0;  // ... without the fade in their list
    bool spot = false;          // the spot light uploaded in the main group
    bool ghost = false;         // the ghost's stencil marking, then a skinned draw
    // Read from the battle as the frame is shown: the spot light lives, and the x of its
    // direction; a colour fade runs for a player.
    bool spotLives = false;
    float spotX = 0.0f;
    bool fadeRuns = false;
    bool overlay = false;  // a side's pose overlay runs
    // The main scene's fog: its colours uploaded, neutral ones, and its first range uploaded.
    bool fogColours = false;
    bool neutralFog = false;
    float fogNear = -1.0f, fogFar = -1.0f;
    // The fog look the running script chose this frame, by the round frame it read.
    int32_t fogLook = -1;
};

// The living light "SPOT" of the battle's light unit, or null.
Battle::Light::InstanceImpl* LiveSpot() {
    Battle::Light::Unit* lights = Battle::Light::GetLightUnit();
    if (lights == nullptr) return nullptr;
    for (Battle::Light::InstanceImpl* l = lights->GetFirst(); l != nullptr; l = l->GetNext())
        if (l->IsAlive() && std::string(l->GetName()) == "SPOT") return l;
    return nullptr;
}


FrameFacts Read(const std::vector<std::string>& decoded) {
    FrameFacts f;
    // The ghost's marking is device state: it holds, in recording order, across the lists the
    // held pose's materials open, until the stencil is set otherwise.
    bool marked = false;
    for (const List& list : Lists(decoded)) {
        bool effectColours = false, additive = false, light = false;
        bool skinned = false, rigid = false, body = false;
        const std::string* fade = nullptr;
        for (const std::string& line : list.lines) {
            if (Starts(line, kFade)) fade = &line;
            if (list.group == kMainGroup && IsSpotUpload(line)) f.spot = true;
            if (line == kStageEffectColours) effectColours = true;
            if (Starts(line, "Blend 0 ")) additive = line == kFlareBlend;
            if (Starts(line, kLight0)) light = true;
            if (Starts(line, "StencilFunc ")) marked = line == kGhostStencil;
            if (line == "StencilEnable 0") marked = false;
            if (Starts(line, kSkinnedStream)) skinned = true, rigid = false;
            if (Starts(line, kRigidStream)) rigid = true, skinned = false;
            if (Starts(line, kBodyPalette)) body = true;
            const bool upDraw =
                Starts(line, "DrawPrimitiveUP ") || Starts(line, "DrawIndexedPrimitiveUP ");
            if (list.layer != 0) continue;
            if (list.group == kMainGroup && Starts(line, kFogColours)) {
                f.fogColours = true;
                f.neutralFog = line == kNeutralFogColours;
            }
            if (list.group == kMainGroup && Starts(line, kFogRange) && f.fogNear < 0.0f)
                std::sscanf(line.c_str() + kFogRange.size(), "%f %f", &f.fogNear, &f.fogFar);
            if (list.group == kStageEffectGroup && effectColours && upDraw) f.smoke = true;
            if (list.group == kPostEffectGroup && additive && Starts(line, kFlareFan))
                ++f.flareFans;
            if (!Starts(line, "DrawIndexedPrimitive ")) continue;
            if (rigid && list.group == kShadowGroup) ++f.shadowProps;
            if (rigid && list.group == kReflectGroup) ++f.reflectProps;
            if (rigid && list.group == kVelocityGroup) ++f.velocityProps;
            if (rigid && list.group == kMainGroup && light) ++f.litMainProps;
            if (skinned && body && list.group == kBodyGroup) {
                ++f.bodyLists;
                if (!light) ++f.unlitBodies;
                if (fade == nullptr)
                    ++f.unfadedBodies;
                else if (*fade != kNeutralFade)
                    ++f.flashedBodies;
            }
            if (skinned && body && marked) f.ghost = true;
            light = body = false;
        }
    }
    return f;
}

class StageFrameGameTest : public Testing::WholeGameTest {};

TEST_F(StageFrameGameTest, TheDemoBattlesFramesShowTheStageItsLightsAndTheHeldPoses) {
    // Per demo battle (a run may watch two), its frames with the stage's smoke running.
    std::vector<std::vector<FrameFacts>> battles;
    bool between = true;
    // The drawn frame may trail the battle's state by one frame, so an overlay's first frame and
    // the frame after its last may go either way. Only the frames that draw the scene count: a
    // round can end while an overlay runs, and the teardown frame draws nothing.
    int32_t overlayFrames = 0;  // a side's pose overlay runs, and ran the frame before
    int32_t missedGhosts = 0;   // ... but its held pose was not drawn
    int32_t strayGhosts = 0;    // a ghost drawn with no overlay running now or the frame before
    const auto onFrame = [&](Afx::System& platform, uint64_t) {
        if (Testing::CurrentRootScene() != "DemoBattle") {
            between = true;
            return;
        }
        Afx::CommandArena* merged = Testing::MergedFrame(platform);
        Battle::System* system = Battle::System::GetInstance();
        Battle::Stage::Unit* stage = Battle::GetStageUnit();
        auto* vfx = dynamic_cast<Battle::Vfx::Unit*>(system->GetUnit(Battle::kUnitVfx));
        if (merged == nullptr || stage == nullptr || vfx == nullptr) return;
        const Battle::Stage::EffectManager* effects = stage->GetEffectManager();
        if (effects == nullptr || effects->GetUsedCount() == 0) return;
        if (between) battles.emplace_back();
        between = false;
        battles.back().push_back(Read(Eva::Testing::DecodeArena(*merged)));
        FrameFacts& facts = battles.back().back();
        if (const Battle::Light::InstanceImpl* spot = LiveSpot()) {
            facts.spotLives = true;
            facts.spotX = spot->GetNode()->direction.x;
        }
        for (int32_t player = 0; player < 2; ++player) {
            Battle::Vfx::ColorFadeOutput fade;
            if (vfx->GetColorFadeOutput(&fade, player) != 0) facts.fadeRuns = true;
        }
        facts.overlay =
            vfx->GetSide(0).overlayDuration != 0 || vfx->GetSide(1).overlayDuration != 0;
        // The script read the round frame before this frame's step counted it.
        facts.fogLook = FogLookAt(stage->GetRoundFrame() - 1.0f);
    };
    const int32_t result = RunGame({"-runsuite", "demo"}, kDemoFrames, onFrame);

    EXPECT_EQ(result, 0) << "the demo suite";
    ASSERT_FALSE(battles.empty()) << "no demo battle on the sample stage";
    for (size_t b = 0; b < battles.size(); ++b) {
        const std::vector<FrameFacts>& frames = battles[b];
        SCOPED_TRACE("demo battle " + std::to_string(b));
        // The frames the battle's scene was drawn in: from the first to the last with the
        // props' shadows (the battle's first frame and its teardown frame draw no scene).
        size_t first = 0, last = frames.size();
        while (first < frames.size() && frames[first].shadowProps == 0) ++first;
        while (last > first && frames[last - 1].shadowProps == 0) --last;
        ASSERT_GT(last - first, 300u);
        // The smoke's emitter needs a few frames for its first particles; then it shows.
        size_t smokeFrom = first;
        while (smokeFrom < last && !frames[smokeFrom].smoke) ++smokeFrom;
        EXPECT_LT(smokeFrom, first + 10) << "the chimney smoke starts with the battle";
        int32_t bodyLists = 0, flareFrames = 0, velocityFrames = 0, reflectFrames = 0;
        // The spot: uploaded among the lights, and its direction sweeping the ring both ways.
        int32_t spotFrames = 0, spotGone = 0, spotMoves = 0;
        float spotLeft = 1.0f, spotRight = -1.0f;
        // A colour fade running now or in the frame before (the drawn frame may trail the
        // battle's state by one frame): its fighter's body lists show it; none without.
        int32_t flashFrames = 0, flashedFrames = 0, strayFlashes = 0;
        // Frames whose main scene showed the script's fog as it is (no fade drawing it in), per
        // look; their range is the look of the frame or of the frame before.
        int32_t lookFrames[2] = {};
        for (size_t i = first; i < last; ++i) {
            const FrameFacts& f = frames[i];
            SCOPED_TRACE("stage frame " + std::to_string(i));
            if (i >= smokeFrom) {
                EXPECT_TRUE(f.smoke) << "the chimney smoke under group 16";
            }
            // The sun may leave the picture when the camera swings; then neither quad draws.
            EXPECT_TRUE(f.flareFans == 0 || f.flareFans == 2) << f.flareFans << " flare fans";
            EXPECT_GT(f.shadowProps, 0) << "the props cast into the shadow pass";
            EXPECT_GT(f.litMainProps, 0) << "the stage's lights before its props in the main scene";
            EXPECT_EQ(f.unlitBodies, 0) << "a fighter's body drew without its lights";
            EXPECT_EQ(f.unfadedBodies, 0) << "a fighter's body drew without its colour fade";
            bodyLists += f.bodyLists;
            flareFrames += f.flareFans == 2;
            velocityFrames += f.velocityProps > 0;
            reflectFrames += f.reflectProps > 0;
            spotFrames += f.spot;
            spotGone += !f.spotLives;
            if (f.spotLives) {
                spotLeft = std::min(spotLeft, f.spotX);
                spotRight = std::max(spotRight, f.spotX);
                spotMoves += i > first && frames[i - 1].spotLives && frames[i - 1].spotX != f.spotX;
            }
            const bool overlayBefore = i > 0 && frames[i - 1].overlay;
            overlayFrames += f.overlay && overlayBefore;
            missedGhosts += f.overlay && overlayBefore && !f.ghost;
            strayGhosts += !f.overlay && !overlayBefore && f.ghost;
            const bool fading = f.fadeRuns || (i > first && frames[i - 1].fadeRuns);
            flashFrames += fading;
            flashedFrames += fading && f.flashedBodies > 0;
            strayFlashes += !fading && f.flashedBodies > 0;
            EXPECT_TRUE(f.fogColours) << "the fog's colours at PS 54/55 in the main scene";
            EXPECT_GT(f.fogNear, 0.0f) << "the fog's range at VS 57 in the main scene";
            if (f.neutralFog) {
                bool known = false;
                for (int32_t look : {f.fogLook, i > first ? frames[i - 1].fogLook : f.fogLook}) {
                    if (f.fogNear != kFogLooks[look][0] || f.fogFar != kFogLooks[look][1]) continue;
                    known = true;
                    ++lookFrames[look];
                    break;
                }
                EXPECT_TRUE(known) << "fog " << f.fogNear << " to " << f.fogFar << " for look "
                                   << f.fogLook;
            }
            if (HasFailure()) break;
        }
        const auto scene = static_cast<int32_t>(last - first);
        EXPECT_GT(flareFrames, scene / 2) << "the flare's two fans in the LensFlare pass";
        EXPECT_GT(velocityFrames, scene / 2) << "the props in the velocity pass";
        EXPECT_GT(bodyLists, scene) << "the fighters' bodies";
        EXPECT_GT(reflectFrames, scene / 2) << "the props in the reflection pass";
        // The round's start kills the script's lights; the stage's script makes the spot again
        // in its next frame.
        EXPECT_LE(spotGone, 2) << "the spot light lives through the round";
        EXPECT_GT(spotFrames, scene / 2) << "the spot light among the uploaded lights";
        EXPECT_LT(spotLeft, -0.3f) << "the spot sweeps to the left end";
        EXPECT_GT(spotRight, 0.3f) << "the spot sweeps to the right end";
        EXPECT_GT(spotMoves, scene / 2) << "the spot's direction moves from frame to frame";
        EXPECT_GT(flashedFrames, 0) << "no body list drew with a hit flash's fade";
        EXPECT_EQ(strayFlashes, 0) << "a body list drew with a fade while none ran";
        EXPECT_GT(lookFrames[0], 0) << "the set-up script's fog in the main scene";
        EXPECT_GT(lookFrames[1], 0) << "the running script's second fog in the main scene";
        std::printf("demo battle %zu: the scene drawn in %d frames (smoke from %zu), %d with the "
                    "flare, %d with props in the velocity pass, %d in the reflection pass, %d "
                    "body lists; the spot uploaded in %d frames, swept %g to %g; a fade ran in "
                    "%d frames, shown in %d; the fog's two looks shown unfaded in %d and %d "
                    "frames\n",
                    b, scene, smokeFrom - first, flareFrames, velocityFrames, reflectFrames,
                    bodyLists, spotFrames, spotLeft, spotRight, flashFrames, flashedFrames,
                    lookFrames[0], lookFrames[1]);
    }
    EXPECT_GT(overlayFrames, 0) << "no signal held a fighter's pose";
    EXPECT_EQ(missedGhosts, 0) << "the held pose drawn while its overlay runs";
    EXPECT_EQ(strayGhosts, 0);
}

}  // namespace
}  // namespace Prelk
