/*
 * Checks the guide bar and its icon registration against a scripted pad system and small movie
 * scripts. The fixture installs the pad source and hands the resource ready tables, so no file
 * loader takes part; a test then changes the pad's public fields between calls to play a device
 * switch. Most results are read from the movie's call log, which lists the functions the bar
 * invoked with their arguments. The last two tests run real sample scripts and count what is
 * drawn, and they skip when those scripts cannot be found.
 */
#include "ui/navigation.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "input/pad_system.h"
#include "input/pad_types.h"
#include "render/core/em_bundle.h"
#include "ui/display_queries.h"
#include "ui/gfx_ui_test_support.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries_test_support.h"

namespace Prelk::GameEvents {
namespace {

// A pad system whose key names, device and masks a test sets: a button's binding is its own
// bit, and its key name is looked up by that bit.
class GuidePads final : public Pad::System {
public:
    // The base gets null for both arguments. The calls not overridden here, such as the guide
    // player and the bindings-changed flag that Update uses, go to Pad::System itself.
    GuidePads() : Pad::System(nullptr, nullptr) {}
    uint32_t FindBinding(uint32_t mask) override { return mask; }
    const char* GetKeyTextId(uint32_t code) override {
        auto it = names.find(code);
        // A bit without an entry gives null, which takes KeyName through its null branch; 0x20,
        // the bit of item kind 3, is such a bit.
        return it == names.end() ? nullptr : it->second;
    }
    int GetLastActiveKind() override { return kind; }
    int GetLastActiveDevice() override { return device; }
    uint32_t GetDecideMask() override { return decide; }
    uint32_t GetCancelMask() override { return cancel; }
    // Two entries are there for edge cases: 0x200 has a keyboard key's name, which an XInput pad
    // must show as a key, and Right is named by the bare prefix, which must not be stripped.
    std::map<uint32_t, const char*> names = {
        {0x40, "KEY_ID_NAV_BUTTON1"}, {0x80, "KEY_ID_NAV_BUTTON2"},
        {0x100, "KEY_ID_NAV_BUTTON5"}, {0x400, "KEY_ID_NAV_BUTTON6"},
        {0x200, "KEY_ID_KEY_DELETE"},  {0x800, "KEY_ID_NAV_BUTTON8"},
        {Pad::Up, "KEY_ID_KEY_UP"},    {Pad::Down, "KEY_ID_KEY_DOWN"},
        {Pad::Left, "KEY_ID_KEY_LEFT"}, {Pad::Right, "KEY_"},
    };
    int kind = Pad::kPadKindXInput;
    int device = 0;
    // With these defaults decide resolves to item kind 0 and cancel to kind 1.
    uint32_t decide = 0x40;
    uint32_t cancel = 0x80;
};

class PadSource final : public Game::PadQuerySource {
public:
    Pad::ISystem* GetPadSystem() override { return &pads; }
    int32_t GetActivePad() override { return 0; }
    bool IsOverlayActive() override { return false; }
    // Public and held by value, so each test starts with the default names and device, as
    // GoogleTest builds a new fixture per test.
    GuidePads pads;
};

// The bodies are empty because only the logged calls matter. The four functions are the ones the
// bar invokes on its own movie.
constexpr const char* kBarScript =
    "stage(1280, 720, 60)\n"
    "function SetItem(s) end\nfunction Clear() end\nfunction Signal(s) end\n"
    "function SetOffset(y) end\n";
// Each of the four clips gets a SetItem of its own, at the paths that SetPageHints and
// SetPageHints2 build from the clip path "page".
constexpr const char* kHintScript =
    "stage(1280, 720, 60)\npage = {navi_L1 = {}, navi_R1 = {}, navi_L2 = {}, navi_R2 = {}}\n"
    "for _, c in pairs(page) do c.SetItem = function(kind, name, flag) end end\n";

// The icon archive: every known picture, one unknown.
std::string IconArchive() {
    // The order counts: a test below checks entries by position, with the unknown picture last.
    // Each payload repeats its file name, so the bytes found later can be told apart.
    std::vector<Eva::EmBundleEntry> entries;
    for (const char* name :
         {"item_a.dds", "item_b.dds", "item_x.dds", "item_y.dds", "item_l1.dds", "item_l2.dds",
          "item_r1.dds", "item_r2.dds", "item_start.dds", "item_select.dds",
          "item_cursor_lr.dds", "item_cursor_ud.dds", "item_plus.dds", "id_nav_left_stick.dds",
          "id_nav_right_stick.dds", "item_unknown.dds"})
        entries.push_back({name, std::string("DDS ") + name});
    return Eva::EmWriteBundle(entries);
}

class NavigationTest : public GFx::Testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The source has to be in place before a bar is built, because the constructor already
        // reads the device signature from it.
        Game::SetPadQuerySource(&source_);
        GFx::TranslationDesc::Create(&texts_);
        const std::string archive = IconArchive();
        // UseTables makes the resource report itself loaded at once. The archive is copied into
        // shared bytes because the local string ends with this function.
        resource_.UseTables(Table("ui\\common\\openavi\\openavi.emz", {{"openavi.gfx", kBarScript}}),
                            texts_,
                            std::make_shared<const std::vector<uint8_t>>(archive.begin(),
                                                                         archive.end()));
    }
    void TearDown() override {
        // The source is a member of the fixture, so it is taken out before it is destroyed.
        Game::SetPadQuerySource(nullptr);
        // The hook lives beyond the fixture, so one left installed would reach the next test.
        SetNavigationBattleHook({});
        UiTest::TearDown();
    }
    // A font for the texts of the sample movies.
    void UseFont() {
        GFx::FontConfigHandle fonts;
        GFx::FontConfig::Create(&fonts);
        // The font name "Main" has to agree with the one that the font script below declares.
        fonts->AddFontMap("$NormalFont", "Main", 0, 1.0f);
        fonts->SetFileTable(Table("fonts", {{"fontfile0", "font{name='Main'}"}}));
        ui->SetupFonts(&fonts, 0, 0);
    }
    // What the movie was told, "name(args)" per call.
    static std::vector<std::string> Told(GFx::MovieHandle* movie) {
        // The log grows over the movie's whole life, so tests that want only the latest calls note
        // the size first and compare what follows.
        std::vector<std::string> out;
        for (const auto& e : *movie->GetCallLog()) {
            if (e.kind != GFxKit::CallLogEntry::kInvoke) continue;
            std::string line = e.name + "(";
            // Text arguments appear with their quotes in the log and numbers without, which is why
            // the expected strings are written that way.
            for (size_t i = 0; i < e.args.size(); ++i) line += (i ? "," : "") + e.args[i];
            out.push_back(line + ")");
        }
        return out;
    }

    PadSource source_;
    GFx::TranslationHandle texts_;
    NavigationResource resource_;
};

TEST_F(NavigationTest, DecideAndCancelTakeTheButtonTheirMaskNames) {
    // The last case has masks that are neither 0x40 nor 0x80, so both items keep the kinds 13 and
    // 14 they were added with.
    const struct {
        uint32_t decide, cancel;
        int32_t decideKind, cancelKind;
    } cases[] = {{0x40, 0x80, 0, 1}, {0x80, 0x40, 1, 0}, {0x10, 0x20, 13, 14}};
    for (const auto& c : cases) {
        source_.pads.decide = c.decide;
        source_.pads.cancel = c.cancel;
        // The bar is never loaded: collecting items needs no movie.
        Navigation bar;
        bar.AddIcon(Navigation::kDecide);
        bar.AddIcon(Navigation::kCancel);
        EXPECT_EQ(bar.GetKind(0), c.decideKind) << c.decide;
        EXPECT_EQ(bar.GetKind(1), c.cancelKind) << c.decide;
    }
}

TEST_F(NavigationTest, ItemsNameTheButtonsOfTheDeviceInHand) {
    // The same four items are added for both devices. Only kind 11 differs: a fixed text id on the
    // pad, two key names joined by "@/@" on the keyboard.
    const struct {
        const char* what;
        int kind;
        std::string items;
    } cases[] = {
        {"a pad", Pad::kPadKindXInput, "KEY_ID_NAV_BUTTON1,ID_NAV_0001,NEW_LINE,ID_NAV_1011"},
        {"a keyboard", Pad::kPadKindKeyboard,
         "KEY_ID_NAV_BUTTON1,ID_NAV_0001,NEW_LINE,KEY_ID_KEY_UP@/@ID_KEY_DOWN"},
    };
    for (const auto& c : cases) {
        source_.pads.kind = c.kind;
        Navigation bar;
        bar.AddIcon(Navigation::kDecide);
        bar.AddText("ID_NAV_0001");
        bar.AddNewLine();
        bar.AddIcon(11);
        EXPECT_EQ(bar.BuildItems(), c.items) << c.what;
    }
    // A key name no longer than its prefix stays whole; a button without a name is empty.
    source_.pads.kind = Pad::kPadKindKeyboard;
    Navigation bar;
    bar.AddIcon(10);
    bar.AddIcon(3);
    bar.AddIcon(12);
    // Kind 10 ends in "KEY_" because that name is only four characters long. Kind 3 has no name
    // and leaves nothing between its two commas, and kind 12 is a fixed id.
    EXPECT_EQ(bar.BuildItems(), "KEY_ID_KEY_LEFT@/@KEY_,,ID_NAV_1012");
}

TEST_F(NavigationTest, TheBarSendsItsItemsAndKeepsAtMostSixteen) {
    Navigation bar;
    bar.Load(&resource_);
    ASSERT_TRUE(bar.GetMovie()->IsValid());
    // With a count of 0 Apply returns before it calls the movie, so the log expected below holds
    // no empty SetItem.
    bar.Apply();  // nothing to send
    // The ids run from 0 to 16; the last one finds the bar full and is dropped, which leaves 0 to
    // 15.
    for (int i = 0; i < 17; ++i) bar.AddText("ID_NAV_" + std::to_string(i));
    EXPECT_EQ(bar.GetCount(), 16);
    bar.Apply();
    bar.Fade(0);
    // A value other than 0 or 1 must neither signal the movie nor change the hidden state, which
    // the check at the end confirms is still 0.
    bar.Fade(7);
    std::string sixteen;
    for (int i = 0; i < 16; ++i) sixteen += (i ? "," : "") + ("ID_NAV_" + std::to_string(i));
    // The first two calls come from Load, which sets the offset and then clears the bar.
    EXPECT_EQ(Told(bar.GetMovie()),
              (std::vector<std::string>{Game::IsWideScreen() ? "SetOffset(765)" : "SetOffset(830)",
                                        "Clear()",
                                        "SetItem(\"" + sixteen + "\")", "Signal(\"FADE_IN\")"}));
    EXPECT_EQ(bar.IsHidden(), 0);
}

TEST_F(NavigationTest, ADeviceSwitchRebuildsAtOnceAndAFadedBarStaysFaded) {
    for (bool faded : {false, true}) {
        // Put back on every pass, since the one before left a keyboard in hand, and done before
        // the bar is built so that its signature starts with the pad.
        source_.pads.kind = Pad::kPadKindXInput;
        Navigation bar;
        bar.Load(&resource_);
        bar.AddIcon(11);
        bar.Apply();
        bar.Fade(faded ? 1 : 0);
        const size_t before = Told(bar.GetMovie()).size();
        // An Update with the same device and bindings must not call into the movie.
        bar.Update();
        EXPECT_EQ(Told(bar.GetMovie()).size(), before) << "nothing changed";
        source_.pads.kind = Pad::kPadKindKeyboard;
        bar.Update();
        const std::vector<std::string> told = Told(bar.GetMovie());
        std::vector<std::string> expected = {"SetItem(\"KEY_ID_KEY_UP@/@ID_KEY_DOWN\")"};
        // A rebuild signals a fade-in only if the bar was shown. A faded bar gets its new items
        // but stays hidden.
        if (!faded) expected.push_back("Signal(\"FADE_IN\")");
        EXPECT_EQ(std::vector<std::string>(told.begin() + static_cast<long>(before), told.end()),
                  expected)
            << faded;
    }
}

TEST_F(NavigationTest, TheBattleFlowRebuildsTheBarOutsideRuleKindFive) {
    // Static because the hook holds plain function pointers, and a lambda that captures cannot be
    // converted to one.
    static bool flow2 = true;
    static int32_t ruleKind = 0;
    SetNavigationBattleHook({[] { return flow2; }, [] { return ruleKind; }});
    for (int32_t kind : {0, 5}) {
        ruleKind = kind;
        flow2 = true;
        Navigation bar;
        bar.Load(&resource_);
        bar.AddIcon(2);
        // The flow state gives 1 here, the value the bar starts with, so this Update causes no
        // rebuild and the flip below is the first change.
        bar.Update();
        const size_t before = Told(bar.GetMovie()).size();
        flow2 = false;
        bar.Update();
        // Under rule kind 0 the one new call is SetItem; no fade-in follows because this bar was
        // never faded in. Under rule kind 5 the flip is ignored.
        EXPECT_EQ(Told(bar.GetMovie()).size() - before, kind == 5 ? 0u : 1u) << kind;
    }
}

TEST_F(NavigationTest, IconsAreRegisteredUnderTheirNamesAndOutliveTheResource) {
    Navigation bar;
    bar.Load(&resource_);
    const GFx::FileTable& table = *bar.GetIconTable();
    // Fifteen known pictures and the unknown one, which is registered too.
    ASSERT_EQ(table.GetCount(), 16u);
    EXPECT_EQ(table.GetEntry(0).name, "img://ITEM_A");
    EXPECT_EQ(table.GetEntry(13).name, "img://ITEM_LEFT_STICK");
    EXPECT_EQ(table.GetEntry(14).name, "img://ITEM_RIGHT_STICK");
    EXPECT_EQ(table.GetEntry(15).name, "") << "unknown to the table";
    // The resource lets its icons go (a reload); the bar's table still points into live bytes.
    resource_.UseTables(GFx::FileTableHandle(), texts_, nullptr);
    const GFx::FileTable::Entry* a = table.Find("img://ITEM_A");
    ASSERT_NE(a, nullptr);
    // The fixture handed its bytes over to the resource and that has now dropped them, so the
    // bar's own reference keeps them alive for this read.
    EXPECT_EQ(std::string(static_cast<const char*>(a->data), a->size), "DDS item_a.dds");
}

TEST(NavigationIconsTest, ABrokenArchiveIsRefusedWhole) {
    std::string archive = IconArchive();
    GFx::FileTableHandle table;
    GFx::FileTable::Create(&table);
    const auto* bytes = reinterpret_cast<const uint8_t*>(archive.data());
    // The intact archive has to pass first; otherwise the refusals below would prove nothing about
    // the damage.
    EXPECT_TRUE(RegisterNavigationIcons(table.get(), bytes, archive.size()));
    EXPECT_EQ(table->GetCount(), 16u);
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"cut short", archive.substr(0, archive.size() / 2)},
        {"no names", Eva::EmWriteBundle({{"item_a.dds", "x"}}, false)},
        {"not a bundle", "#EMZ0000000000000000000000000000"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        // A new table for each case, so the count of 0 belongs to that case alone.
        GFx::FileTable::Create(&table);
        EXPECT_FALSE(RegisterNavigationIcons(
            table.get(), reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size()))
            << c.what;
        EXPECT_EQ(table->GetCount(), 0u) << c.what;
    }
}

TEST_F(NavigationTest, PageHintsNameTheShoulderButtons) {
    GFx::MovieHandle page = Movie(kHintScript);
    // The L2 row holds two rules at once: its key name is sent as "key" even on the XInput pad,
    // and its flag is false there but true on the keyboard.
    const struct {
        int kind;
        std::vector<std::string> told;
    } cases[] = {
        {Pad::kPadKindXInput,
         {"page.navi_L1.SetItem(\"icon\",\"KEY_ID_NAV_BUTTON5\",true)",
          "page.navi_R1.SetItem(\"icon\",\"KEY_ID_NAV_BUTTON6\",false)",
          "page.navi_L2.SetItem(\"key\",\"ID_KEY_DELETE\",false)",
          "page.navi_R2.SetItem(\"icon\",\"KEY_ID_NAV_BUTTON8\",false)"}},
        {Pad::kPadKindKeyboard,
         {"page.navi_L1.SetItem(\"key\",\"ID_NAV_BUTTON5\",true)",
          "page.navi_R1.SetItem(\"key\",\"ID_NAV_BUTTON6\",false)",
          "page.navi_L2.SetItem(\"key\",\"ID_KEY_DELETE\",true)",
          "page.navi_R2.SetItem(\"key\",\"ID_NAV_BUTTON8\",false)"}},
    };
    for (const auto& c : cases) {
        source_.pads.kind = c.kind;
        // Both cases share one page movie, so the calls of the first are still in its log during
        // the second.
        const size_t before = Told(&page).size();
        Navigation bar;
        bar.SetPageHints(&page, "page");
        bar.SetPageHints2(&page, "page");
        bar.UpdatePageHints();
        const std::vector<std::string> told = Told(&page);
        EXPECT_EQ(std::vector<std::string>(told.begin() + static_cast<long>(before), told.end()),
                  c.told)
            << c.kind;
    }
}

std::string SampleBarScript() {
    // The tests below take an empty script as a sign that the samples are not available, and skip.
    return GFx::Testing::SampleScript("openavi/openavi.gfx");
}

// The quads of the bar's display that are not fully transparent.
size_t ShownQuads(GFx::MovieHandle* movie) {
    size_t shown = 0;
    // Held here: a range over the snapshot's member would outlive the snapshot itself.
    const std::shared_ptr<GFxKit::DisplaySnapshot> snapshot =
        movie->GetRecord()->view->TakeSnapshot();
    // The top byte of the color is its alpha: 0x00FFFFFF is not counted, 0x80FFFFFF is.
    for (const GFxKit::DisplayQuad& q : snapshot->quads) shown += (q.color >> 24) != 0 ? 1 : 0;
    return shown;
}

// The glyphs a movie's display draws.
size_t Glyphs(GFx::MovieHandle* movie) {
    size_t glyphs = 0;
    const std::shared_ptr<GFxKit::DisplaySnapshot> snapshot =
        movie->GetRecord()->view->TakeSnapshot();
    // A quad that carries a font is a glyph; pictures have none and are left out.
    for (const GFxKit::DisplayQuad& q : snapshot->quads) glyphs += q.font != nullptr ? 1 : 0;
    return glyphs;
}

TEST_F(NavigationTest, TheSampleBarShowsItsItemsOnceFadedIn) {
    const std::string script = SampleBarScript();
    if (script.empty()) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    // Replaces the stub script from SetUp with the sample, while the icons stay the fixture's own.
    resource_.UseTables(Table("ui\\common\\openavi\\openavi.emz", {{"openavi.gfx", script}}),
                        texts_, resource_.GetIcons());
    UseFont();
    Navigation bar;
    bar.Load(&resource_);
    ASSERT_TRUE(bar.GetMovie()->IsValid());
    bar.AddIcon(Navigation::kDecide);
    bar.AddText("ID_NAV_0000");
    bar.AddText("ID_NAV_0001");
    bar.Apply();
    // Twenty steps of a sixtieth make a third of a second, by which time each fade has to be
    // complete.
    for (int i = 0; i < 20; ++i) bar.GetMovie()->Advance(1.0f / 60);
    EXPECT_EQ(ShownQuads(bar.GetMovie()), 0u) << "shown before its fade-in";
    bar.Fade(0);
    for (int i = 0; i < 20; ++i) bar.GetMovie()->Advance(1.0f / 60);
    EXPECT_GT(ShownQuads(bar.GetMovie()), 0u) << "nothing shown after the fade-in";
    bar.Fade(1);
    for (int i = 0; i < 20; ++i) bar.GetMovie()->Advance(1.0f / 60);
    EXPECT_EQ(ShownQuads(bar.GetMovie()), 0u) << "still shown after the fade-out";
}

// The settings scenes' page hints name the shoulder buttons: a pad's as the guide's pictures, a
// keyboard's keys by the guide's short key names.
TEST_F(NavigationTest, TheSampleSettingsPageHintsShowPicturesOrShortKeyNames) {
    const std::string script = GFx::Testing::SampleScript("main_menu/status_settings.gfx");
    if (script.empty()) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    UseFont();
    // The ids have no "KEY_" prefix, because the hints send keyboard names with it stripped.
    GFx::TranslationDesc::SetText(texts_, "ID_KEY_INSERT", u"Insert", 0);
    GFx::TranslationDesc::SetText(texts_, "ID_KEY_PRIOR", u"Page Up", 0);
    // The pad cases expect no glyphs, as their hints must be pictures. The keyboard case expects
    // 12, for "Insert" and "Page Up" without the space.
    const struct {
        const char* what;
        int kind;
        const char* l1;
        const char* r1;
        size_t glyphs;  // of the two hints
    } cases[] = {
        {"a standard pad", Pad::kPadKindXInput, "ID_NAV_1004", "ID_NAV_1006", 0},
        {"a generic pad", Pad::kPadKindXInput, "KEY_ID_NAV_BUTTON5", "KEY_ID_NAV_BUTTON6", 0},
        {"a keyboard", Pad::kPadKindKeyboard, "KEY_ID_KEY_INSERT", "KEY_ID_KEY_PRIOR",
         std::string("InsertPageUp").size()},
    };
    for (const auto& c : cases) {
        source_.pads.kind = c.kind;
        // The bits 0x100 and 0x400 are the ones the first pair of hints asks for, so these names
        // become L1 and R1.
        source_.pads.names[0x100] = c.l1;
        source_.pads.names[0x400] = c.r1;
        GFx::MovieHandle page;
        GFx::MovieCreateParams params;
        params.translation = &texts_;
        ui->CreateMovie(&page, "status_settings.gfx",
                        Table("ui\\settings", {{"status_settings.gfx", script}}), &params,
                        kNavigationLoaderSlot);
        Game::SetMovieTranslation(&page, &texts_);
        ASSERT_TRUE(page.IsValid());
        page.Advance(0);
        // The page may draw text of its own, so its glyphs are counted before the hints are sent
        // and subtracted afterwards.
        const size_t before = Glyphs(&page);
        Navigation bar;
        bar.SetPageHints(&page, "ins_main");
        bar.UpdatePageHints();
        page.Advance(0);
        EXPECT_EQ(Glyphs(&page) - before, c.glyphs) << c.what;
    }
}

}  // namespace
}  // namespace Prelk::GameEvents
