// Tests of user textures, their caches and archives, and user texts, over real files and
// archives read by the engine's file loader.
#include "ui/user_resource.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <thread>

#include "engine/em_archive.h"
#include "engine/em_archive_writer.h"
#include "engine/em_file_loader.h"
#include "engine/em_emz_writer.h"
#include "engine/em_file_test_support.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_bundle.h"
#include "render/passes/render_pass.h"
#include "shim/gfx/gfx_kit_test_support.h"
#include "ui/gfx_manager.h"
#include "ui/user_archives.h"
#include "ui/ui_language.h"

namespace Prelk::Game {
namespace {

// A packed texture bundle of one small picture, as a ".tex.emz" holds it.
std::string Picture() {
    return Eva::Testing::AsString(
        [] {
            const std::string b =
                Eva::EmWriteBundle({{"pic.dds", GFxKit::Testing::MakeDds(4, 4), true}}, true);
            return Eva::EmPackEmz(b.data(), b.size());
        }());
}

// The user-text movie of the tests: each slot's rectangle is {slot, 10 x slot, text length, 20}.
constexpr const char* kUserTextScript = R"(
texts = {}
html = {}
function SetEnableHtml(slot, on) html[slot] = on end
function SetAlignedText(slot, text, a, b, c, d, e, color, align)
  texts[slot] = {text = text, a = a, b = b, c = c, d = d, e = e, color = color, align = align}
end
function GetTextRect(slot)
  external('onCallGetTextRect', slot, slot, 10 * slot, #texts[slot].text, 20)
end
)";

// Gives each test its own file loader, GFx manager and UI language. Files have to be written
// before the UserResource that reads them is built, and since that resource is a local of the test
// body, it is gone before TearDown shuts the loader down.
class UserResourceTest : public Eva::Testing::FileFixture {
protected:
    void SetUp() override {
        FileFixture::SetUp();
        // Must run before a test builds a UserResource, whose constructor already mounts an
        // archive through the loader.
        Eva::EmFileLoader::Initialize(nullptr);
        SetUiLanguageSource(&LanguageIndex, &LanguageCode);
        // The variable is static and keeps the value an earlier test left, for example 9.
        language = 1;
        // Shut down first so that the test starts with a fresh manager, whatever ran before it.
        GFx::Manager::GetInstance()->Shutdown();
        GFx::Manager::GetInstance()->Initialize(nullptr);
    }
    void TearDown() override {
        GFx::Manager::GetInstance()->Shutdown();
        SetUiLanguageSource(nullptr, nullptr);
        // Pass hooks are global, so the one installed by the drawing test would otherwise outlast
        // it.
        RenderPass::ResetPassSystemForTesting();
        Eva::EmFileLoader::Shutdown();
        FileFixture::TearDown();
    }
    // An archive at `path` holding the named pictures.
    void Archive(const std::string& path, const std::vector<std::string>& names) {
        std::vector<Eva::EmArchiveSource> entries;
        // All entries hold the same picture, because the tests tell them apart by path and not by
        // content.
        for (const std::string& n : names) entries.push_back({n, Picture()});
        std::string image, error;
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(Eva::EmArchiveBuild(entries, image, &error)) << error;
        Write(path, image);
    }
    // Packs the script as the movie inside a bundle. Call it before building a UserResource, so
    // the file is there when the text renderer asks for it.
    void UserTextMovie(const std::string& script = kUserTextScript) {
        WriteEmz("ui/user_text/user_text.emz",
                 Eva::EmWriteBundle({{"user_text.gfx", script, true}}, true));
    }
    // An empty handle or another kind of texture gives "(none)", so a wrong result shows up as a
    // failed comparison and not as a crash.
    static std::string PathOf(const UserTextureHandle& h) {
        auto* t = dynamic_cast<UserTexture*>(h.get());
        return t != nullptr ? t->GetPath() : "(none)";
    }
    // Asks the loader itself. GetMountedUserArchives reports the paths that were requested, while
    // an archive without a file does not appear here.
    static std::vector<std::string> Mounted() {
        std::vector<Eva::EmArchiveInfo> list;
        Eva::EmFileLoader::GetInstance()->GetArchiveList()->List(list);
        std::vector<std::string> out;
        for (const auto& a : list) out.push_back(a.archivePath);
        return out;
    }
    // Loading finishes in the background, so the test has to wait for either outcome. The bound
    // turns a load that never ends into a failed expectation, not a hang.
    static void Settle(IUserTexture& t) {
        for (int i = 0; i < 2000000 && !t.IsReady() && !t.HasFailed(); ++i)
            std::this_thread::yield();
    }
    // The same bounded wait for the user-text movie; a failed load ends it as well.
    static void SettleText(UserResource& r) {
        for (int i = 0; i < 2000000 && !r.IsUserTextReady() &&
                        !r.GetTextRenderer()->HasFailed();
             ++i)
            std::this_thread::yield();
    }

    // Static, like the code getter and the variable, because the language source is set as plain
    // function pointers.
    static int32_t LanguageIndex() { return language; }
    // Index 9 is the one value with its own code; every other index reads as ENG.
    static const char* LanguageCode() { return language == 9 ? "DUT" : "ENG"; }
    static inline int32_t language = 1;
};

TEST_F(UserResourceTest, TitlesAndIconsFallBackToTheirDefaults) {
    // The pictures become device textures.
    ASSERT_EQ(Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), false, 1280, 720), 0);
    // Title 11 and icon 7 are left out on purpose, so asking for them has to end at the default
    // picture, the same one that useDefault selects.
    Archive("ui/user_title/ENG/user_title.eaf", {"645.tex.emz", "010.tex.emz"});
    Archive("ui/user_icon/user_icon.eaf", {"300.tex.emz", "001.tex.emz"});
    UserResource r;
    struct Case {
        const char* kind;
        int32_t id;
        bool useDefault;
        const char* path;
    } const cases[] = {
        {"title", 10, true, "ui\\user_title\\ENG\\645.tex.emz"},
        {"title", 10, false, "ui\\user_title\\ENG\\010.tex.emz"},
        {"title", 11, false, "ui\\user_title\\ENG\\645.tex.emz"},  // no such title
        {"icon", 1, true, "ui\\user_icon\\300.tex.emz"},
        {"icon", 1, false, "ui\\user_icon\\001.tex.emz"},
        {"icon", 7, false, "ui\\user_icon\\300.tex.emz"},  // no such icon
    };
    for (const Case& c : cases) {
        UserTextureHandle h;
        if (std::string(c.kind) == "title")
            r.GetTitleTexture(&h, c.id, c.useDefault);
        else
            r.GetIconTexture(&h, c.id, c.useDefault);
        EXPECT_EQ(PathOf(h), c.path) << c.kind << " " << c.id;
    }
    // A picture from an archive arrives and becomes a texture list.
    UserTextureHandle title;
    r.GetTitleTexture(&title, 10, false);
    // The path is known at once, but the picture arrives later, so the state is checked after the
    // wait.
    Settle(*title);
    EXPECT_TRUE(title->IsReady());
    EXPECT_FALSE(title->HasFailed());
    ASSERT_NE(title->GetTextureList(), nullptr);
    EXPECT_EQ(title->GetTextureList()->GetCount(), 1);
    EXPECT_EQ(title->GetTextureListForDraw(), title->GetTextureList());
    // Bytes that are no texture bundle fail rather than stay "loading".
    Write("ui/user_area/001.tex.emz", "not a bundle");
    UserTextureHandle bad;
    // The file written above lies loose on disk and not in an archive, so it is found and its
    // content is what makes the load fail.
    r.GetAreaTexture(&bad, 1);
    Settle(*bad);
    EXPECT_FALSE(bad->IsReady());
    EXPECT_TRUE(bad->HasFailed());
    // The handle and the caches let go of their textures while the device still exists; Term comes
    // after.
    title.reset();
    r.ClearTextureCaches();
    Afx::Device::GetInstance().Term();
    D3D9::ResetTestMachine();
}

// No flag file exists here, so each flag that is not cached counts as a miss. The rows test both
// sides of the limits: flag 59 is kept while 60 becomes 56, and area 49 becomes 48.
TEST_F(UserResourceTest, FlagsAndAreasClampTheirIdsAndFlagMissesMountTheLaterArchives) {
    UserResource r;
    struct Case {
        bool flag;
        int32_t id;
        const char* path;
    } const cases[] = {
        {true, 59, "ui\\user_flag\\059.tex.emz"},  {true, 60, "ui\\user_flag\\056.tex.emz"},
        {true, 200, "ui\\user_flag\\056.tex.emz"}, {true, -1, "ui\\user_flag\\056.tex.emz"},
        {true, 0, "ui\\user_flag\\000.tex.emz"},   {false, 49, "ui\\user_area\\048.tex.emz"},
        {false, -1, "ui\\user_area\\048.tex.emz"}, {false, 3, "ui\\user_area\\003.tex.emz"},
    };
    for (const Case& c : cases) {
        UserTextureHandle h;
        if (c.flag)
            r.GetFlagTexture(&h, c.id);
        else
            r.GetAreaTexture(&h, c.id);
        // Flags 60, 200 and -1 all end at 056. Flags 59 and 56 are the first two misses and mount
        // one later archive each; flag 0 misses too, but finds none left to mount.
        EXPECT_EQ(PathOf(h), c.path) << c.flag << " " << c.id;
    }
    // Missing files are not tested for flags and areas: the texture fails once the request has.
    UserTextureHandle missing;
    r.GetAreaTexture(&missing, 3);
    // Area 3 has a valid path but no file, so the failure shows only after the request has been
    // answered.
    Settle(*missing);
    EXPECT_FALSE(missing->IsReady());
    EXPECT_TRUE(missing->HasFailed());
    // The flag misses above mounted the latest edition's archive, then the one before it.
    EXPECT_EQ(GetMountedUserArchives(UserArchiveGroup::kFlag),
              (std::vector<std::string>{"ui\\user_flag\\user_flag.eaf",
                                        "ui\\user_flag\\user_flag_dlc4.eaf",
                                        "ui\\user_flag\\user_flag_dlc2.eaf"}));
}

TEST_F(UserResourceTest, CachesKeepTheTwoNewestInCreationOrder) {
    // All three pictures must exist, as a missing icon would resolve to the default one and blur
    // which entry is which.
    Archive("ui/user_icon/user_icon.eaf", {"001.tex.emz", "002.tex.emz", "003.tex.emz"});
    UserResource r;
    UserTextureCache* icons = r.GetCache(UserTextureCache::kIcon);
    UserTextureHandle one, two, three, twoAgain, oneAgain;
    r.GetIconTexture(&one, 1, false);
    r.GetIconTexture(&two, 2, false);
    // The cache holds two entries, so creating 3 pushes out 1, the oldest.
    r.GetIconTexture(&three, 3, false);
    EXPECT_FALSE(icons->Contains(1));
    EXPECT_TRUE(icons->Contains(2));
    EXPECT_TRUE(icons->Contains(3));
    // A hit returns the same texture and leaves the order alone, so 2 remains the older of the
    // two.
    r.GetIconTexture(&twoAgain, 2, false);
    EXPECT_EQ(twoAgain, two);  // no new load
    // Creating 1 again turns the entries 2, 3 into 3, 1.
    r.GetIconTexture(&oneAgain, 1, false);
    // The handle one still keeps the first texture alive, so the new one cannot share its address.
    EXPECT_NE(oneAgain, one);  // loaded anew; the old handle still works
    EXPECT_EQ(PathOf(one), "ui\\user_icon\\001.tex.emz");
    // 2 was created before 3: it goes first, though it was used last.
    EXPECT_FALSE(icons->Contains(2));
    EXPECT_TRUE(icons->Contains(3));
    r.ClearTextureCaches();
    EXPECT_FALSE(icons->Contains(3));
    EXPECT_FALSE(icons->Contains(1));
}

TEST_F(UserResourceTest, UpdateInformationLooksLocalisedThenCommon) {
    // The one picture on disk. The CMN files are not written, which shows that a common path is
    // chosen by number and not by looking for the file.
    Write("ui/update_info/ENG/0005.tex.emz", Picture());
    struct Case {
        int32_t language, number;
        const char* path;
    } const cases[] = {
        {9, 3, "ui\\update_info\\CMN\\0003.tex.emz"},  // DUT looks in ENG, then CMN
        {9, 5, "ui\\update_info\\ENG\\0005.tex.emz"},
        {1, 5, "ui\\update_info\\ENG\\0005.tex.emz"},
        {1, 10, "ui\\update_info\\CMN\\0010.tex.emz"},
        {1, 12, "ui\\update_info\\CMN\\dummy.tex.emz"},
        {1, 11, "ui\\update_info\\CMN\\dummy.tex.emz"},
        {1, -1, "ui\\update_info\\CMN\\dummy.tex.emz"},
    };
    UserResource r;
    for (const Case& c : cases) {
        // The path is worked out at each call, so a change of language takes effect on the same
        // resource. Number 10 is the last with a common picture; 11 already gives the dummy.
        language = c.language;
        UserTextureHandle h;
        r.GetUpdateInfoTexture(&h, c.number);
        EXPECT_EQ(PathOf(h), c.path) << c.language << " " << c.number;
    }
}

// Checks the counting on the icon group, the stored paths on the title group and the extra list on
// the flag group.
TEST_F(UserResourceTest, ArchiveGroupsMountOnceAndUnmountAtTheLastRelease) {
    Archive("ui/user_icon/user_icon.eaf", {"001.tex.emz"});
    // The dlc4 archive is not written, so three paths are requested but two can appear in the
    // loader's list.
    Archive("ui/user_icon/user_icon_dlc2.eaf", {"002.tex.emz"});
    auto iconsMounted = [] {
        int n = 0;
        // The comparison adds 1 for each match; archives of other groups are not counted.
        for (const std::string& p : Mounted()) n += p.find("user_icon") != std::string::npos;
        return n;
    };
    AcquireUserIconArchives();
    AcquireUserIconArchives();
    EXPECT_EQ(iconsMounted(), 2);  // the two archives that exist, once each
    EXPECT_EQ(GetUserArchiveCount(UserArchiveGroup::kIcon), 2);
    ReleaseUserIconArchives();
    // One holder is left, so both archives must still be there.
    EXPECT_EQ(iconsMounted(), 2);
    ReleaseUserIconArchives();
    EXPECT_EQ(iconsMounted(), 0);
    // An extra release leaves the count at 0, so the next acquire mounts again.
    ReleaseUserIconArchives();
    EXPECT_EQ(GetUserArchiveCount(UserArchiveGroup::kIcon), 0);
    AcquireUserIconArchives();
    EXPECT_EQ(iconsMounted(), 2);
    ReleaseUserIconArchives();
    // Titles are those of the language at the acquire.
    language = 9;
    AcquireUserTitleArchives();
    EXPECT_EQ(GetMountedUserArchives(UserArchiveGroup::kTitle).front(),
              "ui\\user_title\\DUT\\user_title.eaf");
    // The language changes between acquire and release, so the release cannot rely on building the
    // paths again.
    language = 1;
    ReleaseUserTitleArchives();
    EXPECT_TRUE(GetMountedUserArchives(UserArchiveGroup::kTitle).empty());
    // The flag release forgets the later flag archives too.
    AcquireUserFlagArchive();
    // Called directly, without a flag miss, to put one path in the later list.
    MountLaterUserFlagArchive();
    ReleaseUserFlagArchive();
    AcquireUserFlagArchive();
    // Had the dlc4 path survived the release, it would follow the group's own archive here.
    EXPECT_EQ(GetMountedUserArchives(UserArchiveGroup::kFlag),
              std::vector<std::string>{"ui\\user_flag\\user_flag.eaf"});
    ReleaseUserFlagArchive();
}

TEST_F(UserResourceTest, TextsTakeTheSlotsInARingWithTheirRectanglesFromTheMovie) {
    UserTextMovie();
    UserResource r;
    // Without the movie no text is made, so the test waits for it before asking for texts.
    SettleText(r);
    ASSERT_TRUE(r.IsUserTextReady());
    UserTextHandle texts[9];
    // Nine texts for eight slots, so the last one wraps round. Multiples of 111 vary the length:
    // "text0" has 5 characters, the others 7.
    for (int i = 0; i < 9; ++i) r.FormatUserText(&texts[i], false, "center", "text%d", i * 111);
    ASSERT_TRUE(texts[0]);
    ASSERT_TRUE(texts[8]);
    auto rect = [](const UserTextHandle& h) {
        // The handle's interface has to be cast to UserText to reach the rectangle.
        const int32_t* q = static_cast<UserText*>(h.get())->GetRect();
        return std::vector<int32_t>(q, q + 4);
    };
    // Slot 1 gives x = 1, y = 10 x 1, the text length 7 and the fixed 20.
    EXPECT_EQ(rect(texts[1]), (std::vector<int32_t>{1, 10, 7, 20}));  // "text111"
    // The ninth takes slot 0 with the movie's rectangle; the first keeps its own.
    EXPECT_EQ(rect(texts[8]), (std::vector<int32_t>{0, 0, 7, 20}));  // "text888"
    // The length is still 5 although slot 0 now shows "text888", so a text's rectangle is not
    // overwritten when its slot is reused.
    EXPECT_EQ(rect(texts[0]), (std::vector<int32_t>{0, 0, 5, 20}));  // "text0"
    EXPECT_STREQ(texts[0]->GetText(), "text0");
    EXPECT_TRUE(texts[0]->IsReady());
    EXPECT_FALSE(texts[0]->HasFailed());
    // The movie got the style in field order and the alignment.
    GFx::MovieHandle* movie = r.GetTextRenderer()->GetMovie();
    r.SetUserTextStyle(20, 2.0f, 5.0f, 45, 2.0f, 0xFF000000);
    UserTextHandle styled;
    // The ninth text took slot 0, so this one goes to slot 1, the first argument expected below.
    r.FormatWideUserText(&styled, true, "right", u"Ver.\u00e9");
    const auto& log = *movie->GetCallLog();
    const GFxKit::CallLogEntry* aligned = nullptr;
    const GFxKit::CallLogEntry* html = nullptr;
    for (const auto& e : log) {
        // The log also holds the calls of the nine earlier texts; running to the end leaves the
        // pointer at the newest entry.
        if (e.name == "SetAlignedText") aligned = &e;
        if (e.name == "SetEnableHtml") html = &e;
    }
    ASSERT_NE(aligned, nullptr);
    // The log writes strings in quotes and numbers in decimal: the accented letter is the two
    // UTF-8 bytes C3 A9, and 0xFF000000 appears as 4278190080, not as a negative number.
    EXPECT_EQ(aligned->args, (std::vector<std::string>{"1", "\"Ver.\xc3\xa9\"", "20", "2", "5", "45",
                                                       "2", "4278190080", "\"right\""}));
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(html->args, (std::vector<std::string>{"1", "true"}));
}

TEST_F(UserResourceTest, FormattedTextsAreCutAndNamesStayArguments) {
    UserTextMovie();
    UserResource r;
    SettleText(r);
    UserTextHandle longText, name;
    // Longer than the 256-byte buffer, of which 255 bytes are left for text beside the terminator.
    const std::string big(400, 'a');
    r.FormatUserText(&longText, false, "left", "%s", big.c_str());
    ASSERT_TRUE(longText);
    EXPECT_EQ(std::string(longText->GetText()), big.substr(0, 255));
    // Passed as an argument, the percent signs are copied as they are; used as the format they
    // would be read as conversions.
    r.FormatUserText(&name, false, "left", "%s", "%n%s%x");
    EXPECT_STREQ(name->GetText(), "%n%s%x");
}

TEST_F(UserResourceTest, RectangleAnswersOutsideTheRulesAreIgnoredOrSaturated) {
    UserTextMovie();
    UserResource r;
    SettleText(r);
    UserTextHandle t;
    r.FormatUserText(&t, false, "left", "abc");  // slot 0
    UserTextRenderer* renderer = r.GetTextRenderer();
    const double nan = std::nan("");
    const double inf = INFINITY;
    // Calls the movie's callback directly, so a test can send values that the script would not.
    // The arguments are the slot and then the four numbers of the rectangle.
    auto answer = [&](GFx::ValueArray args) {
        return renderer->OnCallGetTextRect(args).GetNumber();
    };
    auto rect = [&] {
        const int32_t* q = static_cast<UserText*>(t.get())->GetRect();
        return std::vector<int32_t>(q, q + 4);
    };
    // Here {0, 0, 3, 20}, from slot 0 and the three letters of "abc".
    const std::vector<int32_t> before = rect();
    // Slots that are no number in 0..7 change nothing, and the answer is always 1.
    for (double slot : {nan, inf, -inf, -1.0, 8.0, 1e300}) {
        EXPECT_EQ(answer({GFx::Value::Number(slot), GFx::Value::Number(1), GFx::Value::Number(2),
                          GFx::Value::Number(3), GFx::Value::Number(4)}),
                  1.0);
        EXPECT_EQ(rect(), before);
    }
    // The string "0" must not be read as slot 0, or the rectangle would change; an empty argument
    // list must not be indexed.
    EXPECT_EQ(answer({GFx::Value("0"), GFx::Value::Number(1)}), 1.0);
    EXPECT_EQ(answer({}), 1.0);
    EXPECT_EQ(rect(), before);
    // Values saturate; NaN and missing values give 0; a fraction of a slot truncates.
    answer({GFx::Value::Number(0.9), GFx::Value::Number(1e300), GFx::Value::Number(-1e300),
            GFx::Value::Number(nan), GFx::Value::Number(12.9)});
    // 0.9 truncates to slot 0, so the answer reaches the text; the two huge values stop at the int
    // limits, NaN gives 0 and 12.9 gives 12.
    EXPECT_EQ(rect(), (std::vector<int32_t>{INT_MAX, INT_MIN, 0, 12}));
    answer({GFx::Value::Number(0), GFx::Value::Number(5)});
    // An answer replaces the whole rectangle: the three values not given become 0 and do not keep
    // the numbers set before.
    EXPECT_EQ(rect(), (std::vector<int32_t>{5, 0, 0, 0}));
    // An empty slot is ignored.
    EXPECT_EQ(answer({GFx::Value::Number(7), GFx::Value::Number(5)}), 1.0);
}

TEST_F(UserResourceTest, DrawingGoesThroughPassHookZeroUnderTheUserTextKey) {
    UserTextMovie();
    UserResource r;
    SettleText(r);
    // Nothing to draw before the first text: the hook does nothing.
    r.EnableUserTextDrawing();
    EXPECT_EQ(RenderPass::GetPassHook(0), &UserTextRenderer::DrawUserTextMovie);
    EXPECT_EQ(RenderPass::IsVersatilePassEnabled(), 1);
    EXPECT_EQ(UserTextRenderer::GetCurrentMovie(), r.GetTextRenderer()->GetMovie());
    Afx::CommandArena arena;
    ASSERT_EQ(arena.Init(1024, 16), 0);
    Afx::CommandBuffer writer;
    writer.Init();
    writer.SetArena(&arena);
    writer.Begin(0);
    // Points the UI system at this writer, so what the hook draws lands in the arena, where it can
    // be read back.
    GFx::Manager::GetInstance()->GetUiSystem()->writer = &writer;
    RenderPass::CallPassHook(0, nullptr, nullptr);
    // The hook is installed but no text exists yet, so no display may be queued.
    EXPECT_EQ(GFx::Manager::GetInstance()->GetPendingDisplayCount(), 0u);
    UserTextHandle t;
    r.FormatUserText(&t, false, "left", "name");
    ASSERT_TRUE(t);
    // The same call with one text present must queue exactly one display.
    RenderPass::CallPassHook(0, nullptr, nullptr);
    EXPECT_EQ(GFx::Manager::GetInstance()->GetPendingDisplayCount(), 1u);
    EXPECT_EQ(writer.GetSortKey(), kUserTextSortKey);
    // The display block keeps the movie's viewport.
    const uint32_t* c = arena.GetWords();
    // Steps through the recorded commands until the first callback. An end word is one word long,
    // while any other command gives its size in its header.
    while (c < arena.GetWritePointer() && Afx::CommandOpcode(*c) != Afx::CommandOp::kCallback)
        c += *c == Afx::kCommandEndWord ? 1 : Afx::CommandSize(*c);
    // Stops the test if no callback was found, since the next checks read from this position.
    ASSERT_LT(c, arena.GetWritePointer());
    EXPECT_EQ(c[1], 0u);
    // The index steps over the callback command and reads word 2 of the command after it.
    EXPECT_EQ(c[Afx::CommandSize(c[0]) + 2], 1u);
    writer.DetachArena();
    // Only the first renderer is the current one, and only while it lives.
    {
        // Built while the first renderer is alive, so it must not take over as the current one.
        UserTextRenderer second;
        EXPECT_EQ(UserTextRenderer::GetCurrentMovie(), r.GetTextRenderer()->GetMovie());
    }
}

// No movie is written, so the wait ends through the failure. A request for a text must then leave
// the handle empty.
TEST_F(UserResourceTest, AMissingUserTextMovieFailsWithoutTexts) {
    UserResource r;
    SettleText(r);
    EXPECT_FALSE(r.IsUserTextReady());
    EXPECT_TRUE(r.GetTextRenderer()->HasFailed());
    UserTextHandle t;
    r.FormatUserText(&t, false, "left", "nobody");
    EXPECT_FALSE(t);
}

}  // namespace
}  // namespace Prelk::Game
