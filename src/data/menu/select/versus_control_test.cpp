// The versus screen over two script movies that note what the control calls on them and answer
// as the real movies do, recording portraits and a package whose readiness the test sets: the
// readiness chain, the players' data, the layouts and the hidden opponent, the skip window, the
// voice queue, the stroke's length and the movies' numbers.
#include "data/menu/select/versus_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/menu/menu_hooks.h"
#include "data/menu/menu_resources.h"
#include "data/tables/fighter_table.h"
#include "engine/em_file_loader.h"
#include "engine/em_file_test_support.h"
#include "input/pad_system.h"
#include "render/core/em_bundle.h"
#include "shim/gfx/gfx_kit.h"
#include "ui/gfx_ui_test_support.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_callbacks.h"
#include "ui/sprite/sprite_callbacks_test_support.h"
#include "ui/sprite/sprite_controls.h"
#include "ui/sprite/sprite_draw_list.h"
#include "ui/sprite/sprite_resources.h"

namespace Prelk::GameEvents::Versus {
namespace {

// Both movies: LOAD_COMPLETE on their first frame, every call noted.
constexpr const char* kNotingMovie = R"(
stage(1280, 720, 60)
calls = ''
local function note(s) calls = calls .. s .. ';' end
local loaded = false
function onLanguage(i) end
function onFrame()
  if not loaded then loaded = true external('LOAD_COMPLETE') end
end
function SendInitData(...) note('init ' .. table.concat({...}, ' ')) end
function SendPlayerData(...)
  local a = {...}
  for i = 1, #a do if type(a[i]) ~= 'string' and type(a[i]) ~= 'number' then a[i] = '?' end end
  note('player ' .. table.concat(a, ' '))
end
function SendSignal(n, v) note(n .. ' ' .. tostring(v)) end
function Calls() local c = calls calls = '' return c end
)";

// Notes five kinds of call as text in the order they come, and lets the others pass silently.
// Tests compare the whole list, so an extra, missing or reordered call of a noted kind fails them;
// noting another method here would change every expected list.
class Portraits final : public Game::Menu::ICharacter {
public:
    void Initialize() override {}
    void ReleaseAll() override {}
    bool IsReady() override { return true; }
    void Stop() override {}
    void Render() override {}
    void Reset() override { calls.push_back("reset"); }
    void Cancel() override {}
    void Update() override {}
    void RequestPortrait(int32_t) override {}
    void PreloadAll() override {}
    void SetFighter(int32_t slot, int32_t side, bool) override {
        calls.push_back("fighter " + std::to_string(slot) + " side " + std::to_string(side));
    }
    void SetDim(int32_t, int32_t, bool) override {}
    void SetVisible(bool visible, int32_t side) override {
        calls.push_back(std::string(visible ? "show " : "hide ") + std::to_string(side));
    }
    // Keeps the rectangle's first two numbers, cut to whole ones, and drops the other two. A test
    // can therefore check where a portrait was put but not how large it is.
    void SetRect(const float rect[4], int32_t side, int32_t layer) override {
        calls.push_back("rect " + std::to_string(static_cast<int>(rect[0])) + "," +
                        std::to_string(static_cast<int>(rect[1])) + " side " +
                        std::to_string(side) + " layer " + std::to_string(layer));
    }
    // Eight hexadecimal digits with leading zeros keep the alpha readable as the first two:
    // 0x00FFFFFF becomes "colour 00FFFFFF side 0".
    void SetColor(uint32_t argb, int32_t side, int32_t) override {
        char text[32];
        std::snprintf(text, sizeof text, "colour %08X side %d", argb, side);
        calls.push_back(text);
    }
    std::vector<std::string> calls;
};

// A package that is ready when the test says so (it holds no sprites: the stroke has no nodes).
class Package final : public Game::Sprite::ISpriteResource, public Game::Sprite::ITextureResource {
public:
    const void* GetData() const override { return nullptr; }
    Eva::EmTextureList* GetTextureList() const override { return nullptr; }
    Eva::EmTextureList* GetTextures() const override { return nullptr; }
    bool IsReady() const override { return ready; }
    // Never an error, so a package that is not ready counts as still loading, not as failed. Build
    // treats a failed package as having no stroke, which is another path.
    bool IsError() const override { return false; }
    // The fixture and the factory hold the same object, so a test that flips this after Make
    // changes what the control sees on its next IsReady.
    bool ready = true;
};

// Global because the battle hook is a lambda without captures. It is read when the hook is called,
// so a test may change it between two calls of PostUpdate.
bool g_battleLoaded = true;

// Drives a whole Control without files: script movies replace the archive's, Package replaces the
// sprite files, and the menu hook answers whether the battle has loaded. Make brings the control
// to the state a test starts from; Calls and Fg then read and play the movies' side.
class VersusTest : public GFx::Testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Tests leave this false or true as they please, so it is put back before each one.
        g_battleLoaded = true;
        Game::Menu::MenuHooks hooks;
        hooks.isBattleLoaded = [] { return g_battleLoaded; };
        Game::Menu::SetMenuHooks(hooks);
        package_ = std::make_shared<Package>();
    }
    void TearDown() override {
        // The pad system is a singleton and outlives the test, so a button left down would reach
        // the next test and could skip its screen.
        Press(0);
        // The control goes while the hooks, the portraits, the sound player and the base fixture's
        // movie support are still there for its destructor.
        control_.reset();
        Game::Menu::SetMenuHooks(Game::Menu::MenuHooks{});
        UiTest::TearDown();
    }
    static void Press(uint32_t buttons) {
        Pad::System::GetInstance()->ResetInput(0, buttons, 0, 0, 0);
    }
    // A control given the flags, its movies and package; ready (unless told) and set up.
    void Make(uint32_t flags, bool ready = true) {
        // A test may call Make several times. The assignment destroys the previous control here,
        // before the new one loads, and both are given the same sound player and portraits.
        control_ = std::make_unique<Control>(&sound_, &portraits_);
        // Given before the first IsReady, which would otherwise wait for the movie archive and
        // make movies of its own.
        control_->AdoptMovies(Movie(kNotingMovie, 0, "ui\\bg"), Movie(kNotingMovie, 0, "ui\\fg"));
        // One Package serves as both the layout and the texture resource, so its single ready flag
        // holds back or releases both halves of the factory.
        control_->GetSprites().SetFactory(std::make_shared<Game::Sprite::Factory>(
            Game::Sprite::SpriteResourceHandle(package_, package_.get()),
            Game::Sprite::TextureResourceHandle(package_, package_.get())));
        control_->Load(flags);
        // Leaves early for tests that step through the readiness chain themselves; such a control
        // has no players set up.
        if (!ready) return;
        // The calls in the condition do the work. With a ready package the first makes the movies
        // and answers false, and the second finds both load reports in; the bound of three keeps a
        // broken chain from looping forever.
        for (int i = 0; i < 3 && !control_->IsReady(); ++i) {
        }
        // A failed ASSERT returns from Make alone, not from the test that called it, which then
        // goes on with a control that was not set up.
        ASSERT_TRUE(control_->IsReady());
        MatchInfo info;
        // The code fields hold four bytes, so a three-letter code and its terminator fill them
        // exactly.
        std::snprintf(info.stageCode, sizeof info.stageCode, "USA");
        std::snprintf(info.player[0].fighterCode, sizeof info.player[0].fighterCode, "MAV");
        std::snprintf(info.player[1].fighterCode, sizeof info.player[1].fighterCode, "DEQ");
        info.player[1].name[0] = u'P';
        // This and the next value stand on either side of a limit: 99999999 reaches the movie
        // unchanged, while 100000000 appears nowhere in the message the test expects.
        info.player[1].value1 = 100000000;
        info.player[1].value2 = 99999999;
        info.player[1].value3 = -3;
        info.player[1].value4 = 12;
        info.player[1].paidContent = 1;
        info.player[1].value5 = -5;
        info.player[1].edition = 16;
        // Joined with the flags given to Load in what the movies receive: 0x2000 is 8192 and 0x100
        // is 256, which gives the 8448 the players' data test looks for.
        info.extraFlags = 0x2000;
        control_->SetupPlayers(info);
    }
    // The script empties its notes when it hands them over, so each answer holds just what was
    // called since the previous one. Call it once and drop the result to discard the setup's
    // calls.
    std::string Calls(GFx::MovieHandle* movie) {
        GFx::Value out;
        movie->Invoke("Calls", {}, &out);
        return out.GetString();
    }
    GFx::Value Fg(const char* name, GFx::ValueArray args = {}) {
        return control_->Dispatch(true, name, args);
    }

    // The control keeps bare pointers to the sound player and the portraits. Members are destroyed
    // in reverse order, so these two must stay declared above control_.
    Game::Menu::SoundPlayer sound_;
    Portraits portraits_;
    std::shared_ptr<Package> package_;
    std::unique_ptr<Control> control_;
};


// The stroke's three nodes hand their sprite filter a draw mode: the flags word (bit 0 the
// two-target program, bit 1 the second target's blend) and the outline texture's number.
class StrokeDrawModeTest : public Game::Sprite::Testing::SpriteCallbackTest {
protected:
    void SetUp() override {
        SpriteCallbackTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function only; without this
        // check the code below would run on a half-made fixture.
        if (HasFatalFailure()) return;
        // The three actions are alike but for their names, so any difference between the drawn
        // quads comes from the mode that Stroke gives each node, not from the layout.
        std::string layout;
        for (const char* name : {"vs_stroke", "vs_glare", "vs_spray"})
            layout += std::string("action ") + name +
                      " length=300 rect=-64,-32,64,32\ntrack cell\nkey 0 step 0 0 0 1 1\n"
                      "track callback\nkey 0 step 0 255 255 192\n";
        layout += "node vs_stroke action=vs_stroke\nnode vs_glare action=vs_glare\n"
                  "node vs_spray action=vs_spray\n";
        // Compile is the base fixture's. The size passed to the sprite resource below is read from
        // the last entry of layouts_, so no other layout may be compiled in between.
        const Eva::EmSpriteLayout* compiled = Compile(layout);
        ASSERT_NE(compiled, nullptr);
        // Four textures of different sizes, so that the one bound shows which number was asked.
        const std::string& bundle = bundles_.emplace_back(Eva::Testing::MakeBundle(
            {Eva::Testing::MakeDds(16, 16), Eva::Testing::MakeDds(8, 8),
             Eva::Testing::MakeDds(32, 8), Eva::Testing::MakeDds(8, 32)}));
        textures_ = std::make_shared<Game::Sprite::TextureResource>(bundle.data(), bundle.size());
        factory_ = std::make_shared<Game::Sprite::Factory>(
            std::make_shared<Game::Sprite::SpriteResource>(compiled, layouts_.back().size()),
            textures_);
        ASSERT_TRUE(factory_->IsReady());
        list_ = Game::Sprite::CreateDrawList();
    }
    void TearDown() override {
        // Taken down from user to used: the draw list first, then the factory, then the textures,
        // and the base fixture's device and storage last.
        list_ = {};
        factory_.reset();
        textures_.reset();
        SpriteCallbackTest::TearDown();
    }

    struct Drawn {
        const void* outline;  // the texture on sampler 1
        bool secondTarget;    // the second target's blend switched on around the quad
    };
    // Updates and draws the list; answers each quad's outline texture and second target.
    std::vector<Drawn> Draw() {
        list_->Update(0xFFFFFFFF, 0);
        // Drops the commands of an earlier draw, so that Decoded lists just the Render that
        // follows and the second round does not count the first round's quads.
        ClearArena();
        list_->Render(View(), 0xFFFFFFFF, 0, 0);
        std::vector<Drawn> drawn;
        // Gathers the state seen since the last quad. A draw command closes the entry, so state
        // lines belong to the next draw after them.
        Drawn next{nullptr, false};
        for (const std::string& line : Decoded()) {
            // The prefix is ten characters long, so substr(10) leaves the number, with which the
            // arena gives back the texture pointer.
            if (line.rfind("Texture 1 ", 0) == 0)
                next.outline =
                    arena_.GetObject(static_cast<uint32_t>(std::stoul(line.substr(10))));
            if (line == "PsBool 3 1: 1") next.secondTarget = true;
            if (line.rfind("DrawPrimitiveUP", 0) == 0) {
                drawn.push_back(next);
                // Starting afresh makes each quad show its own settings. A quad that merely
                // inherited the previous one's texture would come out with a null outline and fail
                // the comparison.
                next = Drawn{nullptr, false};
            }
        }
        return drawn;
    }
    const void* Texture(int32_t number) const {
        return textures_->GetTextureList()->GetTexture(number)->GetDeviceTexture();
    }

    std::shared_ptr<Game::Sprite::TextureResource> textures_;
    std::shared_ptr<Game::Sprite::Factory> factory_;
    dtl::shared_ptr<Game::Sprite::DrawList> list_;
};

// By the flags described above, the stroke and the spray expect bit 0 alone (1) and the glare both
// bits (3). All three share one shader; the outline numbers are 3, 3 and 2.
TEST_F(StrokeDrawModeTest, EachNodeDrawsWithItsModeAfterEveryStart) {
    Stroke stroke(factory_, list_.get(), 0xFFFFFFFF);
    // Looked up by name, since the index depends on the shader table. The check that follows stops
    // the test if the name is not found, before -1 could be compared with a player's shader.
    const int32_t mrt = Eva::EmShaderTable::GetInstance()->FindIndex("MrtSpriteStrokeT2");
    ASSERT_GE(mrt, 0);
    // A second start follows a stop: the restart clears what the players were told.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Start answers 0 when a node is missing, so 1 also proves that the package yielded all
        // three names.
        ASSERT_EQ(stroke.Start(), 1u);
        const std::vector<Drawn> drawn = Draw();
        ASSERT_EQ(drawn.size(), 3u);
        // In list order: the stroke and the glare (layer 1), then the spray.
        EXPECT_EQ(drawn[0].outline, Texture(3));
        EXPECT_FALSE(drawn[0].secondTarget);
        EXPECT_EQ(drawn[1].outline, Texture(3));
        EXPECT_TRUE(drawn[1].secondTarget);
        EXPECT_EQ(drawn[2].outline, Texture(2));
        EXPECT_FALSE(drawn[2].secondTarget);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(stroke.GetNode(i)->GetPlayer()->GetDrawState()->shader, mrt) << i;
        stroke.Stop();
        // The nodes must be off the list before the next round, or that round would not begin from
        // the stopped state it is meant to check.
        EXPECT_EQ(list_->GetCount(), 0u);
    }
}

// Walks the chain one link at a time: package, movies made, load reports, ready. The second half
// holds back a single report to show that the foreground's alone is not enough.
TEST_F(VersusTest, ReadyOnlyAfterThePackageTheMoviesAndBothLoadReports) {
    package_->ready = false;
    Make(0, false);
    // Movies were adopted in Make and are still not shown: the package comes first in the chain.
    EXPECT_FALSE(control_->IsReady());
    EXPECT_FALSE(control_->GetBackground()->IsValid()) << "no movie before the package";
    package_->ready = true;
    // Made, with their callbacks; each reports its load on its first frame.
    EXPECT_FALSE(control_->IsReady());
    EXPECT_TRUE(control_->GetBackground()->IsValid());
    EXPECT_TRUE(control_->GetForeground()->IsValid());
    EXPECT_TRUE(control_->GetSprites().IsBuilt());
    EXPECT_TRUE(control_->IsReady());
    // IsReady has been called three times by now, yet the sound player is taken once. Unload gives
    // that use back, so the count returns to 0.
    EXPECT_EQ(sound_.GetUses(), 1);
    control_->Unload();
    EXPECT_EQ(sound_.GetUses(), 0);
    // A background that never reports its load keeps the screen waiting.
    control_ = std::make_unique<Control>(&sound_, &portraits_);
    control_->AdoptMovies(Movie("stage(1280, 720, 60)\n", 0, "ui\\quiet"),
                          Movie(kNotingMovie, 0, "ui\\fg"));
    control_->GetSprites().SetFactory(std::make_shared<Game::Sprite::Factory>(
        Game::Sprite::SpriteResourceHandle(package_, package_.get()),
        Game::Sprite::TextureResourceHandle(package_, package_.get())));
    control_->Load(0);
    // The foreground reports its load during these calls, so afterwards the background's report is
    // the one thing still awaited.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(control_->IsReady());
    // Stands in for the silent movie's callback; false as the first argument names the background.
    EXPECT_EQ(control_->Dispatch(false, "LOAD_COMPLETE", {}).GetNumber(), 1.0);
    EXPECT_TRUE(control_->IsReady());
}

// Failure must end the wait: IsReady answers true with the progress at finished, so a scene
// waiting on it moves on without a versus screen.
TEST_F(VersusTest, AFailedArchiveFinishesTheScreen) {
    // No file loader runs in the test: the archive's request fails.
    Control control(nullptr, nullptr);
    control.Load(0);
    // Capturing starts after Load, so the message found must come from IsReady, where the failure
    // is noticed.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(control.IsReady());
    EXPECT_TRUE(control.IsReady());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("movie archive did not load"), std::string::npos) << log;
    // The first and the last occurrence are the same one, so the second IsReady logged nothing.
    EXPECT_EQ(log.find("movie archive"), log.rfind("movie archive")) << "logged once";
    EXPECT_EQ(control.GetProgress(), kProgressFinished);
    // The control has no movies, sound player or portraits here; these calls must still return
    // quietly, because a scene may go on driving a finished screen.
    control.SetupPlayers(MatchInfo{});
    control.PostUpdate();
    control.Render();
}

// An archive that loads but holds a movie that cannot be made (cut short in its middle) ends
// the screen with the movie named, once, instead of asking for the movie again every frame.
TEST_F(VersusTest, AMovieThatCannotBeMadeFromItsLoadedArchiveFinishesTheScreen) {
    // This test needs the real file loader, so it writes an archive into a temporary folder and
    // makes that the working folder, from which the archive's relative path is resolved.
    Prelk::Testing::TempDir dir;
    Prelk::Testing::ScopedWorkingFolder folder(dir.Path());
    Eva::EmSetBaseFolder(nullptr);
    Eva::EmAssetSignList::SetForTesting({});
    Eva::EmFileLoader::Initialize(nullptr);
    const std::string whole = kNotingMovie;
    // The shortened movie remains a proper entry of the archive, so the archive itself loads and
    // the failure comes later, when the movie is made.
    const std::string cut = whole.substr(0, whole.size() / 2);
    for (const char* broken : {"VersusBg.gfx", "VersusFg.gfx"}) {
        SCOPED_TRACE(broken);
        std::vector<Eva::EmBundleEntry> entries;
        for (const char* name : {"VersusBg.gfx", "VersusFg.gfx"})
            entries.push_back({name, std::string(name) == broken ? cut : whole, true});
        // Both rounds write the same path; the previous round's control was unloaded and destroyed
        // before its file is replaced.
        dir.Write("ui/versus/versus/gfx_vrim.emb", Eva::EmWriteBundle(entries, true));
        Control control(nullptr, nullptr);
        control.Load(0);
        testing::internal::CaptureStdout();
        bool ready = false;
        // The loader works on its own time, so the test polls instead of counting calls. The ten
        // seconds bound a load that never ends; the checks below then fail instead of hanging.
        const auto start = std::chrono::steady_clock::now();
        while (!ready && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            ready = control.IsReady();
            Eva::EmFileLoader::GetInstance()->WakeIfBusy();
            std::this_thread::yield();
        }
        // More calls after the end, so that a message repeated each frame would show up twice in
        // the log.
        for (int i = 0; i < 3; ++i) control.IsReady();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ready);
        EXPECT_EQ(control.GetProgress(), kProgressFinished);
        const std::string said = std::string("versus screen: the movie archive ") +
                                 kMovieArchive + " holds no " + broken +
                                 " that can be made; the screen is skipped\n";
        EXPECT_NE(log.find(said), std::string::npos) << log;
        EXPECT_EQ(log.find(said), log.rfind(said)) << "said once";
        control.Unload();
    }
    // The loader, the sign list and the base folder are global, so they are put back for the tests
    // that follow. Each control ended with its round, before the loader shuts down.
    Eva::EmFileLoader::Shutdown();
    Eva::EmAssetSignList::ResetForTesting();
    Eva::EmSetBaseFolder(nullptr);
}

TEST_F(VersusTest, ThePlayersDataGoesToTheMoviesAsTheyReadIt) {
    Make(0x100);
    // The background receives just the joined flags and the stage; the fighters and the version
    // text go to the foreground alone.
    EXPECT_EQ(Calls(control_->GetBackground()), "init 8448 USA;");
    // Player 1's edition 16 becomes mark 4 and player 0's edition 0 becomes mark 5. The last
    // argument joins value3, value4 and the paid content, hence "-3,12,PAID_DLC2". The question
    // mark replaces any argument that is neither text nor number, so the name's letters are not
    // checked here.
    EXPECT_EQ(Calls(control_->GetForeground()),
              "init 8448 USA MAV DEQ 0 0 Ver.2014;"
              "player 0 ? 0 0 0 0 0 5 0,0,NONE;"
              "player 1 ? 0 99999999 -5 0 0 4 -3,12,PAID_DLC2;");
}

// The low byte alone decides, read as signed: 0x10F leaves 15 and gives 0, 0x110 leaves 16 and
// gives 4, and -1 stays -1 and falls to 5, as do 0, 5 and 14.
TEST(VersusEditionMark, EachEditionByteHasItsMark) {
    struct Case {
        int32_t edition;
        int32_t mark;
    } const cases[] = {{7, 0},  {9, 0},  {11, 0}, {13, 0}, {15, 0},    {1, 1},   {2, 2},
                       {3, 3},  {4, 3},  {6, 4},  {16, 4}, {0, 5},     {5, 5},   {14, 5},
                       {0x10F, 0}, {-1, 5}, {0x110, 4}};
    for (const Case& c : cases) EXPECT_EQ(Control::EditionMark(c.edition), c.mark) << c.edition;
}

// With a hidden opponent, portrait 45 takes the side opposite the human: side 1 for 0x100, side 0
// for 0x200. The bonus layouts set up the human's side alone, and the human as player 1 changes
// the layout file but not the texture file.
TEST_F(VersusTest, LayoutsAndPortraitsFollowTheFlags) {
    struct Case {
        uint32_t flags;
        const char* layout;
        const char* texture;
        std::vector<std::string> portraits;
    } const cases[] = {
        {0x100, "ui\\versus\\vs.ems.emz", "ui\\versus\\vs.tex.emz",
         {"reset", "fighter 0 side 0", "show 0", "fighter 1 side 1", "show 1"}},
        {0x40 | 0x100, "ui\\versus\\vs.ems.emz", "ui\\versus\\vs.tex.emz",
         {"reset", "fighter 0 side 0", "show 0", "fighter 45 side 1", "show 1"}},
        {0x40 | 0x200, "ui\\versus\\vs.ems.emz", "ui\\versus\\vs.tex.emz",
         {"reset", "fighter 45 side 0", "show 0", "fighter 1 side 1", "show 1"}},
        {0x4 | 0x100, "ui\\versus\\vs_bonus.ems.emz",
         "ui\\versus\\localize\\ENG\\vs_bonus.tex.emz", {"reset", "fighter 0 side 0", "show 0"}},
        {0x4 | 0x200, "ui\\versus\\vs_bonus_rev.ems.emz",
         "ui\\versus\\localize\\ENG\\vs_bonus.tex.emz", {"reset", "fighter 1 side 1", "show 1"}},
    };
    // The expected lists write "fighter 0" and "fighter 1" for the two players; the real numbers
    // come from the fighter table, so the test does not depend on its order.
    const std::string mav = std::to_string(Game::FindFighterByCode("MAV"));
    const std::string deq = std::to_string(Game::FindFighterByCode("DEQ"));
    for (const Case& c : cases) {
        // The recorder outlives each control, so the calls of the previous case have to go before
        // Make adds this one's.
        portraits_.calls.clear();
        Make(c.flags);
        std::vector<std::string> expected = c.portraits;
        for (std::string& call : expected) {
            // The prefix ends in a blank, so "fighter 45" is left as it is. The first nine
            // characters are replaced and the rest, such as " side 0", is kept.
            if (call.rfind("fighter 0 ", 0) == 0) call = "fighter " + mav + call.substr(9);
            if (call.rfind("fighter 1 ", 0) == 0) call = "fighter " + deq + call.substr(9);
        }
        EXPECT_EQ(control_->GetSprites().GetLayoutFile(), c.layout) << c.flags;
        EXPECT_EQ(control_->GetSprites().GetTextureFile(), c.texture) << c.flags;
        EXPECT_EQ(portraits_.calls, expected) << c.flags;
    }
}

// Three conditions must meet: the movie has allowed skipping, the battle is loaded and a skip
// button is down. Each is left out in turn, with the others as far along as they can be.
TEST_F(VersusTest, TheSkipActsOnlyAfterTheSkipCheckOnceTheBattleHasLoaded) {
    Make(0);
    Press(0x1000);
    control_->PostUpdate();
    EXPECT_EQ(control_->GetProgress(), kProgressStart) << "before SKIP_CHECK";
    EXPECT_EQ(Fg("SKIP_CHECK").GetString(), "start skip external interface.");
    g_battleLoaded = false;
    // The button pressed earlier is still down, so the unloaded battle is what holds the skip
    // back.
    control_->PostUpdate();
    EXPECT_EQ(control_->GetProgress(), kProgressSkippable) << "the battle is still loading";
    g_battleLoaded = true;
    Press(0x20);  // not a skip button
    control_->PostUpdate();
    EXPECT_EQ(control_->GetProgress(), kProgressSkippable);
    Press(0x10000);
    // Started so that the skip has a stroke to cut short, which the container's state shows
    // afterwards.
    control_->GetSprites().Start();
    control_->PostUpdate();
    EXPECT_EQ(control_->GetProgress(), kProgressFinished);
    EXPECT_EQ(control_->GetSprites().GetState(), kStrokeSkip);
}

TEST_F(VersusTest, TheStrokeTakes164FramesAndThenTheBattleIsAnnounced) {
    Make(0);
    Fg("SKIP_CHECK");
    // Discards the setup's messages, so that the foreground's next notes can be compared exactly.
    // The background's are not discarded, which is why its notes are searched instead.
    Calls(control_->GetForeground());
    EXPECT_EQ(Fg("START_STROKE").GetString(), "stroke external interface.");
    // Runs 163 updates, one short of the stroke's length; the single Update further down is the
    // 164th and turns the state to done.
    for (int frame = 1; frame < 164; ++frame) control_->Update();
    control_->PostUpdate();
    EXPECT_EQ(control_->GetSprites().GetState(), kStrokeRunning);
    EXPECT_EQ(control_->GetProgress(), kProgressSkippable);
    control_->Update();
    EXPECT_EQ(control_->GetSprites().GetState(), kStrokeDone);
    // A finished stroke is not enough by itself: the announcement also waits for the battle, and
    // comes on the first PostUpdate that finds both.
    g_battleLoaded = false;
    control_->PostUpdate();
    EXPECT_EQ(control_->GetProgress(), kProgressSkippable);
    g_battleLoaded = true;
    control_->PostUpdate();
    EXPECT_EQ(control_->GetProgress(), kProgressReady);
    EXPECT_EQ(Calls(control_->GetForeground()), "BTL_READY 0;");
    EXPECT_EQ(Calls(control_->GetBackground()).find("BTL_READY 0;") != std::string::npos, true);
    // Skipping is over once the battle was announced; the movie ends the screen.
    Press(0x1000);
    control_->PostUpdate();
    EXPECT_EQ(control_->GetProgress(), kProgressReady);
    EXPECT_EQ(Fg("FADE_OUT").GetString(), "fadeout external interface.");
    EXPECT_EQ(control_->GetSprites().GetState(), kStrokeFinishing);
    EXPECT_EQ(Fg("NEXT_EVENT").GetString(), "next event external interface.");
    EXPECT_EQ(control_->GetProgress(), kProgressFinished);
    EXPECT_EQ(portraits_.calls.back(), "hide 1");
}

// Cue 12 plays at once, 20 has to wait and 37 replaces it. Polling a busy channel leaves 37
// waiting; the first silent poll hands it out and the next finds nothing, so no cue plays twice.
TEST(VersusVoices, ABusyChannelKeepsOnlyTheLaterCue) {
    VoiceQueue voices;
    EXPECT_EQ(voices.Request(12, false), 12);
    EXPECT_EQ(voices.Request(20, true), -1);
    EXPECT_EQ(voices.Request(37, true), -1);
    EXPECT_EQ(voices.Poll(true), -1);
    EXPECT_EQ(voices.Poll(false), 37);
    EXPECT_EQ(voices.Poll(false), -1);
}

// Two stages may share a cue, as GAS and SCX do with 33. A code that is unknown or empty answers
// -1 instead of some stage's announcement.
TEST(VersusVoices, StagesAnnounceTheirOwnCue) {
    struct Case {
        const char* code;
        int32_t cue;
    } const cases[] = {{"TRN", 2}, {"JUR", 46}, {"DET", 41}, {"GAS", 33}, {"SCX", 33},
                       {"RND", -1}, {"XYZ", -1}, {"", -1}};
    for (const Case& c : cases) EXPECT_EQ(Control::StageVoiceCue(c.code), c.cue) << c.code;
}

TEST_F(VersusTest, SoundRequestsAndImagesRefuseNumbersNoIntHolds) {
    Make(0x100);
    const auto se = [this](GFx::Value n) {
        return control_->Dispatch(false, "REQUEST_SE", {n}).GetString();
    };
    // A fraction is accepted below the limit: 6.5 passes while 7 is refused.
    EXPECT_EQ(se(GFx::Value::Number(6.5)), "request sound external interface.");
    EXPECT_EQ(se(GFx::Value::Number(2)), "request sound external interface.");
    EXPECT_EQ(se(GFx::Value::Number(7)), "error request sound.");
    // Converting NaN or an infinity to an int is undefined in C++, so such numbers have to be
    // refused before any conversion.
    EXPECT_EQ(se(GFx::Value::Number(std::nan(""))), "error request sound.");
    EXPECT_EQ(se(GFx::Value::Number(-HUGE_VAL)), "error request sound.");
    EXPECT_EQ(se(GFx::Value("1")), "error request sound.");
    // The last number is an opacity in percent: 50 gives 127 of 255, or 7F, 250 is held at FF, and
    // -9 and NaN give 00. A place that no int holds sets no rectangle and makes the portrait
    // transparent, even at 100. A side other than 0 or 1, or a lone text argument, touches no
    // portrait.
    struct Case {
        GFx::ValueArray args;
        const char* answer;
        std::vector<std::string> calls;
    } const cases[] = {
        {{GFx::Value::Number(1), GFx::Value::Number(40), GFx::Value::Number(300),
          GFx::Value::Number(50)},
         "update image external interface.",
         {"rect 40,300 side 1 layer 1", "colour 7FFFFFFF side 1"}},
        {{GFx::Value::Number(0), GFx::Value::Number(1), GFx::Value::Number(2),
          GFx::Value::Number(250)},
         "update image external interface.", {"rect 1,2 side 0 layer 1", "colour FFFFFFFF side 0"}},
        {{GFx::Value::Number(0), GFx::Value::Number(1), GFx::Value::Number(2),
          GFx::Value::Number(-9)},
         "update image external interface.", {"rect 1,2 side 0 layer 1", "colour 00FFFFFF side 0"}},
        {{GFx::Value::Number(0), GFx::Value::Number(1), GFx::Value::Number(2),
          GFx::Value::Number(std::nan(""))},
         "update image external interface.", {"rect 1,2 side 0 layer 1", "colour 00FFFFFF side 0"}},
        {{GFx::Value::Number(0), GFx::Value::Number(1e300), GFx::Value::Number(2),
          GFx::Value::Number(100)},
         "update image external interface.", {"colour 00FFFFFF side 0"}},
        {{GFx::Value::Number(2), GFx::Value::Number(1), GFx::Value::Number(2),
          GFx::Value::Number(100)},
         "error update image external interface.", {}},
        {{GFx::Value("0")}, "error update image external interface.", {}},
    };
    for (const Case& c : cases) {
        portraits_.calls.clear();
        EXPECT_EQ(Fg("UPDATE_IMAGE", c.args).GetString(), c.answer);
        EXPECT_EQ(portraits_.calls, c.calls);
    }
    // Arguments that succeeded above are refused here, because this control has no portraits to
    // move.
    Control bare(nullptr, nullptr);
    EXPECT_EQ(bare.Dispatch(true, "UPDATE_IMAGE", cases[0].args).GetString(),
              "error update image external interface.");
}

// The sample versus screen's front slides each portrait in to rest whole on the wide screen,
// where the game raises the place the movie asks for by 120, and writes the fighter's name
// centred below it: side 1's picture is drawn mirrored, so the name is never part of a picture.
// With a font of one glyph a letter, the name's glyphs are counted below each portrait.
class VersusSampleTest : public GFx::Testing::UiTest {};

TEST_F(VersusSampleTest, EachPortraitComesToRestWholeWithItsFightersNameBelowIt) {
    constexpr float kHalfWidth = 80.0f, kHalfHeight = 120.0f;  // the sample portraits, 160 x 240
    constexpr float kWideLift = 120.0f;
    constexpr float kNameRoom = 64.0f;  // how far below its portrait a name may reach
    const char* source = std::getenv("PRELK_SOURCE_DIR");
    // Without the variable the test is skipped, but a variable naming a folder without the movie
    // is a failure, caught by the empty script below.
    if (source == nullptr) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    std::ifstream in(std::string(source) + "/data-src/ui/versus/VersusFg.gfx", std::ios::binary);
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(script.empty()) << "PRELK_SOURCE_DIR names no source folder";
    // The font covers codes 32 to 127 and is put ahead of the script, so that each letter of a
    // name becomes a glyph that can be counted.
    GFx::MovieHandle movie = Movie(
        "font{name = '$NormalFont', first = 32, count = 96, columns = 16, cell = 16}\n" + script);
    ASSERT_TRUE(movie.IsValid());
    // Far off the screen, so a side whose place the movie never asks for fails the edge checks
    // below instead of passing by chance.
    float centre[2][2] = {{-1e9f, -1e9f}, {-1e9f, -1e9f}};
    movie.AddCallback("UPDATE_IMAGE", [&](const GFx::ValueArray& args) {
        const int side = args.size() == 4 ? static_cast<int>(args[0].GetNumber()) : -1;
        if (side == 0 || side == 1) {
            centre[side][0] = static_cast<float>(args[1].GetNumber());
            // Every request overwrites the one before, so what remains after the last frame is the
            // resting place, with the game's lift already taken off.
            centre[side][1] = static_cast<float>(args[2].GetNumber()) - kWideLift;
        }
        return GFx::Value("update image external interface.");
    });
    const char* names[2] = {"ZEB", "VAQ"};
    ASSERT_TRUE(movie.Invoke("SendInitData",
                             GFx::ValueArray{GFx::Value::Number(0), GFx::Value::Number(3),
                                             GFx::Value(names[0]), GFx::Value(names[1]),
                                             GFx::Value::Number(0), GFx::Value::Number(0),
                                             GFx::Value::Number(0)},
                             nullptr));
    // One second of play, in which the slide must have ended.
    for (int frame = 0; frame < 60; ++frame) movie.Advance(1.0f / 60);
    const std::shared_ptr<GFxKit::DisplaySnapshot> shot = movie.GetRecord()->view->TakeSnapshot();
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE("side " + std::to_string(side));
        const float left = centre[side][0] - kHalfWidth, right = centre[side][0] + kHalfWidth;
        const float top = centre[side][1] - kHalfHeight, bottom = centre[side][1] + kHalfHeight;
        EXPECT_GE(left, 0.0f);
        EXPECT_LE(right, 1280.0f);
        EXPECT_GE(top, 0.0f);
        EXPECT_LE(bottom, 720.0f);
        int glyphs = 0;
        for (const GFxKit::DisplayQuad& q : shot->quads) {
            // Quads with neither a font nor glyphs are not text, so they may lie anywhere.
            if (q.font == nullptr && q.glyphs == nullptr) continue;
            const float x = (q.x0 + q.x1) / 2, y = (q.y0 + q.y1) / 2;
            // A letter is judged by its middle, so one whose edge merely touches the portrait does
            // not count as lying over it.
            EXPECT_FALSE(x > left && x < right && y > top && y < bottom)
                << "a letter over the portrait at " << x << ", " << y;
            if (x > left && x < right && y > bottom && y < bottom + kNameRoom) ++glyphs;
        }
        // Both names have three letters and each letter draws one quad, so fewer means a name cut
        // off or misplaced and more means other text in that strip.
        EXPECT_EQ(glyphs, 3) << "not the name " << names[side] << " below the portrait";
    }
}

}  // namespace
}  // namespace Prelk::GameEvents::Versus
