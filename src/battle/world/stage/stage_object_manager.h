// The stage's prop objects: all of them in creation order (the all list, which draws), the
// top-level ones in the update list (held objects update with their parents), the frame's
// shared inputs every update reads, and the checked handles the scripts hold. The updates run as
// battle jobs of the object group, four top-level objects (with their subtrees) per job.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/base/job_manager.h"
#include "battle/world/stage/stage_object.h"

namespace Prelk::Game::Battle::Stage {

// The handle kind of stage objects given to scripts.
inline constexpr uint32_t kScriptHandleObject = 0x4F;

class ObjectManager {
public:
    static constexpr int32_t kObjectsPerJob = 4;

    ObjectManager() = default;
    ~ObjectManager();
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

    // A new object at the tails of both lists, seeded from the battle's generator; null when
    // out of memory.
    Object* CreateObject();
    // Children go back to the update list keeping their transforms; the object is deleted.
    void DestroyObject(Object* object);
    // Destroys every object (the stage texture pool is emptied by the stage unit).
    void DestroyAll();
    // Queues the frame's update jobs in the object group; a run the job pool has no record for
    // (or every run, without workers) updates here at once.
    void QueueUpdateJobs(JobManager* jobs);
    // Updates every top-level object on this thread.
    void UpdateAll();
    void DrawAll(int32_t kind, uint32_t drawFlags, uint32_t mask);
    void InvalidateAll();
    // The first object whose name equals `name` ignoring case; null otherwise.
    Object* Find(const char* name) const;
    int32_t GetCount() const { return count_; }
    Object* GetFirst() const { return allHead_; }
    Object* GetNext(const Object* object) const { return object->allNext_; }
    Object* GetFirstTopLevel() const { return updateHead_; }
    Object* GetNextTopLevel(const Object* object) const { return object->updateNext_; }

    // The inputs the next updates read; written only outside the object group.
    ObjectFrame& GetFrame() { return frame_; }
    const ObjectFrame& GetFrame() const { return frame_; }

    // Script handles: a slot and its generation, so a destroyed object's handle finds nothing.
    // Detached objects (the stage base object) are registered too.
    void RegisterHandle(Object* object);
    void UnregisterHandle(Object* object);
    Object* Resolve(uint32_t slot, uint32_t generation) const;
    static void GetHandle(const Object* object, uint32_t* slot, uint32_t* generation);

    template <class Hasher>
    void VisitStateWords(Hasher& h) const {
        h.Word(static_cast<uint32_t>(count_));
        for (const Object* o = allHead_; o != nullptr; o = o->allNext_) o->VisitStateWords(h);
    }

private:
    friend class Object;
    void AppendUpdate(Object* object);
    void UnlinkUpdate(Object* object);
    void UpdateRun(Job* job);

    struct RunFunctor final : public IJobFunctor {
        ObjectManager* manager = nullptr;
        Object* first = nullptr;
        void Run(Job* job) override;
        bool IsValid() const override { return manager != nullptr; }
    };

    Object* allHead_ = nullptr;
    Object* allTail_ = nullptr;
    Object* updateHead_ = nullptr;
    Object* updateTail_ = nullptr;
    int32_t count_ = 0;
    ObjectFrame frame_;
    // One functor per run, made on the main thread and lent to the jobs.
    std::vector<RunFunctor> runs_;
    std::vector<Object*> handles_;
    std::vector<uint32_t> generations_;
    // Every slot below this one is taken: a new handle takes the lowest free slot without
    // walking the taken ones again (scripts make props by the thousand).
    size_t firstFreeSlot_ = 0;
};

}  // namespace Prelk::Game::Battle::Stage
