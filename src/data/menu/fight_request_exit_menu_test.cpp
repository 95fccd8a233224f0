// The fight-request exit menus: each kind's answer to each item (a result at once, or a
// question first), the cancel, the question's two buttons, the signals of showing and hiding,
// the load from the menu's archive, and the tournament's listener.
#include "data/menu/fight_request_exit_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/menu/menu_hooks.h"
#include "engine/em_file_loader.h"
#include "platform/afx_system.h"
#include "render/core/em_bundle.h"
#include "testsupport/sample_data.h"
#include "ui/flash_resource.h"
#include "ui/gfx_ui_test_support.h"
#include "ui/message_box_test_support.h"

namespace Prelk::Game::Menu {
namespace {

using GameEvents::MessageBoxUtil;

// A movie that reports its load in its first frame and answers any call.
constexpr const char* kMenuScript =
    "stage(1280, 720, 60)\n"
    "local reported = false\n"
    "function onFrame() if not reported then reported = true external('onLoadComplete') end end\n";

// A static list behind a function, because the sound hook is a plain function pointer and its
// lambda cannot capture the fixture.
std::vector<int32_t>& Sounds() {
    static std::vector<int32_t> sounds;
    return sounds;
}

// Returns a reference to the pointer, so SetUp can assign it and the hook's lambda, which captures
// nothing, can read it.
MessageBoxUtil*& RootDialogs() {
    static MessageBoxUtil* dialogs = nullptr;
    return dialogs;
}

GFx::ValueArray Item(const char* name) {
    return GFx::ValueArray{GFx::Value(name)};
}

// Gives the menus a dialog service, a sound recorder and a running frame time of their own, so a
// test can press a question's buttons and compare the cues without the game's root scene.
class ExitMenuTest : public GFx::Testing::UiFileTest {
protected:
    void SetUp() override {
        UiFileTest::SetUp();
        RootDialogs() = &dialogs_;
        MenuHooks hooks;
        hooks.getRootDialogs = [] { return RootDialogs(); };
        SetMenuHooks(hooks);
        // The list outlives each test, so cues left by an earlier one must go before this one
        // counts its own.
        Sounds().clear();
        SetExitMenuSound([](int32_t cue) { Sounds().push_back(cue); });
        // The movies advance by the game timer's frame time.
        Afx::System::GetInstance()->GetGameTimer()->SetTimes(0.0f, 1.0f / 60.0f);
    }
    // The hooks and the timer are shared by the whole process and are set back here. The root
    // pointer leads to a member of this fixture, so it must be cleared before the fixture dies.
    void TearDown() override {
        SetExitMenuSound(nullptr);
        Afx::System::GetInstance()->GetGameTimer()->SetTimes(0.0f, 0.0f);
        SetMenuHooks(MenuHooks{});
        RootDialogs() = nullptr;
        UiFileTest::TearDown();
    }
    // The menu archive with the movies of every kind.
    void WriteArchive(const char* path, std::initializer_list<const char*> movies) {
        std::vector<Eva::EmBundleEntry> entries;
        // Each name gets the same small script, which has no items of its own; tests on these
        // movies call the menu's callbacks directly.
        for (const char* movie : movies) entries.push_back({movie, kMenuScript, true});
        WriteEmz(path, Eva::EmWriteBundle(entries, true));
    }
    // The question the menu asked, shown and answered (0 the first button, 1 the second).
    void Answer(int32_t button, int32_t handle) {
        // The question may need several updates to become the current one. The bound of 60 turns a
        // dialog that never comes into a failed check instead of an endless loop.
        for (int i = 0; i < 60 && dialogs_.GetCurrentHandle() != handle; ++i) dialogs_.Update();
        ASSERT_EQ(dialogs_.GetCurrentHandle(), handle);
        ASSERT_NE(dialogs_.GetWindow(), nullptr);
        GameEvents::Testing::FinishOpening(dialogs_);
        // The two buttons lead to the answers that the menu's Update reads: 0 accepts the pending
        // choice, 1 drops it.
        if (button == 0)
            dialogs_.GetWindow()->OnOk();
        else
            dialogs_.GetWindow()->OnCancel();
        dialogs_.GetWindow()->OnEndAction();
    }
    // What the movie was told: "SetSignal" and "SetEnable" calls as "name(args)".
    static std::vector<std::string> Told(GFx::MovieHandle& movie) {
        // Built from the movie's call log, in call order. The filter leaves out calls such as
        // "Input", so the lists compared in the tests hold just signals and switches.
        std::vector<std::string> out;
        if (!movie.IsValid()) return out;
        for (const auto& e : *movie.GetCallLog()) {
            if (e.kind != GFxKit::CallLogEntry::kInvoke) continue;
            if (e.name != "SetSignal" && e.name != "SetEnable") continue;
            std::string line = e.name + "(";
            // The arguments come from the log with their quotes, giving for example
            // SetSignal("RESET"); a comma goes before each argument but the first.
            for (size_t i = 0; i < e.args.size(); ++i) line += (i ? "," : "") + e.args[i];
            out.push_back(line + ")");
        }
        return out;
    }

    // A file table over one movie script (the fixture keeps the bytes).
    GFx::FileTableHandle Table(const std::string& name,
                               const std::vector<std::pair<std::string, std::string>>& files) {
        GFx::FileTableHandle t;
        GFx::FileTable::Create(&t);
        t->SetName(name);
        for (const auto& [file, bytes] : files) {
            // The table is handed a pointer to these bytes. A list never moves its elements when
            // it grows, so pointers from earlier files stay valid, which a vector of strings would
            // not promise.
            const std::string& kept = bytes_.emplace_back(bytes);
            t->AddFile(file.c_str(), kept.data(), static_cast<uint32_t>(kept.size()));
        }
        return t;
    }

    std::list<std::string> bytes_;
    // Declared before dialogs_, which is built from its resource; members are also destroyed in
    // reverse order, so the resource outlasts the dialogs.
    GameEvents::Testing::DialogMovies dialogMovies_;
    MessageBoxUtil dialogs_{dialogMovies_.GetResource(), -16, 256};
};

// ---- items ----

struct ItemCase {
    // The value passed to Load; 1 and 3 are the lobby kinds.
    int32_t kind;
    const char* item;
    int32_t result;   // at once
    int32_t pending;  // waiting for the question
    const char* dialog;
    int32_t sound;  // -1 none
};

// Calls OnEnter directly on a menu without a movie, so the decision table is tested apart from any
// script. The row for kind 1 and "arcade", for instance, expects no result, pending 1, the mode
// question and cue 20.
TEST_F(ExitMenuTest, EachKindAnswersEachItem) {
    const ItemCase cases[] = {
        {0, "lobby", -1, -1, "", -1},
        {0, "arcade", 1, -1, "", 2},
        {0, "training", 3, -1, "", 2},
        {0, "main_menu", -1, 2, "ID_DLG_2011", 20},
        {0, "exit", -1, -1, "", -1},
        {1, "lobby", 0, -1, "", 20},
        {1, "arcade", -1, 1, "ID_DLG_1218", 20},
        {1, "training", 3, -1, "", 2},
        {1, "main_menu", -1, 2, "ID_DLG_2011", 20},
        {1, "", -1, -1, "", -1},
        {2, "lobby", -1, -1, "", -1},
        {2, "arcade", 1, -1, "", 2},
        {2, "training", 3, -1, "", 2},
        {2, "main_menu", -1, 2, "ID_DLG_2000", 20},
        {3, "lobby", 0, -1, "", 20},
        {3, "arcade", 1, -1, "", 2},
        {3, "training", -1, 3, "ID_DLG_1218", 20},
        {3, "main_menu", -1, 2, "ID_DLG_2000", 20},
        {3, "LOBBY", -1, -1, "", -1},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " \"" << c.item << "\"");
        FightRequestExitMenu menu;
        menu.Load(c.kind);
        menu.Open();
        // The menu is new for each row but the sound list is shared, so it is emptied before the
        // item is chosen.
        Sounds().clear();
        // Opening a question would change the last handle, so an equal value afterwards proves
        // that none was opened.
        const int32_t before = MessageBoxUtil::GetLastHandle();
        EXPECT_EQ(menu.OnEnter(Item(c.item)), 1.0);
        EXPECT_EQ(menu.GetResult(), c.result);
        EXPECT_EQ(menu.GetPending(), c.pending);
        if (c.dialog[0] != '\0') {
            EXPECT_NE(menu.GetDialog(), 0);
            // One update lets the service show the question just asked, whose window then tells
            // its text id.
            dialogs_.Update();
            ASSERT_NE(dialogs_.GetWindow(), nullptr);
            EXPECT_EQ(dialogs_.GetWindow()->GetTextId(), c.dialog);
        } else {
            EXPECT_EQ(MessageBoxUtil::GetLastHandle(), before) << "no question";
        }
        EXPECT_EQ(Sounds(), c.sound < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.sound});
        menu.Close();
        // Clears the service of this row's question, which would otherwise still be there when the
        // next row looks at the window.
        dialogs_.Reset();
    }
}

TEST_F(ExitMenuTest, ArgumentsThatAreNoStringsAreIgnored) {
    FightRequestExitMenu menu;
    menu.Load(0);
    // No arguments, a number, a boolean and an empty value all become the empty name, which
    // matches no item. One menu serves all four, as none of them may leave a choice behind.
    for (const GFx::ValueArray& args :
         {GFx::ValueArray{}, GFx::ValueArray{GFx::Value::Number(1)},
          GFx::ValueArray{GFx::Value::Boolean(true)}, GFx::ValueArray{GFx::Value()}}) {
        menu.OnEnter(args);
        EXPECT_EQ(menu.GetResult(), -1);
        EXPECT_EQ(menu.GetPending(), -1);
    }
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(ExitMenuTest, CancelGoesBackToTheLobbyFromALobbyOnly) {
    for (int32_t kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        FightRequestExitMenu menu;
        menu.Load(kind);
        Sounds().clear();
        // With no movie loaded, the cancel still sets the result; only the call that switches the
        // movie off is skipped.
        menu.OnCancel({});
        const bool lobby = kind == 1 || kind == 3;
        EXPECT_EQ(menu.GetResult(), lobby ? 0 : -1);
        EXPECT_EQ(Sounds(), lobby ? std::vector<int32_t>{22} : std::vector<int32_t>{});
    }
}

TEST_F(ExitMenuTest, AKindOutsideTheFourIsTheFirst) {
    // Covers the value just below the range, the one just above it and a distant one.
    for (int32_t kind : {-1, 4, 99}) {
        FightRequestExitMenu menu;
        menu.Load(kind);
        EXPECT_EQ(menu.GetKind(), 0) << kind;
    }
    TournamentFightRequestExitMenu tournament;
    // The tournament has two kinds, so 5 falls back to 0 as well.
    tournament.Load(5);
    EXPECT_EQ(tournament.GetKind(), 0);
}

// ---- the question ----

TEST_F(ExitMenuTest, TheFirstButtonGivesThePendingChoiceTheSecondKeepsTheMenu) {
    // All four movie names go into the archive, so the load must find the lobby's by name.
    WriteArchive("ui/network_mode/fight_request_exit_menu.emz",
                 {kFightRequestExitMovies[0], kFightRequestExitMovies[1],
                  kFightRequestExitMovies[2], kFightRequestExitMovies[3]});
    FightRequestExitMenu menu;
    menu.Load(1);
    bool ready = false;
    Eva::EmFileLoader* loader = Eva::EmFileLoader::GetInstance();
    for (int i = 0; i < 200 && !ready; ++i) {
        // The count is read before the loader is woken, so the wait covers at least one pass that
        // ends after this point.
        const uint64_t passes = loader->GetPassCount();
        loader->Wake();
        loader->WaitForPasses(passes + 1);
        // Several polls are needed even with the file read: one creates the movie, later ones
        // advance it until its script reports the load. The loop's 200 rounds bound a load that
        // never ends.
        ready = menu.IsReady();
    }
    ASSERT_TRUE(ready) << "the lobby's movie loads from the archive";
    menu.Open();
    // The second button: no result, the menu stays and takes the next item.
    menu.OnEnter(Item("arcade"));
    // Refusing makes the service answer 1; the next Update then clears the pending arcade choice
    // and the handle without setting a result.
    Answer(1, menu.GetDialog());
    EXPECT_EQ(menu.Update(), -1);
    EXPECT_EQ(menu.GetPending(), -1);
    EXPECT_EQ(menu.GetDialog(), 0);
    EXPECT_TRUE(menu.IsShown());
    // The first button: the pending choice, and the menu switched off.
    menu.OnEnter(Item("main_menu"));
    // The service still answers -1 here, so Update returns the unset result and keeps the
    // question.
    EXPECT_EQ(menu.Update(), -1) << "still waiting";
    Answer(0, menu.GetDialog());
    // Accepting moves the pending 2, the main menu, into the result during this very call.
    EXPECT_EQ(menu.Update(), 2);
    const std::vector<std::string> told = Told(menu.GetMovie());
    ASSERT_FALSE(told.empty());
    // The show signals were sent earlier, so the switch-off made on acceptance must be the last
    // entry.
    EXPECT_EQ(told.back(), "SetEnable(false)");
}

TEST_F(ExitMenuTest, AnAnswerAfterCloseOrResetIsDropped) {
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        FightRequestExitMenu menu;
        menu.Load(0);
        // The movie is put straight into the menu's handle. Update returns early without a valid
        // movie, and the final check would then pass without reaching the dialog code.
        ui->CreateMovie(&menu.GetMovie(), "m.gfx", Table("ui\\t", {{"m.gfx", kMenuScript}}),
                        nullptr, 0);
        menu.Open();
        menu.OnEnter(Item("main_menu"));
        ASSERT_NE(menu.GetDialog(), 0);
        if (reset)
            menu.Reset();
        else
            menu.Close();
        EXPECT_EQ(menu.GetDialog(), 0);
        EXPECT_EQ(menu.GetPending(), -1);
        // Whatever the service still answers is no longer the menu's.
        dialogs_.Update();
        // Accepts the old question if its window is still up. The menu has set its handle to 0, so
        // its Update no longer asks for that answer.
        if (dialogs_.GetWindow() != nullptr) Answer(0, dialogs_.GetCurrentHandle());
        EXPECT_EQ(menu.Update(), -1);
        dialogs_.Reset();
    }
}

// ---- showing ----

TEST_F(ExitMenuTest, OpenTwiceShowsOnceAndCloseHides) {
    FightRequestExitMenu menu;
    menu.Load(0);
    // Signals go only to a valid movie, and the call log compared below belongs to that movie.
    ui->CreateMovie(&menu.GetMovie(), "m.gfx", Table("ui\\t", {{"m.gfx", kMenuScript}}), nullptr,
                    0);
    ASSERT_TRUE(menu.GetMovie().IsValid());
    menu.Open();
    // The second Open returns at once, so the log gains no second RESET and BACK_IN; the second
    // Close likewise adds no BACK_OUT.
    menu.Open();
    EXPECT_TRUE(menu.IsShown());
    menu.Close();
    menu.Close();
    EXPECT_FALSE(menu.IsShown());
    EXPECT_EQ(Told(menu.GetMovie()),
              (std::vector<std::string>{"SetSignal(\"RESET\")", "SetSignal(\"BACK_IN\")",
                                        "SetSignal(\"BACK_OUT\")"}));
}

// ---- tournament ----

class Listener final : public TournamentFightRequestExitMenu::IListener {
public:
    // Keeps the choices in order, so the tests check repeats and silence as well as values.
    void OnSelect(int32_t choice) override { chosen.push_back(choice); }
    std::vector<int32_t> chosen;
};

TEST_F(ExitMenuTest, TheTournamentTellsItsListenerAndShowsOnRequest) {
    TournamentFightRequestExitMenu menu;
    menu.Load(1);
    ui->CreateMovie(&menu.GetMovie(), "m.gfx", Table("ui\\t", {{"m.gfx", kMenuScript}}), nullptr,
                    0);
    Listener listener;
    menu.SetListener(&listener);
    menu.OnEnter(Item("continue"));
    menu.OnEnter(Item("arcade"));
    menu.OnEnter(Item("main_menu"));
    // The tournament has no "lobby" item, and the number in the next call becomes an empty name.
    // Neither reaches the listener, so six calls leave four choices.
    menu.OnEnter(Item("lobby"));
    menu.OnEnter(GFx::ValueArray{GFx::Value::Number(2)});
    menu.OnCancel({});
    EXPECT_EQ(listener.chosen, (std::vector<int32_t>{0, 1, 2, 0}));
    // The cancel repeats the choice 0 but sounds 22 where "continue" sounds 20.
    EXPECT_EQ(Sounds(), (std::vector<int32_t>{20, 20, 20, 22}));
    // No listener: nobody is told.
    menu.SetListener(nullptr);
    menu.OnEnter(Item("arcade"));
    menu.OnCancel({});
    // The old listener still holds its four entries, so both calls went past it once it was taken
    // off.
    EXPECT_EQ(listener.chosen.size(), 4u);
    // A hide before a show does nothing; a show twice plays once.
    menu.RequestHide();
    // The menu is not shown yet, so the hide is refused at once instead of waiting for the next
    // Update.
    EXPECT_EQ(menu.GetRequested(), -1);
    menu.RequestShow();
    menu.Update();
    EXPECT_TRUE(menu.IsShown());
    menu.RequestShow();
    // Already shown: the request is refused and a later Update would have nothing to replay.
    EXPECT_EQ(menu.GetRequested(), -1);
    menu.RequestHide();
    menu.Update();
    EXPECT_FALSE(menu.IsShown());
    EXPECT_EQ(Told(menu.GetMovie()),
              (std::vector<std::string>{"SetSignal(\"RESET\")", "SetSignal(\"BACK_IN\")",
                                        "SetSignal(\"BACK_OUT\")"}));
}

// ---- the sample data's menus ----

// The game's own archives and texts, copied from the built sample data into the test's folder.
class SampleExitMenuTest : public ExitMenuTest {
protected:
    void SetUp() override {
        ExitMenuTest::SetUp();
        const std::filesystem::path data = Prelk::Testing::FindSampleData();
        // A skip during set-up keeps the test body from running, while TearDown still runs and
        // sets the hooks back.
        if (data.empty()) GTEST_SKIP() << "the sample data is not built";
        const std::filesystem::path resource = data / "resource";
        for (const char* folder : {"ui/network_mode", "01_tournament/ui/network_mode"}) {
            // With an error code the iterator does not throw for a missing folder; the loop is
            // then empty and the tests fail later on their own checks.
            std::error_code ec;
            for (const auto& entry :
                 std::filesystem::recursive_directory_iterator(resource / folder, ec)) {
                if (!entry.is_regular_file()) continue;
                std::ifstream in(entry.path(), std::ios::binary);
                // The path is kept relative to the resource folder, so a file lands under
                // ui/network_mode or 01_tournament/ui/network_mode, where the menus' archive paths
                // look.
                Write(std::filesystem::relative(entry.path(), resource).string(),
                      std::string(std::istreambuf_iterator<char>(in), {}));
            }
        }
    }
    // A template because the two menu classes share no base. It polls IsReady with one loader pass
    // between the polls, at most 400 times, and leaves the failure message to the caller.
    template <class Menu>
    static bool WaitUntilReady(Menu& menu) {
        Eva::EmFileLoader* loader = Eva::EmFileLoader::GetInstance();
        for (int i = 0; i < 400; ++i) {
            if (menu.IsReady()) return true;
            const uint64_t passes = loader->GetPassCount();
            loader->Wake();
            loader->WaitForPasses(passes + 1);
        }
        return false;
    }
    // The player's pads as the game sends them to the movie.
    static void Press(GFx::MovieHandle& movie, const char* name) {
        // Goes straight to the movie and not through the menu's Update, so the menu's own input
        // checks play no part and a press can be answered within the call.
        movie.Invoke("Input", GFx::ValueArray{GFx::Value(name)}, nullptr);
    }
};

// Each kind's movie lists its items in its own order, and the player's choice reaches the menu
// as that item: a result at once, a question first, or (lobbies only) the cancel's way back.
TEST_F(SampleExitMenuTest, EachKindsMovieOffersItsItemsAndAnswersThePlayer) {
    // In {1, 1, -1, 1} one DOWN moves from the lobby to arcade, which kind 1 must ask about: no
    // result, pending 1. In {0, 3, 1, -1} three DOWNs over three items come back to arcade, chosen
    // at once.
    struct Case {
        int32_t kind;
        int downs;  // then DECIDE; -1 presses CANCEL instead
        int32_t result, pending;
    } const cases[] = {
        {0, 0, 1, -1},  {0, 1, 3, -1},  {0, 2, -1, 2},  {0, 3, 1, -1},  // the cursor wraps
        {0, -1, -1, -1},
        {1, 0, 0, -1},  {1, 1, -1, 1},  {1, 2, 3, -1},  {1, 3, -1, 2},  {1, -1, 0, -1},
        {2, 0, 3, -1},  {2, 1, 1, -1},  {2, 2, -1, 2},  {2, -1, -1, -1},
        {3, 0, 0, -1},  {3, 1, -1, 3},  {3, 2, 1, -1},  {3, 3, -1, 2},  {3, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.downs << " down");
        FightRequestExitMenu menu;
        menu.Load(c.kind);
        ASSERT_TRUE(WaitUntilReady(menu)) << kFightRequestExitMovies[c.kind];
        menu.Open();
        GFx::MovieHandle& movie = menu.GetMovie();
        movie.Advance(1.0f / 60);
        // For -1 the loop does not run, so the cancel is the sole press.
        for (int i = 0; i < c.downs; ++i) Press(movie, "DOWN");
        Press(movie, c.downs < 0 ? "CANCEL" : "DECIDE");
        EXPECT_EQ(menu.GetResult(), c.result);
        EXPECT_EQ(menu.GetPending(), c.pending);
        // A taken choice switches the movie's input off: a second press does nothing.
        if (c.result >= 0) {
            // OnEnter refuses a second choice as well while a result is set, so this checks the
            // outcome and not which of the two stopped the press.
            Press(movie, "DECIDE");
            EXPECT_EQ(menu.GetResult(), c.result);
        }
        // Also closes a question the choice may have opened; nothing here answers it.
        menu.Close();
        dialogs_.Reset();
    }
}

// A hidden menu takes no input, even when the player presses.
TEST_F(SampleExitMenuTest, AClosedMenuTakesNoChoice) {
    FightRequestExitMenu menu;
    menu.Load(0);
    ASSERT_TRUE(WaitUntilReady(menu));
    // OnEnter does not look at shown_, and Press goes around Update, which does. The movie itself
    // must hold the press back while it is hidden.
    Press(menu.GetMovie(), "DECIDE");
    EXPECT_EQ(menu.GetResult(), -1) << "never opened";
    menu.Open();
    menu.Close();
    Press(menu.GetMovie(), "DECIDE");
    EXPECT_EQ(menu.GetResult(), -1) << "closed again";
}

// The tournament's two movies offer continue, arcade and the main menu to the listener, and
// every item the movies show has its text in the menus' tables.
TEST_F(SampleExitMenuTest, TheTournamentsMoviesTellTheListenerAndEveryItemHasItsText) {
    for (int32_t kind : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        TournamentFightRequestExitMenu menu;
        menu.Load(kind);
        ASSERT_TRUE(WaitUntilReady(menu)) << kTournamentExitMovies[kind];
        Listener listener;
        menu.SetListener(&listener);
        menu.RequestShow();
        // The request takes effect here; before this call the movie has had no signal to show
        // itself.
        menu.Update();
        GFx::MovieHandle& movie = menu.GetMovie();
        // Continue, then each next item, the last DOWN wrapping to the top, then the cancel.
        Press(movie, "DECIDE");
        for (int i = 0; i < 3; ++i) {
            Press(movie, "DOWN");
            Press(movie, "DECIDE");
        }
        Press(movie, "CANCEL");
        // DECIDE gives 0, the three DOWN and DECIDE pairs give 1, 2 and, after the wrap, 0 again,
        // and the cancel adds the last 0.
        EXPECT_EQ(listener.chosen, (std::vector<int32_t>{0, 1, 2, 0, 0}));
        // The listener was declared after the menu and so is destroyed first; the menu must not
        // keep its address.
        menu.SetListener(nullptr);
        menu.Unload();
    }
    const struct {
        const char* archive;
        const char* folder;
        const char* file;
        std::vector<const char*> ids;
    } tables[] = {
        {kFightRequestExitArchive, kFightRequestExitTexts, kFightRequestExitTextFile,
         {"ID_FRE_TITLE_BATTLE", "ID_FRE_TITLE_LOBBY", "ID_FRE_LOBBY", "ID_FRE_ARCADE",
          "ID_FRE_TRAINING", "ID_FRE_MAIN_MENU"}},
        {kTournamentExitArchive, kTournamentExitTexts, kTournamentExitTextFile,
         {"ID_FRE_TITLE_BATTLE", "ID_FRE_TITLE_CHART", "ID_FRE_CONTINUE", "ID_FRE_ARCADE",
          "ID_FRE_MAIN_MENU"}},
    };
    for (const auto& table : tables) {
        Game::FlashResource resource;
        ASSERT_TRUE(resource.Load(table.archive, table.folder, table.file, nullptr));
        // Yields until the resource is loaded or has failed; the bound ends a load that does
        // neither, and the check below then names the archive.
        for (int i = 0; i < 2000000 && !resource.IsLoaded() && !resource.HasFailed(); ++i)
            std::this_thread::yield();
        ASSERT_TRUE(resource.IsLoaded()) << table.archive;
        GFx::TranslationHandle texts;
        resource.GetTranslation(&texts);
        for (const char* id : table.ids) {
            const char16_t* text = GFx::TranslationDesc::FindText(texts, id);
            // A missing id and an empty text both fail, each named by its table file and id.
            EXPECT_TRUE(text != nullptr && *text != u'\0') << table.file << " " << id;
        }
        resource.Unload();
    }
}

}  // namespace
}  // namespace Prelk::Game::Menu
