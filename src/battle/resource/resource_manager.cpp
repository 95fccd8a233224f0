#include "battle/resource/resource_manager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "battle/resource/battle_resource.h"
#include "engine/em_file_loader.h"
#include "engine/em_refused_files.h"
#include "engine/em_thread.h"
#include "platform/thread.h"

namespace Prelk::Game::Battle {

namespace {
// Cleared when the instance is destroyed at the end of the program.
std::atomic<bool> g_instanceAlive{false};
}  // namespace

ResourceManager* ResourceManager::GetInstance() {
    static ResourceManager instance;
    return &instance;
}

ResourceManager::ResourceManager() {
    g_instanceAlive.store(true);
}

ResourceManager::~ResourceManager() {
    g_instanceAlive.store(false);
    Finalize();
}

void ResourceManager::WakeForFile() {
    if (g_instanceAlive.load()) GetInstance()->Wake();
}

int32_t ResourceManager::Initialize() {
    std::unique_lock<std::mutex> hold(lock_);
    if (initialized_) return 1;
    Eva::EmThread* thread = Eva::EmThread::Create(__FILE__, __LINE__);
    if (thread == nullptr) return 1;
    initialized_ = true;
    busy_ = false;
    wakePending_ = false;
    hold.unlock();
    Eva::EmThreadDesc desc;
    desc.flags = Eva::kEmThreadFlagWaitForWake;
    desc.body = new Eva::EmThreadFunc<ResourceManager>(this, &ResourceManager::Run);
    desc.priority = Afx::kThreadPriorityBelowNormal;
    desc.name = "Battle Resource";
    if (thread->Start(&desc) == 0) {
        delete desc.body;
        thread->Release();
        hold.lock();
        initialized_ = false;
        return 1;
    }
    hold.lock();
    thread_ = thread;
    return 1;
}

void ResourceManager::Finalize() {
    Eva::EmThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!initialized_) return;
        initialized_ = false;
        thread = thread_;
        thread_ = nullptr;
    }
    if (thread != nullptr) {
        thread->Stop();
        thread->Release();
    }
    std::vector<Command> commands;
    {
        std::lock_guard<std::mutex> hold(lock_);
        commands.swap(queue_);
    }
    Execute(commands);
    DeleteAll();
    TextureCache::Clear();
    std::lock_guard<std::mutex> hold(lock_);
    busy_ = wakePending_ = false;
    activeCount_ = failedCount_ = doneCount_ = 0;
    failures_.clear();
    idle_.notify_all();
}

void ResourceManager::Add(BaseResource* resource) {
    if (resource == nullptr) return;
    std::lock_guard<std::mutex> hold(lock_);
    if (!initialized_) return;
    queue_.push_back({0, resource});
    busy_ = true;
    if (thread_ != nullptr) thread_->Wake();
}

void ResourceManager::Remove(BaseResource* resource) {
    if (resource == nullptr) return;
    std::lock_guard<std::mutex> hold(lock_);
    if (!initialized_) return;
    queue_.push_back({1, resource});
    busy_ = true;
    if (thread_ != nullptr) thread_->Wake();
}

void ResourceManager::Wake() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!initialized_) return;
    wakePending_ = true;
    busy_ = true;
    if (thread_ != nullptr) thread_->Wake();
}

bool ResourceManager::IsStarted() const {
    std::lock_guard<std::mutex> hold(lock_);
    return initialized_;
}

void ResourceManager::WaitIdle() {
    std::unique_lock<std::mutex> hold(lock_);
    // A resource waiting for its file keeps the thread busy, and the file loader reads only a
    // budget of bytes per wake, which the game's frame end gives it: a caller blocked here has
    // no frame end, so while it waits it wakes the loader itself (after the lock, which the
    // loader's callbacks take).
    while (!idle_.wait_for(hold, std::chrono::milliseconds(2),
                           [this] { return !initialized_ || !busy_; })) {
        hold.unlock();
        Eva::EmFileLoader::GetInstance()->WakeIfBusy();
        hold.lock();
    }
}

int32_t ResourceManager::GetActiveCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return activeCount_;
}

int32_t ResourceManager::GetFailedCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return failedCount_;
}

int32_t ResourceManager::GetDoneCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return doneCount_;
}

std::vector<ResourceFailure> ResourceManager::TakeFailures() {
    std::lock_guard<std::mutex> hold(lock_);
    return std::exchange(failures_, {});
}

// One cycle, after each wake: the thread runs until nothing it holds can move.
int32_t ResourceManager::Run(Eva::EmThreadRunRecord* record) {
    for (;;) {
        if (record->stopRequested.load() != 0) return 1;
        std::vector<Command> commands;
        {
            std::lock_guard<std::mutex> hold(lock_);
            commands.swap(queue_);
            wakePending_ = false;
        }
        Execute(commands);
        Step();
        Publish();
        // What is waiting only for files sleeps with the thread: each file wakes the manager
        // when it arrives or fails.
        bool canProgress = false;
        bool mustStep = false;
        for (const BaseResource* r : active_) {
            if (!r->CanProgress()) continue;
            canProgress = true;
            if (!r->IsWaitingForFile()) {
                mustStep = true;
                break;
            }
        }
        if (!mustStep) {
            std::lock_guard<std::mutex> hold(lock_);
            if (queue_.empty() && !wakePending_) {
                if (!canProgress) {
                    busy_ = false;
                    idle_.notify_all();
                }
                return 0;  // wait for the next wake: a command, a build flag or a file
            }
            continue;
        }
        std::this_thread::yield();
    }
}

bool ResourceManager::Execute(std::vector<Command>& commands) {
    for (const Command& command : commands) {
        BaseResource* resource = command.resource;
        if (command.operation == 0) {
            active_.push_back(resource);
            continue;
        }
        for (std::list<BaseResource*>* list : {&active_, &failed_, &done_}) {
            auto it = std::find(list->begin(), list->end(), resource);
            if (it != list->end()) list->erase(it);
        }
        delete resource;
    }
    const bool any = !commands.empty();
    commands.clear();
    return any;
}

void ResourceManager::Step() {
    for (auto it = active_.begin(); it != active_.end();) {
        BaseResource* resource = *it;
        resource->Update();
        const int32_t state = resource->GetState();
        if (state == kResourceBuilt) {
            done_.push_back(resource);
            it = active_.erase(it);
        } else if (state == kResourceFailed) {
            // A failed file never recovers: it waits, out of the way, for its owner's release.
            failed_.push_back(resource);
            // Never silent: the file and the reason reach the log once per path.
            if (const std::string path = resource->GetPath(); !path.empty())
                Eva::EmReportRefusedFile(path.c_str(), resource->GetErrorText());
            std::lock_guard<std::mutex> hold(lock_);
            failures_.push_back(
                {resource->GetPath(), resource->GetError(), resource->GetErrorText()});
            it = active_.erase(it);
        } else {
            ++it;
        }
    }
}

void ResourceManager::Publish() {
    std::lock_guard<std::mutex> hold(lock_);
    activeCount_ = static_cast<int32_t>(active_.size());
    failedCount_ = static_cast<int32_t>(failed_.size());
    doneCount_ = static_cast<int32_t>(done_.size());
}

void ResourceManager::DeleteAll() {
    for (std::list<BaseResource*>* list : {&active_, &failed_, &done_}) {
        for (BaseResource* resource : *list) delete resource;
        list->clear();
    }
}

}  // namespace Prelk::Game::Battle
