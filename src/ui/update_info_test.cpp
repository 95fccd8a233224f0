// Tests of the update information over the sample data's two movies: first-time pages and the
// seen mask, the queue, paging, direct pages and their closing keys, the index and failures.
#include "ui/update_info.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/afx_system.h"
#include "render/core/em_bundle.h"
#include "ui/gfx_text_tables.h"
#include "ui/gfx_ui_test_support.h"
#include "ui/pad_queries_test_support.h"
#include "ui/ui_language.h"

namespace Prelk::GameEvents::UpdateInfo {
namespace {

class TestPlatform : public Afx::System {};

// Keeps the mask in memory and counts the stores, so a test can tell an unchanged mask from one
// that was written.
struct FakeHost : UpdateInfoHost {
    uint32_t GetSeenMask() override { return mask; }
    void SetSeenMask(uint32_t m) override {
        mask = m;
        ++stores;
    }
    bool IsKeyDown(int key) override { return key == 0x70 ? f1 : key == 0x1B ? escape : false; }
    uint32_t mask = 0;
    int stores = 0;
    bool f1 = false, escape = false;
};

// A picture a test makes ready or failed.
struct FakePicture : Game::IUserTexture {
    Eva::EmTextureList* GetTextureList() override { return nullptr; }
    Eva::EmTextureList* GetTextureListForDraw() override { return nullptr; }
    bool IsReady() override { return ready; }
    bool HasFailed() override { return failed; }
    bool ready = true, failed = false;
};
// Picture numbers in the order the pages asked for them. Like the failing list it is shared by the
// tests, so SetUp clears both.
std::vector<int32_t> requested;
std::vector<int32_t> failing;  // picture numbers that fail
Game::UserTextureHandle Pictures(int32_t number) {
    requested.push_back(number);
    auto p = std::make_shared<FakePicture>();
    // A failing picture is also not ready, as PictureStep looks at the failure first and the
    // readiness after it.
    for (int32_t f : failing)
        if (f == number) p->failed = true, p->ready = false;
    return p;
}

std::string Bundle(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<Eva::EmBundleEntry> e;
    for (const auto& [name, data] : entries) e.push_back({name, data, true});
    return Eva::EmWriteBundle(e, true);
}

class UpdateInfoTest : public GFx::Testing::UiFileTest {
protected:
    void SetUp() override {
        Afx::System::SetInstanceOverride(&platform_);
        platform_.GetGameTimer()->SetTimes(1.0f, 1.0f / 60.0f);
        UiFileTest::SetUp();
        // With no sources the language code is "ENG", which WriteArchive uses as the folder name
        // of the text table.
        Game::SetUiLanguageSource(nullptr, nullptr);
        Game::SetPadQuerySource(&pads_);
        SetUpdateInfoHost(&host_);
        requested.clear();
        failing.clear();
        detail_ = GFx::Testing::SampleScript("update_info/update_detail.gfx");
        index_ = GFx::Testing::SampleScript("update_info/index_wnd.gfx");
        // An empty script means the sample was not found; stopping here keeps the tests from
        // running on an archive with blank movies.
        ASSERT_FALSE(detail_.empty() || index_.empty()) << "PRELK_SOURCE_DIR names no source folder";
        WriteArchive(index_);
    }
    void TearDown() override {
        // The host and pad source are members of this fixture, so the global pointers to them are
        // taken back before it is destroyed.
        SetUpdateInfoHost(nullptr);
        Game::SetPadQuerySource(nullptr);
        UiFileTest::TearDown();
        Afx::System::SetInstanceOverride(nullptr);
    }
    // The index script is a parameter so that a test can put its own in place of the sample; the
    // detail movie stays the same.
    void WriteArchive(const std::string& index) {
        WriteEmz("ui/update_info/update_info.emz",
                 Bundle({{"update_detail.gfx", detail_}, {"index_wnd.gfx", index}}));
        Write(std::string("ui/update_info/localize/") + Game::GetUiLanguageCode() +
                  "/update_info.m4s",
              Game::WriteM4sTable({{"ID_TU3_UPI_0100", u"First"}}));
    }
    // Updates until the service shows a window (the resources load on the file thread).
    void UntilShown(UpdateInfo& info) {
        // The load finishes on another thread, so the loop yields between updates. The cap turns a
        // load that never ends into a failed assertion below instead of a hang.
        for (int i = 0; i < 2000000 && info.GetWindowState() == UpdateInfo::kOpening; ++i) {
            info.Update();
            if (info.GetWindowState() == UpdateInfo::kOpening) std::this_thread::yield();
        }
        ASSERT_EQ(info.GetWindowState(), UpdateInfo::kShown);
    }
    // One frame with these newly pressed (and repeating) buttons of player 0.
    void Frame(UpdateInfo& info, uint32_t trigger = 0, uint32_t repeat = 0) {
        // Trigger comes first and repeat second: Frame(info, 0x40) is a new press, Frame(info, 0,
        // 0x8) a repeating one. Both are cleared after the update, so a press lasts one frame.
        pads_.pads.trigger[0] = trigger;
        pads_.pads.repeat[0] = repeat;
        info.Update();
        pads_.pads.trigger[0] = pads_.pads.repeat[0] = 0;
    }
    // Frames until the window on show changes or the service closes.
    void UntilWindowGoes(UpdateInfo& info) {
        // The pointer is compared and not dereferenced. A following window is allocated while the
        // service still holds the old one, so the two addresses differ. Nothing is asserted when
        // the 200 updates run out; the callers check the state afterwards.
        const UpdateInfoWnd* w = info.GetWindow();
        for (int i = 0; i < 200 && info.GetWindow() == w && info.GetWindowState() != 0; ++i)
            info.Update();
    }
    static std::vector<std::string> Calls(const GFx::MovieHandle& movie, const char* name) {
        std::vector<std::string> out;
        for (const auto& e : *movie.GetCallLog()) {
            if (e.kind != GFxKit::CallLogEntry::kInvoke || e.name != name) continue;
            // Arguments are joined with commas and strings keep their quotes, so one call of
            // MainType reads "text" with the quotes included.
            std::string args;
            for (const std::string& a : e.args) args += (args.empty() ? "" : ",") + a;
            out.push_back(args);
        }
        return out;
    }
    // Null when the window is the index or there is none.
    static UpdateInfoWnd_Detail* Detail(const UpdateInfo& info) {
        return dynamic_cast<UpdateInfoWnd_Detail*>(info.GetWindow());
    }

    TestPlatform platform_;
    Game::Testing::ScriptedSource pads_;
    FakeHost host_;
    std::string detail_, index_;
};

TEST_F(UpdateInfoTest, FirstTimePagesAndTheQueueRespectTheSeenMask) {
    host_.mask = 1u << 3;
    UpdateInfo info(&Pictures);
    info.Show(3, 1);  // seen: nothing
    EXPECT_EQ(info.GetWindowState(), UpdateInfo::kIdle);
    info.Enqueue(3);  // seen: nothing
    info.Enqueue(5);  // queued, not marked
    info.Enqueue(12);
    EXPECT_EQ(info.GetQueue(), (std::deque<int32_t>{5}));
    EXPECT_EQ(host_.stores, 0);
    // No update runs in this test, so the service stays in kOpening and the requests can be
    // checked without waiting for the load.
    info.Show(4, 1);
    EXPECT_EQ(info.GetWindowState(), UpdateInfo::kOpening);
    EXPECT_EQ(host_.mask, (1u << 3) | (1u << 4));
    // The second request replaces kind 4 before its window exists, but the bit of kind 4 stays
    // set.
    info.Show(6, 0);  // not first-time: shown, not marked
    EXPECT_EQ(info.GetRequestedKind(), 6);
    EXPECT_EQ(host_.mask, (1u << 3) | (1u << 4));
}

TEST_F(UpdateInfoTest, PagingWrapsAroundTheElevenPages) {
    // The first two cases cross the ends: 10 + 1 wraps to 0 and 0 - 1 wraps to 10. The third is a
    // plain step inside the range.
    struct Case {
        int32_t from;
        uint32_t repeat;
        int32_t to;
        const char* call;
    } const cases[] = {
        {10, 0x8, 0, "ChgRight"},
        {0, 0x4, 10, "ChgLeft"},
        {4, 0x8, 5, "ChgRight"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // The page is driven without the service, and direct is false because a direct page does
        // not read the paging buttons.
        UpdateInfoWnd_Detail page(c.from, false, &Pictures);
        Game::FlashResource resource;
        ASSERT_TRUE(resource.Load(kArchive, kTextFolder, kTextFile, nullptr));
        for (int i = 0; i < 2000000 && !resource.IsLoaded(); ++i) std::this_thread::yield();
        ASSERT_TRUE(page.Create(resource));
        // A single update sees the repeat bit, so the page moves one step and the log holds one
        // change call.
        pads_.pads.repeat[0] = c.repeat;
        page.Update();
        pads_.pads.repeat[0] = 0;
        EXPECT_EQ(page.GetKind(), c.to);
        const std::vector<std::string> changes = Calls(page.GetMovie(), c.call);
        ASSERT_EQ(changes.size(), 1u);
        // The page number is one above the kind. Moving from 10 to 0 gives
        // "ID_TU3_UPI_0100",1,"ID_TU3_UPI_0200".
        EXPECT_EQ(changes[0], "\"" + std::string(kDetailPages[c.to].titleId) + "\"," +
                                  std::to_string(c.to + 1) + ",\"" + kDetailPages[c.to].bodyId +
                                  "\"");
        // Create has already requested the starting page's picture, so the last request is the one
        // that belongs to the step.
        EXPECT_EQ(requested.back(), kDetailPages[c.to].picture);
    }
}

TEST_F(UpdateInfoTest, KindNineIsTextOnlyWithTheDummyPicture) {
    UpdateInfo info(&Pictures);
    info.Show(9, 1);
    UntilShown(info);
    ASSERT_NE(Detail(info), nullptr);
    EXPECT_EQ(Calls(Detail(info)->GetMovie(), "MainType"), (std::vector<std::string>{"\"text\""}));
    // -1, which the user content takes as unsigned, above 10: its common dummy picture.
    EXPECT_EQ(requested, (std::vector<int32_t>{-1}));
}

TEST_F(UpdateInfoTest, ADirectPageOnlyClosesWithDecide) {
    UpdateInfo info(&Pictures);
    info.Show(2, 1);
    UntilShown(info);
    UpdateInfoWnd_Detail* page = Detail(info);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->IsDirect());
    // Right is passed as a repeat, the way a paging page would read it, so the unchanged kind
    // shows that the direct page ignores it.
    Frame(info, 0, 0x8);
    Frame(info, 0x80);  // cancel does not close a direct page
    EXPECT_EQ(page->GetKind(), 2);
    EXPECT_TRUE(Calls(page->GetMovie(), "ChgRight").empty());
    EXPECT_TRUE(Calls(page->GetMovie(), "FadeOut").empty());
    Frame(info, 0x40);
    EXPECT_EQ(Calls(page->GetMovie(), "FadeOut").size(), 1u);
    // The fade has to play to its end before the window reports that it is over and the service
    // goes idle.
    UntilWindowGoes(info);
    EXPECT_EQ(info.GetWindowState(), UpdateInfo::kIdle);
}

TEST_F(UpdateInfoTest, KindTenAlsoClosesWithAFunctionKeyPressedAfterItOpened) {
    struct Case {
        const char* what;
        bool heldBefore;
        bool closes;
    } const cases[] = {{"pressed after", false, true}, {"held before", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host clears the mask; otherwise the first case would leave kind 10 seen and the
        // second Show would do nothing.
        host_ = FakeHost{};
        // A key already down when the page is created is remembered there, so holding it on is no
        // new press.
        host_.escape = c.heldBefore;
        UpdateInfo info(&Pictures);
        info.Show(10, 1);
        UntilShown(info);
        UpdateInfoWnd_Detail* page = Detail(info);
        ASSERT_NE(page, nullptr);
        // In the first case this is a change from up to down and closes the page; in the second
        // nothing changes.
        host_.escape = true;
        Frame(info);
        EXPECT_EQ(Calls(page->GetMovie(), "FadeOut").size(), c.closes ? 1u : 0u);
        // Ends the page in both cases, whether it is fading or still open.
        info.RequestClose();
        info.Update();
    }
    // Another kind ignores the keys.
    host_ = FakeHost{};
    UpdateInfo info(&Pictures);
    info.Show(3, 1);
    UntilShown(info);
    // The service enables closing by key for kind 10 alone, so a fresh press on kind 3 has no
    // effect.
    host_.f1 = true;
    Frame(info);
    EXPECT_TRUE(Calls(Detail(info)->GetMovie(), "FadeOut").empty());
}

TEST_F(UpdateInfoTest, APageChosenFromTheIndexPagesAndClosingDoesNotReturnToTheIndex) {
    UpdateInfo info(&Pictures);
    info.Show(11, 0);
    UntilShown(info);
    ASSERT_NE(dynamic_cast<UpdateInfoWnd_Index*>(info.GetWindow()), nullptr);
    // Two steps down from the first entry select index 2, the kind expected below.
    Frame(info, 0, 0x2);  // DOWN
    Frame(info, 0, 0x2);
    Frame(info, 0x40);    // DECIDE: page 2
    // The index fades out, the service takes its chosen kind, and this returns once the detail
    // window has replaced it.
    UntilWindowGoes(info);
    UntilShown(info);
    UpdateInfoWnd_Detail* page = Detail(info);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetKind(), 2);
    // The last kind was the index, so the page allows paging and closes with cancel instead of
    // decide.
    EXPECT_FALSE(page->IsDirect());
    EXPECT_EQ(host_.stores, 0);  // not a first-time page
    Frame(info, 0, 0x8);
    EXPECT_EQ(page->GetKind(), 3);
    Frame(info, 0x80);  // cancel
    UntilWindowGoes(info);
    EXPECT_EQ(info.GetWindowState(), UpdateInfo::kIdle);
    // The queue is empty, so closing the page resets the service, and the index does not come
    // back.
    EXPECT_EQ(info.GetLastKind(), kNoKind);
}

TEST_F(UpdateInfoTest, IndexAnswersOutsideThePagesCountAsCancel) {
    // One past the last page, below the first, a fraction, a string, no value, and a number too
    // large for a double, which becomes infinite.
    const char* answers[] = {"11", "-1", "2.5", "'2'", "nil", "1e309"};
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        // This index reports DECIDE from its first frame, so one update is enough to make the
        // service ask for the answer.
        WriteArchive(std::string("stage(1280, 720, 60)\n"
                                 "function GetState() return 'DECIDE' end\n"
                                 "function GetIndex() return ") +
                     answer + " end\n");
        UpdateInfo info(&Pictures);
        info.Show(11, 0);
        UntilShown(info);
        info.Update();
        EXPECT_EQ(info.GetWindow()->GetNextKind(), kNoMoreKind);
        // The script never reaches END, so the window would stay up without a request to close.
        info.RequestClose();
        info.Update();
    }
}

TEST_F(UpdateInfoTest, AFailedPictureEndsThePageAndTheQueueGoesOn) {
    // Picture 1 belongs to kind 1; the picture of kind 2 loads as usual.
    failing = {1};
    UpdateInfo info(&Pictures);
    info.Show(1, 1);
    info.Enqueue(2);
    UntilShown(info);
    info.Update();  // the picture has failed: the page is over
    // One update both ends the failed page and starts the queued one, without a fade. Bit 2 is set
    // at the same time because queued pages are shown as first-time pages.
    EXPECT_EQ(info.GetWindowState(), UpdateInfo::kOpening);
    EXPECT_EQ(info.GetRequestedKind(), 2);
    EXPECT_EQ(host_.mask, (1u << 1) | (1u << 2));
    UntilShown(info);
    EXPECT_EQ(Detail(info)->GetKind(), 2);
}

TEST_F(UpdateInfoTest, AQueuedKindSeenMeanwhileIsPassedOver) {
    // With 1 and 2 queued and 1 seen meanwhile, 2 comes next. With 1 queued twice, the first
    // showing marks it and the second is skipped. With 4 queued and seen, nothing is left.
    struct Case {
        std::vector<int32_t> queued;
        uint32_t seenMeanwhile;
        int32_t next;  // -1: the service closes
    } const cases[] = {
        {{1, 2}, 1u << 1, 2},
        {{1, 1}, 0, 1},
        {{4}, 1u << 4, -1},
    };
    for (const Case& c : cases) {
        host_ = FakeHost{};
        UpdateInfo info(&Pictures);
        info.Show(0, 1);
        for (int32_t k : c.queued) info.Enqueue(k);
        UntilShown(info);
        // Set after the kinds were queued, so the check in Enqueue has passed and the one in
        // Update has to catch it.
        host_.mask |= c.seenMeanwhile;
        // Page 0 was not chosen from the index, so decide closes it.
        Frame(info, 0x40);
        UntilWindowGoes(info);
        if (c.next < 0) {
            EXPECT_EQ(info.GetWindowState(), UpdateInfo::kIdle);
            continue;
        }
        UntilShown(info);
        EXPECT_EQ(Detail(info)->GetKind(), c.next);
        // A second page of the same kind, already seen by its first showing, is passed over.
        Frame(info, 0x40);
        UntilWindowGoes(info);
        EXPECT_EQ(info.GetWindowState(), UpdateInfo::kIdle);
    }
}

TEST_F(UpdateInfoTest, ACloseRequestDropsTheQueueUnseen) {
    UpdateInfo info(&Pictures);
    info.Show(0, 1);
    info.Enqueue(4);
    info.Enqueue(5);
    UntilShown(info);
    info.RequestClose();
    EXPECT_EQ(info.GetWindowState(), UpdateInfo::kCloseRequested);
    info.Update();
    EXPECT_EQ(info.GetWindowState(), UpdateInfo::kIdle);
    EXPECT_TRUE(info.GetQueue().empty());
    // Bit 0 comes from the page that was shown. Queueing sets no bit, so 4 and 5 remain unseen
    // when the queue is dropped.
    EXPECT_EQ(host_.mask, 1u);
    info.Enqueue(4);  // still not seen: it can be queued again
    EXPECT_EQ(info.GetQueue(), (std::deque<int32_t>{4}));
}

}  // namespace
}  // namespace Prelk::GameEvents::UpdateInfo
