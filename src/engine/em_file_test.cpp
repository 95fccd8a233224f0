#include "engine/em_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/em_emz.h"
#include "engine/em_file_loader.h"
#include "engine/em_file_size_caps.h"
#include "engine/em_refused_files.h"
#include "engine/em_file_test_support.h"
#include "engine/em_signature.h"
#include "engine/em_signature_writer.h"

namespace Prelk::Eva {
namespace {

using Testing::AsString;
using Testing::PatternBytes;

class EmFileTest : public Testing::FileFixture {
protected:
    void SetUp() override {
        FileFixture::SetUp();
        file_ = EmFile::Create(nullptr, -1);
        ASSERT_NE(file_, nullptr);
        EmFileLoader::GetInstance()->ClearError();
    }
    void TearDown() override {
        file_->Release();
        FileFixture::TearDown();
    }

    // The loaded bytes, or "<state S error E>".
    std::string Load(const char* path, std::uint32_t flags) {
        if (!file_->Load(path, flags, nullptr, 0))
            return "<state " + std::to_string(file_->GetState()) + " error " +
                   std::to_string(file_->GetError()) + ">";
        return std::string(static_cast<const char*>(file_->GetData()), file_->GetSize());
    }

    EmFile* file_ = nullptr;
};

TEST_F(EmFileTest, LoadsPlainEmzAndGzipFilesWhole) {
    const std::string data = PatternBytes(5 * 1024 * 1024 + 123);  // several inflate portions
    Write("data/plain.bin", data);
    WriteEmz("data/packed.emz", data);
    EmGzipOptions named;
    named.name = "packed.bin";
    named.comment = "made by the tests";
    WriteGzip("data/packed.gz", data, named);

    EXPECT_EQ(Load("data\\plain.bin", 0), data);
    EXPECT_EQ(file_->GetState(), kEmFileStateComplete);
    EXPECT_STREQ(file_->GetPath(), "data\\plain.bin");
    EXPECT_EQ(Load("data/packed.emz", kEmFileDetectCompression), data);
    EXPECT_EQ(Load("data\\packed.gz", kEmFileDetectCompression), data);
}

TEST_F(EmFileTest, ContainersAreDeliveredAsStoredWithoutDetection) {
    const std::string data = PatternBytes(4000);
    const std::string emz = AsString(EmPackEmz(data.data(), data.size()));
    Write("packed.emz", emz);
    Write("ten.bin", "0123456789");
    EXPECT_EQ(Load("packed.emz", 0), emz);
    EXPECT_EQ(Load("ten.bin", kEmFileDetectCompression), "0123456789");
}

TEST_F(EmFileTest, CorruptContainersFailWithMinusThree) {
    const std::string data = PatternBytes(100000);
    std::string badCrc = AsString(EmPackEmz(data.data(), data.size()));
    badCrc[4] ^= 0x01;
    std::string shortSize = AsString(EmPackEmz(data.data(), data.size()));
    shortSize[8] = static_cast<char>(shortSize[8] - 1);  // one byte less than the data holds
    std::string longSize = AsString(EmPackEmz(data.data(), data.size()));
    longSize[8] = static_cast<char>(longSize[8] + 1);  // the data stops one byte early
    const std::string full = AsString(EmPackEmz(data.data(), data.size()));
    const std::string truncated = full.substr(0, full.size() / 2);
    std::string gzipBadCrc = AsString(EmPackGzip(data.data(), data.size()));
    gzipBadCrc[gzipBadCrc.size() - 8] ^= 0x10;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"bad_crc.emz", badCrc},
        {"more_than_stated.emz", shortSize},
        {"fewer_than_stated.emz", longSize},
        {"truncated.emz", truncated},
        {"bad_crc.gz", gzipBadCrc},
        {"short_header.emz", "#EMZ\x01\x02"},
        {"short.gz", std::string("\x1F\x8B\x08\x00\x00\x00", 6)},
    };
    for (const auto& c : cases) {
        Write(c.name, c.bytes);
        EXPECT_EQ(Load(c.name, kEmFileDetectCompression), "<state -1 error -3>") << c.name;
        EXPECT_EQ(file_->GetData(), nullptr) << c.name;
        EXPECT_EQ(EmFileLoader::GetInstance()->GetError(), kEmFileErrorCorrupt) << c.name;
        EXPECT_EQ(EmFileLoader::GetInstance()->GetErrorPath(), c.name);
    }
}

// Data deflate packs as tightly as it can (a run of one byte) gives zlib its last compressed
// bytes long before it has given out what they stand for; such files load whole whatever their
// size, at once and in budgeted steps, and the deflate bound never refuses them.
TEST_F(EmFileTest, MaximallyCompressedDataLoadsWholeAtAnySize) {
    const std::size_t sizes[] = {1, 1u << 20, (1u << 20) + 48, (3u << 20) + 48, (2u << 20) - 1};
    const std::uint32_t budgets[] = {4096, 1u << 20};
    for (const std::size_t size : sizes) {
        const std::string data(size, '\0');
        WriteEmz("zeros.emz", data);
        EmGzipOptions tight;
        tight.level = 9;
        WriteGzip("zeros.gz", data, tight);
        for (const char* name : {"zeros.emz", "zeros.gz"}) {
            EXPECT_TRUE(Load(name, kEmFileDetectCompression) == data) << name << " " << size;
            for (const std::uint32_t budget : budgets) {
                EmFileJob job;
                ASSERT_EQ(job.Open(name, kEmFileDetectCompression), 1) << name << " " << size;
                std::uint32_t processed = 0;
                while (job.Step(budget, &processed) == kEmFileStateBusy)
                    EXPECT_LE(processed, budget);
                ASSERT_EQ(job.GetState(), kEmFileStateComplete)
                    << name << " " << size << " " << budget;
                EXPECT_TRUE(std::string(static_cast<const char*>(job.GetData()), size) == data);
                job.Close();
            }
        }
    }
}

// A file image in memory loads exactly as the same bytes from a file: the same data, or the same
// failure (corrupt containers, claims beyond the deflate bound, empty data).
TEST_F(EmFileTest, MemoryImagesLoadAsTheSameFileWould) {
    const std::string data = PatternBytes(300000);
    const std::string emz = AsString(EmPackEmz(data.data(), data.size()));
    std::string badCrc = emz;
    badCrc[kEmzCrcOffset] ^= 0x01;
    std::string claim = emz;
    claim[kEmzSizeOffset + 3] = 0x7F;  // about 2 GiB from a few kilobytes
    const struct {
        const char* name;
        std::string bytes;
        std::uint32_t flags;
        std::string loaded;
    } cases[] = {
        {"plain.bin", data, 0, data},
        {"packed.emz", emz, kEmFileDetectCompression, data},
        {"stored.emz", emz, 0, emz},
        {"packed.gz", AsString(EmPackGzip(data.data(), data.size())), kEmFileDetectCompression,
         data},
        {"bad_crc.emz", badCrc, kEmFileDetectCompression, "<state -1 error -3>"},
        {"claim.emz", claim, kEmFileDetectCompression, "<state -1 error -3>"},
        {"empty.bin", "", kEmFileDetectCompression, "<state -1 error -1>"},
    };
    for (const auto& c : cases) {
        Write(c.name, c.bytes);
        const std::string fromFile = Load(c.name, c.flags);
        EXPECT_TRUE(fromFile == c.loaded) << c.name << ": " << fromFile.substr(0, 24);
        std::string fromMemory;
        if (file_->LoadMemory(c.name, c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()),
                              c.flags, nullptr, 0))
            fromMemory = std::string(static_cast<const char*>(file_->GetData()), file_->GetSize());
        else
            fromMemory = "<state " + std::to_string(file_->GetState()) + " error " +
                         std::to_string(file_->GetError()) + ">";
        EXPECT_TRUE(fromMemory == fromFile) << c.name << ": " << fromFile.substr(0, 24);
        EXPECT_STREQ(file_->GetPath(), c.name);
    }
    EXPECT_EQ(file_->OpenMemory("w.bin", data.data(), 10, kEmFileModeWrite), 0);
    EXPECT_EQ(file_->GetError(), kEmFileErrorBadMode);
}

// Writes `value` little-endian at `at`.
void PutLe32(std::string& bytes, std::size_t at, std::uint64_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A stated size beyond what the container's deflate data could ever give is refused when the
// file is opened, before the data block (allocated by the first read step) exists; the last
// size the bound allows still opens. Both containers, synchronous loads and jobs alike.
TEST_F(EmFileTest, ClaimsBeyondTheDeflateBoundAreRefusedAtOpen) {
    const std::string data(64 * 1024, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t sizeAt;          // offset of the stated size
        std::uint64_t deflateBytes;  // length of the deflate data
    };
    const std::string emz = AsString(EmPackEmz(data.data(), data.size()));
    const std::string gzip = AsString(EmPackGzip(data.data(), data.size()));
    const Case containers[] = {
        {"claim.emz", emz, kEmzSizeOffset, emz.size() - kEmzHeaderSize},
        {"claim.gz", gzip, gzip.size() - 4, gzip.size() - kGzipFixedHeaderSize - kGzipTrailerSize},
    };
    for (const Case& c : containers) {
        const std::uint64_t bound = (c.deflateBytes + 1) * kEmDeflateMaxRatio;
        std::string atBound = c.bytes;
        PutLe32(atBound, c.sizeAt, bound);
        std::string beyond = c.bytes;
        PutLe32(beyond, c.sizeAt, bound + 1);
        Write(std::string("bound_") + c.name, atBound);
        Write(c.name, beyond);

        file_->Close();  // Open keeps the state of an earlier failure
        ASSERT_EQ(file_->Open((std::string("bound_") + c.name).c_str(), kEmFileDetectCompression),
                  1)
            << c.name;
        file_->Close();
        EXPECT_EQ(file_->Open(c.name, kEmFileDetectCompression), 0) << c.name;
        EXPECT_EQ(file_->GetState(), kEmFileStateFailed) << c.name;
        EXPECT_EQ(file_->GetError(), kEmFileErrorCorrupt) << c.name;
        EXPECT_EQ(file_->GetSize(), -1) << c.name;
        EXPECT_EQ(Load(c.name, kEmFileDetectCompression), "<state -1 error -3>") << c.name;
        EmFileJob job;
        EXPECT_EQ(job.Open(c.name, kEmFileDetectCompression), 0) << c.name;
        EXPECT_EQ(job.GetError(), kEmFileErrorCorrupt) << c.name;
        job.Close();
    }
}

// A stated size within the deflate bound may still be far more than any reader of that kind of
// file takes: the cap of the kind refuses it at open, before the data block exists, and says so
// once by path.
TEST_F(EmFileTest, FilesOverTheCapOfTheirKindFailBeforeAllocating) {
    // Incompressible bytes: the bound then allows about 1032 times their length.
    std::string random(400 * 1024, '\0');
    std::uint32_t x = 12345;
    for (char& c : random) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    const std::string emz = AsString(EmPackEmz(random.data(), random.size(), 0));
    const std::string gzip = AsString(EmPackGzip(random.data(), random.size()));
    const std::uint32_t claim = kEmFileDefaultSizeCap + 1;  // within the bound for 400 KiB
    ASSERT_LE(claim, (emz.size() - kEmzHeaderSize + 1) * kEmDeflateMaxRatio);
    struct Case {
        const char* path;
        std::string bytes;
        std::size_t sizeAt;
    };
    const Case cases[] = {
        {"battle/vfx/CMN.vfx.emz", emz, kEmzSizeOffset},
        {"shader/VsUserShader.emz", emz, kEmzSizeOffset},
        {"battle/stage/STG_VIE.emz", gzip, gzip.size() - 4},
        {"ui/anything.emz", emz, kEmzSizeOffset},  // no kind: the process-wide cap
    };
    EmForgetRefusedFiles();
    ::testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        std::string bomb = c.bytes;
        PutLe32(bomb, c.sizeAt, claim);
        Write(c.path, bomb);
        EXPECT_EQ(Load(c.path, kEmFileDetectCompression), "<state -1 error -5>") << c.path;
        EXPECT_EQ(EmFileLoader::GetInstance()->GetError(), kEmFileErrorNoMemory) << c.path;
        EmFileJob job;
        EXPECT_EQ(job.Open(c.path, kEmFileDetectCompression), 0) << c.path;
        EXPECT_EQ(job.GetError(), kEmFileErrorNoMemory) << c.path;
        job.Close();
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("battle\\vfx\\CMN.vfx.emz: it holds 268435457 bytes, over the cap of "
                       "67108864 bytes for its kind (effect bank)"),
              std::string::npos)
        << log;
    // Once per path, however often it is asked for.
    std::size_t reports = 0;
    for (std::size_t at = 0; (at = log.find("CMN.vfx.emz", at)) != std::string::npos; ++at)
        ++reports;
    EXPECT_EQ(reports, 1u) << log;
}

// The cap an owner sets holds exactly, for plain files and containers alike.
TEST_F(EmFileTest, AnExplicitCapAcceptsUpToItsSize) {
    const std::string data = PatternBytes(1000);
    Write("plain.bin", data);
    WriteEmz("packed.emz", data);
    for (const char* path : {"plain.bin", "packed.emz"}) {
        file_->SetSizeCap(1000);
        EXPECT_EQ(Load(path, kEmFileDetectCompression), data) << path;
        file_->SetSizeCap(999);
        EXPECT_EQ(Load(path, kEmFileDetectCompression), "<state -1 error -5>") << path;
        EXPECT_EQ(file_->LoadMemory(path, data.data(), 1000, 0, nullptr, 0), 0) << path;
        file_->SetSizeCap(0);
        EXPECT_EQ(Load(path, kEmFileDetectCompression), data) << path;
    }
}

// Nothing reads a failed file again, so its block goes as soon as the load fails: at the end of
// a synchronous load, and at the failing step of a job that is still open.
TEST_F(EmFileTest, AFailedLoadFreesItsBytesAtOnce) {
    const std::string data(8u << 20, 'q');
    std::string badCrc = AsString(EmPackEmz(data.data(), data.size()));
    badCrc[kEmzCrcOffset] ^= 0x01;
    Write("bad_crc.emz", badCrc);
    WriteEmz("warm.emz", "warm up");
    // The process-wide scratch buffer exists from the first container on.
    ASSERT_EQ(Load("warm.emz", kEmFileDetectCompression), "warm up");
    const std::size_t before = Testing::HeapBytesInUse();

    EXPECT_EQ(Load("bad_crc.emz", kEmFileDetectCompression), "<state -1 error -3>");
    EXPECT_LT(Testing::HeapBytesInUse(), before + data.size() / 8);

    EmFileJob job;
    ASSERT_EQ(job.Open("bad_crc.emz", kEmFileDetectCompression), 1);
    while (job.Step(1u << 20, nullptr) == kEmFileStateBusy) {
    }
    EXPECT_EQ(job.GetError(), kEmFileErrorCorrupt);
    EXPECT_LT(Testing::HeapBytesInUse(), before + data.size() / 8);
    job.Close();
}

TEST_F(EmFileTest, FailuresOfOpenAndBuffer) {
    Write("empty.bin", "");
    Write("file.bin", "0123456789");
    EXPECT_EQ(Load("missing.bin", 0), "<state -1 error -6>");
    // Asking the stream for 0 bytes is a failed read without a code.
    EXPECT_EQ(Load("empty.bin", 0), "<state -1 error -1>");
    EXPECT_EQ(file_->Open("file.bin", 0x80000000), 0);
    EXPECT_EQ(file_->GetError(), kEmFileErrorBadMode);
    EXPECT_EQ(file_->Load(nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(file_->Load("", 0, nullptr, 0), 0);

    char small[4] = {'k', 'e', 'e', 'p'};
    EXPECT_EQ(file_->Load("file.bin", 0, small, sizeof(small)), 0);
    EXPECT_EQ(file_->GetError(), kEmFileErrorNoMemory);
    EXPECT_EQ(std::string(small, 4), "keep");
    char exact[10];
    ASSERT_EQ(file_->Load("file.bin", 0, exact, sizeof(exact)), 1);
    EXPECT_EQ(file_->GetData(), exact);
    EXPECT_EQ(std::string(exact, 10), "0123456789");
}

TEST_F(EmFileTest, QuietLoadsLeaveTheLastErrorAlone) {
    EmFileLoader* loader = EmFileLoader::GetInstance();
    EXPECT_EQ(file_->Load("missing.bin", kEmFileQuiet, nullptr, 0), 0);
    EXPECT_FALSE(loader->HasError());
    EXPECT_EQ(file_->Load("missing.bin", 0, nullptr, 0), 0);
    EXPECT_EQ(loader->GetError(), kEmFileErrorRefused);
    EXPECT_EQ(loader->GetErrorPath(), "missing.bin");
}

TEST_F(EmFileTest, SizeIsKnownFromReadyOnAndSaveWritesTheBytes) {
    const std::string data = PatternBytes(3000);
    WriteEmz("packed.emz", data);
    ASSERT_EQ(file_->Open("packed.emz", kEmFileDetectCompression), 1);
    EXPECT_EQ(file_->GetState(), kEmFileStateOpened);
    EXPECT_EQ(file_->GetSize(), -1);
    EXPECT_EQ(file_->GetData(), nullptr);
    file_->Close();

    EmFileJob job;
    ASSERT_EQ(job.Open("packed.emz", kEmFileDetectCompression), 1);
    EXPECT_EQ(job.GetState(), kEmFileStateReady);
    EXPECT_EQ(job.GetSize(), static_cast<int>(data.size()));  // the uncompressed size
    EXPECT_EQ(job.GetReferenceCount(), 1);
    std::uint32_t processed = 0;
    while (job.Step(1000, &processed) == kEmFileStateBusy || job.GetState() == kEmFileStateReady) {
        EXPECT_LE(processed, 1000u);
    }
    ASSERT_EQ(job.GetState(), kEmFileStateComplete);
    EXPECT_EQ(std::string(static_cast<const char*>(job.GetData()), data.size()), data);
    job.Close();
    EXPECT_EQ(job.GetState(), kEmFileStateIdle);

    ASSERT_EQ(file_->Save("saved.bin", data.data(), static_cast<std::uint32_t>(data.size())), 1);
    EXPECT_EQ(Read("saved.bin"), data);
    EXPECT_EQ(Load("saved.bin", 0), data);
}

// A write creates its file empty, so a save the signature rules refuse must be refused before
// anything is opened: the guarded file keeps every byte, and a signed one still loads.
TEST_F(EmFileTest, SavesTheSignatureRulesRefuseLeaveTheFileByteIdentical) {
    const EmAssetKeyPair key = EmGenerateAssetKeyPair();
    EmSetAssetPublicKey(key.publicKeyHex.c_str());
    const std::string signedPath = "resource\\battle\\chara\\BEZ\\BEZ.bac";
    const std::string original = "signed action data of the fighter";
    EmAssetSignList::SetForTesting(
        {{signedPath, "0", EmSignAssetBytes(key.privateKeyHex, original.data(), original.size())}});
    const struct {
        const char* what;
        std::string path;  // as saved
        std::string host;  // the file on disk
    } cases[] = {
        {"must-be-signed file", signedPath, "resource/battle/chara/BEZ/BEZ.bac"},
        {"another spelling of it", "Resource/battle/./chara/BEZ/BEZ.bac",
         "resource/battle/chara/BEZ/BEZ.bac"},
        {"refused copy", "patch\\battle\\regulation\\latest\\BEZ\\BEZ.bcm",
         "patch/battle/regulation/latest/BEZ/BEZ.bcm"},
        {"user-title set-up file", "dlc\\04_rd2\\ui\\user_title\\setup.dat",
         "dlc/04_rd2/ui/user_title/setup.dat"},
    };
    const std::string tampered = "tampered";
    for (const auto& c : cases) {
        Write(c.host, original);
        EmFileLoader::GetInstance()->ClearError();
        EXPECT_EQ(file_->Save(c.path.c_str(), tampered.data(),
                              static_cast<std::uint32_t>(tampered.size())),
                  0)
            << c.what;
        EXPECT_EQ(file_->GetError(), kEmFileErrorRefused) << c.what;
        EXPECT_EQ(EmFileLoader::GetInstance()->GetError(), kEmFileErrorRefused) << c.what;
        EXPECT_EQ(Read(c.host), original) << c.what;
    }
    EXPECT_EQ(Load(signedPath.c_str(), 0), original);
    // Files the rules do not guard are saved as before.
    ASSERT_EQ(file_->Save("resource\\battle\\chara\\BEZ\\notes.txt", tampered.data(),
                          static_cast<std::uint32_t>(tampered.size())),
              1);
    EXPECT_EQ(Read("resource/battle/chara/BEZ/notes.txt"), tampered);
}

TEST_F(EmFileTest, ExistsAndResolve) {
    Write("here.bin", "x");
    char resolved[kEmFilePathSize] = {};
    EXPECT_TRUE(EmFileExists("here.bin"));
    EXPECT_FALSE(EmFileExists("gone.bin"));
    EXPECT_TRUE(EmResolveFilePath("here.bin", resolved));
    EXPECT_STREQ(resolved, "here.bin");
    EXPECT_TRUE(EmFileExistsNoSearch("here.bin"));
    EXPECT_FALSE(EmResolveFilePathNoSearch("gone.bin", resolved));
}

}  // namespace
}  // namespace Prelk::Eva
