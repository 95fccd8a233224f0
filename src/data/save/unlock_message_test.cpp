// The unlock notices: the queue and its stored form, the pass that shows them in code order
// with their fighters' names, and the achievements of completed kinds.
#include "data/save/unlock_message.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "data/save/save_dialogs.h"
#include "services/services_test_support.h"
#include "ui/message_box_util.h"
#include "ui/text_tags.h"

namespace Prelk::Game {
namespace {

GameEvents::MessageBoxUtil* box = nullptr;
std::vector<bool> unlocked;

class UnlockMessageTest : public CsSys::Testing::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        StartAchievements();
        box = &service_;
        SaveDialogs::SetServiceSource([] { return box; });
        SaveDialogs::SetAnswerSource([this](const SaveDialogRequest& d) {
            shown_.push_back(d.textId);
            tags_.push_back(d.tagText);
            return 0;
        });
        unlocked.assign(1300, false);
        UnlockMessage::SetUnlockTest([](int32_t item) {
            return item >= 0 && item < static_cast<int32_t>(unlocked.size()) && unlocked[item];
        });
    }
    void TearDown() override {
        UnlockMessage::SetUnlockTest(nullptr);
        UnlockMessage::SetSortKeyFighter(nullptr);
        SaveDialogs::SetAnswerSource(nullptr);
        SaveDialogs::SetServiceSource(nullptr);
        box = nullptr;
        ServicesFixture::TearDown();
    }
    void RunPass(UnlockMessage& notices) {
        notices.StartPass();
        for (int frame = 0; frame < 50 && !notices.IsPassDone(); ++frame) notices.UpdatePass();
        EXPECT_TRUE(notices.IsPassDone());
    }
    static void Unlock(int32_t first, int32_t last) {
        for (int32_t item = first; item <= last; ++item) unlocked[item] = true;
    }
    GameEvents::MessageBoxUtil service_{nullptr, 0, 0};
    std::vector<std::string> shown_;
    std::vector<std::u16string> tags_;
};

TEST_F(UnlockMessageTest, PostingTwiceQueuesOneNoticeAndThePassShowsThemInCodeOrder) {
    UnlockMessage notices;
    int dirty = 0;
    notices.SetMarkDirty([&] { ++dirty; });
    notices.Post(8, 0);
    notices.Post(1, 5);
    notices.Post(7, -1);
    notices.Post(7, -1);
    EXPECT_EQ(notices.GetPending(), (std::deque<uint32_t>{0x00080000, 0x00010005, 0x0007FFFF}));
    notices.StartPass();
    EXPECT_EQ(dirty, 1);
    for (int frame = 0; frame < 20 && !notices.IsPassDone(); ++frame) notices.UpdatePass();
    EXPECT_TRUE(notices.IsPassDone());
    EXPECT_EQ(shown_, (std::vector<std::string>{"ID_DLG_3003", "ID_DLG_3005", "ID_DLG_3006"}));
    EXPECT_TRUE(notices.GetPending().empty());
    // With nothing queued the pass does not start and nothing is marked.
    notices.StartPass();
    EXPECT_TRUE(notices.IsPassDone());
    EXPECT_EQ(dirty, 1);
}

// Notices posted from another thread while passes sort and pop the queue on this one: each is
// shown once, whether it arrived before a pass began, during one or after the last.
TEST_F(UnlockMessageTest, NoticesPostedWhilePassesRunAreEachShownOnce) {
    UnlockMessage notices;
    constexpr int32_t kPosted = 600;
    std::atomic<bool> done{false};
    std::atomic<int> passes{0};
    std::thread poster([&] {
        // Half before any pass, the rest once passes run.
        for (int32_t id = 0; id < kPosted / 2; ++id) notices.Post(7, id);
        while (passes.load() == 0) std::this_thread::yield();
        for (int32_t id = kPosted / 2; id < kPosted; ++id) notices.Post(7, id);
        done.store(true);
    });
    std::vector<uint8_t> area(400);
    bool finished = false;
    bool stuck = false;
    while (!finished && !stuck) {
        finished = done.load();
        notices.StartPass();
        // Two steps a notice (shown, answered) at most.
        for (int step = 0; step < 4 * kPosted && !notices.IsPassDone(); ++step)
            notices.UpdatePass();
        stuck = !notices.IsPassDone();
        passes.fetch_add(1);
        // A save writes the queue between passes.
        Cmn::Serializer w;
        w.Attach(area.data(), 400);
        EXPECT_EQ(w.Write(notices), 1);
    }
    poster.join();
    EXPECT_FALSE(stuck) << "a pass did not end";
    EXPECT_TRUE(notices.GetPending().empty());
    // Distinct codes: one lost or shown twice changes the count.
    EXPECT_EQ(shown_.size(), static_cast<size_t>(kPosted));
    EXPECT_EQ(shown_.front(), "ID_DLG_3005");
}

TEST_F(UnlockMessageTest, ColourAndAppealNoticesNameTheFighterOfTheirSortKey) {
    // Sort key 19 is fighter 20's.
    UnlockMessage::SetSortKeyFighter([](int32_t key) { return key == 19 ? 20 : key; });
    UnlockMessage notices;
    notices.Post(2, 19);
    notices.Post(1, 19);
    notices.Post(7, 19);
    RunPass(notices);
    EXPECT_EQ(shown_, (std::vector<std::string>{"ID_DLG_3003", "ID_DLG_3004", "ID_DLG_3005"}));
    const std::u16string name = GetLocalizedFighterName(20);
    ASSERT_FALSE(name.empty());
    ASSERT_NE(name, std::u16string(GetLocalizedFighterName(19)));
    EXPECT_EQ(tags_, (std::vector<std::u16string>{name, name, u""}));
}

TEST_F(UnlockMessageTest, AKindWhoseItemsAreAllUnlockedGrantsItsAchievement) {
    UnlockMessage notices;
    // An empty pass looks at every kind: all colours (1..280) unlocked, not all appeals.
    Unlock(1, 280);
    Unlock(281, 594);
    RunPass(notices);
    EXPECT_TRUE(Achieved(1));
    EXPECT_FALSE(Achieved(2));
    EXPECT_TRUE(shown_.empty());
    // A notice shown looks at its own kind.
    Unlock(595, 595);
    Unlock(1096, 1263);
    notices.Post(8, -1);
    RunPass(notices);
    EXPECT_TRUE(Achieved(4));
    EXPECT_FALSE(Achieved(2)) << "only kind 8's notice was shown";
    UnlockMessage::CheckKindCompleted(2);
    EXPECT_TRUE(Achieved(2));
    Unlock(600, 1064);
    UnlockMessage::CheckKindCompleted(7);
    EXPECT_FALSE(Achieved(3)) << "item 1065 is still locked";
    Unlock(1065, 1065);
    UnlockMessage::CheckKindCompleted(7);
    EXPECT_TRUE(Achieved(3));
}

TEST_F(UnlockMessageTest, NoticeTextsByKind) {
    const struct {
        int32_t kind, id;
        const char* text;
    } cases[] = {{0, 0, "ID_DLG_3013"}, {5, 1, "ID_DLG_3008"},  {5, 0, "ID_DLG_3007"},
                 {6, 3, "ID_DLG_3014"}, {11, 0, "ID_DLG_3005"}, {9, 0, nullptr},
                 {12, 0, nullptr}};
    for (const auto& c : cases) {
        const char* text = UnlockMessage::GetNoticeText(UnlockMessage::MakeCode(c.kind, c.id));
        EXPECT_EQ(text == nullptr ? std::string("none") : std::string(text),
                  c.text == nullptr ? std::string("none") : std::string(c.text))
            << c.kind << " " << c.id;
    }
}

TEST_F(UnlockMessageTest, StoredFormFillsNinetyNineSlotsAndReadsBack) {
    UnlockMessage notices;
    for (int32_t id = 0; id < 120; ++id) notices.Post(1, id);  // more than fit
    std::vector<uint8_t> area(400);
    Cmn::Serializer w;
    ASSERT_EQ(w.Attach(area.data(), 400), 1);
    ASSERT_EQ(w.Write(notices), 1);
    EXPECT_EQ(w.GetPosition(), 400);
    EXPECT_EQ(area[0], 99);

    UnlockMessage few;
    few.Post(4, 0);
    ASSERT_EQ(w.Attach(area.data(), 400), 1);
    ASSERT_EQ(w.Write(few), 1);
    EXPECT_EQ(w.GetPosition(), 400);
    EXPECT_EQ(area[8], 0xFF);  // fillers after the one code

    UnlockMessage read;
    read.Post(2, 2);
    Cmn::Deserializer r;
    ASSERT_EQ(r.Attach(area.data(), 400), 1);
    ASSERT_EQ(r.Read(read), 1);
    EXPECT_EQ(read.GetPending(), (std::deque<uint32_t>{0x00040000}));
    // A short area fails the read.
    ASSERT_EQ(r.Attach(area.data(), 399), 1);
    EXPECT_EQ(r.Read(read), 0);
}

TEST_F(UnlockMessageTest, AStoredCountAboveTheSlotsIsRefused) {
    // An area stored larger than 400 bytes (a record's stored size may differ from its own)
    // holds the codes of every count tried.
    for (const uint32_t count : {99u, 100u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> area(1000, 0);
        area[0] = static_cast<uint8_t>(count);
        area[1] = static_cast<uint8_t>(count >> 8);
        area[2] = static_cast<uint8_t>(count >> 16);
        area[3] = static_cast<uint8_t>(count >> 24);
        UnlockMessage read;
        Cmn::Deserializer r;
        ASSERT_EQ(r.Attach(area.data(), 1000), 1);
        EXPECT_EQ(r.Read(read), count <= 99 ? 1 : 0) << count;
        EXPECT_EQ(read.GetPending().size(), count <= 99 ? 99u : 0u) << count;
    }
}

}  // namespace
}  // namespace Prelk::Game
