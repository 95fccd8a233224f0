// The battle resource manager, whose "Battle Resource" thread steps every registered battle
// resource until it is built and deletes the resources their owners released. The main thread
// queues add and remove commands; the thread alone owns the active, failed and done lists.
//
// The thread sleeps when nothing it holds can move: a failed resource leaves the active list
// (and is reported), a resource whose file has arrived but whose build is not allowed yet waits
// without spinning until EnableBuild or a new command wakes the thread, and resources that wait
// for their files sleep until a file's arrival or failure wakes it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <vector>

namespace Prelk::Eva {
class EmThread;
struct EmThreadRunRecord;
}  // namespace Prelk::Eva

namespace Prelk::Game::Battle {

class BaseResource;

// A resource that failed, as the thread reported it.
struct ResourceFailure {
    std::string path;
    int32_t error = 0;
    std::string text;
};

class ResourceManager {
public:
    static ResourceManager* GetInstance();

    // Starts the thread once; 1 in every case.
    int32_t Initialize();
    // Stops the thread, carries out the queued commands here, deletes every resource still
    // held and empties the texture cache.
    void Finalize();
    // Both ignored before Initialize, after Finalize and for null.
    void Add(BaseResource* resource);
    void Remove(BaseResource* resource);
    void Wake();
    // Wake for a file that has arrived or failed, from the file thread: does nothing once the
    // manager itself is gone (a file finishing while the program ends).
    static void WakeForFile();

    bool IsStarted() const;
    // Blocks until the thread has nothing it can do: no command is queued and every resource it
    // holds is built, failed or waiting for its build flag; meanwhile it wakes the file loader,
    // so files of more than one pass arrive without a frame end. Returns at once when not started.
    void WaitIdle();
    // Inspection (stable once WaitIdle returned).
    int32_t GetActiveCount() const;
    int32_t GetFailedCount() const;
    int32_t GetDoneCount() const;
    // The failures reported since the last call.
    std::vector<ResourceFailure> TakeFailures();

    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

private:
    ResourceManager();
    ~ResourceManager();

    struct Command {
        int32_t operation = 0;  // 0 add, 1 remove
        BaseResource* resource = nullptr;
    };

    int32_t Run(Eva::EmThreadRunRecord* record);
    // Carries out the commands; true when there were any.
    bool Execute(std::vector<Command>& commands);
    void Step();
    void Publish();
    void DeleteAll();

    mutable std::mutex lock_;
    std::condition_variable idle_;
    std::vector<Command> queue_;
    bool wakePending_ = false;
    bool busy_ = false;
    bool initialized_ = false;
    Eva::EmThread* thread_ = nullptr;
    std::vector<ResourceFailure> failures_;
    int32_t activeCount_ = 0;
    int32_t failedCount_ = 0;
    int32_t doneCount_ = 0;

    // Owned by the thread (and by Finalize once the thread has ended).
    std::list<BaseResource*> active_;
    std::list<BaseResource*> failed_;
    std::list<BaseResource*> done_;
};

}  // namespace Prelk::Game::Battle
