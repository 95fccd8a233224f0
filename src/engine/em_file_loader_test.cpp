/*
 * Runs the file loader end to end: a test writes files, queues requests from its own thread, then
 * steps the file thread one pass at a time and checks states, data, errors and pool counts.
 * Requests and releases are only queued by the caller; they take effect in a later pass, so nearly
 * every check stands behind a Pass(). Completion callbacks run on the file thread and land in the
 * fixture's recorder. The loader is a singleton, brought up and shut down around each test. Pool
 * sizes and the pass budget are fixed in SetUp, and several tests compute their file sizes and
 * expected counts from them.
 */
#include "engine/em_file_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/em_emz.h"
#include "engine/em_file_size_caps.h"
#include "engine/em_file_test_support.h"

namespace Prelk::Eva {
namespace {

using Testing::PatternBytes;

// The byte budget of one pass, 2 MiB or 2,097,152 bytes. Files below it can complete in a single
// Pass(); the budget tests size theirs as multiples of it.
constexpr std::uint32_t kPass = 0x200000;

// Records completions; the callbacks run on the file thread.
struct Recorder {
    // Guards the pushes made on the file thread. The tests read the vectors without it, after
    // Pass() has returned.
    std::mutex lock;
    std::vector<std::string> completed;
    // Parallel to `completed`: index i of both belongs to the same completion. The state is the
    // one seen inside the callback.
    std::vector<int> states;
    void OnComplete(EmFileRequest* request) {
        std::lock_guard<std::mutex> hold(lock);
        completed.push_back(request->GetPath());
        states.push_back(request->GetState());
    }
};

class EmFileLoaderTest : public Testing::FileFixture {
protected:
    // The counts matter to the tests: the pool test expects exactly 8 requests to fit, and has 16
    // commands so that requests run out first.
    void SetUp() override {
        FileFixture::SetUp();
        EmFileLoaderSettings settings;
        settings.jobCount = 8;
        settings.requestCount = 8;
        settings.commandCount = 16;
        settings.bytesPerPass = kPass;
        EmFileLoader::Initialize(&settings);
        loader_ = EmFileLoader::GetInstance();
        ASSERT_TRUE(loader_->IsInitialized());
        // Starts with no recorded error, so that GetError() and GetErrorPath() show only what the
        // test itself caused.
        loader_->ClearError();
    }
    // Undoes SetUp in reverse order. The recorder is a member and so still exists during Shutdown,
    // when callbacks of unreleased requests may still point at it.
    void TearDown() override {
        EmFileLoader::Shutdown();
        FileFixture::TearDown();
    }

    // One Wake, returning once the file thread has finished the pass it started.
    void Pass() {
        // The count has to be read before Wake(). Read afterwards, it could already include the
        // new pass, and the wait would be for another one that nobody starts.
        const std::uint64_t before = loader_->GetPassCount();
        loader_->Wake();
        loader_->WaitForPasses(before + 1);
    }

    // The caller does not delete the result: RequestRead takes ownership of it, even when it
    // returns no request.
    FileCallbackBase* Callback() {
        return new FileCallback<Recorder>(&recorder_, &Recorder::OnComplete);
    }

    // Builds the string from pointer and size, so zero bytes in the data do not cut it short.
    static std::string Data(EmFileRequest* request) {
        return std::string(static_cast<const char*>(request->GetData()), request->GetSize());
    }

    // One instance for the whole test; the ownership test goes on using this pointer across a
    // Shutdown and a new Initialize.
    EmFileLoader* loader_ = nullptr;
    Recorder recorder_;
};

// Three files of 300,000 bytes make 900,000 in all, well under the budget, so one pass must
// complete them.
TEST_F(EmFileLoaderTest, ServesPlainEmzAndGzipRequestsThroughTheThread) {
    const std::string data = PatternBytes(300000);
    Write("plain.bin", data);
    WriteEmz("packed.emz", data);
    WriteGzip("packed.gz", data);
    EmFileRequest* plain = loader_->RequestRead("plain.bin", 0, nullptr, 0, Callback());
    EmFileRequest* emz =
        loader_->RequestRead("packed.emz", kEmFileDetectCompression, nullptr, 0, Callback());
    EmFileRequest* gzip =
        loader_->RequestRead("packed.gz", kEmFileDetectCompression, nullptr, 0, Callback());
    ASSERT_TRUE(plain && emz && gzip);
    EXPECT_EQ(plain->GetState(), 0);  // nothing happens before the next Wake
    Pass();
    for (EmFileRequest* r : {plain, emz, gzip}) {
        EXPECT_EQ(r->GetState(), kEmFileStateComplete) << r->GetPath();
        EXPECT_EQ(Data(r), data) << r->GetPath();
    }
    // With no queue class asked for, completions follow the order of the requests, packed or not.
    EXPECT_EQ(recorder_.completed,
              (std::vector<std::string>{"plain.bin", "packed.emz", "packed.gz"}));
    for (EmFileRequest* r : {plain, emz, gzip}) EXPECT_EQ(r->Release(), 1);
    EXPECT_EQ(plain->Release(), 0);  // released once only
    // Release() only queues a command. The requests, jobs and commands are back in their pools
    // once this pass has carried it out.
    Pass();
    EXPECT_EQ(loader_->GetRequestsInUse(), 0);
    EXPECT_EQ(loader_->GetJobsInUse(), 0);
    EXPECT_EQ(loader_->GetCommandsInUse(), 0);
}

TEST_F(EmFileLoaderTest, FailedRequestsCompleteWithTheirErrorOnce) {
    std::string bad = Testing::AsString(EmPackEmz("payload", 7));
    // Flips a single bit of an otherwise valid packed file, which has to end as corrupt rather
    // than be served as plain data.
    bad[4] ^= 0x40;
    Write("bad.emz", bad);
    EmFileRequest* corrupt =
        loader_->RequestRead("bad.emz", kEmFileDetectCompression, nullptr, 0, Callback());
    EmFileRequest* missing =
        loader_->RequestRead("missing.bin", kEmFileQuiet, nullptr, 0, Callback());
    Pass();
    // The extra pass would expose a failure reported twice: the recorder must still hold exactly
    // one entry per request.
    Pass();
    EXPECT_EQ(recorder_.states, (std::vector<int>{kEmFileStateFailed, kEmFileStateFailed}));
    EXPECT_EQ(corrupt->GetError(), kEmFileErrorCorrupt);
    // A missing file ends with the same code as the refused write job further down.
    EXPECT_EQ(missing->GetError(), kEmFileErrorRefused);
    // The quiet request left the last error to the other one.
    EXPECT_EQ(loader_->GetError(), kEmFileErrorCorrupt);
    EXPECT_EQ(loader_->GetErrorPath(), "bad.emz");
    corrupt->Release();
    missing->Release();
}

// Each request carries the largest size its reader takes: the cap of its kind of file unless the
// reader names its own. A request over it fails like any failed load, before any data exists,
// and a request sharing the path does not inherit a job its own cap would refuse.
TEST_F(EmFileLoaderTest, RequestsCarryTheCapOfTheirReader) {
    const std::string data = PatternBytes(4000);
    WriteEmz("battle/vfx/CMN.vfx.emz", data);
    // Incompressible bytes, so that the claim lies within the deflate bound.
    std::string noise(70000, '\0');
    // A small generator with a fixed seed, so each run gets the same bytes. It takes bits 16 to 23
    // because the lowest bits of such a generator repeat after short periods.
    std::uint32_t x = 99;
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    std::string bomb = Testing::AsString(EmPackEmz(noise.data(), noise.size(), 0));
    // One byte over the cap, 67,108,865. At deflate's limit of about 1032 to 1 this takes some
    // 65,000 packed bytes, which the 70,000 bytes of noise exceed, so the claim is believable and
    // only the cap stands against it.
    const std::uint32_t claim = 64 * kEmMiB + 1;  // the effect banks' cap is 64 MiB
    ASSERT_LE(claim, (bomb.size() - kEmzHeaderSize + 1) * kEmDeflateMaxRatio);
    // Overwrites the stated size, lowest byte first: 0x04000001 is stored as 01 00 00 04.
    for (int i = 0; i < 4; ++i) bomb[kEmzSizeOffset + i] = static_cast<char>(claim >> (8 * i));
    Write("battle/vfx/BIG.vfx.emz", bomb);

    EmFileRequest* byKind = loader_->RequestRead("battle/vfx/BIG.vfx.emz",
                                                 kEmFileDetectCompression, nullptr, 0, Callback());
    EmFileRequest* fits = loader_->RequestRead(
        "battle/vfx/CMN.vfx.emz", kEmFileDetectCompression | kEmFileShare, nullptr, 0, nullptr);
    ASSERT_TRUE(byKind && fits);
    // The cap is already settled when RequestRead returns, before any pass has run.
    EXPECT_EQ(byKind->GetSizeCap(), 64 * kEmMiB);
    Pass();
    Pass();
    EXPECT_EQ(byKind->GetState(), kEmFileStateFailed);
    // Going over the cap is reported as running out of memory, and the data pointer stays null.
    EXPECT_EQ(byKind->GetError(), kEmFileErrorNoMemory);
    EXPECT_EQ(byKind->GetData(), nullptr);
    // Only the oversized request was given a callback, hence a single entry.
    EXPECT_EQ(recorder_.states, std::vector<int>{kEmFileStateFailed});
    EXPECT_EQ(Data(fits), data);

    // Asks for the path `fits` has already loaded, also shared, but with a cap one byte below its
    // 4,000 bytes. Joining that job would hand over data larger than this reader takes, so it must
    // get a job of its own and fail there.
    EmFileRequest* tight =
        loader_->RequestRead("battle/vfx/CMN.vfx.emz", kEmFileDetectCompression | kEmFileShare,
                             nullptr, 0, nullptr, 3999);
    ASSERT_NE(tight, nullptr);
    EXPECT_EQ(tight->GetSizeCap(), 3999u);
    Pass();
    Pass();
    EXPECT_NE(tight->GetJob(), fits->GetJob());
    EXPECT_EQ(tight->GetError(), kEmFileErrorNoMemory);
    for (EmFileRequest* request : {byKind, fits, tight}) request->Release();
    Pass();
}

// The file holds 10,486,760 bytes: five full budgets and 1,000 bytes more, which makes six passes.
// The packed copy must take six as well, whatever its size on disk.
TEST_F(EmFileLoaderTest, PassesStayWithinTheirBudget) {
    const std::string data = PatternBytes(5 * kPass + 1000);
    Write("big.bin", data);
    WriteEmz("big.emz", data);
    for (const char* path : {"big.bin", "big.emz"}) {
        EmFileRequest* r =
            loader_->RequestRead(path, kEmFileDetectCompression, nullptr, 0, nullptr);
        ASSERT_NE(r, nullptr);
        std::uint32_t lastDone = 0;
        int passes = 0;
        // The limit of 20 turns a load that never completes into a failed check instead of an
        // endless loop.
        while (r->GetState() != kEmFileStateComplete && passes < 20) {
            Pass();
            ++passes;
            // The job can still be asked after the last pass because the request holding it has
            // not been released.
            const std::uint32_t done = r->GetJob()->GetDone();
            EXPECT_LE(done - lastDone, kPass) << path << " pass " << passes;
            lastDone = done;
        }
        EXPECT_EQ(passes, 6) << path;
        EXPECT_EQ(Data(r), data) << path;
        r->Release();
        Pass();
    }
}

// The frame end wakes the file thread only while it has work: a queued command or a request on
// the active list, through its whole read, until it completes; releasing it queues work again.
TEST_F(EmFileLoaderTest, HasWorkFromTheRequestUntilItsCompletionAndRelease) {
    // Two budgets and 10 bytes, so the first pass cannot finish the file and the busy state
    // between passes can be seen.
    const std::string data = PatternBytes(2 * kPass + 10);
    Write("two.bin", data);
    // Like Pass(), but through WakeIfBusy(). HasWork() is asserted first because an idle loader
    // would not be woken, and the wait would then never end.
    const auto wakeIfBusy = [this] {
        const std::uint64_t before = loader_->GetPassCount();
        ASSERT_TRUE(loader_->HasWork());
        loader_->WakeIfBusy();
        loader_->WaitForPasses(before + 1);
    };
    EXPECT_FALSE(loader_->HasWork());
    EmFileRequest* r = loader_->RequestRead("two.bin", 0, nullptr, 0, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(loader_->HasWork());  // its command waits for a pass
    wakeIfBusy();
    EXPECT_NE(r->GetState(), kEmFileStateComplete);
    EXPECT_TRUE(loader_->HasWork());  // still reading
    loader_->SetPaused(1);
    // Uses the unconditional Pass(): while paused, the request makes no progress but stays on the
    // active list, so the loader still counts as busy.
    Pass();
    EXPECT_TRUE(loader_->HasWork());  // held back, not done
    loader_->SetPaused(0);
    for (int i = 0; i < 4 && r->GetState() != kEmFileStateComplete; ++i) wakeIfBusy();
    ASSERT_EQ(r->GetState(), kEmFileStateComplete);
    EXPECT_EQ(Data(r), data);
    EXPECT_FALSE(loader_->HasWork());
    EXPECT_EQ(r->Release(), 1);
    EXPECT_TRUE(loader_->HasWork());  // the release is a command for the thread
    wakeIfBusy();
    EXPECT_FALSE(loader_->HasWork());
    EXPECT_EQ(loader_->GetRequestsInUse(), 0);
}

TEST_F(EmFileLoaderTest, QueueClassesDecideTheOrder) {
    // Each file contains its own name and is tiny, so all seven fit in one pass and only the queue
    // classes can change the order.
    const char* names[] = {"n1", "n2", "u1", "after", "back", "u2", "n3"};
    const std::uint32_t classes[] = {
        kEmFileQueueNormal,     kEmFileQueueNormal, kEmFileQueueUrgent, kEmFileQueueAfterNormal,
        kEmFileQueueBackground, kEmFileQueueUrgent, kEmFileQueueNormal};
    std::vector<EmFileRequest*> requests;
    for (int i = 0; i < 7; ++i) {
        Write(names[i], names[i]);
        requests.push_back(loader_->RequestRead(names[i], classes[i], nullptr, 0, Callback()));
    }
    Pass();
    // Urgent requests go to the front, so the later u2 overtakes u1. Normal ones keep their order,
    // and "after" waits even for n3, which was requested later. Background comes last.
    EXPECT_EQ(recorder_.completed,
              (std::vector<std::string>{"u2", "u1", "n1", "n2", "n3", "after", "back"}));
    for (EmFileRequest* r : requests) r->Release();
}

TEST_F(EmFileLoaderTest, SharedRequestsUseOneJob) {
    Write("Dir/File.bin", "shared bytes");
    EmFileRequest* a = loader_->RequestRead("Dir/File.bin", kEmFileShare, nullptr, 0, nullptr);
    // The same file spelled in other case and with a backslash: sharing must see one path in both.
    EmFileRequest* b = loader_->RequestRead("DIR\\FILE.BIN", kEmFileShare, nullptr, 0, nullptr);
    Pass();
    ASSERT_EQ(a->GetJob(), b->GetJob());
    EXPECT_EQ(a->GetJob()->GetReferenceCount(), 2);
    EXPECT_EQ(loader_->GetJobsInUse(), 1);
    // The job outlives its first request: the pass lowers the count from 2 to 1, and `b` can still
    // read the data. Only the last release frees the job.
    a->Release();
    Pass();
    EXPECT_EQ(b->GetJob()->GetReferenceCount(), 1);
    EXPECT_EQ(Data(b), "shared bytes");
    b->Release();
    Pass();
    EXPECT_EQ(loader_->GetJobsInUse(), 0);
}

TEST_F(EmFileLoaderTest, PauseStopsReadingButNotCommandsAndReleaseSilencesTheCallback) {
    Write("file.bin", "data");
    loader_->SetPaused(1);
    EmFileRequest* kept = loader_->RequestRead("file.bin", 0, nullptr, 0, Callback());
    EmFileRequest* dropped = loader_->RequestRead("file.bin", 0, nullptr, 0, Callback());
    Pass();
    EXPECT_EQ(kept->GetState(), kEmFileStateReady);  // opened by the command, nothing read
    EXPECT_EQ(kept->GetJob()->GetDone(), 0u);
    EXPECT_EQ(loader_->GetCommandsInUse(), 0);
    // The loader's own Release gives the same result as the request's. It is carried out while
    // reading is still paused, so the dropped request never gets to complete.
    EXPECT_EQ(loader_->Release(dropped), 1);
    Pass();
    loader_->SetPaused(0);
    Pass();
    EXPECT_EQ(kept->GetState(), kEmFileStateComplete);
    // Both requests had a callback, yet only the kept one reports.
    EXPECT_EQ(recorder_.completed, (std::vector<std::string>{"file.bin"}));
    EXPECT_EQ(loader_->GetRequestsInUse(), 1);
    kept->Release();
}

TEST_F(EmFileLoaderTest, FlagsPoolsAndWrites) {
    Write("f.bin", "x");
    // GetFlags() shows what the loader kept: nothing of 0x0006, while 0x14000 comes back equal to
    // kEmFileDetectCompression.
    EmFileRequest* r1 = loader_->RequestRead("f.bin", 0x0006, nullptr, 0, nullptr);
    EmFileRequest* r2 = loader_->RequestRead("f.bin", 0x14000, nullptr, 0, nullptr);
    EXPECT_EQ(r1->GetFlags(), 0u);
    EXPECT_EQ(r2->GetFlags(), kEmFileDetectCompression);
    EXPECT_EQ(loader_->RequestRead("", 0, nullptr, 0, nullptr), nullptr);
    std::vector<EmFileRequest*> more;
    // Takes requests until the pool is empty. With r1 and r2 held, 6 of the 8 are left; the
    // refused empty path used none.
    while (EmFileRequest* r = loader_->RequestRead("f.bin", 0, nullptr, 0, nullptr))
        more.push_back(r);
    EXPECT_EQ(more.size(), 6u);
    const int commands = loader_->GetCommandsInUse();
    EXPECT_EQ(loader_->RequestRead("f.bin", 0, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(loader_->GetCommandsInUse(), commands);  // no command taken
    Pass();
    for (EmFileRequest* r : more) r->Release();
    r1->Release();
    r2->Release();
    Pass();

    const std::string text = "written by the file thread";
    EmFileRequest* w =
        loader_->RequestWrite("out.bin", text.data(), static_cast<std::uint32_t>(text.size()), 0);
    ASSERT_NE(w, nullptr);
    Pass();
    EXPECT_EQ(w->GetState(), kEmFileStateComplete);
    // The written bytes can be read back as soon as the request is complete, before its release.
    EXPECT_EQ(Read("out.bin"), text);
    w->Release();
    Pass();
}

// Counts its own deletions.
class CountingCallback final : public FileCallbackBase {
public:
    explicit CountingCallback(std::atomic<int>* deleted) : deleted_(deleted) {}
    // Runs inside RequestRead when no request is made, and otherwise once a release is carried
    // out. The counter is atomic because that can be on either thread.
    ~CountingCallback() override { ++*deleted_; }
    void Invoke(EmFileRequest*) override {}

private:
    // Borrowed: the counter must outlive every callback pointing to it.
    std::atomic<int>* deleted_;
};

// RequestRead owns the callback whatever it returns: every way of getting no request deletes it,
// and a request made deletes it on release.
TEST_F(EmFileLoaderTest, RequestReadOwnsTheCallbackEvenWhenNoRequestIsMade) {
    Write("f.bin", "x");
    // Restarts the loader with tiny pools, so that each shortage is easy to reach: one command
    // slot fails a second request in a row, two request slots fail a third.
    EmFileLoader::Shutdown();
    EmFileLoaderSettings settings;
    settings.jobCount = 2;
    settings.requestCount = 2;
    settings.commandCount = 1;
    EmFileLoader::Initialize(&settings);
    ASSERT_TRUE(loader_->IsInitialized());
    std::atomic<int> deleted{0};
    auto counting = [&] { return new CountingCallback(&deleted); };

    EXPECT_EQ(loader_->RequestRead("", 0, nullptr, 0, counting()), nullptr);
    EXPECT_EQ(loader_->RequestRead(nullptr, 0, nullptr, 0, counting()), nullptr);
    EXPECT_EQ(deleted.load(), 2);
    EmFileRequest* first = loader_->RequestRead("f.bin", 0, nullptr, 0, counting());
    ASSERT_NE(first, nullptr);
    // The command of `first` holds the only slot until a pass takes it.
    EXPECT_EQ(loader_->RequestRead("f.bin", 0, nullptr, 0, counting()), nullptr);  // no command
    EXPECT_EQ(deleted.load(), 3);
    Pass();
    EmFileRequest* second = loader_->RequestRead("f.bin", 0, nullptr, 0, counting());
    ASSERT_NE(second, nullptr);
    Pass();
    // The command slot is free again here, but both requests are still held.
    EXPECT_EQ(loader_->RequestRead("f.bin", 0, nullptr, 0, counting()), nullptr);  // no request
    EXPECT_EQ(deleted.load(), 4);
    // Two releases in a row with a single command slot: both must take effect by the next pass,
    // raising the count from 4 to 6.
    first->Release();
    second->Release();
    Pass();
    EXPECT_EQ(deleted.load(), 6);
    // TearDown calls Shutdown once more, so it has to bear being called twice.
    EmFileLoader::Shutdown();
    EXPECT_EQ(loader_->RequestRead("f.bin", 0, nullptr, 0, counting()), nullptr);  // not running
    EXPECT_EQ(deleted.load(), 7);
}

// A write job the signature rules refuse fails before its file is opened (and so emptied).
TEST_F(EmFileLoaderTest, RefusedWriteJobsLeaveTheGuardedFileAsItWas) {
    const std::string refused = "patch/battle/regulation/latest/BEZ/BEZ.bac";
    Write(refused, "action data");
    const std::string text = "tampered";
    EmFileRequest* w = loader_->RequestWrite(refused.c_str(), text.data(),
                                             static_cast<std::uint32_t>(text.size()), 0);
    // The refusal does not show in the return value: a request is made as usual and fails when a
    // pass runs its job.
    ASSERT_NE(w, nullptr);
    Pass();
    EXPECT_EQ(w->GetState(), kEmFileStateFailed);
    EXPECT_EQ(w->GetError(), kEmFileErrorRefused);
    EXPECT_EQ(Read(refused), "action data");
    w->Release();
    Pass();
}

// The usual owner: copies the data in its callback and releases the request right there.
struct SelfReleasing {
    std::string copy;
    void OnComplete(EmFileRequest* request) {
        // Copies before releasing, since the data belongs to the request and may not be used after
        // it is given up.
        copy.assign(static_cast<const char*>(request->GetData()), request->GetSize());
        EXPECT_EQ(request->Release(), 1);
    }
};

TEST_F(EmFileLoaderTest, ACallbackMayReleaseItsOwnRequest) {
    Write("file.bin", "payload");
    SelfReleasing owner;
    // The pointer is only compared with null and not kept: by the time the pass ends, the callback
    // has already released the request.
    ASSERT_NE(
        loader_->RequestRead("file.bin", 0, nullptr, 0,
                             new FileCallback<SelfReleasing>(&owner, &SelfReleasing::OnComplete)),
        nullptr);
    Pass();
    EXPECT_EQ(owner.copy, "payload");
    // Gives the release made inside the first pass a pass of its own before the pools are counted.
    Pass();
    EXPECT_EQ(loader_->GetRequestsInUse(), 0);
    EXPECT_EQ(loader_->GetJobsInUse(), 0);
}

// The text is exactly 16 bytes and fills the buffer with no room for a terminator, so the
// comparison states the length. GetData() must return the caller's own pointer.
TEST_F(EmFileLoaderTest, CallerBufferReceivesTheData) {
    WriteEmz("packed.emz", "sixteen bytes!!!");
    char buffer[16] = {};
    EmFileRequest* r = loader_->RequestRead("packed.emz", kEmFileDetectCompression, buffer,
                                            sizeof(buffer), nullptr);
    Pass();
    EXPECT_EQ(r->GetData(), buffer);
    EXPECT_EQ(std::string(buffer, 16), "sixteen bytes!!!");
    r->Release();
    Pass();
}

}  // namespace
}  // namespace Prelk::Eva
