// The boot: the first event of the root controller. One step per frame on its update task it
// mounts the search folders and archives, loads the shader tables, starts post effects, sound and
// battle, waits for the shader warm-up and then changes the root controller to "Game".
#pragma once

#include <cstdint>

#include "engine/em_task.h"
#include "scene/event_base.h"

namespace Prelk {

// The content selection flags, set once at start: the first 0, the second 1.
extern uint8_t ContentSelectionFlags[2];

// Loads the five shader tables in their order; 0 or an error (-6 for a file that did not load).
// `failedFile` (may be null) receives the path of the file that failed.
int32_t LoadShaderTables(const char** failedFile = nullptr);
void ReleaseShaderTables();

class BootEvent final : public Event::EventBase {
public:
    static Event::EventBase* Create(const char* sourceTag, int line,
                                    Event::EventCreateParam* param);

    explicit BootEvent(const Event::EventCreateParam* param) : EventBase(param) {}

    void Start() override;
    void Stop() override;

    const Eva::EmTaskHandle& GetUpdateTask() const { return updateTask_; }

private:
    void Begin(Eva::EmTaskHandle* handle);
    void GameInitBegin(Eva::EmTaskHandle* handle);
    void ShaderInit(Eva::EmTaskHandle* handle);
    void RenderInit(Eva::EmTaskHandle* handle);
    void SoundInit(Eva::EmTaskHandle* handle);
    void BattleInit(Eva::EmTaskHandle* handle);
    void GameInitEnd(Eva::EmTaskHandle* handle);
    void UpdateIdle(Eva::EmTaskHandle* handle);
    void RenderFirst(Eva::EmTaskHandle* handle);

    using Step = void (BootEvent::*)(Eva::EmTaskHandle*);
    void Next(Eva::EmTaskHandle* handle, Step step, const char* name);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    int32_t idleFrames_ = 0;  // frames UpdateIdle still waits before looking at the warm-up
};

// The search folders (category, folder) in the order the boot adds them, and the archives.
struct BootFolder {
    uint16_t category;
    const char* folder;
};
extern const BootFolder kBootSearchFolders[17];
extern const char* const kBootArchives[12];

}  // namespace Prelk
