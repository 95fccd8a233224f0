/*
 * Runs the save-data controller against the test storage and checks how its requests end: their
 * state, the dialogs shown, the files on the storage and whether saving stays on. A test makes a
 * request, then pumps frames until the controller is no longer busy, and in each frame the
 * controller updates before the dialog service. Answers to dialogs are set by text id before the
 * request that raises them. A second controller over the same storage plays the next start of the
 * game, so what it holds after a load came from the files.
 */
#include "data/save/save_data_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "data/save/save_dialogs.h"
#include "data/save/save_record_source.h"
#include "data/save/save_storage_test_support.h"
#include "engine/em_crc32.h"
#include "services/services_test_support.h"
#include "shim/steam/steam_interfaces.h"
#include "ui/message_box_util.h"

namespace Prelk::Game {
namespace {

namespace ST = Steam::SteamTest;

// Holds one controller and the helpers that pump it. The helpers taking a controller pointer also
// work on the extra controllers some tests build, while file names are always mapped through the
// fixture's own controller.
class SaveDataControllerTest : public Testing::SaveStorageFixture {
protected:
    // The base fixture goes first so that storage and dialogs stand before the controller is
    // initialised. No load is requested here, so each test begins with a controller that has read
    // nothing.
    void SetUp() override {
        SaveStorageFixture::SetUp();
        controller_.Initialize();
    }
    void TearDown() override {
        // The controller is shut down while the storage it works on is still there, the reverse of
        // the order in SetUp.
        controller_.Finalize();
        SaveStorageFixture::TearDown();
    }

    // Runs frames until the request has ended; the dialogs shown meanwhile, in order.
    std::vector<std::string> Finish(SaveDataController* c = nullptr) {
        if (c == nullptr) c = &controller_;
        std::vector<std::string> shown;
        // Taken before the first frame, so a dialog left from an earlier request is not counted as
        // one of this run.
        int32_t last = GameEvents::MessageBoxUtil::GetLastHandle();
        // The bound turns a request that never ends into a failed expectation below instead of a
        // test that hangs.
        for (int frame = 0; frame < 2000; ++frame) {
            c->Update();
            // Every dialog opened counts, even one answered before its window was made.
            const int32_t handle = GameEvents::MessageBoxUtil::GetLastHandle();
            if (handle != last) shown.push_back(SaveDialogs::GetLastTextId());
            last = handle;
            // The dialog service runs after the scenes, as the root scene runs it.
            service_.Update();
            // Tested after the service has run, so the last frame is a whole one too. A controller
            // that is already idle still gets one frame.
            if (!c->IsBusy()) break;
        }
        EXPECT_FALSE(c->IsBusy());
        return shown;
    }
    // A first start that creates the save data.
    void Create(SaveDataController* c = nullptr) {
        if (c == nullptr) c = &controller_;
        // Button 0 of this dialog agrees to create the data. Without the entry the same load is
        // declined and ends with ID_DLG_0030.
        answers_["ID_DLG_0002"] = 0;
        c->RequestLoad(0);
        EXPECT_EQ(Finish(c), (std::vector<std::string>{"ID_DLG_0002", "ID_DLG_0005"}));
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_EQ(c->GetState(), kSaveStateSucceeded);
        // Later dialogs in the test fall back to the fixture's default answer unless the test sets
        // its own.
        answers_.clear();
    }
    // A start that loads what is there.
    void Load(SaveDataController* c) {
        c->RequestLoad(0);
        EXPECT_EQ(Finish(c), std::vector<std::string>{});
        EXPECT_EQ(c->GetState(), kSaveStateSucceeded);
    }
    // Replaces a save file; its checksum companion too when `companion`, so that the storage
    // hands the bytes over for the save data to judge.
    void Put(const std::string& file, const std::string& bytes, bool companion) {
        Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
        const std::string name = controller_.GetPlatform()->GetIO().CloudName(file);
        ASSERT_TRUE(rs->FileWrite(name.c_str(), bytes.data(), static_cast<int32_t>(bytes.size())));
        // Leaving here keeps the old companion, so its checksum no longer matches the new bytes
        // and the storage itself reports the file as damaged.
        if (!companion) return;
        // The companion is the CRC-32 of the whole file as four raw bytes, stored under the file's
        // name plus the checksum suffix.
        const uint32_t crc = Eva::EmCrc32(bytes.data(), static_cast<int>(bytes.size()));
        const std::string sum = name + CsSys::kChecksumSuffix;
        ASSERT_TRUE(rs->FileWrite(sum.c_str(), &crc, 4));
    }
    // Reads a slot's stored replay back through a pending read entry: the request's state, the
    // entry's state and the bytes read (as long as the list says the replay is).
    struct ReadBack {
        // Minus one is none of the request states, so a value that was never filled in shows up in
        // a comparison.
        int32_t state = -1;
        int32_t entryState = -1;
        std::string bytes;
        std::vector<std::string> dialogs;
    };
    // Goes the whole way of a replay scene: register a buffer, request the read, pump the frames,
    // look at the entry, drop it. The caller must have loaded the list first, because the length
    // of the result comes from there.
    ReadBack ReadReplay(SaveDataController* c, int32_t slot) {
        ReadBack out;
        std::vector<uint8_t> buffer(kReplaySlotCapacity);
        // Null for both meta info and name is what makes this a read entry. With either of them
        // given, the buffer would be stored into the slot at the next save.
        c->StorePendingReplay(slot, buffer.data(), kReplaySlotCapacity, nullptr, nullptr);
        c->RequestLoadReplays(0);
        out.dialogs = Finish(c);
        out.state = c->GetState();
        ReplayStorageEntry entry;
        if (c->GetPendingReplay(slot, &entry) != 0) out.entryState = entry.state;
        ReplayInfo info;
        c->GetReplayInfoList().GetInfo(slot, &info);
        // The buffer has room for a full slot, so it is cut to the listed size: a replay of 3000
        // bytes gives a string of 3000.
        out.bytes.assign(reinterpret_cast<const char*>(buffer.data()), info.size);
        // The entry refers to the local buffer, so it has to go before this function returns.
        c->ClearPendingReplays();
        return out;
    }
    // One save file's bytes ("" when missing).
    std::string File(const std::string& file) {
        Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
        const std::string name = controller_.GetPlatform()->GetIO().CloudName(file);
        const int32_t size = rs->GetFileSize(name.c_str());
        // The clamp keeps a negative size from turning into a huge unsigned length.
        std::string bytes(static_cast<size_t>(std::max(size, 0)), '\0');
        if (size > 0) rs->FileRead(name.c_str(), bytes.data(), size);
        return bytes;
    }
    // Snapshot of the whole storage, checksum companions and copies set aside included, keyed by
    // the name without its folder. Tests compare two of these to see which files a request
    // touched.
    std::map<std::string, std::string> Files() {
        std::map<std::string, std::string> out;
        Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
        for (int32_t i = 0; i < rs->GetFileCount(); ++i) {
            int32_t size = 0;
            const std::string name = rs->GetFileNameAndSize(i, &size);
            std::string bytes(static_cast<size_t>(size), '\0');
            rs->FileRead(name.c_str(), bytes.data(), size);
            // Both kinds of separator are accepted: a name ending in "/LIST" or "\LIST" is keyed
            // "LIST", and a name without a separator is kept whole.
            const size_t cut = name.find_last_of("\\/");
            out[cut == std::string::npos ? name : name.substr(cut + 1)] = bytes;
        }
        return out;
    }

    // Stays initialised through the whole test, also while a test runs further controllers beside
    // it on the same storage.
    SaveDataController controller_;
};

TEST_F(SaveDataControllerTest, AFirstStartCreatesEveryFileAndTheNextStartLoadsThem) {
    Create();
    const auto files = Files();
    for (const char* name : {"save.dat", "save-vrim.dat", "replays-vrim.dat", "LIST", "0", "309"})
        EXPECT_EQ(files.count(name), 1u) << name;
    // Slot files are numbered from 0, so the 310 slots end at "309".
    EXPECT_EQ(files.count("310"), 0u);
    EXPECT_EQ(files.at("save.dat").size(), 74328u);
    EXPECT_EQ(files.at("replays-vrim.dat").size(), 44070u);
    EXPECT_EQ(files.at("LIST").size(), 75958u);
    // A slot without a replay still has its file, filled with zeros to the full 51200 bytes.
    EXPECT_EQ(files.at("0"), std::string(51200, '\0'));
    EXPECT_EQ(&SaveDataController::GetInstance(), &controller_);

    // A kept record's bytes survive a save and the next load.
    controller_.GetPlatform()->FindKeptRecord("SPD")->GetBytes()[10] = 0x42;
    // Writing into a record's bytes marks nothing by itself, and a save request with nothing
    // marked ends idle without writing.
    controller_.MarkDirty();
    controller_.RequestSave(kSaveSkipNotices);
    EXPECT_EQ(Finish(), std::vector<std::string>{"ID_DLG_0004"});
    EXPECT_EQ(controller_.GetState(), kSaveStateSucceeded);

    // A fresh controller has its own records, so the 0x42 found in it below can only have come
    // from the file.
    SaveDataController next;
    next.Initialize();
    next.RequestLoad(0);
    EXPECT_TRUE(Finish(&next).empty());
    EXPECT_EQ(next.GetState(), kSaveStateSucceeded);
    EXPECT_TRUE(next.IsSaveEnabled());
    EXPECT_EQ(next.GetPlatform()->FindKeptRecord("SPD")->GetBytes()[10], 0x42);
    next.Finalize();
}

TEST_F(SaveDataControllerTest, ALoadWithoutTheSecondImageSucceedsWithItsDefaults) {
    Create();
    // The value 1 goes both to the file and into this controller's memory. Reading 0 after the
    // load therefore shows that the load put the record back to its default, not merely that it
    // skipped the file.
    controller_.GetPlatform()->FindKeptRecord("SPD")->GetBytes()[0] = 1;
    controller_.MarkDirty();
    controller_.RequestSave(kSaveSkipNotices);
    Finish();
    Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
    const std::string vrim = controller_.GetPlatform()->GetIO().CloudName("save-vrim.dat");
    ASSERT_TRUE(rs->FileDelete(vrim.c_str()));
    // The companion goes as well, so the storage sees a file that does not exist, not one whose
    // checksum is left behind.
    rs->FileDelete((vrim + CsSys::kChecksumSuffix).c_str());
    controller_.RequestLoad(0);
    EXPECT_TRUE(Finish().empty());
    EXPECT_EQ(controller_.GetState(), kSaveStateSucceeded);
    EXPECT_EQ(controller_.GetPlatform()->FindKeptRecord("SPD")->GetBytes()[0], 0);
}

// The rows run one after another on the same controller, so each one depends on the clean-up at
// the end of the loop. For the flags only the bit of value 2 counts: 8 leaves it clear and the
// notice is shown first, while 6 (4 + 2) has it set and the notice is skipped.
TEST_F(SaveDataControllerTest, SaveRequestsEndAsTheirStorageAndThePlayerDecide) {
    struct Case {
        const char* what;
        bool dirty;
        bool notice;
        uint32_t flags;
        void (*arm)();
        std::map<std::string, int32_t> answers;
        int32_t state;
        std::vector<std::string> dialogs;
        bool savingAfter;
    } cases[] = {
        {"nothing changed", false, false, 0, [] {}, {}, kSaveStateIdle, {}, true},
        {"notices shown first",
         false,
         true,
         8,
         [] {},
         {},
         kSaveStateSucceeded,
         {"ID_DLG_3005", "ID_DLG_0004"},
         true},
        {"notices skipped", true, true, 6, [] {}, {}, kSaveStateSucceeded, {"ID_DLG_0004"}, true},
        {"a failed write, tried again",
         true,
         false,
         kSaveSkipNotices,
         [] { ST::InjectStorageFault(0, ST::StorageFault::CloseFails); },
         {},
         kSaveStateSucceeded,
         {"ID_DLG_0004", "ID_DLG_0029", "ID_DLG_0004"},
         true},
        {"a failed write, given up",
         true,
         false,
         kSaveSkipNotices,
         [] { ST::FailWritesAfter(0); },
         {{"ID_DLG_0029", 1}},
         kSaveStateEnded,
         {"ID_DLG_0004", "ID_DLG_0029", "ID_DLG_0030"},
         false},
        {"not enough room",
         true,
         false,
         kSaveSkipNotices,
         [] { ST::SetQuota(1024); },
         {},
         kSaveStateEnded,
         {"ID_DLG_0004", "ID_DLG_0009"},
         false},
    };
    Create();
    // The reference for rows that must not change the save. Successful rows before them do rewrite
    // save.dat, but with an empty notice queue they write the same bytes again.
    const auto created = Files();
    for (const Case& c : cases) {
        // A row that was given up or ran out of room has switched saving off, and while it is off
        // MarkDirty does nothing.
        controller_.SetSaveEnabled(1);
        if (c.notice) controller_.PostUnlockMessage(7, -1);
        if (c.dirty) controller_.MarkDirty();
        c.arm();
        answers_ = c.answers;
        controller_.RequestSave(c.flags);
        // A request counts as busy from the moment it is made, before the first frame, even when
        // there turns out to be nothing to save.
        EXPECT_TRUE(controller_.IsBusy()) << c.what;
        EXPECT_EQ(Finish(), c.dialogs) << c.what;
        EXPECT_EQ(controller_.GetState(), c.state) << c.what;
        EXPECT_EQ(controller_.IsSaveEnabled(), c.savingAfter) << c.what;
        // The faults, the write limit and the quota are lifted before the next row, which would
        // otherwise inherit them.
        ST::ClearStorageFaults();
        ST::FailWritesAfter(-1);
        ST::SetQuota(1ull << 30);
        if (c.state != kSaveStateSucceeded) {
            EXPECT_EQ(Files().at("save.dat"), created.at("save.dat")) << c.what;
        }
        // Skipped notices stay queued and are stored in save.dat. Left there, the notice of the
        // "notices skipped" row would be saved by the next row too, and the later comparison with
        // the created file would fail.
        controller_.GetPlatform()->GetUnlockMessage().Reset();
    }
}

TEST_F(SaveDataControllerTest, DecliningAndDiscardingSwitchSavingOff) {
    controller_.RequestLoad(0);
    // No answer is set, so the offer to create data is declined and the second dialog follows it.
    EXPECT_EQ(Finish(), (std::vector<std::string>{"ID_DLG_0002", "ID_DLG_0030"}));
    EXPECT_EQ(controller_.GetState(), kSaveStateEnded);
    EXPECT_FALSE(controller_.IsSaveEnabled());
    // Has no effect while saving is off, which is why the request after it ends idle without
    // showing a dialog.
    controller_.MarkDirty();
    controller_.RequestSave(kSaveSkipNotices);
    EXPECT_TRUE(Finish().empty());
    EXPECT_EQ(controller_.GetState(), kSaveStateIdle);
    EXPECT_TRUE(Files().empty());
    // Nor are replays taken while saving is off.
    std::vector<uint8_t> image(100, 1);
    controller_.StoreReplay(4, image.data(), 100, nullptr, "kept?");
    EXPECT_EQ(controller_.StoreReplayInCategory(3, image.data(), 100, nullptr, nullptr), -1);
    EXPECT_EQ(controller_.GetPendingReplay(4, nullptr), 0);
    EXPECT_TRUE(controller_.GetPlatform()->GetReplayStorage()->GetPendingEntries().empty());

    // A discard asked for while a save runs waits until the storage is idle.
    Create();
    // The load inside Create has switched saving on again, so this save really runs. The value 3
    // is there to be lost: the discard must bring it back to 0.
    controller_.GetPlatform()->FindKeptRecord("OPT")->GetBytes()[0] = 3;
    controller_.MarkDirty();
    controller_.RequestSave(kSaveSkipNotices);
    controller_.Update();  // the save has started
    controller_.Update();
    // Makes sure the storage is in the middle of its work here, since otherwise the discard would
    // have nothing to wait for.
    ASSERT_FALSE(controller_.GetPlatform()->GetIO().IsIdle());
    controller_.RequestDiscard();
    controller_.RequestLoad(0);  // ignored while busy
    controller_.Update();
    EXPECT_TRUE(controller_.IsDiscardRequested());
    // Waits on the discard flag, not on the busy state, because the flag drops when the discard
    // has been carried out.
    for (int i = 0; i < 2000 && controller_.IsDiscardRequested(); ++i) controller_.Update();
    EXPECT_EQ(controller_.GetState(), kSaveStateEnded);
    EXPECT_EQ(controller_.GetDiscardCount(), 1);
    EXPECT_FALSE(controller_.IsSaveEnabled());
    EXPECT_EQ(controller_.GetPlatform()->FindKeptRecord("OPT")->GetBytes()[0], 0);
}

TEST_F(SaveDataControllerTest, WithoutADialogServiceNoRequestWaitsForAnAnswer) {
    SaveDialogs::SetServiceSource(nullptr);
    controller_.RequestLoad(0);
    // Ten frames are enough only if no step waits for a button. The dialog service is not pumped
    // here because the controller has none to ask.
    for (int i = 0; i < 10 && controller_.IsBusy(); ++i) controller_.Update();
    EXPECT_FALSE(controller_.IsBusy());
    // Each dialog took the button its cursor starts on: no data created, saving off.
    EXPECT_EQ(controller_.GetState(), kSaveStateEnded);
    EXPECT_FALSE(controller_.IsSaveEnabled());
}

TEST_F(SaveDataControllerTest, ADamagedSaveAsksBeforeAnythingIsCreatedAgain) {
    Create();
    Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
    const std::string save = controller_.GetPlatform()->GetIO().CloudName("save.dat");
    std::string bytes = Files().at("save.dat");
    // One changed bit is enough: the companion is not rewritten, so the storage finds the file
    // damaged.
    bytes[100] ^= 1;
    ASSERT_TRUE(rs->FileWrite(save.c_str(), bytes.data(), static_cast<int32_t>(bytes.size())));
    controller_.RequestLoad(0);
    EXPECT_EQ(Finish(), (std::vector<std::string>{"ID_DLG_0003", "ID_DLG_0030"}));
    EXPECT_EQ(controller_.GetState(), kSaveStateEnded);
    EXPECT_EQ(Files().at("save.dat"), bytes);  // declining leaves the files alone

    // The earlier refusal switched saving off, but a load can still be requested and this time
    // button 0 agrees to the new data.
    answers_["ID_DLG_0003"] = 0;
    controller_.RequestLoad(0);
    EXPECT_EQ(Finish(), (std::vector<std::string>{"ID_DLG_0003", "ID_DLG_0005"}));
    EXPECT_EQ(controller_.GetState(), kSaveStateSucceeded);
}

// Calls the storage's buffer hook directly. The hook fills the buffer and answers whether it did,
// so with saving off it has to answer false and nothing may be written from the buffer.
TEST_F(SaveDataControllerTest, NoFileIsWrittenFromABufferLeftUnfilled) {
    Create();
    // Filled with 0xAB so that bytes the hook has not written can be told from an image.
    std::vector<uint8_t> buffer(74328, 0xAB);
    controller_.SetSaveEnabled(0);
    EXPECT_FALSE(controller_.GetPlatform()->Write("save.dat", buffer.data(), 74328));
    controller_.SetSaveEnabled(1);
    EXPECT_TRUE(controller_.GetPlatform()->Write("save.dat", buffer.data(), 74328));
    EXPECT_EQ(buffer[4], 4);
}

// Repeatable test bytes that vary with the position and the seed. With seed 1 they start (131 >>
// 3) = 16, (160 >> 3) = 20, (189 >> 3) = 23, while seed 2 starts with (262 >> 3) = 32.
std::string ImageBytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((seed * 131 + i * 29) >> 3);
    return bytes;
}

// After a load that found one file damaged, creating the data again replaces that file only:
// the intact files, the replays and what they hold stay as they were, and the running game
// keeps what it loaded from them. Which file is damaged is a case of the table.
TEST_F(SaveDataControllerTest, CreatingAfterADamagedLoadReplacesOnlyTheDamagedFile) {
    for (const char* damaged : {"save-vrim.dat", "replays-vrim.dat", "save.dat", "LIST"}) {
        SCOPED_TRACE(damaged);
        Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
        // Every round begins on an empty storage. Index 0 is deleted again and again because the
        // list shrinks with each deletion, and a rising index would skip files.
        while (rs->GetFileCount() > 0) {
            int32_t size = 0;
            ASSERT_TRUE(rs->FileDelete(rs->GetFileNameAndSize(0, &size)));
        }
        SaveDataController start;
        start.Initialize();
        Create(&start);
        const std::string replay = ImageBytes(51200, 7);
        ReplayDataMetaInfo meta;
        // The pending entry refers to these bytes until the save has run, so the string has to
        // outlive it. The meta info makes it a store entry although the name is null.
        start.StoreReplay(5, const_cast<char*>(replay.data()), 51200, &meta, nullptr);
        // The notice travels in save.dat and serves below as a marker for whether that file's
        // content survived.
        start.PostUnlockMessage(7, 3);
        start.MarkDirty();
        start.RequestSave(kSaveSkipNotices);
        Finish(&start);
        ASSERT_EQ(start.GetState(), kSaveStateSucceeded);
        start.ClearPendingReplays();
        std::map<std::string, std::string> before = Files();
        // Flips a bit in the middle of the file and leaves its length alone.
        std::string bytes = before.at(damaged);
        bytes[bytes.size() / 2] ^= 1;  // its companion no longer matches
        Put(damaged, bytes, false);

        SaveDataController next;
        next.Initialize();
        answers_["ID_DLG_0003"] = 0;
        next.RequestLoad(0);
        EXPECT_EQ(Finish(&next), (std::vector<std::string>{"ID_DLG_0003", "ID_DLG_0005"}));
        answers_.clear();
        EXPECT_EQ(next.GetState(), kSaveStateSucceeded);
        std::map<std::string, std::string> after = Files();
        EXPECT_EQ(after[std::string(damaged) + ".damaged"], bytes);  // kept aside
        EXPECT_NE(after[damaged], bytes);
        for (const auto& [name, content] : before) {
            // A match at position 0 is a prefix test: "LIST" covers the list and its companion,
            // while "save.dat" does not match "save-vrim.dat".
            if (name.rfind(damaged, 0) == 0) continue;  // the damaged file and its companion
            EXPECT_EQ(after[name], content) << name << " was rewritten";
        }
        const bool noticeKept = std::string(damaged) != "save.dat";
        EXPECT_EQ(next.GetPlatform()->GetUnlockMessage().GetPending().size(), noticeKept ? 1u : 0u);
        next.Finalize();

        // The start after it loads everything, without a dialog.
        SaveDataController third;
        third.Initialize();
        Load(&third);
        ReplayInfo info;
        third.GetReplayInfoList().GetInfo(5, &info);
        // A list created anew knows no replays, so slot 5 reads as empty although its own file was
        // left untouched. In the other rounds the list still gives the full 51200 bytes.
        EXPECT_EQ(info.size, std::string(damaged) == "LIST" ? 0u : 51200u);
        third.Finalize();
        start.Finalize();
    }
}

TEST_F(SaveDataControllerTest, ReplaysAreStoredAndReadBackThroughPendingEntries) {
    Create();
    std::string versus = ImageBytes(3000, 1);
    std::string log = ImageBytes(51200, 2);
    ReplayDataMetaInfo meta;
    meta.setting2 = 6;
    meta.perPlayer[0] = 13;
    meta.perPlayer[1] = 4;
    // The category covers slots 300 to 309 and all are free after the creation, so the first of
    // them is chosen.
    EXPECT_EQ(controller_.StoreReplayInCategory(3, versus.data(), 3000, &meta, "versus"), 300);
    controller_.StoreReplay(5, log.data(), 51200, &meta, nullptr);
    // Storing a replay marks the data changed by itself, so no MarkDirty is needed before the
    // request.
    EXPECT_TRUE(controller_.GetPlatform()->IsDirty());
    controller_.RequestSave(6);
    EXPECT_EQ(Finish(), std::vector<std::string>{"ID_DLG_0004"});
    EXPECT_EQ(controller_.GetState(), kSaveStateSucceeded);
    EXPECT_EQ(File("300"), versus);
    EXPECT_EQ(File("5"), log);
    EXPECT_EQ(File("replays-vrim.dat").size(), 44070u);
    EXPECT_EQ(File("LIST").size(), 75958u);
    controller_.ClearPendingReplays();

    // The next start: slot 300 comes through "SRI", slot 5 through "LIST", whose per-player
    // bytes "SRI" gives after it.
    SaveDataController next;
    next.Initialize();
    Load(&next);
    ReplayInfo info;
    ASSERT_EQ(next.GetReplayInfoList().GetInfo(300, &info), 1);
    EXPECT_EQ(info.state, 1);
    EXPECT_EQ(info.size, 3000u);
    EXPECT_STREQ(info.name, "versus");
    EXPECT_EQ(info.meta.setting2, 6);
    ASSERT_EQ(next.GetReplayInfoList().GetInfo(5, &info), 1);
    EXPECT_EQ(info.state, 1);
    EXPECT_EQ(info.meta.perPlayer[0], 13);
    EXPECT_EQ(info.meta.perPlayer[1], 4);
    std::vector<ReplayInfo> logSlots;
    next.GetReplayInfosOfCategory(3, &logSlots);
    ASSERT_EQ(logSlots.size(), 10u);
    // The list keeps the CRC-32 of each replay, which is what a later read is judged by.
    EXPECT_EQ(logSlots[0].crc, Eva::EmCrc32(versus.data(), 3000));

    ReadBack intact = ReadReplay(&next, 300);
    EXPECT_EQ(intact.state, kSaveStateSucceeded);
    EXPECT_EQ(intact.entryState, kReplayEntryIntact);
    EXPECT_EQ(intact.bytes, versus);
    EXPECT_TRUE(intact.dialogs.empty());

    // One byte changed behind the list's back (the storage's own checksum made to agree).
    std::string changed = versus;
    changed[1234] ^= 0x10;
    Put("300", changed, true);
    ReadBack damaged = ReadReplay(&next, 300);
    // The storage accepts the file, so the request succeeds, and only the entry says that the
    // bytes do not match the list. A caller has to look at both states.
    EXPECT_EQ(damaged.state, kSaveStateSucceeded);
    EXPECT_EQ(damaged.entryState, kReplayEntryDamaged);
    // And a file the storage itself finds damaged fails the request.
    Put("300", versus, false);
    // The original bytes are back, but the companion still has the checksum of the changed ones,
    // so the storage refuses the file before the list's checksum matters.
    ReadBack refused = ReadReplay(&next, 300);
    EXPECT_EQ(refused.state, kSaveStateEnded);
    EXPECT_EQ(refused.dialogs, std::vector<std::string>{"ID_DLG_LOAD_FAILED_REPLAY"});
    next.Finalize();
}

TEST_F(SaveDataControllerTest, ReplayEditsMarkTheDataChangedOnlyWhenTheyChangeSomething) {
    Create();
    ReplayInfoList& list = controller_.GetPlatform()->GetReplayStorage()->GetList();
    // Slots are filled in directly, past the controller, to set the scene without a save and
    // without marking anything.
    list.GetSlot(3)->state = 1;
    list.GetSlot(3)->crc = 33;
    list.GetSlot(20)->state = 1;
    list.GetSlot(20)->crc = 20;
    list.GetSlot(20)->flag = 9;
    // The order of the rows matters. Each "same" row repeats the edit before it, and the delete of
    // slot 1 needs the sort, which has moved the two replays from slots 3 and 20 to the front.
    // Slot 310 is one past the last.
    const struct {
        const char* what;
        bool (*edit)(SaveDataController&);
        bool changed;
    } cases[] = {
        {"a new flag", [](SaveDataController& c) { return c.SetReplayFlag(3, 2); }, true},
        {"the same flag", [](SaveDataController& c) { return c.SetReplayFlag(3, 2); }, false},
        {"a new name", [](SaveDataController& c) { return c.RenameReplay(3, "Best") != 0; }, true},
        {"the same name", [](SaveDataController& c) { return c.RenameReplay(3, "Best") != 0; },
         false},
        {"a sort that moves", [](SaveDataController& c) { return c.SortReplayCategory(0); }, true},
        {"a sort that keeps", [](SaveDataController& c) { return c.SortReplayCategory(0); }, false},
        {"a delete", [](SaveDataController& c) { return c.DeleteReplay(1); }, true},
        {"no such slot", [](SaveDataController& c) { return c.DeleteReplay(310); }, false},
    };
    for (const auto& c : cases) {
        // Cleared for every row, since a mark left by the row before would hide an edit that marks
        // nothing.
        controller_.GetPlatform()->SetDirty(0);
        EXPECT_EQ(c.edit(controller_), c.changed) << c.what;
        EXPECT_EQ(controller_.GetPlatform()->IsDirty(), c.changed) << c.what;
    }
    // The sort put slot 20's replay (flag 9) first.
    EXPECT_EQ(list.GetSlot(0)->crc, 20u);
    // With saving off an edit still applies but marks nothing.
    controller_.GetPlatform()->SetDirty(0);
    controller_.SetSaveEnabled(0);
    EXPECT_TRUE(controller_.SetReplayFlag(5, 1));
    EXPECT_FALSE(controller_.GetPlatform()->IsDirty());
}

TEST_F(SaveDataControllerTest, AReadEntryIsNeverSavedOverItsSlot) {
    Create();
    std::string log = ImageBytes(2000, 3);
    controller_.StoreReplay(7, log.data(), 2000, nullptr, "mine");
    controller_.RequestSave(kSaveSkipNotices);
    Finish();
    // Removes the finished store entry, so that the read entry below is the only one pending when
    // the next save runs.
    controller_.ClearPendingReplays();
    const std::string savedList = File("LIST");

    // A buffer waiting for slot 7's replay, then a save for something else.
    std::vector<uint8_t> buffer(kReplaySlotCapacity, 0);
    // The buffer is all zeros. Were the entry taken for a store, file "7" would lose its content
    // and the list would change its size and name.
    controller_.StorePendingReplay(7, buffer.data(), kReplaySlotCapacity, nullptr, nullptr);
    controller_.MarkDirty();
    controller_.RequestSave(kSaveSkipNotices);
    EXPECT_EQ(Finish(), std::vector<std::string>{"ID_DLG_0004"});
    EXPECT_EQ(controller_.GetState(), kSaveStateSucceeded);
    EXPECT_EQ(File("7"), log);
    EXPECT_EQ(File("LIST"), savedList);
    ReplayInfo info;
    controller_.GetReplayInfoList().GetInfo(7, &info);
    EXPECT_EQ(info.size, 2000u);
    EXPECT_STREQ(info.name, "mine");
}

TEST_F(SaveDataControllerTest, HostileFilesFailTheLoadAndDecliningTouchesNoFile) {
    Create();
    const std::map<std::string, std::string> created = {{"LIST", File("LIST")},
                                                        {"save.dat", File("save.dat")}};
    // Overwrites four bytes of a created file. An image starts with the CRC-32 of everything after
    // its first four bytes, so that value is worked out again on request; without it the checksum
    // would reject the file before the changed field is looked at.
    auto patched = [&](const char* file, size_t at, uint32_t value, bool fixImageCrc) {
        std::string bytes = created.at(file);
        std::memcpy(bytes.data() + at, &value, 4);
        if (fixImageCrc) {
            const uint32_t crc = Eva::EmCrc32(bytes.data() + 4, static_cast<int>(bytes.size() - 4));
            std::memcpy(bytes.data(), &crc, 4);
        }
        return bytes;
    };
    // The list rows change the version at offset 0, the slot count at 4 or the first slot's file
    // number at 8. The image rows have their checksum renewed, so it is the stated size or version
    // that fails them.
    const struct {
        const char* what;
        const char* file;
        std::string bytes;
    } cases[] = {
        {"a list of version 1.1", "LIST", patched("LIST", 0, 0x00010001, false)},
        {"a list of 301 slots", "LIST", patched("LIST", 4, 301, false)},
        {"a list naming file 310", "LIST", patched("LIST", 8, 310, false)},
        {"a list naming file 1 twice", "LIST", patched("LIST", 8, 1, false)},
        {"an image stating more bytes than it has", "save.dat",
         patched("save.dat", 12, 0x7FFFFFFF, true)},
        {"an image of another version", "save.dat", patched("save.dat", 16, 0x00010002, true)},
    };
    for (const auto& c : cases) {
        // The companion is renewed too, so the storage passes the file on and the save data's own
        // checks have to turn it down.
        Put(c.file, c.bytes, true);
        // Taken after the altered file is in place, because declining must keep even that file as
        // it is.
        const std::map<std::string, std::string> before = Files();
        controller_.RequestLoad(0);
        EXPECT_EQ(Finish(), (std::vector<std::string>{"ID_DLG_0003", "ID_DLG_0030"})) << c.what;
        EXPECT_EQ(controller_.GetState(), kSaveStateEnded) << c.what;
        EXPECT_FALSE(controller_.IsSaveEnabled()) << c.what;
        // Every file stays as it was; the only file that may be new is a copy of the damaged
        // file set aside (the storage's own checks set aside what they find damaged).
        int asideCopies = 0;
        for (const auto& [name, bytes] : Files()) {
            const auto kept = before.find(name);
            if (kept != before.end()) {
                EXPECT_EQ(bytes, kept->second) << c.what << ": " << name << " changed";
            } else {
                EXPECT_EQ(name.rfind(std::string(c.file) + ".damaged", 0), 0u)
                    << c.what << ": " << name << " was written";
                EXPECT_EQ(bytes, c.bytes) << c.what << ": " << name;
                ++asideCopies;
            }
        }
        // The loop above sees only files that still exist, so a deleted one shows up here, as a
        // count that is too small.
        EXPECT_EQ(Files().size(), before.size() + asideCopies) << c.what << ": a file went";
        EXPECT_LE(asideCopies, 1) << c.what;
        Put(c.file, created.at(c.file), true);
    }
    // With the created bytes back in place everything loads without a dialog, so the refused loads
    // have spoiled nothing else.
    Load(&controller_);
}

// Whatever storage step a replay save is cut off or fails at, the next start finds the slot as
// it was before the save (empty the first time) or holding the new replay, byte for byte.
TEST_F(SaveDataControllerTest, AReplaySaveFaultedAtAnyStepReloadsTheOldOrTheNewReplay) {
    Create();
    answers_["ID_DLG_0029"] = 1;  // a failed save is not tried again
    std::string old;              // empty: the slot holds no replay
    // Goes up with every attempt and sets both the content and the length, so no two attempts
    // store the same image; the first one is 1010 bytes long.
    uint32_t seed = 10;
    for (const auto& [fault, faultName] : Testing::kStorageFaults) {
        // Has no end condition because the number of storage steps is known only after a save. If
        // a save takes 12 steps, faults at 0 to 11 hit it, the one at 12 is never reached, and the
        // test at the bottom ends the loop.
        for (int32_t step = 0;; ++step) {
            const std::string what = std::string(faultName) + " step " + std::to_string(step);
            std::string image = ImageBytes(1000 + seed, seed);
            ++seed;
            controller_.StoreReplay(300, image.data(), static_cast<uint32_t>(image.size()),
                                    nullptr, "try");
            // Armed after the replay is queued and right before the request, so the steps counted
            // belong to this save.
            ST::InjectStorageFault(step, fault);
            controller_.RequestSave(kSaveSkipNotices);
            Finish();
            // State and step count are read now, because clearing the faults and the load that
            // follows would replace them.
            const bool saved = controller_.GetState() == kSaveStateSucceeded;
            const int32_t steps = ST::GetStorageStepCount();
            ST::ClearStorageFaults();
            controller_.ClearPendingReplays();

            // Must pass without a dialog, so a broken save may not leave files that look damaged.
            // It also switches saving on again after a save that was given up; without that the
            // next StoreReplay would be ignored.
            Load(&controller_);
            ReplayInfo info;
            controller_.GetReplayInfoList().GetInfo(300, &info);
            std::string found;
            if (info.state == 1) {
                ReadBack back = ReadReplay(&controller_, 300);
                EXPECT_EQ(back.state, kSaveStateSucceeded) << what;
                EXPECT_EQ(back.entryState, kReplayEntryIntact) << what;
                found = back.bytes;
            }
            // A failed save may leave either replay, as the fault can strike after the new one is
            // in place. Only a save that reported success is bound to the new one.
            EXPECT_TRUE(found == old || found == image) << what;
            if (saved) {
                EXPECT_EQ(found, image) << what;
            }
            // The next attempt is measured against what is really stored now, whichever of the two
            // it was.
            old = found;
            if (HasFailure() || steps <= step) break;
        }
    }
    // Guards against a run in which every save failed: the slot would stay empty and all the
    // checks above would still hold.
    EXPECT_FALSE(old.empty()) << "no save went through";
}

// Only the posting happens on the other threads. Requests and frames stay on this one, and the
// notices are skipped so that no save shows them and takes them off the queue.
TEST_F(SaveDataControllerTest, NoticesPostedFromTwoThreadsDuringSavesAllArrive) {
    Create();
    std::atomic<int> started{0};
    auto post = [&](int32_t kind) {
        started.fetch_add(1);
        for (int32_t id = 0; id < 60; ++id) controller_.PostUnlockMessage(kind, id);
    };
    controller_.MarkDirty();
    controller_.RequestSave(kSaveSkipNotices);
    std::thread first(post, 1), second(post, 2);
    // Saves run on this thread, writing the queue while the others add to it.
    for (int i = 0; i < 3; ++i) {
        Finish();
        EXPECT_EQ(controller_.GetState(), kSaveStateSucceeded);
        controller_.MarkDirty();
        // The last round leaves its request running, and the Finish after the joins brings it to
        // an end.
        controller_.RequestSave(kSaveSkipNotices);
    }
    // Both threads must be done before the queue is read and compared.
    first.join();
    second.join();
    Finish();
    std::set<uint32_t> expected;
    // A notice is queued as its kind in the upper 16 bits and its id in the lower: kind 2 with id
    // 5 gives 0x20005.
    for (uint32_t kind : {1u, 2u})
        for (uint32_t id = 0; id < 60; ++id) expected.insert(kind << 16 | id);
    const std::deque<uint32_t> pending = controller_.GetPlatform()->GetUnlockMessage().GetPending();
    EXPECT_EQ(std::set<uint32_t>(pending.begin(), pending.end()), expected);
    // The set comparison would hide a notice queued twice, so the count is checked as well: 2
    // kinds with 60 ids each.
    EXPECT_EQ(pending.size(), 120u);
    EXPECT_EQ(started.load(), 2);
}

// A record of "OPT" as its owner would hand it in.
class OptionRecord : public SerialObject {
public:
    // Tag and numbers are the same as those of the kept record it stands in for, so the size of
    // save.dat stays the same.
    OptionRecord() : SerialObject("OPT", 128, 1, 0) {}
    int Serialize(Cmn::Serializer& w) const override { return w.WriteU32(value); }
    int Deserialize(Cmn::Deserializer& r) override { return r.ReadU32(&value); }
    void Reset() override { value = 0; }
    uint32_t value = 0;
};

// Hands out pointers to its own members, so it has to outlive the controllers that were
// initialised with it.
class HandedIn final : public SaveRecordSource {
public:
    void GetRecords(SaveRecords* records) override {
        records->option = &option;
        records->second.push_back(&account);
    }
    OptionRecord option;
    KeptRecord account{"YTB", 249, 1, 2};
};

TEST_F(SaveDataControllerTest, RecordsHandedInByTheSourceTakeTheirTagsFromTheKeptOnes) {
    HandedIn source;
    // Installed before Initialize, which takes the records over. The fixture's controller was
    // initialised earlier and goes on with its kept ones.
    SetSaveRecordSource(&source);
    SaveDataController withRecords;
    withRecords.Initialize();
    SaveDataControllerWin32* platform = withRecords.GetPlatform();
    EXPECT_EQ(platform->FindKeptRecord("OPT"), nullptr);
    EXPECT_EQ(platform->FindKeptRecord("YTB"), nullptr);
    EXPECT_NE(platform->FindKeptRecord("PGR"), nullptr);
    EXPECT_NE(platform->FindKeptRecord("SPD"), nullptr);
    // The container holds the very object handed in, so a load writes straight into the source's
    // members.
    EXPECT_EQ(platform->GetImage(0).GetContainer().Find("OPT"), &source.option);
    EXPECT_EQ(platform->GetImage(1).GetContainer().Find("YTB"), &source.account);
    Create(&withRecords);
    source.option.value = 0x5AFE;
    source.account.GetBytes()[0] = 7;
    withRecords.MarkDirty();
    withRecords.RequestSave(kSaveSkipNotices);
    Finish(&withRecords);
    EXPECT_EQ(File("save.dat").size(), 74328u);
    withRecords.Finalize();

    // Wiped so that the values found after the next load must have come from the files.
    source.option.value = 0;
    source.account.GetBytes()[0] = 0;
    SaveDataController again;
    again.Initialize();
    Load(&again);
    EXPECT_EQ(source.option.value, 0x5AFEu);
    EXPECT_EQ(source.account.GetBytes()[0], 7);
    again.Finalize();
    // The source is a local object, so it is taken out before the test ends and it goes away.
    SetSaveRecordSource(nullptr);
    // Without a source every record is kept again.
    EXPECT_NE(controller_.GetPlatform()->FindKeptRecord("OPT"), nullptr);
}

}  // namespace
}  // namespace Prelk::Game
