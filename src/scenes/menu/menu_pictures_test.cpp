// The main menu's pictures over real files read by the engine's file loader: the picture
// archives' checks, the page title's language picture, and the registration mark the item movie
// is made with (or, when its archive fails, without).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/em_file_loader.h"
#include "engine/em_file_test_support.h"
#include "render/assets/em_texture_list.h"
#include "render/assets/em_texture_test_support.h"
#include "render/core/em_bundle.h"
#include "scenes/menu/main_menu_decorations.h"
#include "scenes/menu/main_menu_item.h"
#include "scenes/menu/menu_image_archive.h"
#include "scenes/menu/player_setting.h"
#include "scene/event_controller.h"
#include "ui/gfx_manager.h"
#include "ui/ui_language.h"

namespace Prelk::Game {
namespace {

std::string Bundle(const std::vector<std::pair<std::string, std::string>>& entries,
                   bool names = true) {
    std::vector<Eva::EmBundleEntry> e;
    for (const auto& [name, data] : entries) e.push_back({name, data, true});
    return Eva::EmWriteBundle(e, names);
}

// Overwrites four bytes in place, in the machine's own byte order. The offset must leave four
// bytes before the end, otherwise the string would grow and the damage would no longer be a single
// changed field.
void PutWord(std::string& s, size_t at, uint32_t v) {
    s.replace(at, 4, reinterpret_cast<const char*>(&v), 4);
}

// The pointer is good only while the string lives and is not changed.
const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Starts from one good archive and breaks one field per copy, so each refused row has a single
// cause.
TEST(MenuImageArchiveTest, OnlyWholeArchivesWithAPictureFirstPass) {
    const std::string good = Bundle({{"a.dds", Eva::Testing::MakeDds(4, 4)}});
    std::string entryOutside = good;
    // Moves the entry table almost 4 GB into an archive of a few bytes' worth of picture.
    PutWord(entryOutside, Eva::kEmBundleEntriesOffset, 0xFFFFFF00u);
    std::string dataOutside = good;
    {
        // The table's position is read from the header, because the size to damage sits 4 bytes
        // into the first entry, wherever the writer placed it.
        uint32_t entries = 0;
        std::memcpy(&entries, good.data() + Eva::kEmBundleEntriesOffset, 4);
        PutWord(dataOutside, entries + 4, 0x7FFFFFFFu);  // the first entry's size
    }
    std::string nameOutside = good;
    {
        // Here the damaged word is the first one of the name table; entries and picture data stay
        // whole, so only the name check can refuse it.
        uint32_t names = 0;
        std::memcpy(&names, good.data() + Eva::kEmBundleNamesOffset, 4);
        PutWord(nameOutside, names, 0x7FFFFFFFu);
    }
    const struct {
        const char* what;
        std::string bytes;
        bool accepted;
    } rows[] = {
        {"one picture", good, true},
        {"no names", Bundle({{"a.dds", Eva::Testing::MakeDds(2, 2)}}, false), true},
        {"no pictures", Bundle({}), false},
        {"another magic", "#EMZ" + good.substr(4), false},
        {"shorter than its header", good.substr(0, 20), false},
        {"entry table outside", entryOutside, false},
        {"picture outside", dataOutside, false},
        {"name outside", nameOutside, false},
        {"empty first entry", Eva::EmWriteBundle({{"a.dds", "", false}, {"b.dds", "x", true}}),
         false},
    };
    // Each row goes through the bare check and through Accept, which must agree. The archive is
    // new for each row, so a failure cannot carry over from the row before.
    for (const auto& r : rows) {
        EXPECT_EQ(CheckMenuImageArchive(Bytes(r.bytes), r.bytes.size()), r.accepted) << r.what;
        MenuImageArchive archive;
        EXPECT_EQ(archive.Accept(Bytes(r.bytes), r.bytes.size()), r.accepted) << r.what;
        EXPECT_EQ(archive.HasFailed(), !r.accepted) << r.what;
    }
    // The picture must come back byte for byte, without padding or header bytes around it.
    const uint8_t* first = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(GetFirstMenuImage(Bytes(good), good.size(), &first, &size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), size), Eva::Testing::MakeDds(4, 4));
}

constexpr const char* kTitleScript = R"(
stage(1280, 720, 60)
export('title_graphic')
local graphic = image('graphic', {src = 'title_graphic', x = 0, y = 0, w = 2, h = 2})
function SetTitle(n) end
)";

constexpr const char* kItemScript = R"(
stage(1280, 720, 60)
local registered = image('registered', {src = 'ICON_R', x = 0, y = 0, w = 2, h = 2})
)";

class MenuPictureTest : public Eva::Testing::FileFixture {
protected:
    // The device comes first because loaded pictures become textures on it. The UI manager is a
    // single shared instance, so it is shut down before being initialized, in case an earlier test
    // left it running.
    void SetUp() override {
        FileFixture::SetUp();
        // Pictures become textures on the graphics-device stand-in.
        ASSERT_EQ(Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), false, 1280, 720),
                  0);
        Eva::EmFileLoader::Initialize(nullptr);
        SetUiLanguageSource(nullptr, nullptr);
        ui->Shutdown();
        ui->Initialize(nullptr);
    }
    // Undoes SetUp from the top down: the UI goes before the loader and the device that its movies
    // may still use.
    void TearDown() override {
        ui->Shutdown();
        Eva::EmFileLoader::Shutdown();
        Afx::Device::GetInstance().Term();
        D3D9::ResetTestMachine();
        FileFixture::TearDown();
    }
    // Polls until ready (the file thread works meanwhile).
    static bool Settle(MenuDecoration& holder) {
        // The count bounds the wait, so a holder that never settles fails the test and does not
        // hang it. Yielding gives the file thread time to run.
        for (int i = 0; i < 2000000; ++i) {
            if (holder.IsReady()) return true;
            std::this_thread::yield();
        }
        return false;
    }
    // Until the item movie exists (its load report is the movie's own business).
    static bool Settle(MainMenuItem& item) {
        for (int i = 0; i < 2000000; ++i) {
            // Called for its effect of moving the load forward; its answer is ignored, as a valid
            // movie is what counts here.
            item.IsReady();
            if (item.GetMovie()->IsValid()) return true;
            std::this_thread::yield();
        }
        return false;
    }
    void WriteTitleMovie() {
        WriteEmz("ui/main_menu/title.emz",
                 Bundle({{"title.gfx", kTitleScript}, {"img://title_graphic", Eva::Testing::MakeDds(2, 2)}}));
    }

    // Removing a file that does not exist is no error, so rows that wrote none can call this too.
    void Remove(const std::string& relative) { std::filesystem::remove(dir_.Path() / relative); }

    GFx::Manager* ui = GFx::Manager::GetInstance();
};

TEST_F(MenuPictureTest, TheTitleTakesThePictureOfItsLanguage) {
    WriteTitleMovie();
    // The language code in lower case picks the file.
    WriteEmz("ui/main_menu/page_title/title_eng.emz",
             Bundle({{"title.dds", Eva::Testing::MakeDds(8, 4)}}));
    MainMenuTitle title;
    title.Load(0, 18);
    EXPECT_EQ(title.GetImageArchive()->GetPath(), "ui\\main_menu\\page_title\\title_eng.emz");
    ASSERT_TRUE(Settle(title));
    EXPECT_TRUE(title.HasMovie());
    ASSERT_NE(title.GetTextures(), nullptr);
    // The width tells the two pictures apart: 8 comes from the 8 by 4 language picture, while the
    // movie's own archive holds one of 2 by 2.
    EXPECT_EQ(title.GetTextures()->GetWidth(0), 8u);
    title.Unload();
    EXPECT_EQ(title.GetTextures(), nullptr);
}

// The movie itself is good in each row, so its absence can only come from the picture. The last
// row passes the archive check, having a non-empty first entry, and fails later when the textures
// are made.
TEST_F(MenuPictureTest, ATitleWhosePictureFailsGoesWithoutItsMovie) {
    const struct {
        const char* what;
        std::string archive;  // "" writes no file
    } rows[] = {
        {"missing", ""},
        {"not an archive", "DDS not in an archive"},
        {"no texture in it", Bundle({{"title.dds", "not a picture"}})},
    };
    for (const auto& r : rows) {
        WriteTitleMovie();
        if (!r.archive.empty()) WriteEmz("ui/main_menu/page_title/title_eng.emz", r.archive);
        MainMenuTitle title;
        title.Load(0, 18);
        EXPECT_TRUE(Settle(title)) << r.what << ": a failed picture does not hold the menu";
        EXPECT_FALSE(title.HasMovie()) << r.what;
        EXPECT_EQ(title.GetTextures(), nullptr) << r.what;
        // Taken away so that the next row, or the missing file case, does not find this row's
        // picture.
        Remove("ui/main_menu/page_title/title_eng.emz");
    }
}

// Unlike the title, the item keeps its movie when the picture fails and merely lacks the table
// entry. In the two picture row the second entry is not a DDS at all, which shows that only the
// first one is used.
TEST_F(MenuPictureTest, TheItemMovieShowsTheRegistrationMarkOrGoesWithoutIt) {
    const std::string mark = Eva::Testing::MakeDds(4, 4);
    const struct {
        const char* what;
        std::string archive;  // "" writes no file
        bool hasMark;
    } rows[] = {
        {"one picture", Bundle({{"registration_symbol_m.dds", mark}}), true},
        {"two pictures: the first", Bundle({{"m.dds", mark}, {"n.dds", "other"}}), true},
        {"missing", "", false},
        {"refused", "#EMB", false},
    };
    for (const auto& r : rows) {
        WriteEmz("ui/main_menu/item_zn.emz", Bundle({{"menu_item.gfx", kItemScript}}));
        if (!r.archive.empty())
            WriteEmz("ui/common/registration_symbol/registration_symbol_m.emz", r.archive);
        MainMenuItem item;
        item.Load(nullptr, 19);
        ASSERT_TRUE(Settle(item)) << r.what << ": the movie is made";
        const GFx::FileTable::Entry* entry = item.GetMarkTable()->Find("img://ICON_R");
        // An assertion in both directions: the entry must exist with a good archive and must be
        // absent with a missing or refused one.
        ASSERT_EQ(entry != nullptr, r.hasMark) << r.what;
        if (entry != nullptr) {
            // The table holds the raw DDS bytes from the archive, so they can be compared directly
            // with what was packed.
            EXPECT_EQ(std::string(static_cast<const char*>(entry->data), entry->size), mark)
                << r.what;
        }
        Remove("ui/common/registration_symbol/registration_symbol_m.emz");
    }
}

// Script and picture lie in separate archives, so the panel becomes ready with a movie only when
// both have been read.
TEST_F(MenuPictureTest, TheStatusPanelIsMadeFromItsMovieItsPicturesAndItsTexts) {
    WriteEmz("ui/main_menu/player_status_dlc4.emz", Bundle({{"player_status.gfx", R"(
stage(1280, 720, 60)
local flag = image('flag', {src = 'player_flag', x = 0, y = 0, w = 2, h = 2})
function PlayAction(k) end
)"}}));
    // The second archive holds only pictures.
    WriteEmz("ui/main_menu/player_status.emz",
             Bundle({{"img://player_flag", Eva::Testing::MakeDds(2, 2)}}));
    MainMenuPlayerStatus status;
    status.Load(20);
    ASSERT_TRUE(Settle(status));
    EXPECT_TRUE(status.HasMovie());
    // Without a root scene nobody supplies the player's pictures.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(status.GetPicture(i), nullptr);
}

// Notes what the guide put into its page-hint clip.
constexpr const char* kSettingScript = R"(
stage(1280, 720, 60)
calls = ''
local function hint(name)
  return {SetItem = function(kind, key, flag)
    calls = calls .. name .. ' ' .. kind .. ' ' .. tostring(flag) .. ';'
  end}
end
ins_main = {navi_L1 = hint('L1'), navi_R1 = hint('R1')}
function Calls() return calls end
)";

// Runs a whole scene under an event controller, since the page hints are filled by the scene's
// guide and not by the movie.
TEST_F(MenuPictureTest, TheSettingScenesGuideFillsThePageHintsOfTheMainMovie) {
    WriteEmz("ui/main_menu/status_set_dlc4.emz", Bundle({{"status_settings.gfx", kSettingScript}}));
    Event::EventControllerParam param{nullptr, "Game"};
    Event::EventController* controller = Event::EventController::Create(nullptr, -1, &param);
    // The flow names the event and the creator below supplies its scene; both are in place before
    // ChangeEvent asks for it.
    controller->GetEventFlow()->Load("PlayerTitleSetting, 0, Title\n");
    controller->RegisterCreator("PlayerTitleSetting",
                                &Event::CreateScene<GameEvents::PlayerSetting::TitleSetting>);
    ASSERT_EQ(controller->ChangeEvent("PlayerTitleSetting", 0, 0, 0), 1);
    controller->ActivateNext();
    GameEvents::PlayerSetting::SettingScene* scene = nullptr;
    // The cast gives null while there is no current event or it is another type, and a scene
    // without a valid movie is set back to null. The loop therefore ends early only when both
    // exist.
    for (int i = 0; i < 200000 && scene == nullptr; ++i) {
        controller->Update();
        scene = dynamic_cast<GameEvents::PlayerSetting::SettingScene*>(
            controller->GetCurrentEvent());
        if (scene != nullptr && !scene->GetMovie()->IsValid()) scene = nullptr;
        std::this_thread::yield();
    }
    ASSERT_NE(scene, nullptr) << "the scene made its main movie";
    // One more update with the movie valid, before the recorded calls are read.
    controller->Update();
    GFx::Value calls;
    scene->GetMovie()->Invoke("Calls", {}, &calls);
    // Keyboard and the other pads: L1 flagged, R1 not.
    EXPECT_EQ(calls.GetString().substr(0, 22), "L1 key true;R1 key fal");
    controller->StopAll();
    // Stopping may take several updates, so the controller is run until it is empty, at most 50
    // times, before it is released.
    for (int i = 0; i < 50 && controller->IsEmpty() == 0; ++i) controller->Update();
    controller->Release();
}

}  // namespace
}  // namespace Prelk::Game
