// The player icon and title settings: the catalogues' page blocks and captions over real
// progress data, and the two scenes in a controller of their own with small movies that note
// what they are told, pictures a test holds or fails, and pads a test presses.
#include "scenes/menu/player_setting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "data/records/progress_data.h"
#include "engine/em_file_loader.h"
#include "engine/em_file_test_support.h"
#include "platform/afx_device_test_support.h"
#include "render/core/em_bundle.h"
#include "scene/event_controller.h"
#include "scenes/offline/boot/game_logos_test_support.h"
#include "render/assets/em_texture_test_support.h"
#include "ui/gfx_manager.h"
#include "ui/pad_queries_test_support.h"
#include "ui/ui_language.h"

namespace Prelk::GameEvents::PlayerSetting {
namespace {

// ---- page blocks ----

// `count` owned special titles spread over the 2000 bits (4000, 4000 + 2000 / count, ...).
void Own(Game::ProgressData* progress, int32_t count) {
    // The step is an integer division: 37 titles lie 54 bits apart (4000, 4054, ... 5944), 2000
    // titles lie side by side. A count of 0 never enters the loop, so nothing is divided by zero.
    // A count must not exceed 2000, or the step becomes 0 and the same bit is set repeatedly.
    for (int32_t i = 0; i < count; ++i)
        progress->GetExtensionInfo().SetObtained(i * (2000 / count), true);
}

// Builds the title catalogue with 36 cells to a page. Pages are numbered in the order the blocks
// are added, so the two fixed ranges come first: 615 titles fill 18 pages (0-17) and 48 titles
// fill two (18-19). What AddTitleBlocks appends depends on the progress data, so unlock flags and
// owned titles must be set before this call.
PageBlockManager TitleBlocks(const Game::ProgressData& progress) {
    PageBlockManager blocks(36);
    blocks.AddRangeBlock(0, 0, 615);
    blocks.AddRangeBlock(1, 1000, 1048);
    AddTitleBlocks(&blocks, progress);
    return blocks;
}

// Icons use 75 cells to a page, which is the 15 columns by 5 rows that the scene tests press
// against.
PageBlockManager IconBlocks() {
    PageBlockManager blocks(75);
    for (const CatalogueBlock& b : kIconCatalogue) blocks.AddRangeBlock(b.kind, b.firstId, b.endId);
    return blocks;
}

TEST(PageBlockManagerTest, TheCataloguesHaveTheirPages) {
    EXPECT_EQ(IconBlocks().GetTotalPages(), 6);
    // Without hidden blocks and owned titles there are 18 + 2 + 2 = 22 pages. The hidden blocks
    // add three. The owned list adds its count divided by 36, rounded up: 37 titles take two pages
    // (24 in all), 2000 take 56 (78 in all).
    const struct {
        bool hidden;  // title 615 unlocked (item 1066), or title 2000 (the latest icon bit)
        int32_t owned;
        int32_t pages;
    } rows[] = {{false, 0, 22},  {false, 37, 24}, {false, 2000, 78},
                {true, 0, 25},   {true, 37, 27},  {true, 2000, 81}};
    for (const auto& r : rows) {
        // Either item alone must bring in both hidden blocks, so the page count is the same
        // whichever of the two was unlocked.
        for (int32_t hiddenItem : {1066, 2000}) {
            Game::ProgressData progress;
            if (r.hidden) progress.SetUnlockFlag(hiddenItem, 1);
            Own(&progress, r.owned);
            // Confirms that Own set as many different bits as asked. If two indices had met on one
            // bit, the page counts below would be checked against the wrong number of titles.
            ASSERT_EQ(static_cast<int32_t>(progress.GetExtensionInfo().GetOwnedSpecialTitles().size()),
                      r.owned);
            EXPECT_EQ(TitleBlocks(progress).GetTotalPages(), r.pages)
                << r.hidden << " " << r.owned << " by item " << hiddenItem;
            // Without the unlock the second item would only repeat the same case.
            if (!r.hidden) break;
        }
    }
}

// An empty list still has its block, as the last one, with first and end page equal. Its ids
// therefore count as catalogue ids although no page shows them, and code that wants a visible cell
// has to ask FindShownId rather than IsCatalogueId.
TEST(PageBlockManagerTest, AnEmptyListHasNoPagesAndItsIdsAreShownNowhere) {
    Game::ProgressData progress;
    const PageBlockManager blocks = TitleBlocks(progress);
    const PageBlock& list = blocks.GetBlocks().back();
    EXPECT_EQ(list.listFlag, 1);
    EXPECT_EQ(list.pageCount, 0);
    EXPECT_EQ(list.firstPage, 22);
    EXPECT_EQ(list.endPage, 22);
    for (int32_t id : {4000, 4500, 5999}) {
        EXPECT_TRUE(blocks.IsCatalogueId(id)) << id;
        int32_t page = -1, cell = -1;
        EXPECT_FALSE(blocks.FindShownId(id, &page, &cell)) << id;
    }
    // Walks the cells of the 22 pages to show that no id of the empty list leaks into another
    // block. Blank cells answer -1 and pass the comparison as well.
    for (int32_t page = 0; page < blocks.GetTotalPages(); ++page)
        for (int32_t cell = 0; cell < 36; ++cell) {
            const int32_t id = blocks.GetCellId(page, cell);
            EXPECT_TRUE(id < 4000) << "page " << page << " cell " << cell << " shows " << id;
        }
    // The list's range is half open: 5999 is its last id and 6000 is already outside.
    EXPECT_FALSE(blocks.IsCatalogueId(6000));
    EXPECT_FALSE(blocks.IsCatalogueId(-1));
}

// Titles with the hidden blocks and 37 owned special titles: pages 0-17 block
// 0, 18-19 block 1, 20 block 2, 21-22 block 3, 23-24 block 4, 25-26 the list.
class TitleRowsTest : public ::testing::Test {
protected:
    // The unlock and the owned titles come before any block manager is built, because each test
    // derives its pages from this progress data. The fatal size check keeps a test from indexing
    // owned_[36] in a shorter list: when SetUp fails fatally, the test body is not run.
    void SetUp() override {
        progress_.SetUnlockFlag(1066, 1);
        Own(&progress_, 37);
        owned_ = progress_.GetExtensionInfo().GetOwnedSpecialTitles();
        ASSERT_EQ(owned_.size(), 37u);
    }
    Game::ProgressData progress_;
    std::vector<int32_t> owned_;
};

TEST_F(TitleRowsTest, PagesIdsAndListEntries) {
    const PageBlockManager blocks = TitleBlocks(progress_);
    ASSERT_EQ(blocks.GetTotalPages(), 27);
    // The first id is plain arithmetic on the block's range: page 17 gives 17 * 36 = 612, page 24
    // gives 3000 + 36. List pages follow the same rule, so page 26 gives 4036, which is not the
    // title in its first cell; that one comes from GetListId or GetCellId. Pages outside 0-26
    // answer zeros and false, which can't be told from page 0's first id and kind.
    const struct {
        int32_t page, firstId, kind, firstPage, endPage;
        bool list;
    } pages[] = {{0, 0, 0, 0, 18, false},     {17, 612, 0, 0, 18, false},
                 {18, 1000, 1, 18, 20, false},  {19, 1036, 1, 18, 20, false},
                 {20, 615, 2, 20, 21, false},   {21, 2000, 3, 21, 23, false},
                 {22, 2036, 3, 21, 23, false},  {23, 3000, 4, 23, 25, false},
                 {24, 3036, 4, 23, 25, false},  {25, 4000, 5, 25, 27, true},
                 {26, 4036, 5, 25, 27, true},   {27, 0, 0, 0, 0, false},
                 {-1, 0, 0, 0, 0, false}};
    for (const auto& r : pages) {
        EXPECT_EQ(blocks.GetPageFirstId(r.page), r.firstId) << r.page;
        EXPECT_EQ(blocks.GetBlockKind(r.page), r.kind) << r.page;
        EXPECT_EQ(blocks.GetBlockFirstPage(r.page), r.firstPage) << r.page;
        EXPECT_EQ(blocks.GetBlockEndPage(r.page), r.endPage) << r.page;
        EXPECT_EQ(blocks.IsListPage(r.page), r.list) << r.page;
    }
    // A page is the block's first page plus the offset divided by 36: 1047 is 47 into block 1, so
    // 18 + 1 = 19. For the list it is the position among the owned titles that counts, so
    // owned_[36] opens page 26. Title 4001 is not owned and falls back to the list's first page,
    // while 645 and 7000 belong to no block and give 0. A result of 0 is thus no proof that the id
    // is shown.
    const struct {
        int32_t id, page;
    } ids[] = {{0, 0},     {35, 0},    {36, 1},    {614, 17},  {615, 20},  {644, 20},
               {1047, 19}, {2063, 22}, {3060, 24}, {owned_[0], 25}, {owned_[35], 25},
               {owned_[36], 26}, {4001, 25}, {645, 0}, {7000, 0}};
    for (const auto& r : ids) EXPECT_EQ(blocks.GetPageOfId(r.id), r.page) << r.id;
    // The index counts from the top of the given page: on page 26, index 0 is entry (26 - 25) * 36
    // = 36, the last of the 37. Index 1 would be entry 37 and gives -1, as does a negative index.
    // Pages that are not list pages give 0 instead of -1.
    const struct {
        int32_t index, page, id;
    } list[] = {{0, 25, owned_[0]}, {35, 25, owned_[35]}, {0, 26, owned_[36]}, {1, 26, -1},
                {-1, 25, -1},       {0, 0, 0},            {0, 99, 0}};
    for (const auto& r : list) EXPECT_EQ(blocks.GetListId(r.index, r.page), r.id) << r.index << " " << r.page;
    // Page 17 starts at 612, so 615 would fit its fourth cell by arithmetic, but its block ends
    // before that id. Page 27 does not exist, and the zero it reports as its first id must not
    // make title 0 appear on it. Title 4001 counts as on page 25 although it is not owned, in line
    // with GetPageOfId.
    const struct {
        int32_t id, page;
        bool on;
    } on[] = {{614, 17, true},  {615, 17, false}, {615, 20, true},  {612, 20, false},
              {4001, 25, true}, {3000, 0, false}, {0, 27, false}};
    for (const auto& r : on) EXPECT_EQ(blocks.IsIdOnPage(r.id, r.page), r.on) << r.id << " " << r.page;
    // The cells: block 0's last page ends after its third cell; the list's last page after one.
    const struct {
        // GetCellId answers what a cell really shows: 615 + 29 = 644 is the last title of block 2,
        // so cell 30 is blank. A cell past the 36 or a page past the end gives -1 too, not the 0
        // of the page queries.
        int32_t page, cell, id;
    } cells[] = {{17, 2, 614}, {17, 3, -1}, {20, 29, 644}, {20, 30, -1}, {26, 0, owned_[36]},
                 {26, 1, -1},  {0, 36, -1}, {27, 0, -1}};
    for (const auto& r : cells) EXPECT_EQ(blocks.GetCellId(r.page, r.cell), r.id) << r.page << " " << r.cell;
}

TEST(PageCaptionTest, EachBlockNamesItsPages) {
    Game::ProgressData progress;
    // Item 2000 brings in the hidden blocks here, so pages 20-22 exist and the owned list starts
    // on page 25.
    progress.SetUnlockFlag(2000, 1);
    Own(&progress, 100);  // three pages
    const PageBlockManager titles = TitleBlocks(progress);
    const PageBlockManager icons = IconBlocks();
    // A caption is either finished text, such as a page count within its block, or the id of a
    // text to look up; textId tells which. The count restarts with the block: title page 23 is
    // page 1 of 2 in a block of its own.
    const struct {
        bool icon;
        int32_t page;
        const char* text;
        bool textId;
    } rows[] = {{true, 0, "1/4", false},           {true, 3, "4/4", false},
                {true, 4, "ID_TU3_MEN_0300", true}, {true, 5, "ZKVVII", false},
                {false, 0, "1/18", false},          {false, 17, "18/18", false},
                {false, 18, "ID_TU3_MEN_0300", true}, {false, 19, "ID_TU3_MEN_0301", true},
                {false, 20, "ID_MEN_1202", true},    {false, 21, "ID_MEN_1203", true},
                {false, 22, "ID_MEN_1204", true},    {false, 23, "ZKVVII 1/2", false},
                {false, 24, "ZKVVII 2/2", false}};
    for (const auto& r : rows) {
        const PageCaption c = r.icon ? GetIconPageCaption(icons, r.page)
                                     : GetTitlePageCaption(titles, r.page);
        EXPECT_EQ(c.text, r.text) << r.icon << " " << r.page;
        EXPECT_EQ(c.textId, r.textId) << r.icon << " " << r.page;
        EXPECT_FALSE(c.tagged) << r.page;
    }
    // The list's captions share one text id and carry their numbers separately. Page 25 is number
    // 1 and page 27 number 3 of the three pages that 100 titles need.
    for (int32_t page : {25, 26, 27}) {
        const PageCaption c = GetTitlePageCaption(titles, page);
        EXPECT_EQ(c.text, "ID_PRIZE_TITLE_NUM");
        EXPECT_TRUE(c.textId && c.tagged);
        EXPECT_EQ(c.number, page - 24);
        EXPECT_EQ(c.total, 3);
    }
    // The parity counts from the block's end: a two-page block that starts on an odd page
    // still names its first page with the first text.
    PageBlockManager shifted(36);
    shifted.AddRangeBlock(0, 0, 36);
    shifted.AddRangeBlock(1, 1000, 1048);
    // Block 1 covers pages 1 and 2 here and ends at 3, so its first page is 3 - 1 = 2 from the end
    // and its second is 1. In the real catalogue the block starts on the even page 18, where
    // counting from page 0 would give the same texts and hide a mistake.
    EXPECT_EQ(GetTitlePageCaption(shifted, 1).text, "ID_TU3_MEN_0300");
    EXPECT_EQ(GetTitlePageCaption(shifted, 2).text, "ID_TU3_MEN_0301");
}

TEST(UnlockedShareTest, TheShareReadsWithTwoDecimals) {
    // Icons 1..10 wait for item 1096, icon n from 11 for item 1086 + n.
    const struct {
        // The row with 1095 leaves the loop empty and stands for nothing unlocked. Each row has
        // progress data of its own, so unlocks do not add up from row to row.
        int32_t lastItem;  // items 1096..lastItem unlocked
        const char* text;
    } rows[] = {{1095, "0.00 %"}, {1186, "33.44 %"}, {1263, "100.00 %"}};
    for (const auto& r : rows) {
        Game::ProgressData progress;
        for (int32_t item = 1096; item <= r.lastItem; ++item) progress.SetUnlockFlag(item, 1);
        EXPECT_EQ(FormatUnlockedShare(progress.GetUnlockData().GetIconCompletion()), r.text);
    }
    EXPECT_EQ(FormatUnlockedShare(0.0f), "0.00 %");
}

// ---- the scenes ----

// Pictures the test holds back (closed) or fails by id.
struct PictureBox {
    // Read anew at each IsReady, not copied into the pictures: setting it to true releases the
    // pictures that were already requested while it was false.
    bool open = true;
    // RequestTexture looks only for the key, so being in the map is what makes an id fail. Icons
    // and titles share the ids.
    std::map<int32_t, bool> failing;  // id -> fails
    bool placeholdersFail = false;
    std::vector<std::tuple<bool, int32_t, bool>> requests;  // icon, id, placeholder
};
// The pictures reach the running test's box through this pointer. SetUp sets it before a scene can
// ask for a picture, and TearDown clears it after the controller has been released, because
// IsReady reads through it unchecked unless the picture failed.
PictureBox* box = nullptr;

// A picture with no texture behind it that reports just its state. Whether it fails is settled
// when it is requested; whether it is ready follows the box from frame to frame. A failed picture
// is never ready, so a scene that waited for readiness alone would hang on it.
class HeldPicture final : public Game::IUserTexture {
public:
    HeldPicture(bool fails) : fails_(fails) {}
    Eva::EmTextureList* GetTextureList() override { return nullptr; }
    Eva::EmTextureList* GetTextureListForDraw() override { return nullptr; }
    bool IsReady() override { return !fails_ && box->open; }
    bool HasFailed() override { return fails_; }

private:
    bool fails_;
};

// Runs the real scene with one seam replaced: its picture requests. The inherited constructors let
// CreateScene build it like the scene itself.
template <class Scene>
class Held final : public Scene {
public:
    using Scene::Scene;

protected:
    Game::UserTextureHandle RequestTexture(bool icon, int32_t id, bool placeholder) override {
        box->requests.emplace_back(icon, id, placeholder);
        // Placeholders go by their own flag whatever the id, so a test can fail an item's picture
        // and still let its placeholder succeed.
        const bool fails = placeholder ? box->placeholdersFail : box->failing.count(id) != 0;
        return std::make_shared<HeldPicture>(fails);
    }
};

// The movies note their calls; "Fire" raises a callback and answers what the scene said.
constexpr const char* kNoting = R"(
calls = {}
local function note(s) calls[#calls + 1] = s end
function SetAction(n) note('SetAction ' .. n) end
function SetCursorPos(c, r) note('SetCursorPos ' .. c .. ' ' .. r) end
function SetVisible(c, r, v) if not v then note('Hidden ' .. c .. ' ' .. r) end end
function SetNewIconVisible(c, r, v) if v then note('New ' .. c .. ' ' .. r) end end
function SetPlayerName(s) note('SetPlayerName ' .. s) end
function SetUnlocked(s) note('SetUnlocked ' .. s) end
function SetMenuTitle(s) note('SetMenuTitle ' .. s) end
function SetPage(s) note('SetPage ' .. s) end
function Input(s) note('Input ' .. s) end
function Fire(name, a, b, c) return external(name, a, b, c) end
function Calls() local s = table.concat(calls, ';'); calls = {}; return s end
)";

std::string Movie() {
    return std::string("stage(1280, 720, 60)\n") + kNoting;
}

// The lines name a scene, a number and the event it leads to. Number 4 joins the two setting
// scenes, while 0 and 2 are ways back: a scene opened with 2 as its first word is expected at
// PlayerData after a cancel, even when the player switched to the other scene in between.
constexpr const char* kFlow =
    "PlayerIconSetting, 0, MainMenu\n"
    "PlayerIconSetting, 2, PlayerData\n"
    "PlayerIconSetting, 4, PlayerTitleSetting\n"
    "PlayerTitleSetting, 0, MainMenu\n"
    "PlayerTitleSetting, 2, PlayerData\n"
    "PlayerTitleSetting, 4, PlayerIconSetting\n";

// The progress source is a lambda without captures, so it can only reach the data through this
// pointer. It reads the pointer at each call, which lets a test put other save data in place
// before it opens a scene.
Game::ProgressData* progress = nullptr;

class SettingSceneTest : public Eva::Testing::FileFixture {
protected:
    // The order matters: the device and loader stand before the UI manager starts, the bundle with
    // the three movies is written before any scene can load it, and the sources and creators are
    // in place before a test calls Open.
    void SetUp() override {
        FileFixture::SetUp();
        ASSERT_EQ(Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), false, 1280, 720),
                  0);
        Eva::EmFileLoader::Initialize(nullptr);
        Game::SetUiLanguageSource(nullptr, nullptr);
        // The manager is a single shared object, so it is shut down first to begin without
        // anything an earlier test left in it.
        ui->Shutdown();
        ui->Initialize(nullptr);
        std::vector<Eva::EmBundleEntry> entries;
        for (const char* name : {"status_settings.gfx", "icon_set.gfx", "title_set.gfx"})
            entries.push_back({name, Movie(), true});
        WriteEmz("ui/main_menu/status_set_dlc4.emz", Eva::EmWriteBundle(entries, true));
        box = &box_;
        // A fresh save data holds the latest edition's defaults; the tests start from item 0.
        progress_.SelectIcon(0);
        progress_.SelectTitle(0);
        // Selecting marks the save data as changed. Clearing the mark here lets a later IsChanged
        // tell of the scene's own writes.
        progress_.ClearChanged();
        progress = &progress_;
        Game::SetRootProgressDataSource([] { return progress; });
        Game::SetPadQuerySource(&pads_);
        Testing::Arrivals().clear();
        Event::EventControllerParam param{nullptr, "Game"};
        controller_ = Event::EventController::Create(nullptr, -1, &param);
        controller_->GetEventFlow()->Load(kFlow);
        controller_->RegisterCreator("PlayerIconSetting", &Event::CreateScene<Held<IconSetting>>);
        controller_->RegisterCreator("PlayerTitleSetting", &Event::CreateScene<Held<TitleSetting>>);
        // The two places a scene can return to are marker scenes that note their arrival and the
        // words they were given.
        for (const char* name : {"MainMenu", "PlayerData"})
            controller_->RegisterCreator(name, &Event::CreateScene<Testing::MarkerScene>);
    }
    void TearDown() override {
        controller_->CancelNext();
        controller_->StopAll();
        // Stopping takes effect over several updates, so the controller runs until it is empty, at
        // most 100 times to keep a stuck scene from hanging the test. The pointers and sources are
        // cleared after that, since scenes still winding down may use them.
        for (int i = 0; i < 100 && controller_->IsEmpty() == 0; ++i) controller_->Update();
        controller_->Release();
        Game::SetPadQuerySource(nullptr);
        Game::SetRootProgressDataSource(nullptr);
        progress = nullptr;
        box = nullptr;
        ui->Shutdown();
        Eva::EmFileLoader::Shutdown();
        Afx::Device::GetInstance().Term();
        D3D9::ResetTestMachine();
        FileFixture::TearDown();
    }
    // Runs the scene until it has started (or gives up, for scenes that never do).
    SettingScene* Open(const char* name, intptr_t word1 = 0, intptr_t word2 = 0,
                       int polls = 200000) {
        EXPECT_EQ(controller_->ChangeEvent(name, word1, word2, 0), 1);
        controller_->ActivateNext();
        // Starting takes an unknown number of updates, so the loop polls and yields to let other
        // threads run. The count bounds the wait, and nullptr after it means the scene never
        // started, which callers must check before using the result.
        for (int i = 0; i < polls; ++i) {
            controller_->Update();
            // The current event may be missing or be a scene of another type; the cast gives null
            // for both and the loop goes on.
            auto* scene = dynamic_cast<SettingScene*>(controller_->GetCurrentEvent());
            if (scene != nullptr && scene->IsStarted()) return scene;
            std::this_thread::yield();
        }
        return nullptr;
    }
    // Reading also empties the movie's log, so a second call returns just what was noted since the
    // first. Tests use this to drop the calls of an earlier page before they look at the next.
    static std::string Calls(GFx::MovieHandle* movie) {
        GFx::Value out;
        movie->Invoke("Calls", {}, &out);
        return out.GetString();
    }
    static GFx::Value N(double n) { return GFx::Value::Number(n); }
    // A callback raised by the shown page movie as the movie would: its answer.
    static int32_t Fire(SettingScene* scene, const char* name, const GFx::ValueArray& args) {
        // The movie's Fire function takes the callback's name first and hands on at most three
        // arguments. The scene answers 1 when it accepted the callback and 0 when it refused.
        GFx::ValueArray all{GFx::Value(name)};
        all.insert(all.end(), args.begin(), args.end());
        GFx::Value out;
        scene->GetPageMovie(scene->GetBank())->Invoke("Fire", all, &out);
        return static_cast<int32_t>(out.GetNumber());
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) controller_->Update();
    }

    GFx::Manager* ui = GFx::Manager::GetInstance();
    PictureBox box_;
    Game::ProgressData progress_;
    Game::Testing::ScriptedSource pads_;
    Event::EventController* controller_ = nullptr;
};

TEST_F(SettingSceneTest, TheSceneShowsTheCardAndTheSelectedPage) {
    for (int32_t item = 1096; item <= 1186; ++item) progress_.SetUnlockFlag(item, 1);
    progress_.SelectIcon(1003);
    progress_.ClearChanged();
    SettingScene* scene = Open("PlayerIconSetting");
    ASSERT_NE(scene, nullptr);
    // Icon 1003 is the fourth icon of the block that begins on page 4, hence cell 3: column 3, row
    // 0.
    EXPECT_EQ(scene->GetPage(), 4);
    EXPECT_EQ(scene->GetColumn(), 3);
    EXPECT_EQ(scene->GetRow(), 0);
    EXPECT_EQ(progress_.GetSelectedIcon(), 1003) << "a selection in the catalogue stays";
    const std::string main = Calls(scene->GetMovie());
    for (const char* part : {"SetAction 1", "SetUnlocked 33.44 %", "SetPage ID_TU3_MEN_0300",
                             "SetMenuTitle ID_MEN_2200"})
        EXPECT_NE(main.find(part), std::string::npos) << part << " in " << main;
    // With 15 columns, cell 15 is column 0 of row 1 and holds icon 1015, the last one. Hiding
    // therefore starts at column 1 of row 1, and the check below makes sure that column 0 stays
    // visible.
    const std::string page = Calls(scene->GetPageMovie(0));
    // Page 4 holds icons 1000..1015: cells from 16 on are hidden.
    EXPECT_NE(page.find("Hidden 1 1;Hidden 2 1"), std::string::npos) << page;
    EXPECT_EQ(page.find("Hidden 0 1"), std::string::npos) << page;
    EXPECT_NE(page.find("SetCursorPos 3 0"), std::string::npos) << page;
    // The card asks for the chosen icon and title as they are, the locked cells for the
    // placeholder.
    const auto& r = box_.requests;
    EXPECT_NE(std::find(r.begin(), r.end(), std::make_tuple(true, 1003, false)), r.end());
    EXPECT_NE(std::find(r.begin(), r.end(), std::make_tuple(false, progress_.GetSelectedTitle(), false)),
              r.end());
}

TEST_F(SettingSceneTest, PagesWrapAroundTheCatalogue) {
    // Direction 3 goes one page forward and 5 one page back, and the action told to the movie is
    // one more than the direction. Going back from icon page 0 lands on 5, the last of 6. Titles
    // have 22 pages without the hidden blocks, so 0 goes to 21.
    const struct {
        const char* scene;
        int32_t selection;  // on the first or the last page
        int32_t direction;
        int32_t page, action;
    } rows[] = {{"PlayerIconSetting", 0, 5, 5, 6},      {"PlayerIconSetting", 2000, 3, 0, 4},
                {"PlayerIconSetting", 0, 3, 1, 4},      {"PlayerTitleSetting", 0, 5, 21, 6},
                {"PlayerTitleSetting", 3036, 3, 0, 4}};
    for (const auto& r : rows) {
        if (std::string(r.scene) == "PlayerIconSetting")
            progress_.SelectIcon(r.selection);
        else
            progress_.SelectTitle(r.selection);
        SettingScene* scene = Open(r.scene);
        ASSERT_NE(scene, nullptr) << r.scene;
        const int32_t bank = scene->GetBank();
        // The two banks take turns: the next page is built in the one not shown. Its log is
        // emptied first, so what is read after the switch belongs to the new page.
        Calls(scene->GetPageMovie(bank ^ 1));
        EXPECT_EQ(Fire(scene, "onPageSwitch", {N(2), N(1), N(r.direction)}), 1) << r.scene;
        EXPECT_EQ(scene->GetPage(), r.page) << r.scene << " " << r.selection;
        EXPECT_EQ(scene->GetPendingAction(), r.action);
        EXPECT_EQ(scene->GetBank(), bank ^ 1) << "the other bank";
        EXPECT_TRUE(scene->IsBusy());
        // The page number and the bank change at once, but input stays closed until an update
        // finds the page's pictures ready. They are not held back here, so a single frame is
        // enough.
        EXPECT_EQ(scene->GetStep(), SettingScene::Step::kPageWait);
        Frames(1);
        EXPECT_FALSE(scene->IsBusy());
        EXPECT_EQ(scene->GetStep(), SettingScene::Step::kInput);
        const std::string shown = Calls(scene->GetPageMovie(scene->GetBank()));
        EXPECT_NE(shown.find("SetAction " + std::to_string(r.action) + ";SetCursorPos 2 1"),
                  std::string::npos)
            << shown;
        // Cancels the scene so that the next row can open its own. The trigger is released before
        // the last frames, or the next scene would read it as a cancel too.
        pads_.pads.trigger[0] = 0x80;
        Frames(3);
        pads_.pads.trigger[0] = 0;
        Frames(5);
    }
}

TEST_F(SettingSceneTest, WhileBusyTheCallbacksAreRefused) {
    for (int32_t item = 1096; item <= 1100; ++item) progress_.SetUnlockFlag(item, 1);
    SettingScene* scene = Open("PlayerIconSetting");
    ASSERT_NE(scene, nullptr);
    box_.open = false;  // the next page's pictures are held back
    // The first switch is accepted and makes the scene busy, so the second is refused, not queued.
    // That is why the page is 1 below and not 2.
    EXPECT_EQ(Fire(scene, "onPageSwitch", {N(0), N(0), N(3)}), 1);
    EXPECT_EQ(Fire(scene, "onPageSwitch", {N(0), N(0), N(3)}), 0);
    EXPECT_EQ(Fire(scene, "onDecide", {N(1), N(0)}), 0);
    Frames(3);
    EXPECT_TRUE(scene->IsBusy()) << "the page waits for its pictures";
    EXPECT_EQ(scene->GetPage(), 1);
    box_.open = true;
    Frames(1);
    EXPECT_FALSE(scene->IsBusy());
    // A decision holds the scene in its turn until the card's picture is there.
    EXPECT_EQ(Fire(scene, "onPageSwitch", {N(0), N(0), N(5)}), 1);
    Frames(1);
    box_.open = false;
    // Icon 1 is unlocked and on page 0, so the decision is accepted; the held picture then keeps
    // the scene in its card step. The paging refused meanwhile leaves the page at 0.
    EXPECT_EQ(Fire(scene, "onDecide", {N(1), N(0)}), 1);
    EXPECT_EQ(scene->GetStep(), SettingScene::Step::kCardWait);
    EXPECT_EQ(Fire(scene, "onPageSwitch", {N(0), N(0), N(3)}), 0);
    Frames(3);
    EXPECT_TRUE(scene->IsBusy());
    box_.open = true;
    Frames(1);
    EXPECT_FALSE(scene->IsBusy());
    EXPECT_EQ(scene->GetPage(), 0);
}

TEST_F(SettingSceneTest, DecidingChoosesUnlockedItemsOnly) {
    progress_.SetUnlockFlag(1096, 1);  // icons 1..10
    progress_.SelectIcon(0);
    progress_.ClearChanged();
    SettingScene* scene = Open("PlayerIconSetting");
    ASSERT_NE(scene, nullptr);
    // Icon 11 is locked: its cue, nothing else.
    EXPECT_EQ(Fire(scene, "onDecide", {N(11), N(0)}), 0);
    EXPECT_EQ(scene->GetLastCue(), kCueLocked);
    EXPECT_FALSE(scene->IsBusy());
    EXPECT_EQ(progress_.GetSelectedIcon(), 0);
    EXPECT_FALSE(progress_.IsChanged());
    // Icon 3: its cue, the card's picture asked for, the choice written and the save marked.
    box_.requests.clear();
    EXPECT_EQ(Fire(scene, "onDecide", {N(3), N(0)}), 1);
    EXPECT_EQ(scene->GetLastCue(), kCueDecide);
    EXPECT_EQ(scene->GetStep(), SettingScene::Step::kCardWait);
    // Exactly one request, for the real picture of icon 3: a decision renews the card and does not
    // ask for the page's cells again. The choice is in the save data already at this point, before
    // the picture has been waited for.
    EXPECT_EQ(box_.requests, (std::vector<std::tuple<bool, int32_t, bool>>{{true, 3, false}}));
    EXPECT_EQ(progress_.GetSelectedIcon(), 3);
    EXPECT_TRUE(progress_.IsChanged());
    Frames(1);
    EXPECT_EQ(scene->GetStep(), SettingScene::Step::kInput);
    // The same icon again: the card is asked for again, the save data is left alone.
    progress_.ClearChanged();
    box_.requests.clear();
    EXPECT_EQ(Fire(scene, "onDecide", {N(3), N(0)}), 1);
    EXPECT_EQ(scene->GetLastCue(), kCueDecide);
    EXPECT_EQ(box_.requests.size(), 1u);
    EXPECT_FALSE(progress_.IsChanged());
}

TEST_F(SettingSceneTest, TheNewMarkShowsOnceAndTheItemIsSeen) {
    progress_.SetUnlockFlag(1096, 1);  // icons 1..10, all unseen
    SettingScene* scene = Open("PlayerIconSetting");
    ASSERT_NE(scene, nullptr);
    const std::string first = Calls(scene->GetPageMovie(0));
    EXPECT_NE(first.find("New 1 0;"), std::string::npos) << first;
    EXPECT_NE(first.find("New 10 0;"), std::string::npos) << first;
    EXPECT_EQ(first.find("New 0 0;"), std::string::npos) << "icon 0 counts as seen";
    EXPECT_EQ(first.find("New 11 0;"), std::string::npos) << "a locked icon has no mark";
    // Showing the page is what marks an item as seen, with no decision needed. Icon 11 was on the
    // page as well, but it is locked and stays new for the time it gets unlocked.
    EXPECT_FALSE(progress_.IsIconNew(1));
    EXPECT_TRUE(progress_.IsIconNew(11));
    // Away and back: no mark again. The always-unlocked block marks its unseen icons.
    ASSERT_EQ(Fire(scene, "onPageSwitch", {N(0), N(0), N(5)}), 1);
    Frames(1);
    ASSERT_EQ(Fire(scene, "onPageSwitch", {N(0), N(0), N(5)}), 1);
    Frames(1);
    ASSERT_EQ(scene->GetPage(), 4);
    const std::string block = Calls(scene->GetPageMovie(scene->GetBank()));
    EXPECT_NE(block.find("New 0 0;"), std::string::npos) << block;
    // Column 0 of row 1 is cell 15, which is icon 1015.
    EXPECT_NE(block.find("New 0 1;"), std::string::npos) << block;
    EXPECT_FALSE(progress_.IsIconNew(1015));
    // Two steps forward lead from page 4 over 5 and around to 0, again in the first bank. Its log
    // was emptied after page 4, so it holds only the second showing of page 0.
    for (int direction : {3, 3}) {
        ASSERT_EQ(Fire(scene, "onPageSwitch", {N(0), N(0), N(direction)}), 1);
        Frames(1);
    }
    ASSERT_EQ(scene->GetPage(), 0);
    EXPECT_EQ(Calls(scene->GetPageMovie(scene->GetBank())).find("New"), std::string::npos);
}

TEST_F(SettingSceneTest, ASelectionThatNoPageShowsBecomesZeroAndIsSaved) {
    // Some ids lie in no block, such as title 700 or icon 2021, one past the last icon 2020.
    // Others depend on progress: title 615 is shown only once item 1066 is unlocked, and 4001 only
    // when owned. Title 1010 and icon 2020 are in blocks that are there from the start, so they
    // stay.
    const struct {
        bool icon;
        int32_t selection;
        int32_t item;  // unlocked first (-1 none)
        int32_t stays;
    } rows[] = {{true, 1500, -1, 0},     {true, 2021, -1, 0},   {false, 700, -1, 0},
                {false, 615, -1, 0},     {false, 615, 1066, 615}, {false, 4001, -1, 0},
                {false, 1010, -1, 1010}, {true, 2020, -1, 2020}};
    for (const auto& r : rows) {
        Game::ProgressData fresh;
        // The pointer is moved before Open, because the scene checks the selection while it
        // starts. The data lives for one round of the loop, so the scene has to be gone by the end
        // of it; the cancel at the bottom sees to that.
        progress = &fresh;
        if (r.item >= 0) fresh.SetUnlockFlag(r.item, 1);
        if (r.icon)
            fresh.SelectIcon(r.selection);
        else
            fresh.SelectTitle(r.selection);
        fresh.ClearChanged();
        SettingScene* scene = Open(r.icon ? "PlayerIconSetting" : "PlayerTitleSetting");
        ASSERT_NE(scene, nullptr) << r.selection;
        EXPECT_EQ(r.icon ? fresh.GetSelectedIcon() : fresh.GetSelectedTitle(), r.stays)
            << r.selection;
        EXPECT_EQ(scene->GetSelection(), r.stays) << r.selection;
        // (Showing a page of unseen items marks the save data too.)
        if (r.stays != r.selection) {
            EXPECT_TRUE(fresh.IsChanged()) << r.selection;
        }
        // Turns the cursor back into a cell, row times columns plus column, and asks the page what
        // is there. This ties page, row and column to the selection in one check for both grids.
        EXPECT_EQ(scene->GetBlocks().GetCellId(scene->GetPage(),
                                               scene->GetRow() * scene->GetKind().columns +
                                                   scene->GetColumn()),
                  r.stays)
            << "the cursor stands on it";
        pads_.pads.trigger[0] = 0x80;
        Frames(3);
        pads_.pads.trigger[0] = 0;
        Frames(5);
    }
    // The last row's data is gone, so the pointer returns to the fixture's own before TearDown
    // runs the controller again.
    progress = &progress_;
}

TEST_F(SettingSceneTest, CancelReturnsToTheCallerAndTheSwitchHandsItsWordsOn) {
    // Button 0x80 cancels in both scenes. 0x20 switches from icons to titles and 0x10 from titles
    // to icons; the opposite button does nothing, which the rows with an empty name stand for. A
    // switch hands on the words 2 and 7 unchanged, while a return arrives with zeros.
    const struct {
        const char* scene;
        uint32_t button;
        Testing::Arrival arrival;
    } rows[] = {{"PlayerIconSetting", 0x80, {"PlayerData", 0, 0}},
                {"PlayerTitleSetting", 0x80, {"PlayerData", 0, 0}},
                {"PlayerIconSetting", 0x20, {"PlayerTitleSetting", 2, 7}},
                {"PlayerTitleSetting", 0x10, {"PlayerIconSetting", 2, 7}},
                {"PlayerIconSetting", 0x10, {"", 0, 0}},
                {"PlayerTitleSetting", 0x20, {"", 0, 0}}};
    for (const auto& r : rows) {
        Testing::Arrivals().clear();
        SettingScene* scene = Open(r.scene, 2, 7);
        ASSERT_NE(scene, nullptr) << r.scene;
        pads_.pads.trigger[0] = r.button;
        Frames(1);
        pads_.pads.trigger[0] = 0;
        // A button that is not this scene's switch must leave it open for input. The scene is then
        // cancelled by hand to make room for the next row.
        if (r.arrival.name.empty()) {
            EXPECT_FALSE(scene->IsBusy()) << r.scene << ": not its switch";
            pads_.pads.trigger[0] = 0x80;
            Frames(1);
            pads_.pads.trigger[0] = 0;
            Frames(10);
            continue;
        }
        EXPECT_TRUE(scene->IsBusy()) << r.scene;
        EXPECT_EQ(scene->GetLastCue(), r.button == 0x80 ? kCueCancel : kCueSwitch);
        EXPECT_EQ(Fire(scene, "onDecide", {N(0), N(0)}), 0) << "busy for good";
        Frames(10);
        if (r.arrival.name == "PlayerData") {
            ASSERT_FALSE(Testing::Arrivals().empty()) << r.scene;
            EXPECT_EQ(Testing::Arrivals().front(), r.arrival) << r.scene;
        } else {
            SettingScene* next = nullptr;
            for (int i = 0; i < 200000 && next == nullptr; ++i) {
                controller_->Update();
                next = dynamic_cast<SettingScene*>(controller_->GetCurrentEvent());
                // The scene being left is a started SettingScene too, so the type alone is not
                // enough. The name and the started state together make sure that the new scene has
                // taken over.
                if (next != nullptr && (next->GetName() != r.arrival.name || !next->IsStarted()))
                    next = nullptr;
                std::this_thread::yield();
            }
            ASSERT_NE(next, nullptr) << r.scene << ": the other scene starts";
            EXPECT_EQ(next->GetUserWord1(), r.arrival.word1);
            EXPECT_EQ(next->GetUserWord2(), r.arrival.word2);
            // Cancelling the second scene shows what the words are for: it goes back to
            // PlayerData, where the first one would have gone, and not to the scene it was
            // switched from.
            pads_.pads.trigger[0] = 0x80;
            Frames(1);
            pads_.pads.trigger[0] = 0;
            Frames(10);
            ASSERT_FALSE(Testing::Arrivals().empty());
            EXPECT_EQ(Testing::Arrivals().front(), (Testing::Arrival{"PlayerData", 0, 0}))
                << "the other scene returns to the same place";
        }
    }
}

TEST_F(SettingSceneTest, AFailedPictureSettlesAsThePlaceholderWithOneLine) {
    progress_.SetUnlockFlag(1096, 1);
    // Icons 7 and 8 are unlocked by item 1096, so the page asks for their real pictures; a locked
    // cell would ask for the placeholder and never meet these entries.
    box_.failing[7] = true;
    box_.failing[8] = true;
    box_.placeholdersFail = false;
    testing::internal::CaptureStdout();
    SettingScene* scene = Open("PlayerIconSetting");
    Frames(3);
    // The capture ends before the fatal check, so standard output is restored even if the scene
    // did not start.
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(scene, nullptr) << "a failed picture never holds the scene";
    const SettingScene::Picture& seven = scene->GetCellPicture(scene->GetBank(), 7);
    EXPECT_TRUE(seven.placeholder);
    EXPECT_FALSE(seven.hidden);
    EXPECT_NE(seven.texture, nullptr);
    size_t lines = 0;
    // The space after the number keeps item 70 and the like from being counted as item 7. One line
    // is expected although several frames have run, so the failure is reported once and not per
    // update.
    for (size_t at = out.find("item 7 "); at != std::string::npos; at = out.find("item 7 ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << out;
    EXPECT_NE(out.find("item 8 "), std::string::npos) << out;
    // When the placeholder fails too, the cell stays hidden.
    box_.placeholdersFail = true;
    box_.failing[1015] = true;
    ASSERT_EQ(Fire(scene, "onPageSwitch", {N(0), N(0), N(5)}), 1);
    Frames(1);
    ASSERT_EQ(Fire(scene, "onPageSwitch", {N(0), N(0), N(5)}), 1);
    Frames(1);
    EXPECT_FALSE(scene->IsBusy());
    EXPECT_TRUE(scene->GetCellPicture(scene->GetBank(), 15).hidden);
    EXPECT_NE(Calls(scene->GetPageMovie(scene->GetBank())).find("Hidden 0 1"), std::string::npos)
        << "icon 1015, cell 15: column 0 of row 1";
}

TEST_F(SettingSceneTest, OnlyItemsThePageShowsCanBeDecided) {
    // Title 615 unlocked brings the hidden block: on block 0's last page the cells after the
    // third compute ids 615 and up, which the page does not show.
    progress_.SetUnlockFlag(1066, 1);
    progress_.SetUnlockFlag(1065, 1);  // titles 609..614
    progress_.SelectTitle(612);
    progress_.ClearChanged();
    SettingScene* scene = Open("PlayerTitleSetting");
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->GetPage(), 17);
    // Title 615 is unlocked, so the refusals below come from the page not showing it and not from
    // a lock.
    ASSERT_TRUE(progress_.IsTitleUnlocked(615));
    // Page 17 starts at 612, so column 3 computes 612 + 3 = 615, which is past the block's end.
    // Going by the sum alone would select a title the player cannot see there.
    EXPECT_EQ(Fire(scene, "onDecide", {N(3), N(0)}), 0);
    EXPECT_EQ(Fire(scene, "onDecide", {N(0), N(1)}), 0);
    EXPECT_EQ(progress_.GetSelectedTitle(), 612);
    EXPECT_FALSE(progress_.IsChanged());
    // No cue was played at all, whereas a locked item the page does show gets kCueLocked.
    EXPECT_EQ(scene->GetLastCue(), -1) << "silently";
}

TEST_F(SettingSceneTest, NumbersOutsideTheGridOrDirectionsAreRefused) {
    progress_.SetUnlockFlag(1096, 1);
    SettingScene* scene = Open("PlayerIconSetting");
    ASSERT_NE(scene, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The arguments come from a movie and may have any type, size or count. Huge and infinite
    // numbers must be refused before they become integers, since such a conversion is undefined in
    // C++. The string is refused although it reads as a number.
    const struct {
        const char* what;
        GFx::ValueArray args;
    } cells[] = {{"huge column", {N(1e12), N(0)}},
                 {"negative column", {N(-1), N(0)}},
                 {"column past the grid", {N(15), N(0)}},
                 {"row past the grid", {N(0), N(5)}},
                 {"infinite row", {N(0), N(std::numeric_limits<double>::infinity())}},
                 {"a string", {GFx::Value("1"), N(0)}},
                 {"one number", {N(1)}},
                 {"none", {}}};
    for (const auto& c : cells) {
        EXPECT_EQ(Fire(scene, "onDecide", c.args), 0) << c.what;
        GFx::ValueArray paging = c.args;
        // Cuts or pads to the two grid numbers so that the valid direction 3 lands in third place.
        // Cases with fewer than two arguments are not fired, because padding would have changed
        // what they test.
        paging.resize(2);
        paging.push_back(N(3));
        if (c.args.size() >= 2) {
            EXPECT_EQ(Fire(scene, "onPageSwitch", paging), 0) << c.what;
        }
    }
    // A valid cell with an unknown direction is refused but leaves its column and row behind as
    // the cursor. The page does not move, even for 3e12 and NaN.
    for (double direction : {0.0, 4.0, 1.0, -3.0, 3e12, nan}) {
        EXPECT_EQ(Fire(scene, "onPageSwitch", {N(4), N(2), N(direction)}), 0) << direction;
        EXPECT_EQ(scene->GetColumn(), 4) << "column and row are kept";
        EXPECT_EQ(scene->GetRow(), 2);
    }
    EXPECT_EQ(scene->GetPage(), 0);
    EXPECT_FALSE(scene->IsBusy());
    // Fractions are truncated toward zero: 2.9 is column 2, icon 2. NaN reads as 0.
    EXPECT_EQ(Fire(scene, "onDecide", {N(2.9), N(0.5)}), 1);
    EXPECT_EQ(progress_.GetSelectedIcon(), 2);
    // The accepted decision put the scene in its card step; without this frame the next one would
    // be refused as busy.
    Frames(1);
    EXPECT_EQ(Fire(scene, "onDecide", {N(nan), N(nan)}), 1);
    EXPECT_EQ(progress_.GetSelectedIcon(), 0);
}

}  // namespace
}  // namespace Prelk::GameEvents::PlayerSetting
