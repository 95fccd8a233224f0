// The stage object manager: its two lists, the update jobs, drawing and the script handles.
#include "battle/world/stage/stage_object_manager.h"

#include <new>
#include <strings.h>

#include "battle/base/system_link.h"
#include "battle/world/stage/stage_unit.h"

namespace Prelk::Game::Battle::Stage {

namespace {
// Each call uses up one number of the battle's generator, so the order in which objects are
// created decides their seeds. Without a system or a generator the seed is 0.
uint32_t NextBattleSeed() {
    ISystem* system = ISystem::GetInstance();
    Eva::EmRandom* random = system != nullptr ? system->GetRandom() : nullptr;
    return random != nullptr ? random->Next() : 0;
}
}  // namespace

// Every object made here points at frame_, a member, so the objects have to go before the manager
// does.
ObjectManager::~ObjectManager() {
    DestroyAll();
}

Object* ObjectManager::CreateObject() {
    Object* object = new (std::nothrow) Object(NextBattleSeed());
    if (object == nullptr) return nullptr;
    object->manager_ = this;
    object->SetFrame(&frame_);
    object->allPrev_ = allTail_;
    if (allTail_ != nullptr)
        allTail_->allNext_ = object;
    else
        allHead_ = object;
    allTail_ = object;
    AppendUpdate(object);
    RegisterHandle(object);
    ++count_;
    return object;
}

void ObjectManager::AppendUpdate(Object* object) {
    object->updatePrev_ = updateTail_;
    object->updateNext_ = nullptr;
    if (updateTail_ != nullptr)
        updateTail_->updateNext_ = object;
    else
        updateHead_ = object;
    updateTail_ = object;
}

void ObjectManager::UnlinkUpdate(Object* object) {
    // The head has no predecessor either, so comparing with updateHead_ tells it apart from an
    // unlinked object. For an object outside the list the call does nothing.
    const bool linked = object->updatePrev_ != nullptr || updateHead_ == object;
    if (!linked) return;
    if (object->updatePrev_ != nullptr)
        object->updatePrev_->updateNext_ = object->updateNext_;
    else
        updateHead_ = object->updateNext_;
    if (object->updateNext_ != nullptr)
        object->updateNext_->updatePrev_ = object->updatePrev_;
    else
        updateTail_ = object->updatePrev_;
    object->updatePrev_ = object->updateNext_ = nullptr;
}

void ObjectManager::DestroyObject(Object* object) {
    if (object == nullptr || object->manager_ != this) return;
    if (object->parent_ != nullptr) object->Hold(nullptr, -1);
    object->parentBone_ = -1;
    // The children go back to the update list where they are, keeping their transforms.
    while (Object* child = object->firstChild_) {
        // The child leaves the sibling chain before AppendUpdate gives it new links. Children A
        // and B, in that order, join the update tail as A, B.
        object->firstChild_ = child->nextSibling_;
        child->nextSibling_ = nullptr;
        child->parent_ = nullptr;
        child->parentBone_ = -1;
        if (child->manager_ == this) AppendUpdate(child);
    }
    UnlinkUpdate(object);
    if (object->allPrev_ != nullptr)
        object->allPrev_->allNext_ = object->allNext_;
    else
        allHead_ = object->allNext_;
    if (object->allNext_ != nullptr)
        object->allNext_->allPrev_ = object->allPrev_;
    else
        allTail_ = object->allPrev_;
    UnregisterHandle(object);
    object->manager_ = nullptr;
    delete object;
    --count_;
}

// Takes the current head each time, because DestroyObject frees it and moves allHead_ on. Children
// let go on the way are still in the all list, so their turn comes too.
void ObjectManager::DestroyAll() {
    while (allHead_ != nullptr) DestroyObject(allHead_);
}

// The job argument is unused, which lets QueueUpdateJobs call this directly with null. The update
// list must not change between queuing and running, or runs could overlap or leave objects out.
void ObjectManager::RunFunctor::Run(Job*) {
    Object* object = first;
    for (int32_t i = 0; i < kObjectsPerJob && object != nullptr; ++i) {
        Object* next = object->updateNext_;
        if (object->updating_ == 0) object->Update(manager->frame_);
        object = next;
    }
}

void ObjectManager::QueueUpdateJobs(JobManager* jobs) {
    int32_t runCount = 0;
    for (Object* o = updateHead_; o != nullptr; o = o->updateNext_) ++runCount;
    // Rounds up: 9 top-level objects give (9 + 3) / 4 = 3 runs of 4, 4 and 1, and an empty list
    // gives none.
    runCount = (runCount + kObjectsPerJob - 1) / kObjectsPerJob;
    // Grown here, never while jobs hold a functor.
    if (static_cast<int32_t>(runs_.size()) < runCount) runs_.resize(runCount);
    const bool started = jobs != nullptr && jobs->IsStarted();
    Object* first = updateHead_;
    for (int32_t run = 0; run < runCount; ++run) {
        RunFunctor& functor = runs_[run];
        functor.manager = this;
        functor.first = first;
        for (int32_t i = 0; i < kObjectsPerJob && first != nullptr; ++i) first = first->updateNext_;
        Job* job = started ? jobs->PopJob() : nullptr;
        if (job == nullptr) {
            // No record (or no workers): the run updates now, still before the later groups.
            functor.Run(nullptr);
            continue;
        }
        job->functor = &functor;
        // The functor lives in runs_ and is filled again by the next call, so the job must not
        // take it over.
        job->ownsFunctor = false;
        job->group = kStageJobGroupObjects;
        jobs->AddJob(job, 0);
    }
}

void ObjectManager::UpdateAll() {
    for (Object* o = updateHead_; o != nullptr; o = o->updateNext_)
        if (o->updating_ == 0) o->Update(frame_);
}

void ObjectManager::DrawAll(int32_t kind, uint32_t drawFlags, uint32_t mask) {
    for (Object* o = allHead_; o != nullptr; o = o->allNext_) o->Draw(kind, drawFlags, mask);
}

void ObjectManager::InvalidateAll() {
    for (Object* o = allHead_; o != nullptr; o = o->allNext_) o->InvalidateTransform();
}

Object* ObjectManager::Find(const char* name) const {
    if (name == nullptr) return nullptr;
    for (Object* o = allHead_; o != nullptr; o = o->allNext_)
        if (strcasecmp(o->name_, name) == 0) return o;
    return nullptr;
}

void ObjectManager::RegisterHandle(Object* object) {
    // Say slots 0 to 4 are taken and 2 is freed: the search starts at 2, takes it and moves the
    // mark to 3, and the next call walks on from there.
    for (size_t i = firstFreeSlot_; i < handles_.size(); ++i) {
        if (handles_[i] != nullptr) continue;
        handles_[i] = object;
        object->handleSlot_ = static_cast<uint32_t>(i);
        object->handleGeneration_ = generations_[i];
        firstFreeSlot_ = i + 1;
        return;
    }
    // With no free slot both vectors grow by one together, since a slot number indexes the two
    // alike.
    handles_.push_back(object);
    firstFreeSlot_ = handles_.size();
    generations_.push_back(1);
    object->handleSlot_ = static_cast<uint32_t>(handles_.size() - 1);
    object->handleGeneration_ = 1;
}

void ObjectManager::UnregisterHandle(Object* object) {
    const uint32_t slot = object->handleSlot_;
    // A second call for the same object finds the slot empty or reused and changes nothing.
    if (slot >= handles_.size() || handles_[slot] != object) return;
    handles_[slot] = nullptr;
    if (slot < firstFreeSlot_) firstFreeSlot_ = slot;
    // 24 bits travel in a handle; generation 0 is never given out.
    generations_[slot] = (generations_[slot] + 1) & 0xFFFFFFu;
    if (generations_[slot] == 0) generations_[slot] = 1;
}

// A handle with slot 3 and generation 1 stops resolving once its object is unregistered, because
// the slot moves on to generation 2, even if a new object sits there.
Object* ObjectManager::Resolve(uint32_t slot, uint32_t generation) const {
    if (slot >= handles_.size() || handles_[slot] == nullptr) return nullptr;
    return generations_[slot] == generation ? handles_[slot] : nullptr;
}

void ObjectManager::GetHandle(const Object* object, uint32_t* slot, uint32_t* generation) {
    *slot = object->handleSlot_;
    *generation = object->handleGeneration_;
}

}  // namespace Prelk::Game::Battle::Stage
