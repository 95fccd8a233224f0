// The battle resource manager and its resources: every kind reaching the built state on the
// "Battle Resource" thread, the build flag, failures that leave the active list and let the
// thread sleep, removal before arrival, the shared texture lists, and start and stop.
#include "battle/resource/resource_manager.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "battle/resource/battle_resource.h"
#include "battle/resource/resource_test_support.h"
#include "engine/em_file_loader.h"
#include "engine/em_file_test_support.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_material_source.h"
#include "render/assets/em_model.h"
#include "render/assets/em_texture_list.h"
#include "render/assets/em_texture_test_support.h"

namespace Prelk::Game::Battle {
namespace {

using Testing::FakeFileSystem;

// Makes the smallest file of a kind: a bare header with version 1 and the given count, and nothing
// behind it. A count of 3 under "#EMO" is enough for a model that reports three parts.
std::string LeastFile(const char* signature, uint32_t count = 1) {
    Eva::EmLeastHeader header{};
    // Copies four bytes without the terminator, so the signature must hold at least four
    // characters.
    std::memcpy(header.signature, signature, 4);
    header.version = 1;
    header.count = count;
    // The length is given explicitly because the header contains zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

// A material library of `count` materials (their programs need not exist).
std::string MaterialLibrary(int32_t count) {
    Eva::EmMaterialSource source;
    for (int32_t i = 0; i < count; ++i) {
        source.TakeDirective({"material", "M" + std::to_string(i), "Model"}, nullptr);
        source.TakeDirective({"material_flag", "AlphaBlend"}, nullptr);
    }
    return source.Write();
}

// Records the name of the thread that steps it, then counts as built.
class NamingResource final : public BaseResource {
public:
    // Runs on whichever thread steps the resource. Reaching the built state in the first step
    // takes it off the active list, so the name is written once and can be read after WaitIdle.
    void Update() override {
        char name[32] = {};
        // Linux limits a thread name to 15 characters plus the terminator; "Battle Resource" has
        // exactly 15, so it comes back whole.
        pthread_getname_np(pthread_self(), name, sizeof name);
        threadName = name;
        SetState(kResourceBuilt);
    }
    std::string threadName;
};

// Gives each test a running manager and an in-memory file table. The table is a member, so it
// outlives TearDown: resources that Finalize still has to delete can give back their fake files.
class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Manager()->Initialize(), 1); }
    void TearDown() override { Manager()->Finalize(); }
    static ResourceManager* Manager() { return ResourceManager::GetInstance(); }
    static void Settle() { Manager()->WaitIdle(); }
    FakeFileSystem files_;
};

TEST_F(ResourceManagerTest, EveryKindIsBuiltOnTheResourceThread) {
    files_.Add("a.emo", LeastFile("#EMO", 3));
    files_.Add("a.emm", MaterialLibrary(2));
    files_.Add("a.ema", LeastFile("#EMA"));
    auto* naming = new NamingResource();
    auto* model = ObjectResource::Create("a.emo");
    auto* material = MaterialResource::Create("a.emm");
    auto* animation = FileResource<char>::Create("a.ema");
    // The file has already arrived, yet the state moves only when the manager's thread steps the
    // resource, and it has not been added so far.
    EXPECT_EQ(model->GetState(), kResourceLoading);
    // Allowed before Add, so WaitIdle runs through to the built state instead of stopping at
    // loaded. The 9 is handed on to the model and read back below.
    model->EnableBuild(9);
    material->EnableBuild(0);
    // The casts give the braced list a single element type, which the range loop needs to deduce
    // it.
    for (BaseResource* r :
         {static_cast<BaseResource*>(naming), static_cast<BaseResource*>(model),
          static_cast<BaseResource*>(material), static_cast<BaseResource*>(animation)})
        Manager()->Add(r);
    Settle();
    EXPECT_EQ(naming->GetState(), kResourceBuilt);
    EXPECT_EQ(naming->threadName, "Battle Resource");
    ASSERT_EQ(model->GetState(), kResourceBuilt);
    ASSERT_NE(model->GetModel(), nullptr);
    EXPECT_EQ(model->GetModel()->GetPartCount(), 3u);
    EXPECT_EQ(model->GetModel()->GetParameter(), 9);
    ASSERT_EQ(material->GetState(), kResourceBuilt);
    EXPECT_EQ(material->GetMaterialSet()->GetMaterialCount(), 2u);
    // A file resource needs no build flag.
    EXPECT_EQ(animation->GetState(), kResourceBuilt);
    EXPECT_EQ(animation->GetSize(), sizeof(Eva::EmLeastHeader));
    EXPECT_EQ(animation->GetPath(), "a.ema");
    EXPECT_EQ(Manager()->GetDoneCount(), 4);
    EXPECT_EQ(Manager()->GetActiveCount(), 0);
    // Release only asks for the deletion, which the thread carries out, so the pointers must not
    // be used after this loop.
    for (BaseResource* r :
         {static_cast<BaseResource*>(naming), static_cast<BaseResource*>(model),
          static_cast<BaseResource*>(material), static_cast<BaseResource*>(animation)})
        r->Release();
    Settle();
    EXPECT_EQ(Manager()->GetDoneCount(), 0);
    // The fake file belongs to the file table and merely counts its releases, so it can still be
    // examined once the model is gone. One release means the request was neither leaked nor given
    // back twice.
    EXPECT_EQ(files_.Find("a.emo")->releases.load(), 1);
}

TEST_F(ResourceManagerTest, BuildWaitsForItsFlagWithoutKeepingTheThreadBusy) {
    files_.Add("b.emo", LeastFile("#EMO"));
    auto* model = ObjectResource::Create("b.emo");
    Manager()->Add(model);
    Settle();  // returns although the model is not built: the thread has gone to sleep
    // Loaded means that the file is there but the build is not allowed yet. Such a resource stays
    // on the active list, yet counts as idle for WaitIdle.
    EXPECT_EQ(model->GetState(), kResourceLoaded);
    EXPECT_EQ(Manager()->GetActiveCount(), 1);
    model->EnableBuild(4);  // wakes the thread
    Settle();
    EXPECT_EQ(model->GetState(), kResourceBuilt);
    EXPECT_EQ(model->GetBuildParameter(), 4);
    // No wait is needed here: Finalize in TearDown carries out commands that are still queued.
    model->Release();
}

TEST_F(ResourceManagerTest, FailuresLeaveTheActiveListWithTheirCodeAndAreReported) {
    struct Case {
        const char* name;
        const char* path;
        int fileError;  // 0: the file arrives with `bytes`
        std::string bytes;
        bool request;  // false: no file entry, so no request can be made
        int32_t error;
    };
    // A file error reaches the resource unchanged, as -7 does here. Bytes that arrive but carry
    // another signature, or stop after ten bytes, give the bad-file code, and a request that could
    // not be made gives -1.
    const Case cases[] = {
        {"read error", "c.emo", -7, "", true, -7},
        {"not a model", "d.emo", 0, LeastFile("#EMM"), true, kResourceErrorBadFile},
        {"cut short", "e.emo", 0, LeastFile("#EMO").substr(0, 10), true, kResourceErrorBadFile},
        {"no request", "f.emo", 0, "", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaving out the entry is what makes the last case fail: the opener returns null for a
        // path it does not know when no default maker is set.
        if (c.request) {
            Testing::FakeFile* file = files_.Add(c.path);
            if (c.fileError != 0)
                file->FailWith(c.fileError);
            else
                file->Arrive(c.bytes);
        }
        auto* model = ObjectResource::Create(c.path);
        model->EnableBuild(0);
        Manager()->Add(model);
        Settle();  // the failed resource does not keep the thread spinning
        EXPECT_EQ(model->GetState(), kResourceFailed);
        EXPECT_EQ(model->GetError(), c.error);
        EXPECT_NE(model->GetErrorText().find(c.path), std::string::npos) << model->GetErrorText();
        EXPECT_EQ(Manager()->GetActiveCount(), 0);
        // The count is 1 in each round because the round before released its resource and waited
        // until the failed list was empty.
        EXPECT_EQ(Manager()->GetFailedCount(), 1);
        // Takes the reports away as well, so the next round finds just its own failure.
        const auto failures = Manager()->TakeFailures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].path, c.path);
        EXPECT_EQ(failures[0].error, c.error);
        model->Release();
        Settle();
        EXPECT_EQ(Manager()->GetFailedCount(), 0);
    }
}

// The release has to come before the wait. A resource whose file is pending is not idle, so
// waiting first would block for good on a file that never arrives.
TEST_F(ResourceManagerTest, RemovedBeforeArrivalIsDeletedAndNeverBuilt) {
    Testing::FakeFile* file = files_.Add("g.emo");  // stays pending
    auto* model = ObjectResource::Create("g.emo");
    model->EnableBuild(0);
    Manager()->Add(model);
    // The thread may find the add and the remove in one batch or in two; the expectations below
    // hold either way.
    model->Release();
    Settle();
    EXPECT_EQ(file->releases.load(), 1);
    EXPECT_EQ(Manager()->GetActiveCount(), 0);
    EXPECT_EQ(Manager()->GetDoneCount(), 0);
}

// Counts its steps and tells when it has been stepped.
class CountingResource final : public FileRequestResource {
public:
    // Makes the file request at once, so the path needs its entry before the resource is
    // constructed.
    explicit CountingResource(const char* path) { Request(path, kBattleFileFlags); }
    // Polls only while loading and never builds, so a successful file leaves it at loaded for
    // good. WaitIdle accepts that state as waiting for the build flag.
    void Update() override {
        if (GetState() == kResourceLoading) Poll();
        // Counting comes after the poll, so a test that sees the new count also knows that this
        // step's poll is over. The lock is needed because the manager's thread writes the count
        // and the test reads it.
        std::lock_guard<std::mutex> hold(lock_);
        ++updates_;
        stepped_.notify_all();
    }
    void WaitForUpdates(int count) {
        std::unique_lock<std::mutex> hold(lock_);
        // The condition is checked before sleeping, so a step made before the call is not missed.
        stepped_.wait(hold, [&] { return updates_ >= count; });
    }
    int Updates() {
        std::lock_guard<std::mutex> hold(lock_);
        return updates_;
    }

private:
    std::mutex lock_;
    std::condition_variable stepped_;
    int updates_ = 0;
};

TEST_F(ResourceManagerTest, AResourceWaitingForItsFileSleepsUntilTheFileWakesTheThread) {
    struct Case {
        const char* path;
        bool arrives;  // else the file fails
        int32_t state;
    };
    const Case cases[] = {{"w1.ema", true, kResourceLoaded}, {"w2.ema", false, kResourceFailed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Testing::FakeFile* file = files_.Add(c.path);  // pending
        auto* resource = new CountingResource(c.path);
        Manager()->Add(resource);
        // Holds the file back until the first step is over. Otherwise it could arrive beforehand,
        // a single step would do, and the lower bound of two would fail.
        resource->WaitForUpdates(1);
        // The thread now sleeps: a spinning thread would step the resource again and again.
        EXPECT_EQ(resource->GetState(), kResourceLoading);
        if (c.arrives)
            file->Arrive(LeastFile("#EMA"));
        else
            file->FailWith(-7);
        Settle();
        EXPECT_EQ(resource->GetState(), c.state);
        // One step before the file came and one after (a stray wake may add one).
        EXPECT_LE(resource->Updates(), 3);
        EXPECT_GE(resource->Updates(), 2);
        Manager()->TakeFailures();
        resource->Release();
        Settle();
    }
}

// A file larger than the loader reads in one wake: a caller waiting for the thread to be idle
// gets no frame end to wake the loader again, and must not wait forever.
class ResourceManagerFileTest : public Eva::Testing::FileFixture {
protected:
    void SetUp() override {
        FileFixture::SetUp();
        Eva::EmFileLoaderSettings settings;
        // With 256 bytes per pass, the 64 KiB file below needs 65536 / 256 = 256 passes.
        settings.bytesPerPass = 256;
        Eva::EmFileLoader::Initialize(&settings);
        ASSERT_TRUE(Eva::EmFileLoader::GetInstance()->IsInitialized());
        ASSERT_EQ(ResourceManager::GetInstance()->Initialize(), 1);
    }
    void TearDown() override {
        // Stops in the reverse order of SetUp, so the manager's thread and the resources it holds
        // are gone before the loader shuts down.
        ResourceManager::GetInstance()->Finalize();
        Eva::EmFileLoader::Shutdown();
        FileFixture::TearDown();
    }
};

TEST_F(ResourceManagerFileTest, WaitIdleLastsUntilAFileOfManyPassesHasArrived) {
    Write("big.ema", std::string(64 * 1024, 'x'));
    auto* resource = new CountingResource("big.ema");
    ResourceManager::GetInstance()->Add(resource);
    // WaitIdle has no time limit of its own. Running it on a second thread and waiting on a future
    // lets the test report a hang after 30 seconds.
    std::promise<void> idle;
    std::future<void> waited = idle.get_future();
    std::thread waiter([&] {
        ResourceManager::GetInstance()->WaitIdle();
        idle.set_value();
    });
    if (waited.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "WaitIdle never returned: the file stopped after its first pass";
        ResourceManager::GetInstance()->Finalize();  // lets the waiter go
    }
    waiter.join();
    EXPECT_EQ(resource->GetState(), kResourceLoaded);
    resource->Release();
}

TEST_F(ResourceManagerTest, StartAndStopRules) {
    EXPECT_EQ(Manager()->Initialize(), 1);  // a second start keeps the one thread
    EXPECT_TRUE(Manager()->IsStarted());
    files_.Add("h.ema", LeastFile("#EMA"));
    auto* held = FileResource<char>::Create("h.ema");
    Manager()->Add(held);
    Settle();
    EXPECT_EQ(held->GetState(), kResourceBuilt);
    // Finalize deletes what is still held; afterwards Add is ignored.
    Manager()->Finalize();
    EXPECT_FALSE(Manager()->IsStarted());
    EXPECT_EQ(files_.Find("h.ema")->releases.load(), 1);
    // The second request gets the same fake file, which has already arrived, so only the missing
    // thread can keep this resource at loading.
    auto* late = FileResource<char>::Create("h.ema");
    Manager()->Add(late);
    Manager()->Remove(late);
    Manager()->Add(nullptr);
    // Returns at once because the manager is stopped.
    Manager()->WaitIdle();
    EXPECT_EQ(late->GetState(), kResourceLoading);  // nobody steps it
    // Add ignored the resource, so it still belongs to the test, which deletes it directly.
    delete late;
    // The manager can be started again after a stop, and TearDown then has a running one to
    // finalize.
    ASSERT_EQ(Manager()->Initialize(), 1);
}

// Starts the manager after the texture device and stops it first, because Finalize also deletes
// held resources and empties the texture cache.
class TextureResourceTest : public Eva::Testing::TextureDeviceTest {
protected:
    void SetUp() override {
        Eva::Testing::TextureDeviceTest::SetUp();
        ASSERT_EQ(ResourceManager::GetInstance()->Initialize(), 1);
    }
    void TearDown() override {
        ResourceManager::GetInstance()->Finalize();
        Eva::Testing::TextureDeviceTest::TearDown();
    }
    FakeFileSystem files_;
};

TEST_F(TextureResourceTest, OnePathSharesOneListUntilTheLastRelease) {
    ResourceManager* manager = ResourceManager::GetInstance();
    files_.Add("x.emb", Eva::Testing::MakeBundle({Eva::Testing::MakeDds(4, 4)}));
    auto* first = TextureResource::Create("x.emb");
    auto* second = TextureResource::Create("x.emb");
    first->EnableBuild(0);
    second->EnableBuild(0);
    manager->Add(first);
    manager->Add(second);
    manager->WaitIdle();
    ASSERT_EQ(first->GetState(), kResourceBuilt);
    ASSERT_EQ(second->GetState(), kResourceBuilt);
    ASSERT_NE(first->GetTextureList(), nullptr);
    // Compares the pointers: both resources must hold the very same list, not two equal ones. The
    // use count of 2 below stands for these two holders.
    EXPECT_EQ(first->GetTextureList(), second->GetTextureList());
    EXPECT_EQ(first->GetTextureList()->GetCount(), 1);
    EXPECT_EQ(TextureCache::GetUseCount("x.emb"), 2);
    first->Release();
    // The use count falls only when the thread has deleted the resource, so it is read after the
    // wait.
    manager->WaitIdle();
    EXPECT_EQ(TextureCache::GetUseCount("x.emb"), 1);
    // The shared list must survive the first holder, with its one texture intact.
    EXPECT_EQ(second->GetTextureList()->GetCount(), 1);
    second->Release();
    manager->WaitIdle();
    EXPECT_EQ(TextureCache::GetUseCount("x.emb"), 0);
}

TEST_F(TextureResourceTest, BytesThatAreNoBundleFail) {
    ResourceManager* manager = ResourceManager::GetInstance();
    files_.Add("y.emb", std::string("not a bundle at all"));
    auto* texture = TextureResource::Create("y.emb");
    texture->EnableBuild(0);
    manager->Add(texture);
    manager->WaitIdle();
    EXPECT_EQ(texture->GetState(), kResourceFailed);
    EXPECT_NE(texture->GetError(), 0);
    // A failed build must leave no entry in use, or the cache would keep counting a holder that
    // has no list.
    EXPECT_EQ(TextureCache::GetUseCount("y.emb"), 0);
    texture->Release();
}

}  // namespace
}  // namespace Prelk::Game::Battle
