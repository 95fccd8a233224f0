// The save-data controller: the one way in which the game loads and saves its data. The title
// scene asks for the load, scenes mark the data changed and ask for saves, replay scenes store
// replays and read them back through pending entries, the root scene drives it once per frame
// and asks for a discard when the player signs out. The facade forwards to the platform
// implementation, which owns the three save images, the replay storage and the unlock notices
// and runs each request as a chain of steps in one engine task, over the save storage and the
// save data's dialogs. The records of the images come from the installed save-record source.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/save/kept_record.h"
#include "data/save/replay_storage.h"
#include "data/save/save_data.h"
#include "data/save/unlock_message.h"
#include "engine/em_task.h"
#include "services/save_data_io.h"

namespace Prelk::Game {

// Request states: what GetState and Update answer.
inline constexpr int32_t kSaveStateIdle = 0;
inline constexpr int32_t kSaveStateBusy = 1;
inline constexpr int32_t kSaveStateSucceeded = 2;
inline constexpr int32_t kSaveStateEnded = 4;  // declined, an error acknowledged, or discarded

// Save request flags: only this one is tested.
inline constexpr uint32_t kSaveSkipNotices = 2;

// The platform status flag the requests clear at their start and on failures.
inline constexpr uint32_t kSaveStatusFlag = 0x40;

inline constexpr int32_t kSaveDialogFrames = 60;
inline constexpr int32_t kCreateDialogFrames = 180;

class SaveDataControllerImpl {
public:
    virtual ~SaveDataControllerImpl() = default;
    virtual void Initialize() {}
    virtual void Finalize() {}
    virtual int32_t Update() { return kSaveStateSucceeded; }
    virtual void Save(uint32_t) {}
    virtual void Load(int32_t) {}
    virtual void LoadReplays(int32_t) {}
    virtual void FurtherRequest() {}
    virtual bool IsBusy() const { return false; }
    virtual int32_t GetState() const { return kSaveStateIdle; }
    virtual ReplayStorageBase* GetReplayStorage() { return nullptr; }
    virtual bool IsSaveEnabled() const { return saveEnabled_ != 0; }
    virtual void SetSaveEnabled(int32_t flag) { saveEnabled_ = flag; }
    virtual void Reset() {}
    virtual void RequestDiscard() {}

    UnlockMessage& GetUnlockMessage() { return unlockMessage_; }
    bool IsDirty() const { return dirty_ != 0; }
    void SetDirty(int32_t dirty) { dirty_ = dirty; }

protected:
    UnlockMessage unlockMessage_;
    int32_t dirty_ = 0;
    int32_t saveEnabled_ = 1;
};

class SaveDataControllerWin32 final : public SaveDataControllerImpl,
                                      public CsSys::SaveDataBufferAccessor {
public:
    SaveDataControllerWin32();
    ~SaveDataControllerWin32() override;
    SaveDataControllerWin32(const SaveDataControllerWin32&) = delete;
    SaveDataControllerWin32& operator=(const SaveDataControllerWin32&) = delete;

    void Initialize() override;
    void Finalize() override;
    int32_t Update() override;
    void Save(uint32_t flags) override;
    void Load(int32_t) override;
    void LoadReplays(int32_t) override;
    bool IsBusy() const override { return state_ == kSaveStateBusy; }
    int32_t GetState() const override { return state_; }
    ReplayStorageBase* GetReplayStorage() override { return &replays_; }
    void Reset() override;
    void RequestDiscard() override { discardRequested_ = 1; }

    // Routes the storage's buffers by file name.
    bool Write(const char* name, void* buffer, uint32_t size) override;
    bool Read(const char* name, const void* buffer, uint32_t size) override;

    bool IsDiscardRequested() const { return discardRequested_ != 0; }
    int32_t GetDiscardCount() const { return discards_; }
    SaveData& GetImage(int index) { return images_[index]; }
    CsSys::SaveDataIO_Steam& GetIO() { return io_; }
    // A record kept as stored because no record was handed in for its tag (null otherwise).
    KeptRecord* FindKeptRecord(const char* tag);
    int32_t GetDialog() const { return dialog_; }

private:
    using Step = void (SaveDataControllerWin32::*)(Eva::EmTaskHandle*);
    void Install(Step step, const char* name);
    void Finish(int32_t state);
    void SwitchSavingOff();
    void HandOverDescriptor();
    void Ask(const char* textId, int32_t kind, int32_t cursor);
    // True once the countdown has run out and the storage is idle.
    bool WaitForStorage();
    void AddImageEntries(bool allRequired);
    // The create list after a damaged load: only the files it could not read.
    void AddRepairEntries();

    void Idle(Eva::EmTaskHandle*) {}
    void LoadProbeStarted(Eva::EmTaskHandle*);
    void LoadProbeWait(Eva::EmTaskHandle*);
    void LoadRead(Eva::EmTaskHandle*);
    void LoadReadWait(Eva::EmTaskHandle*);
    void LoadDamagedAnswer(Eva::EmTaskHandle*);
    void LoadTransferAnswer(Eva::EmTaskHandle*);
    void LoadTransfer(Eva::EmTaskHandle*);
    void LoadTransferWait(Eva::EmTaskHandle*);
    void LoadCreateAnswer(Eva::EmTaskHandle*);
    void LoadCreate(Eva::EmTaskHandle*);
    void LoadCreateWait(Eva::EmTaskHandle*);
    void LoadCreateFailed(Eva::EmTaskHandle*);
    void Decline(Eva::EmTaskHandle*);
    void Acknowledge(Eva::EmTaskHandle*);
    void SaveNotices(Eva::EmTaskHandle*);
    void SaveNoticesWait(Eva::EmTaskHandle*);
    void SaveCheck(Eva::EmTaskHandle*);
    void SaveStart(Eva::EmTaskHandle*);
    void SaveWait(Eva::EmTaskHandle*);
    void SaveRetry(Eva::EmTaskHandle*);
    void ReplaysStart(Eva::EmTaskHandle*);
    void ReplaysWait(Eva::EmTaskHandle*);
    void ReplaysFailed(Eva::EmTaskHandle*);

    CsSys::SaveDataIO_Steam io_;
    Eva::EmTaskList* tasks_ = nullptr;
    Eva::EmTaskHandle task_;
    SaveData images_[3] = {{"K71", 1, 1}, {"ZK7", 1, 2}, {"SRL", 1, 2}};
    int32_t state_ = kSaveStateIdle;
    int32_t dialog_ = 0;
    ReplayStorageWin32 replays_{&io_};
    int32_t discardRequested_ = 0;
    int32_t discards_ = 0;
    int32_t countdown_ = 0;
    bool initialized_ = false;
    KeptRecord option_{"OPT", 128, 1, 0};
    KeptRecord progress_{"PGR", 32768, 1, 0};
    std::vector<std::unique_ptr<KeptRecord>> extension_;
    // The files the running load could not read; a create after it replaces these only, and
    // the intact files (loaded into the images) stay as they are.
    std::vector<std::string> unreadFiles_;
};

class SaveDataController {
public:
    SaveDataController() = default;
    virtual ~SaveDataController();
    SaveDataController(const SaveDataController&) = delete;
    SaveDataController& operator=(const SaveDataController&) = delete;

    // The controller the game runs (the one initialised last), else an idle one.
    static SaveDataController& GetInstance();

    void Initialize();
    void Finalize();
    int32_t Update();
    void RequestSave(uint32_t flags);
    void RequestLoad(int32_t value);
    void RequestLoadReplays(int32_t value);
    int32_t GetState() const;
    bool IsBusy() const;
    bool IsSaveEnabled() const;
    void SetSaveEnabled(int32_t flag);
    void ResetData();
    void RequestDiscard();
    // Only while saving is enabled.
    void MarkDirty();
    void PostUnlockMessage(int32_t kind, int32_t id);

    // Replays. Stores and edits change nothing while saving is off (edits then mark nothing).
    // A pending entry without meta info and name asks for the slot's replay to be read into
    // the buffer at the next RequestLoadReplays; any other is stored at the next save.
    void StorePendingReplay(int32_t slot, void* data, uint32_t size,
                            const ReplayDataMetaInfo* meta, const char* name);
    // Stored at the next save, which this marks due.
    void StoreReplay(int32_t slot, void* data, uint32_t size, const ReplayDataMetaInfo* meta,
                     const char* name);
    // The slot chosen (first free of the category, else its oldest), -1 when none.
    int32_t StoreReplayInCategory(int32_t category, void* data, uint32_t size,
                                  const ReplayDataMetaInfo* meta, const char* name);
    void ClearPendingReplays();
    int GetPendingReplay(int32_t slot, ReplayStorageEntry* out) const;
    // The 310 slots (an empty list without an implementation).
    const ReplayInfoList& GetReplayInfoList() const;
    void GetReplayInfosOfCategory(int32_t category, std::vector<ReplayInfo>* out) const;
    bool SortReplayCategory(int32_t category);
    bool SetReplayFlag(int32_t slot, uint8_t flag);
    int RenameReplay(int32_t slot, const char* name);
    bool DeleteReplay(int32_t slot);

    bool IsInitialized() const { return impl_ != nullptr; }
    bool IsDiscardRequested() const;
    // Discards carried out.
    int32_t GetDiscardCount() const;
    SaveDataControllerImpl* GetImpl() const { return impl_.get(); }
    // The platform implementation (null before Initialize).
    SaveDataControllerWin32* GetPlatform() const;

private:
    // The implementation's replay storage (null without one).
    ReplayStorageBase* Replays() const;

    std::shared_ptr<SaveDataControllerImpl> impl_;
};

}  // namespace Prelk::Game
