// Save-data storage: save, load and transfer step machines against the Steam stand-in's remote
// storage, checksum companions, quota, synchronisation wait and interrupted writes.
#include "services/save_data_io.h"

#include "engine/em_crc32.h"
#include "services/services_test_support.h"
#include "shim/steam/steam_interfaces.h"

#include <chrono>
#include <cstring>
#include <filesystem>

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
    EXPECT_TRUE(fs::exists(fs::path(ST::GetRemoteFolder()) / "TARSIL/XKOVRAIVII/XKV7_SaveData/save.dat"));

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
    // A checksum companion without its file (a write that never finished) is missing too.
    PutCloud(std::string(kPrefix) + "LIST.0", Le32(1));
    List({{"LIST", 1}});
    io_.StartLoad();
    EXPECT_EQ(Run(), kSaveMissing);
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

TEST_F(SaveDataIOTest, InterruptedSaveLeavesTheOldSaveLoadable) {
    // The stand-in's connection dies after 0..3 further writes: in the first file's data, its
    // checksum, the second file's data or its checksum. A file whose data write died keeps its
    // old pair; a file whose checksum write died is reported corrupt, never handed over.
    struct Case {
        int32_t okWrites;
        int32_t load;
        const char* save;  // "" = not handed over
        const char* list;
    } cases[] = {
        {0, kSaveSuccess, "old save", "old list"},
        {1, kSaveCorrupt, "", ""},
        {2, kSaveSuccess, "new save", "old list"},
        {3, kSaveCorrupt, "new save", ""},
    };
    for (const Case& c : cases) {
        Image("save.dat", "old save");
        Image("LIST", "old list");
        List({{"save.dat", 1}, {"LIST", 1}});
        io_.StartSave(0);
        ASSERT_EQ(Run(), kSaveSuccess);

        Image("save.dat", "new save");
        Image("LIST", "new list");
        List({{"save.dat", 1}, {"LIST", 1}});
        ST::FailWritesAfter(c.okWrites);
        io_.StartSave(0);
        EXPECT_EQ(Run(), kSaveWriteFailed) << c.okWrites;
        ST::FailWritesAfter(-1);

        accessor_.loaded.clear();
        io_.StartLoad();
        EXPECT_EQ(Run(), c.load) << c.okWrites;
        EXPECT_EQ(accessor_.loaded[std::string(kPrefix) + "save.dat"], c.save) << c.okWrites;
        EXPECT_EQ(accessor_.loaded[std::string(kPrefix) + "LIST"], c.list) << c.okWrites;
    }
}

TEST_F(SaveDataIOTest, RemoteDataIsDecidedFromTheListedFiles) {
    List({{"save.dat", 1}, {"LIST", 1}});
    EXPECT_EQ(io_.CheckRemoteData(), kSaveMissing);  // nothing in the cloud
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
    io_.StartSave(0);  // ignored while the load runs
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
        {file(3, 5), true, 3},   {file(5, 5), true, 5},     {file(6, 5), false, 0},
        {file(-1, 5), false, 0}, {file(-4, 5), false, 0},   {file(0x7FFFFFFF, 5), false, 0},
        {file(0, 0), false, 0},  {std::string("\x01\x00", 2), false, 0},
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

    // A legacy file whose length word overruns it fails the transfer.
    dir_.Write("Documents/TARSIL/XKOVRAIVII/new/LIST", Le32(100) + "short");
    io_.StartTransfer();
    EXPECT_EQ(Run(), kSaveWriteFailed);
}

TEST_F(SaveDataIOTest, NoLegacyFolderMeansNoProfile) {
    EXPECT_EQ(io_.FindNewestLegacyProfile(), kSaveMissing);
    EXPECT_FALSE(SaveDataIO_Steam::IsAcceptedSaveFileName("310"));
    EXPECT_TRUE(SaveDataIO_Steam::IsAcceptedSaveFileName("309"));
    EXPECT_TRUE(SaveDataIO_Steam::IsAcceptedSaveFileName("LIST"));
    EXPECT_FALSE(SaveDataIO_Steam::IsAcceptedSaveFileName("save.bak"));
}

}  // namespace
}  // namespace Prelk::CsSys
