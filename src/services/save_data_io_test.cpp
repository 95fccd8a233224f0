// Save-data storage: save, load and transfer step machines against the Steam stand-in's remote
// storage, checksum companions, quota, synchronisation wait and interrupted writes.
#include "services/save_data_io.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <tuple>

#include "engine/em_crc32.h"
#include "services/services_test_support.h"
#include "shim/steam/file_size_limit_test_support.h"
#include "shim/steam/steam_interfaces.h"

namespace Prelk::CsSys {
namespace {

namespace ST = Steam::SteamTest;
namespace fs = std::filesystem;

class FakeAccessor : public SaveDataBufferAccessor {
public:
    bool Write(const char* name, void* buffer, uint32_t size) override {
        written.push_back(name);
        const std::string& bytes = image[name];
        if (bytes.size() != size) return false;
        std::memcpy(buffer, bytes.data(), size);
        return true;
    }
    bool Read(const char* name, const void* buffer, uint32_t size) override {
        loaded[name] = std::string(static_cast<const char*>(buffer), size);
        return acceptReads;
    }
    std::map<std::string, std::string> image;   // what a save writes, by cloud name
    std::map<std::string, std::string> loaded;  // what a load handed over
    std::vector<std::string> written;
    bool acceptReads = true;
};

constexpr const char* kPrefix = "TARSIL\\XKOVRAIVII\\XKV7_SaveData\\";

class SaveDataIOTest : public Testing::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        ASSERT_EQ(Create(), 1);
        settings_.title = u"XKOVRAI VII SAVE DATA";
        settings_.saveName = "XKV7_SaveData";
        settings_.relativeFolder = "TARSIL\\XKOVRAIVII";
        settings_.legacyFolder = (dir_.Path() / "Documents/TARSIL/XKOVRAIVII").string();
        settings_.requiredQuota = 0x1000000;
        io_.Initialize(settings_, &accessor_);
        // Every storage write is flushed to the disk; on a memory-backed folder, where one is
        // available, those flushes cost nothing and the many saves below stay fast.
        char memory[] = "/dev/shm/prelk-save-XXXXXX";
        if (fs::is_directory("/dev/shm") && mkdtemp(memory) != nullptr) {
            memoryDisk_ = memory;
            setenv("XDG_DATA_HOME", memory, 1);
        }
    }
    void TearDown() override {
        if (!memoryDisk_.empty()) {
            std::error_code ec;
            fs::remove_all(memoryDisk_, ec);
            unsetenv("XDG_DATA_HOME");
        }
        ServicesFixture::TearDown();
    }

    void List(std::initializer_list<std::pair<const char*, int32_t>> entries) {
        io_.FileList().clear();
        for (const auto& [name, required] : entries) {
            SaveFileEntry e;
            e.name = name;
            e.size = static_cast<uint32_t>(accessor_.image[std::string(kPrefix) + name].size());
            e.required = required;
            io_.FileList().push_back(e);
        }
    }
    int32_t Run(int maxFrames = 1000) {
        for (int i = 0; i < maxFrames && !io_.IsIdle(); ++i) io_.Update();
        return io_.GetResult();
    }
    void Image(const char* name, const std::string& bytes) {
        accessor_.image[std::string(kPrefix) + name] = bytes;
    }
    // An old save of save.dat and LIST, saved and current, with a new one in the images ready to
    // save over it.
    void SaveOldAndPrepareNew() {
        Image("save.dat", "old save");
        Image("LIST", "old list");
        List({{"save.dat", 1}, {"LIST", 1}});
        io_.StartSave(0);
        ASSERT_EQ(Run(), kSaveSuccess);
        Image("save.dat", "new save");
        Image("LIST", "new list");
    }
    static void PutCloud(const std::string& name, const std::string& bytes) {
        Steam::SteamRemoteStorage()->FileWrite(name.c_str(), bytes.data(),
                                               static_cast<int32_t>(bytes.size()));
    }
    static std::string Le32(uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
        return s;
    }
    static std::string CloudBytes(const std::string& name) {
        Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
        std::string s(static_cast<size_t>(rs->GetFileSize(name.c_str())), '\0');
        if (!s.empty()) rs->FileRead(name.c_str(), s.data(), static_cast<int32_t>(s.size()));
        return s;
    }

    SaveDataSettings settings_;
    FakeAccessor accessor_;
    SaveDataIO_Steam io_;
    std::string memoryDisk_;
};

TEST_F(SaveDataIOTest, SaveWritesEachFileWithItsChecksumThenLoadHandsThemBack) {
    Image("save.dat", "progress");
    Image("save-vrim.dat", "options!");
    Image("replays-vrim.dat", "replays");
    List({{"save.dat", 1}, {"save-vrim.dat", 1}, {"replays-vrim.dat", 1}});
    io_.StartSave(1);
    EXPECT_EQ(Run(), kSaveSuccess);
    EXPECT_EQ(accessor_.written,
              (std::vector<std::string>{std::string(kPrefix) + "save.dat",
                                        std::string(kPrefix) + "save-vrim.dat",
                                        std::string(kPrefix) + "replays-vrim.dat"}));
    EXPECT_EQ(io_.IsRemoteDataPresent(), 1);
    const std::string name = std::string(kPrefix) + "save.dat";
    EXPECT_EQ(CloudBytes(name), "progress");
    EXPECT_EQ(CloudBytes(name + ".0"), Le32(Eva::EmCrc32("progress", 8)));
    EXPECT_TRUE(
        fs::exists(fs::path(ST::GetRemoteFolder()) / "TARSIL/XKOVRAIVII/XKV7_SaveData/save.dat"));

    io_.StartLoad();
    EXPECT_EQ(Run(), kSaveSuccess);
    EXPECT_EQ(accessor_.loaded[name], "progress");
    EXPECT_EQ(accessor_.loaded[std::string(kPrefix) + "replays-vrim.dat"], "replays");
}

TEST_F(SaveDataIOTest, LoadSkipsAMissingOptionalFileAndFailsOnAMissingRequiredOne) {
    Image("save.dat", "abc");
    List({{"save.dat", 1}});
    io_.StartSave(0);
    ASSERT_EQ(Run(), kSaveSuccess);
    List({{"save.dat", 1}, {"replays-vrim.dat", 0}});
    io_.StartLoad();
    EXPECT_EQ(Run(), kSaveSuccess);
    List({{"save.dat", 1}, {"replays-vrim.dat", 1}});
    io_.StartLoad();
    EXPECT_EQ(Run(), kSaveMissing);
    // A checksum companion without its file is missing too.
    PutCloud(std::string(kPrefix) + "LIST.0", Le32(1));
    List({{"LIST", 1}});
    io_.StartLoad();
    EXPECT_EQ(Run(), kSaveMissing);
    // A file without its companion cannot be checked, but it is there: never "missing" (which
    // would invite a fresh save over it) and never handed over unchecked.
    ST::SetCloudEnabled(true, false);
    PutCloud(std::string(kPrefix) + "save-vrim.dat", "unchecked");
    List({{"save-vrim.dat", 1}});
    accessor_.loaded.clear();
    io_.StartLoad();
    EXPECT_EQ(Run(), kSaveNotSynced);
    EXPECT_TRUE(accessor_.loaded.empty());
}

TEST_F(SaveDataIOTest, DataFailingItsChecksumIsNeverHandedOver) {
    const std::string name = std::string(kPrefix) + "save.dat";
    struct Case {
        const char* what;
        std::string checksum;
        std::string data;
        int32_t expected;
    } cases[] = {
        {"good", Le32(Eva::EmCrc32("data", 4)), "data", kSaveSuccess},
        {"wrong checksum", Le32(Eva::EmCrc32("data", 4) ^ 1), "data", kSaveCorrupt},
        // Zero is a checksum like any other: the data is read and checked against it.
        {"zero checksum", Le32(0), "data", kSaveCorrupt},
        {"checksum too long", Le32(Eva::EmCrc32("data", 4)) + "x", "data", kSaveCorrupt},
    };
    List({{"save.dat", 1}});
    for (const Case& c : cases) {
        accessor_.loaded.clear();
        PutCloud(name + ".0", c.checksum);
        PutCloud(name, c.data);
        io_.StartLoad();
        EXPECT_EQ(Run(), c.expected) << c.what;
        EXPECT_EQ(accessor_.loaded.count(name), c.expected == kSaveSuccess ? 1u : 0u) << c.what;
    }
    // The accessor refusing the bytes fails the load as well.
    PutCloud(name + ".0", Le32(Eva::EmCrc32("data", 4)));
    accessor_.acceptReads = false;
    io_.StartLoad();
    EXPECT_EQ(Run(), kSaveCorrupt);
}

// A load that finds a save file damaged keeps it: its bytes are set aside under a name of their
// own before any save can replace them (a folder in its place is moved aside), and the standard
// error says once which file was not loaded, why, and where it is kept.
TEST_F(SaveDataIOTest, ADamagedSaveFileIsSetAsideAndSaidOnce) {
    ST::SetCloudEnabled(false, false);
    const std::string name = std::string(kPrefix) + "save.dat";
    const fs::path host = fs::path(ST::GetRemoteFolder()) / "TARSIL/XKOVRAIVII/XKV7_SaveData";
    struct Case {
        const char* what;
        std::string checksum;
        std::string data;  // "<folder>": a folder in the file's place
        int32_t expected;
        const char* why;
    } const cases[] = {
        {"failing its checksum", Le32(Eva::EmCrc32("data", 4) ^ 1), "data", kSaveCorrupt,
         "its bytes fail their checksum"},
        {"empty", Le32(Eva::EmCrc32("data", 4)), "", kSaveNotSynced, "it is empty"},
        {"a folder in its place", Le32(1), "<folder>", kSaveMissing, "a folder is in its place"},
    };
    List({{"save.dat", 1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveDataIO_Steam io;  // a fresh start of the game
        io.Initialize(settings_, &accessor_);
        io.FileList() = io_.FileList();
        std::error_code ec;
        fs::remove_all(host, ec);
        PutCloud(name + ".0", c.checksum);
        const bool folder = c.data == "<folder>";
        if (folder)
            fs::create_directories(host / "save.dat" / "inside");
        else
            PutCloud(name, c.data);
        ::testing::internal::CaptureStderr();
        io.StartLoad();
        for (int i = 0; i < 1000 && !io.IsIdle(); ++i) io.Update();
        EXPECT_EQ(io.GetResult(), c.expected);
        io.StartLoad();  // said once, set aside once
        for (int i = 0; i < 1000 && !io.IsIdle(); ++i) io.Update();
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string file = (host / "save.dat").string();
        EXPECT_EQ(said, "The save file " + file + " was not loaded: " + c.why + ". It is kept as " +
                            file + ".damaged.\n");
        if (folder) {
            EXPECT_TRUE(fs::is_directory(host / "save.dat.damaged" / "inside"));
        } else {
            EXPECT_EQ(CloudBytes(name + ".damaged"), c.data);
            EXPECT_EQ(CloudBytes(name), c.data);  // never deleted
        }
        EXPECT_TRUE(accessor_.loaded.empty());
    }
    // Two more starts that find the same damaged bytes keep the one copy the first made, beside
    // the folder set aside before.
    PutCloud(name + ".0", Le32(7));
    PutCloud(name, "damaged");
    for (int start = 0; start < 2; ++start) {
        SaveDataIO_Steam again;
        again.Initialize(settings_, &accessor_);
        again.FileList() = io_.FileList();
        ::testing::internal::CaptureStderr();
        again.StartLoad();
        for (int i = 0; i < 1000 && !again.IsIdle(); ++i) again.Update();
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("It is kept as " +
                                                                (host / "save.dat").string() +
                                                                ".damaged-2."),
                  std::string::npos);
    }
    EXPECT_EQ(CloudBytes(name + ".damaged-2"), "damaged");
    EXPECT_FALSE(Steam::SteamRemoteStorage()->FileExists((name + ".damaged-3").c_str()));
}

TEST_F(SaveDataIOTest, UnsyncedFileWaitsWithTheDialogAndProbesEvery120Frames) {
    const std::string name = std::string(kPrefix) + "save.dat";
    PutCloud(name + ".0", "");
    List({{"save.dat", 1}});
    io_.StartLoad();
    for (int i = 0; i < 10; ++i) io_.Update();
    EXPECT_FALSE(io_.IsIdle());
    EXPECT_EQ(host_.opened, std::vector<std::string>{"ID_Q_SAVE_SYNCING"});
    EXPECT_EQ(host_.openedFlags, 4u);
    // The data arrives: the next probe (within 120 frames) closes the dialog and loads it.
    PutCloud(name, "synced");
    PutCloud(name + ".0", Le32(Eva::EmCrc32("synced", 6)));
    for (int i = 0; i < 119 && !io_.IsIdle(); ++i) io_.Update();
    EXPECT_EQ(Run(200), kSaveSuccess);
    EXPECT_EQ(host_.closed.size(), 1u);
    EXPECT_EQ(host_.dialog, 0);
    EXPECT_EQ(accessor_.loaded[name], "synced");

    // Going offline while waiting ends with 16 and closes the dialog too.
    PutCloud(name + ".0", "");
    io_.StartLoad();
    for (int i = 0; i < 5; ++i) io_.Update();
    ASSERT_NE(host_.dialog, 0);
    ST::SetLoggedOn(false);
    EXPECT_EQ(Run(), kSaveOffline);
    EXPECT_EQ(host_.dialog, 0);

    // Without cloud storage an unsynced required file ends the load at once.
    ST::SetLoggedOn(true);
    ST::SetCloudEnabled(true, false);
    io_.StartLoad();
    EXPECT_EQ(Run(), kSaveNotSynced);
}

// A file the cloud has not delivered whole (empty, or without its companion) is waited for
// within a wall-clock bound, however fast the frames go; then it is damaged data: the dialog
// closes, the file is set aside and named with why, and the load goes on with the next file and
// ends failed. A file larger than the storage's sizes is never waited for.
TEST_F(SaveDataIOTest, TheSynchronisationWaitIsBoundedAndThenTheFileIsDamaged) {
    const std::string name = std::string(kPrefix) + "save.dat";
    const fs::path host = fs::path(ST::GetRemoteFolder()) / "TARSIL/XKOVRAIVII/XKV7_SaveData";
    constexpr auto kLimit = std::chrono::milliseconds(300);
    struct Case {
        const char* what;
        bool companion;
        std::string data;  // "<huge>": a file of 2 GiB and one byte
        bool waits;
        const char* why;
    } const cases[] = {
        {"an empty file", true, "", true, "it is empty (still so after waiting 0.3 s)"},
        {"no companion", false, "data", true,
         "its checksum file is missing (still so after waiting 0.3 s)"},
        {"over 2 GiB", true, "<huge>", false, "it is larger than 2 GiB"},
    };
    Image("save.dat", "x");
    Image("LIST", "x");
    List({{"save.dat", 1}, {"LIST", 1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(host, ec);
        host_.opened.clear();
        PutCloud(std::string(kPrefix) + "LIST", "intact");
        PutCloud(std::string(kPrefix) + "LIST.0", Le32(Eva::EmCrc32("intact", 6)));
        if (c.companion) PutCloud(name + ".0", Le32(Eva::EmCrc32("data", 4)));
        if (c.data == "<huge>") {
            PutCloud(name, "x");
            fs::resize_file(host / "save.dat", 0x80000001ull);
        } else {
            PutCloud(name, c.data);
        }
        SaveDataIO_Steam io;
        io.Initialize(settings_, &accessor_);
        io.FileList() = io_.FileList();
        io.SetSyncWaitLimit(kLimit);
        accessor_.loaded.clear();
        ::testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        io.StartLoad();
        int frames = 0;
        while (!io.IsIdle() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            io.Update();
            ++frames;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(io.IsIdle()) << "the load never ended";
        EXPECT_EQ(io.GetResult(), kSaveCorrupt);
        EXPECT_EQ(io.GetUnreadFiles(), std::vector<std::string>{"save.dat"});
        EXPECT_EQ(accessor_.loaded, (std::map<std::string, std::string>{
                                        {std::string(kPrefix) + "LIST", "intact"}}));
        if (c.waits) {
            EXPECT_GE(waited, kLimit);
            EXPECT_GT(frames, kSyncProbeFrames);  // probed on the way, bounded by the clock only
            EXPECT_EQ(host_.opened, std::vector<std::string>{"ID_Q_SAVE_SYNCING"});
        } else {
            EXPECT_LT(frames, 100);
            EXPECT_TRUE(host_.opened.empty());
        }
        EXPECT_EQ(host_.dialog, 0);
        const std::string file = (host / "save.dat").string();
        EXPECT_EQ(said, "The save file " + file + " was not loaded: " + c.why +
                            ". It is kept as " + file + ".damaged.\n");
        EXPECT_TRUE(fs::exists(host / "save.dat.damaged"));
    }
}

TEST_F(SaveDataIOTest, QuotaComparesTheTotalOnly) {
    ST::SetQuota(0x1000000);
    PutCloud("other", std::string(100, 'x'));  // fewer bytes available than required
    EXPECT_EQ(io_.CheckQuota(), kSaveSuccess);
    ST::SetQuota(0x1000000 - 1);
    EXPECT_EQ(io_.CheckQuota(), kSaveQuota);
    Image("save.dat", "x");
    List({{"save.dat", 1}});
    io_.StartSave(0);
    EXPECT_EQ(Run(), kSaveQuota);
}

// Every way a save can be cut short: a fault at each storage step in turn (every write's
// temporary file and rename, every delete), as a plain failure or as the process stopping just
// before or just after that step. After a restart the next load must hand over the complete old
// save or the complete new one, never a mix and never nothing; a save that reported failure
// must have left the old save, one that reported success the new one. Whatever the interrupted
// save left behind is gone after that load.
TEST_F(SaveDataIOTest, EveryInterruptedSaveLoadsAsTheOldOrTheNewSave) {
    using Files = std::map<std::string, std::string>;
    struct Scenario {
        const char* what;
        Files before, after;  // file -> content
        bool transfer;        // the new files come from a legacy profile
    } scenarios[] = {
        {"one file", {{"save.dat", "old save"}}, {{"save.dat", "new save, longer"}}, false},
        {"two files",
         {{"save.dat", "old save"}, {"LIST", "old list"}},
         {{"save.dat", "new save!"}, {"LIST", "new list, longer"}},
         false},
        {"transfer",
         {{"save.dat", "old save"}, {"LIST", "old list"}},
         {{"save.dat", "legacy save"}, {"LIST", "legacy list"}},
         true},
    };
    auto prefixed = [](const Files& files) {
        Files out;
        for (const auto& [name, bytes] : files) out[std::string(kPrefix) + name] = bytes;
        return out;
    };
    auto listFiles = [&](const Files& files) {
        io_.FileList().clear();
        for (const auto& [name, bytes] : files) {
            Image(name.c_str(), bytes);
            SaveFileEntry e;
            e.name = name;
            e.size = static_cast<uint32_t>(bytes.size());
            io_.FileList().push_back(e);
        }
    };
    auto leftovers = [] {
        std::vector<std::string> odd;
        for (const auto& entry : fs::recursive_directory_iterator(ST::GetRemoteFolder())) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() &&
                (name.find(".new") != std::string::npos ||
                 name.find(".writing") != std::string::npos || name == "save.commit")) {
                odd.push_back(name);
            }
        }
        return odd;
    };
    using ST::StorageFault;
    // One interrupted save: `arm` sets up the fault, `plainFailure` says the process went on
    // (so a save that reported failure must have left the old save). Tells whether the save
    // reported success and left nothing to finish, and how many storage steps it made.
    auto attempt = [&](const Scenario& sc, const std::string& what, auto arm, bool plainFailure,
                       bool* finished, int32_t* steps) {
        *finished = false;
        *steps = 0;
        Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
        while (rs->GetFileCount() > 0) rs->FileDelete(rs->GetFileNameAndSize(0, nullptr));
        listFiles(sc.before);
        io_.StartSave(0);
        ASSERT_EQ(Run(), kSaveSuccess) << what;

        arm();
        if (sc.transfer) {
            io_.StartTransfer();
        } else {
            listFiles(sc.after);
            io_.StartSave(0);
        }
        const int32_t saved = Run();
        *finished = saved == kSaveSuccess && leftovers().empty();
        *steps = ST::GetStorageStepCount();

        // Restart: the client starts again, a new storage object loads; the disk has room again.
        ST::ClearStorageFaults();
        ST::SetDiskFreeBytes(-1);
        Steam::SteamAPI_Shutdown();
        ASSERT_TRUE(Steam::SteamAPI_Init());
        SaveDataIO_Steam restarted;
        restarted.Initialize(settings_, &accessor_);
        for (const auto& [name, bytes] : sc.before) {
            SaveFileEntry e;
            e.name = name;
            restarted.FileList().push_back(e);
        }
        accessor_.loaded.clear();
        restarted.StartLoad();
        for (int i = 0; i < 100 && !restarted.IsIdle(); ++i) restarted.Update();
        EXPECT_EQ(restarted.GetResult(), kSaveSuccess) << what;
        const bool isOld = accessor_.loaded == prefixed(sc.before);
        const bool isNew = accessor_.loaded == prefixed(sc.after);
        EXPECT_TRUE(isOld || isNew) << what;
        if (saved == kSaveSuccess) {
            EXPECT_TRUE(isNew) << what;
        } else if (plainFailure) {
            EXPECT_TRUE(isOld) << what;  // a save cut off may still have landed; a failed one not
        }
        EXPECT_EQ(leftovers(), std::vector<std::string>{}) << what;
    };
    for (const Scenario& sc : scenarios) {
        if (sc.transfer) {
            for (const auto& [name, bytes] : sc.after) {
                dir_.Write("Documents/TARSIL/XKOVRAIVII/p/" + name,
                           Le32(bytes.size()) + bytes + "+");
            }
            ASSERT_EQ(io_.FindNewestLegacyProfile(), kSaveSuccess);
        }
        const std::tuple<StorageFault, const char*, bool> faults[] = {
            {StorageFault::Fail, "fails", true},
            {StorageFault::CutBefore, "cut off before", false},
            {StorageFault::CutAfter, "cut off after", false},
            {StorageFault::FlushFails, "flush fails at", true},
            {StorageFault::CloseFails, "close fails at", true}};
        for (const auto& [fault, faultName, plain] : faults) {
            for (int32_t step = 0;; ++step) {
                const std::string what =
                    std::string(sc.what) + ": " + faultName + " step " + std::to_string(step);
                bool finished = false;
                int32_t steps = 0;
                const StorageFault f = fault;
                attempt(sc, what, [&] { ST::InjectStorageFault(step, f); }, plain, &finished,
                        &steps);
                if (HasFatalFailure()) return;
                if (steps <= step) {
                    // The request ended before this step: every step of it has been faulted.
                    EXPECT_TRUE(finished) << what;
                    break;
                }
            }
        }
        // A full disk: room for fewer and fewer bytes, down to none. Whatever did not fit
        // leaves the old save, or the new one once its record is on the disk.
        bool finished = false;
        for (int64_t room = 0; !finished; ++room) {
            const std::string what = std::string(sc.what) + ": disk full after " +
                                     std::to_string(room) + " bytes";
            ASSERT_LT(room, 4096) << what;
            int32_t steps = 0;
            attempt(sc, what, [&] { ST::SetDiskFreeBytes(room); }, true, &finished, &steps);
            if (HasFatalFailure()) return;
        }
    }
}

// The operating system itself refusing the bytes of every file past a few bytes (a full file
// system): the refusal comes when the written bytes are flushed, at the close, which no save
// may take for success. The save reports failure and the next load returns the old save.
TEST_F(SaveDataIOTest, ASaveTheFileSystemRefusesAtCloseFailsAndTheOldSaveLoads) {
    const std::string save = std::string(kPrefix) + "save.dat";
    for (const rlim_t limit : {rlim_t{0}, rlim_t{4}, rlim_t{12}}) {
        const std::string what = "files limited to " + std::to_string(limit) + " bytes";
        Image("save.dat", "old save");
        List({{"save.dat", 1}});
        io_.StartSave(0);
        ASSERT_EQ(Run(), kSaveSuccess) << what;
        Image("save.dat", "the new save, longer than any limit");
        List({{"save.dat", 1}});
        {
            Prelk::Testing::ScopedFileSizeLimit full(limit);
            ASSERT_TRUE(full.IsSet());
            io_.StartSave(0);
            EXPECT_EQ(Run(), kSaveWriteFailed) << what;
        }
        accessor_.loaded.clear();
        io_.StartLoad();
        EXPECT_EQ(Run(), kSaveSuccess) << what;
        EXPECT_EQ(accessor_.loaded[save], "old save") << what;
        // And the next save, with room again, goes through.
        io_.StartSave(0);
        EXPECT_EQ(Run(), kSaveSuccess) << what;
        io_.StartLoad();
        EXPECT_EQ(Run(), kSaveSuccess) << what;
        EXPECT_EQ(accessor_.loaded[save], "the new save, longer than any limit") << what;
    }
}

TEST_F(SaveDataIOTest, ACommittedSaveIsReadThroughItsRecordUntilItIsFinished) {
    const std::string save = std::string(kPrefix) + "save.dat";
    const std::string list = std::string(kPrefix) + "LIST";
    ASSERT_NO_FATAL_FAILURE(SaveOldAndPrepareNew());
    // The new save is cut off right after its commit record landed: nothing rewritten in place.
    List({{"save.dat", 1}, {"LIST", 1}});
    const int32_t stagingSteps = 2 * 2 + 2;  // two staged copies, then the record
    ST::InjectStorageFault(stagingSteps - 1, ST::StorageFault::CutAfter);
    io_.StartSave(0);
    // The record is in place but the save stopped before it was known to last: no success is
    // claimed, yet the record stands and makes the new save the current one.
    EXPECT_EQ(Run(), kSaveWriteFailed);
    EXPECT_EQ(CloudBytes(save), "old save");
    ST::ClearStorageFaults();

    // Nothing can be written now: the load reads the new files through the record.
    ST::FailWritesAfter(0);
    accessor_.loaded.clear();
    io_.StartLoad();
    EXPECT_EQ(Run(), kSaveSuccess);
    EXPECT_EQ(accessor_.loaded[save], "new save");
    EXPECT_EQ(accessor_.loaded[list], "new list");
    EXPECT_TRUE(
        Steam::SteamRemoteStorage()->FileExists((std::string(kPrefix) + "save.commit").c_str()));

    // The next start finishes it: the files and companions hold the new save, the rest is gone.
    ST::FailWritesAfter(-1);
    io_.StartLoad();
    EXPECT_EQ(Run(), kSaveSuccess);
    EXPECT_EQ(CloudBytes(save), "new save");
    EXPECT_EQ(CloudBytes(save + ".0"), Le32(Eva::EmCrc32("new save", 8)));
    EXPECT_EQ(CloudBytes(list + ".0"), Le32(Eva::EmCrc32("new list", 8)));
    EXPECT_EQ(Steam::SteamRemoteStorage()->GetFileCount(), 4);
}

// A record half applied whose remaining bytes are gone can be neither finished nor rolled back:
// it stays, and loads refuse, until a save's own record replaces it. Removed before a save that
// then fails, it would leave files of two generations for the next load to hand over as one.
TEST_F(SaveDataIOTest, AnUnfinishableRecordStaysUntilASaveReplacesIt) {
    const std::string save = std::string(kPrefix) + "save.dat";
    const std::string list = std::string(kPrefix) + "LIST";
    ASSERT_NO_FATAL_FAILURE(SaveOldAndPrepareNew());
    // The new save stops right after save.dat and its companion were rewritten in place: two
    // staged copies and the record (six steps), then save.dat's write and its companion's.
    ST::InjectStorageFault(6 + 4 - 1, ST::StorageFault::CutAfter);
    io_.StartSave(0);
    Run();
    ST::ClearStorageFaults();
    ASSERT_EQ(CloudBytes(save), "new save");
    ASSERT_EQ(CloudBytes(list), "old list");
    PutCloud(list + ".new", "lost");  // the staged copy the record still needs is damaged

    auto load = [&] {
        accessor_.loaded.clear();
        io_.StartLoad();
        return Run();
    };
    EXPECT_EQ(load(), kSaveCorrupt);
    EXPECT_TRUE(accessor_.loaded.size() < 2u);
    // A save on a full disk fails, and the record is still there to refuse the mix.
    ST::SetDiskFreeBytes(0);
    Image("save.dat", "3rd save");
    Image("LIST", "3rd list");
    io_.StartSave(0);
    EXPECT_EQ(Run(), kSaveWriteFailed);
    EXPECT_EQ(load(), kSaveCorrupt);
    EXPECT_TRUE(accessor_.loaded.size() < 2u);
    // With room again the next save replaces it.
    ST::SetDiskFreeBytes(-1);
    io_.StartSave(0);
    EXPECT_EQ(Run(), kSaveSuccess);
    EXPECT_EQ(load(), kSaveSuccess);
    EXPECT_EQ(accessor_.loaded[save], "3rd save");
    EXPECT_EQ(accessor_.loaded[list], "3rd list");
}

// A commit record that cannot be read is set aside, named with where it is kept, and the
// newest complete save loads: the files in place when nothing was staged beside it (random bytes
// over the record of a finished save), the staged copies when it was damaged before they were
// applied (a save cut off just after its record). Later loads find nothing pending.
TEST_F(SaveDataIOTest, ADamagedCommitRecordIsSetAsideAndTheNewestCompleteSaveLoads) {
    const std::string save = std::string(kPrefix) + "save.dat";
    const std::string list = std::string(kPrefix) + "LIST";
    const std::string record = std::string(kPrefix) + "save.commit";
    const fs::path host = fs::path(ST::GetRemoteFolder()) / "TARSIL/XKOVRAIVII/XKV7_SaveData";
    std::string noise(300, '\0');
    uint32_t seed = 12345;
    for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    struct Case {
        const char* what;
        bool cutAfterRecord;  // the new save stops right after its record is in place
        const char* save;     // what the load must hand over
        const char* list;
        const char* from;
    } const cases[] = {
        {"a finished save", false, "new save", "new list", "the files in place"},
        {"a save cut off after its record", true, "new save", "new list",
         "the copies it committed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(host, ec);
        ASSERT_NO_FATAL_FAILURE(SaveOldAndPrepareNew());
        // Two staged copies (a write and a rename each), then the record's write and rename.
        if (c.cutAfterRecord) ST::InjectStorageFault(4 + 2 - 1, ST::StorageFault::CutAfter);
        io_.StartSave(0);
        Run();
        ST::ClearStorageFaults();
        if (c.cutAfterRecord) {
            ASSERT_EQ(CloudBytes(save), "old save");
        }
        PutCloud(record, noise);

        SaveDataIO_Steam io;  // the next start
        io.Initialize(settings_, &accessor_);
        io.FileList() = io_.FileList();
        accessor_.loaded.clear();
        ::testing::internal::CaptureStderr();
        io.StartLoad();
        for (int i = 0; i < 1000 && !io.IsIdle(); ++i) io.Update();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(io.GetResult(), kSaveSuccess);
        EXPECT_EQ(accessor_.loaded[save], c.save);
        EXPECT_EQ(accessor_.loaded[list], c.list);
        const std::string file = (host / "save.commit").string();
        EXPECT_EQ(said, "The save's commit record " + file + " is damaged: it is kept as " + file +
                            ".damaged, and the save is loaded from " + c.from + ".\n");
        EXPECT_EQ(CloudBytes(record + ".damaged"), noise);
        EXPECT_FALSE(Steam::SteamRemoteStorage()->FileExists(record.c_str()));
        EXPECT_FALSE(Steam::SteamRemoteStorage()->FileExists((save + ".new").c_str()));
        // The files in place are the new save now, each with its companion.
        EXPECT_EQ(CloudBytes(save), "new save");
        EXPECT_EQ(CloudBytes(save + ".0"), Le32(Eva::EmCrc32("new save", 8)));
    }
}

// A save the storage refuses names the file and the system's reason on the standard error.
TEST_F(SaveDataIOTest, AFailedSaveNamesTheFileAndTheReason) {
    const fs::path host = fs::path(ST::GetRemoteFolder()) / "TARSIL/XKOVRAIVII/XKV7_SaveData";
    struct Case {
        const char* what;
        std::function<void()> fault;
        const char* reason;
    } const cases[] = {
        {"a full disk", [] { ST::SetDiskFreeBytes(0); }, "No space left on device"},
        {"over the quota", [] { ST::SetQuota(2); }, "Disk quota exceeded"},
        {"a failing close", [] { ST::InjectStorageFault(0, ST::StorageFault::CloseFails); },
         "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.fault();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(io_.WriteRemoteFile(std::string(kPrefix) + "save.dat", "new", 3),
                  kSaveWriteFailed);
        const std::string said = ::testing::internal::GetCapturedStderr();
        ST::SetDiskFreeBytes(-1);
        ST::SetQuota(100ull * 1024 * 1024);
        ST::ClearStorageFaults();
        EXPECT_EQ(said, "The save file " + (host / "save.dat").string() + " could not be written: " +
                            c.reason + ". The save data is as it was.\n");
    }
}

TEST_F(SaveDataIOTest, RemoteDataIsDecidedFromTheListedFiles) {
    List({{"save.dat", 1}, {"LIST", 1}});
    EXPECT_EQ(io_.CheckRemoteData(), kSaveMissing);  // nothing in the cloud
    // What a first creation cut off while staging leaves, and copies set aside, are no save.
    PutCloud(std::string(kPrefix) + "save.dat.new", "x");
    PutCloud(std::string(kPrefix) + "LIST.0", "x");
    PutCloud(std::string(kPrefix) + "LIST.damaged-2", "x");
    EXPECT_EQ(io_.CheckRemoteData(), kSaveMissing);
    PutCloud(std::string(kPrefix) + "save.dat", "x");
    EXPECT_EQ(io_.CheckRemoteData(), kSaveSuccess);  // cloud on for the application
    ST::SetCloudEnabled(true, false);
    EXPECT_EQ(io_.CheckRemoteData(), kSaveMissing);  // LIST not in the local copy
    PutCloud(std::string(kPrefix) + "LIST", "x");
    EXPECT_EQ(io_.CheckRemoteData(), kSaveSuccess);
    SetSignInPad(-1);
    EXPECT_EQ(io_.CheckRemoteData(), kSaveNoData);
}

TEST_F(SaveDataIOTest, RequestsNeedAnAccessorAndRunOneAtATime) {
    SaveDataIO_Steam fresh;
    fresh.StartSave(0);
    fresh.StartTransfer();
    EXPECT_EQ(fresh.GetResult(), 0);
    List({});
    io_.StartLoad();
    EXPECT_EQ(io_.GetResult(), kSaveRunning);
    io_.StartSave(0);               // ignored while the load runs
    EXPECT_EQ(Run(), kSaveNoData);  // empty list: index outside it
    EXPECT_TRUE(accessor_.written.empty());
    SetSignInPad(-1);
    io_.StartLoad();
    EXPECT_EQ(Run(), kSaveNoData);
}

TEST_F(SaveDataIOTest, LegacyPayloadLengthMustLieWithinTheFile) {
    auto file = [](int32_t n, size_t payload) {
        std::string s = Le32(static_cast<uint32_t>(n));
        s.append(payload, 'p');
        return s;
    };
    struct Case {
        std::string bytes;
        bool ok;
        size_t size;
    } cases[] = {
        {file(3, 5), true, 3},
        {file(4, 5), true, 4},   // one byte after the payload
        {file(5, 5), false, 0},  // exactly n + 4 bytes
        {file(6, 5), false, 0},
        {file(0, 1), true, 0},
        {file(-1, 5), false, 0},
        {file(-4, 5), false, 0},
        {file(0x7FFFFFFF, 5), false, 0},
        {file(0, 0), false, 0},  // the length word alone
        {std::string("\x01\x00", 2), false, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(SaveDataIO_Steam::ExtractLegacyPayload(
                      reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &out),
                  c.ok);
        if (c.ok) {
            EXPECT_EQ(out.size(), c.size);
        }
    }
}

TEST_F(SaveDataIOTest, TransferCopiesTheNewestLegacyProfile) {
    const fs::path legacy = dir_.Path() / "Documents/TARSIL/XKOVRAIVII";
    auto legacyFile = [](const std::string& payload) {
        return Le32(static_cast<uint32_t>(payload.size())) + payload + "tail";
    };
    dir_.Write("Documents/TARSIL/XKOVRAIVII/old/save.dat", legacyFile("old"));
    dir_.Write("Documents/TARSIL/XKOVRAIVII/new/save.dat", legacyFile("newest"));
    dir_.Write("Documents/TARSIL/XKOVRAIVII/new/12", legacyFile("replay 12"));
    dir_.Write("Documents/TARSIL/XKOVRAIVII/new/310", legacyFile("not a slot"));
    dir_.Write("Documents/TARSIL/XKOVRAIVII/new/notes.txt", "ignored");
    fs::last_write_time(legacy / "old/save.dat",
                        fs::last_write_time(legacy / "new/save.dat") - std::chrono::hours(1));
    EXPECT_EQ(io_.ProbeExistingData(), kSaveSuccess);
    EXPECT_EQ(io_.IsLegacyProfilePresent(), 1);
    EXPECT_EQ(io_.GetNewestLegacyProfile(), "new");
    io_.StartTransfer();
    EXPECT_EQ(Run(), kSaveSuccess);
    EXPECT_EQ(io_.IsRemoteDataPresent(), 1);
    EXPECT_EQ(CloudBytes(std::string(kPrefix) + "save.dat"), "newest");
    EXPECT_EQ(CloudBytes(std::string(kPrefix) + "12"), "replay 12");
    EXPECT_FALSE(Steam::SteamRemoteStorage()->FileExists((std::string(kPrefix) + "310").c_str()));
    // What was moved in loads like any save.
    List({{"save.dat", 1}, {"12", 1}});
    io_.StartLoad();
    EXPECT_EQ(Run(), kSaveSuccess);
    EXPECT_EQ(accessor_.loaded[std::string(kPrefix) + "12"], "replay 12");

    // A legacy file whose length word overruns it fails the whole transfer: the files read
    // before it do not reach the cloud either.
    dir_.Write("Documents/TARSIL/XKOVRAIVII/new/save.dat", legacyFile("changed"));
    dir_.Write("Documents/TARSIL/XKOVRAIVII/new/LIST", Le32(100) + "short");
    io_.StartTransfer();
    EXPECT_EQ(Run(), kSaveWriteFailed);
    EXPECT_EQ(CloudBytes(std::string(kPrefix) + "save.dat"), "newest");
    // An empty payload is nothing to carry over.
    dir_.Write("Documents/TARSIL/XKOVRAIVII/new/LIST", Le32(0) + "tail");
    io_.StartTransfer();
    EXPECT_EQ(Run(), kSaveSuccess);
    EXPECT_EQ(CloudBytes(std::string(kPrefix) + "save.dat"), "changed");
    EXPECT_FALSE(Steam::SteamRemoteStorage()->FileExists((std::string(kPrefix) + "LIST").c_str()));
}

TEST_F(SaveDataIOTest, NoLegacyFolderMeansNoProfile) {
    EXPECT_EQ(io_.FindNewestLegacyProfile(), kSaveMissing);
}

TEST(SaveFileNames, TheTransferTakesTheSaveFilesAndReplaySlotsBelow310) {
    const std::pair<const char*, bool> cases[] = {
        {"save.dat", true},
        {"LIST", true},
        {"save-vrim.dat", true},
        {"replays-vrim.dat", true},
        {"0", true},
        {"309", true},
        {"310", false},
        {"0012", true},  // digits of any length: the value decides
        {"000000000000000000000309", true},
        {"99999999999999999999999999", false},  // no overflow back below 310
        {"1a", false},
        {"", false},
        {"save.bak", false},
        {"list", false},
    };
    for (const auto& [name, accepted] : cases) {
        EXPECT_EQ(SaveDataIO_Steam::IsAcceptedSaveFileName(name), accepted) << name;
    }
}

}  // namespace
}  // namespace Prelk::CsSys
