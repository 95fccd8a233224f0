// Tests of movie resources, font files, text tables, text tags and clips, over real files read
// by the engine's file loader.
#include "ui/flash_resource.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/em_file_loader.h"
#include "engine/em_file_test_support.h"
#include "render/core/em_bundle.h"
#include "ui/flash_clip.h"
#include "ui/font_file_util.h"
#include "ui/gfx_text_tables.h"
#include "ui/gfx_ui_test_support.h"
#include "ui/text_tags.h"
#include "ui/ui_language.h"

namespace Prelk::Game {
namespace {

// Packs name and data pairs into one container. Entries are added in the order given, which the
// order checks on the file table rely on.
std::string Bundle(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<Eva::EmBundleEntry> e;
    for (const auto& [name, data] : entries) e.push_back({name, data, true});
    return Eva::EmWriteBundle(e, true);
}

class FlashResourceTest : public Eva::Testing::FileFixture {
protected:
    void SetUp() override {
        FileFixture::SetUp();
        Eva::EmFileLoader::Initialize(nullptr);
        // With no language source the localized paths in these tests come out under ENG, so the
        // files are written there. This also undoes a source that an earlier test set.
        SetUiLanguageSource(nullptr, nullptr);
    }
    void TearDown() override {
        // The font singleton outlives each test, so its lists, counters and requests are dropped
        // here. It comes before the loader's shutdown because Clear still calls Release on the
        // loader's requests.
        FontFileUtil4GFx::GetInstance()->Clear();
        Eva::EmFileLoader::Shutdown();
        FileFixture::TearDown();
    }
    // Polls until the resource settles (the file thread works meanwhile).
    static void Settle(FlashResource& r) {
        // The loop is bounded so that a load that never settles ends in a failed expectation
        // instead of a hang.
        for (int i = 0; i < 2000000 && !r.IsLoaded() && !r.HasFailed(); ++i)
            std::this_thread::yield();
    }
    static void SettleFonts() {
        // IsLoaded is more than a query: it takes in the font movies that have arrived. Without
        // these calls the loaded count would never move.
        for (int i = 0; i < 2000000 && !FontFileUtil4GFx::GetInstance()->IsLoaded(); ++i)
            std::this_thread::yield();
    }
};

// A path ending in .emz or .emb is requested as it stands, and any other path here is taken as a
// folder holding gfx.emb. None of the files is written, so only the path is under test.
TEST_F(FlashResourceTest, RequestPathFollowsTheMoviePathsEnding) {
    struct Case {
        const char* movie;
        const char* request;
    } const cases[] = {
        {"ui\\a\\movie.emz", "ui\\a\\movie.emz"},
        {"ui\\a\\movie.emb", "ui\\a\\movie.emb"},
        {"ui\\a", "ui\\a\\gfx.emb"},
    };
    for (const Case& c : cases) {
        FileUtil4GFx util(c.movie, nullptr, nullptr);
        util.Load();
        EXPECT_EQ(util.GetRequestPath(), c.request);
    }
}

TEST_F(FlashResourceTest, ContainerImagesAndTextsAreRegistered) {
    WriteEmz("ui/a/gfx.emb", Bundle({{"a.gfx", "x = 1"}, {"img://in", "dds"}}));
    Write("ui/a/img0.emb.emz", Bundle({{"img://zero", "0"}}));
    WriteEmz("ui/a/img1.emb.emz", Bundle({{"img://one", "1"}}));
    // img2 is missing: img3 is never sought.
    Write("ui/a/img3.emb.emz", Bundle({{"img://three", "3"}}));
    // Two of the three texts carry markup, a font tag and an img tag, and are expected to come out
    // with html set to 1. The plain one must stay at 0.
    Write("ui/a/text/ENG/a.m4s",
          WriteM4sTable({{"ID_PLAIN", u"plain"}, {"ID_FONT", u"a <font color='1'>b</font>"},
                         {"ID_IMG", u"<img src='x'>"}}));
    // This begins like a text table but cannot be read as one. It must neither fail the load nor
    // add texts.
    Write("ui/a/text/ENG/bad.m4s", "#M4S not a table");
    FlashResource r;
    r.AddLocalizedTextTable("ui\\a\\text", "bad.m4s");
    ASSERT_TRUE(r.Load("ui\\a", "ui\\a\\text", "a.m4s", nullptr));
    // Tables are listed in the order they were added, so the one added before Load comes ahead of
    // the one Load names. The list holds paths, whether or not the file turns out to be readable.
    EXPECT_EQ(r.GetTextTables(),
              (std::vector<std::string>{"ui\\a\\text\\ENG\\bad.m4s", "ui\\a\\text\\ENG\\a.m4s"}));
    Settle(r);
    ASSERT_TRUE(r.IsLoaded());
    GFx::FileTableHandle table;
    r.GetFileTable(&table);
    // The name matters to MovieFileOpener, which strips it from the front of a URL before
    // searching again.
    EXPECT_EQ(table->GetName(), "ui\\a\\gfx.emb");
    std::vector<std::string> names;
    for (uint32_t i = 0; i < table->GetCount(); ++i) names.push_back(table->GetEntry(i).name);
    // The container's own entries come first, then those of the numbered archives, counting up
    // from 0 until a number is missing.
    EXPECT_EQ(names, (std::vector<std::string>{"a.gfx", "img://in", "img://zero", "img://one"}));
    GFx::TranslationHandle tr;
    r.GetTranslation(&tr);
    // All three come from a.m4s; bad.m4s adds none.
    EXPECT_EQ(tr->GetTexts().size(), 3u);
    EXPECT_EQ(tr->GetTexts().at("ID_PLAIN").html, 0);
    EXPECT_EQ(tr->GetTexts().at("ID_FONT").html, 1);
    EXPECT_EQ(tr->GetTexts().at("ID_IMG").html, 1);
    EXPECT_EQ(std::u16string(GFx::TranslationDesc::FindText(tr, "ID_PLAIN")), u"plain");
    r.Unload();
    EXPECT_FALSE(r.IsLoaded());
    EXPECT_EQ(table->GetCount(), 0u);  // a table still held loses its entries with the bytes
}

TEST_F(FlashResourceTest, AtMost256ImageArchivesAreRead) {
    WriteEmz("ui/b/gfx.emb", Bundle({{"b.gfx", "x = 1"}}));
    // Writes img0 to img256, one archive more than the limit.
    for (int i = 0; i < 257; ++i)
        Write("ui/b/img" + std::to_string(i) + ".emb.emz", Bundle({{"img" + std::to_string(i), "x"}}));
    FlashResource r;
    ASSERT_TRUE(r.Load("ui\\b", nullptr, nullptr, nullptr));
    Settle(r);
    ASSERT_TRUE(r.IsLoaded());
    EXPECT_EQ(r.GetUtil()->GetImageFiles().size(), 256u);
    GFx::FileTableHandle table;
    r.GetFileTable(&table);
    // The last entry is img255, so the archive left out is img256 and the numbering starts at 0.
    EXPECT_EQ(table->GetEntry(table->GetCount() - 1).name, "img255");
}

TEST_F(FlashResourceTest, SeparateImageContainerSkipsMovies) {
    WriteEmz("ui/c/c.emz", Bundle({{"c.gfx", "x = 1"}}));
    WriteEmz("ui/c/images.emz", Bundle({{"other.gfx", "y = 1"}, {"img://pic", "p"}}));
    FlashResource r;
    ASSERT_TRUE(r.Load("ui\\c\\c.emz", nullptr, nullptr, "ui\\c\\images.emz"));
    Settle(r);
    ASSERT_TRUE(r.IsLoaded());
    GFx::FileTableHandle table;
    r.GetFileTable(&table);
    ASSERT_EQ(table->GetCount(), 2u);
    EXPECT_EQ(table->GetEntry(0).name, "c.gfx");
    EXPECT_EQ(table->GetEntry(1).name, "img://pic");
}

TEST_F(FlashResourceTest, FailedAndRefusedLoadsAreReported) {
    FlashResource missing;
    // The return value is not checked: a missing file shows up later, through HasFailed, once the
    // request has settled.
    missing.Load("ui\\none.emz", nullptr, nullptr, nullptr);
    Settle(missing);
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_TRUE(missing.HasFailed());
    Write("ui/bad.emz", "#EMB but broken");
    FlashResource bad;
    bad.Load("ui\\bad.emz", nullptr, nullptr, nullptr);
    Settle(bad);
    EXPECT_TRUE(bad.IsLoaded());  // it arrived; a broken container registers nothing
    GFx::FileTableHandle table;
    bad.GetFileTable(&table);
    EXPECT_EQ(table->GetCount(), 0u);
    FlashResource none;
    // Without a movie path there is nothing to request, so the refusal comes straight from Load.
    EXPECT_FALSE(none.Load(nullptr, nullptr, nullptr, nullptr));
    // Before any load: new empty tables, never null handles.
    GFx::FileTableHandle empty;
    none.GetFileTable(&empty);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetCount(), 0u);
    // A resource destroyed while its request runs leaves nothing behind to complete.
    WriteEmz("ui/d.emz", Bundle({{"d.gfx", "x = 1"}}));
    { FlashResource gone; gone.Load("ui\\d.emz", nullptr, nullptr, nullptr); }
}

TEST_F(FlashResourceTest, LocalizedPathsNeedBothParts) {
    // The folder name in the expected path is the code given by the second callback.
    SetUiLanguageSource([] { return 2; }, [] { return "FRA"; });
    FlashResource r;
    // A call with either part null adds nothing, so only the third call leaves a path in the list.
    r.AddLocalizedTextTable(nullptr, "t.m4s");
    r.AddLocalizedTextTable("ui\\f", nullptr);
    r.AddLocalizedTextTable("ui\\f", "t.m4s");
    EXPECT_EQ(r.GetTextTables(), std::vector<std::string>{"ui\\f\\FRA\\t.m4s"});
}

TEST_F(FlashResourceTest, FontsLoadInOrderWithTheirMapsAndFailuresCountAsDone) {
    FontFileUtil4GFx* fonts = FontFileUtil4GFx::GetInstance();
    Write("ui/fonts/ENG/fonts.gfx", "font{name='Main'}");
    Write("ui/fonts/ENG/fonts.f4s", WriteF4sTable({{"$NormalFont", "Main", 3, 0.5f}}));
    Write("ui/fonts/extra.gfx", "font{name='Extra'}");
    Write("ui/fonts/third.gfx", "font{name='Third'}");
    EXPECT_TRUE(fonts->IsLoaded());  // nothing requested
    // Lists the two ENG paths, which makes the next call a repeat that must add nothing.
    fonts->AddLanguageFonts();
    fonts->AddFontFiles("ui\\fonts\\ENG\\fonts.gfx", "ui\\fonts\\ENG\\fonts.f4s");  // listed
    // The map does not exist. It is still listed, and its absence must not keep the movie from
    // being taken in.
    fonts->AddFontFiles("ui\\fonts\\extra.gfx", "ui\\fonts\\none.f4s");
    // Movies and maps are made unique separately: this adds a movie but no map, which is how four
    // movies end up beside two maps.
    fonts->AddFontFiles("ui\\fonts\\third.gfx", "ui\\fonts\\ENG\\fonts.f4s");
    fonts->AddFontFiles("ui\\fonts\\missing.gfx", "ui\\fonts\\ENG\\fonts.f4s");
    EXPECT_EQ(fonts->GetFontMoviePaths(),
              (std::vector<std::string>{"ui\\fonts\\ENG\\fonts.gfx", "ui\\fonts\\extra.gfx",
                                        "ui\\fonts\\third.gfx", "ui\\fonts\\missing.gfx"}));
    EXPECT_EQ(fonts->GetFontMapPaths(),
              (std::vector<std::string>{"ui\\fonts\\ENG\\fonts.f4s", "ui\\fonts\\none.f4s"}));
    ASSERT_TRUE(fonts->LoadFonts());
    // This does not depend on how fast the files are read. Nothing has called IsLoaded since the
    // request, so four are requested and none taken in.
    EXPECT_FALSE(fonts->LoadFonts());  // still running
    SettleFonts();
    ASSERT_TRUE(fonts->IsLoaded());
    // The loaded count includes failures: three movies arrived and one is missing, which makes 4.
    EXPECT_EQ(fonts->GetLoadedCount(), 4u);
    EXPECT_EQ(fonts->GetFailedCount(), 1u);
    const GFx::FileTableHandle& table = fonts->GetFileTable();
    ASSERT_EQ(table->GetCount(), 3u);
    EXPECT_EQ(table->GetEntry(1).name, "fontfile1");
    EXPECT_EQ(table->GetEntry(2).name, "fontfile2");  // the third to complete
    GFx::FontConfigHandle config;
    fonts->GetTranslation(&config);
    // The readable map is read once although three of the movies were added with it, so its single
    // entry appears once.
    ASSERT_EQ(config->GetEntries().size(), 1u);
    EXPECT_EQ(config->GetEntries()[0].mappedName, "Main");
    EXPECT_EQ(config->GetEntries()[0].flags, 3u);
    // The configuration shares the table object itself, not a copy, so movies added later show up
    // in it too.
    EXPECT_EQ(config->GetFileTable().get(), table.get());
    // A new load requests only what was added since; the third to complete is fontfile2.
    Write("ui/fonts/late.gfx", "font{name='Late'}");
    fonts->AddFontFiles("ui\\fonts\\late.gfx", "ui\\fonts\\ENG\\fonts.f4s");
    // Four requests are already done, so the load starts at index 4 and asks for late.gfx only.
    ASSERT_TRUE(fonts->LoadFonts());
    SettleFonts();
    // The reference taken before the second load is still good, because loading adds to the same
    // table.
    ASSERT_EQ(table->GetCount(), 4u);
    EXPECT_EQ(table->GetEntry(3).name, "fontfile4");  // the failed movie kept its number
}

TEST(TextTableTest, ReadersRefuseTablesWithAnythingOutside) {
    const std::string good = WriteM4sTable({{"A", u"x"}, {"B", u"yz"}});
    std::vector<M4sText> texts;
    ASSERT_TRUE(ReadM4sTable(good.data(), good.size(), &texts));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_STREQ(texts[1].id, "B");
    EXPECT_EQ(std::u16string(texts[1].text), u"yz");
    struct Case {
        const char* what;
        size_t at;     // byte to overwrite (or the size to cut to, for "cut")
        uint32_t word;
    } const cases[] = {
        {"count too large", kTextTableCountOffset, 1000},
        {"table outside", kTextTableEntriesOffset, 0xFFFFFF00u},
        {"id outside", kTextTableHeaderSize, 0x7FFFFFFFu},
        {"text outside", kTextTableHeaderSize + 4, 0x10000u},
        {"text misaligned", kTextTableHeaderSize + 4, 3},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        std::memcpy(bad.data() + c.at, &c.word, 4);
        EXPECT_FALSE(ReadM4sTable(bad.data(), bad.size(), &texts)) << c.what;
        // The vector still holds two texts from the good read when the loop begins, so the first
        // case also shows that a refusal empties it.
        EXPECT_TRUE(texts.empty()) << c.what;
    }
    // A text running to the end without its terminator.
    std::string cut = good.substr(0, good.size() - 2);
    EXPECT_FALSE(ReadM4sTable(cut.data(), cut.size(), &texts));
    const std::string fonts = WriteF4sTable({{"$A", "B", 1, 2.0f}});
    std::vector<F4sFont> f;
    ASSERT_TRUE(ReadF4sTable(fonts.data(), fonts.size(), &f));
    EXPECT_STREQ(f[0].mapped, "B");
    EXPECT_EQ(f[0].scale, 2.0f);
    EXPECT_FALSE(ReadF4sTable(good.data(), good.size(), &f));  // another magic
    // Font names are char strings, so cutting a single byte is enough to lose the last terminator.
    std::string noName = fonts.substr(0, fonts.size() - 1);
    EXPECT_FALSE(ReadF4sTable(noName.data(), noName.size(), &f));
}

TEST(TextTagTest, TagsAndFighterNames) {
    SetUiLanguageSource(nullptr, nullptr);
    struct Case {
        int32_t id;
        // The names run from id 0 to 43. The cases sit on both edges, 43 and 44, and on negative
        // ids. An id outside the range gives an empty string, not null, so callers can read its
        // first character.
        bool empty;
    } const cases[] = {{0, false}, {43, false}, {44, true}, {-1, true}, {-2, true}, {1000, true}};
    for (const Case& c : cases)
        EXPECT_EQ(GetLocalizedFighterName(c.id)[0] == u'\0', c.empty) << c.id;
    EXPECT_EQ(std::u16string(GetLocalizedFighterName(0)), kFighterNameList[0]);
    const TextTag chara = MakeCharaNameTag(5);
    EXPECT_EQ(std::u16string(chara.tag), u"[CHARANAME]");
    // The tag's replacement is the name at the same index in the list, here 5.
    EXPECT_EQ(std::u16string(chara.replacement), kFighterNameList[5]);
    EXPECT_EQ(std::u16string(MakePlayerNameTag(u"P").tag), u"[PLAYERNAME]");
    EXPECT_EQ(std::u16string(MakeFileSizeTag(u"1 KB").tag), u"[FILESIZE]");
}

class FlashClipTest : public GFx::Testing::UiTest {};

TEST_F(FlashClipTest, ClipCallsGoToTheClipsPath) {
    // The script stands in for a movie: wnd is the clip, and last records which of its functions
    // ran, so the test can see where a call arrived.
    GFx::MovieHandle m = Movie(
        "wnd = {}\nlast = ''\n"
        "function wnd.Decide() last = 'decide'; return 7 end\n"
        "function wnd.gotoAndPlay(f) last = 'goto ' .. f end\n");
    FlashClip clip;
    EXPECT_FALSE(clip.Invoke("Decide"));  // unbound
    // A clip with a path but no movie must refuse calls just as an unbound one does.
    clip.Bind(nullptr, "wnd");
    EXPECT_FALSE(clip.Invoke("Decide"));
    clip.Bind(&m, "wnd");
    GFx::Value r;
    EXPECT_TRUE(clip.Invoke("Decide", &r));
    EXPECT_EQ(r.GetNumber(), 7);
    // The label is passed on as the argument of the clip's own gotoAndPlay, so last becomes "goto
    // open".
    clip.GotoAndPlay("open");
    GFx::Value last;
    m.GetVariable("last", &last);
    EXPECT_EQ(last.GetString(), "goto open");
    // The name is relative to the clip: x set through the clip is read back from the movie as
    // wnd.x.
    EXPECT_TRUE(clip.SetVariable("x", GFx::Value::Number(1)));
    GFx::Value x;
    EXPECT_TRUE(m.GetVariable("wnd.x", &x));
    // The log holds the full path, the clip's path and the method joined by a dot.
    EXPECT_EQ(m.GetCallLog()->front().name, "wnd.Decide");
    // A new WindowClip must start with these defaults before anything is bound to it.
    WindowClip window;
    EXPECT_EQ(window.mode, 1);
    EXPECT_EQ(window.first, -1);
    EXPECT_EQ(window.height, 100);
}

}  // namespace
}  // namespace Prelk::Game
