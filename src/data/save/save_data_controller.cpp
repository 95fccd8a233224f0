// The save-data controller and its requests.
#include "data/save/save_data_controller.h"

#include <cstring>

#include "data/save/save_dialogs.h"
#include "data/save/save_record_source.h"
#include "platform/host_files.h"
#include "services/cs_sys.h"

namespace Prelk::Game {

namespace {
// The position of a name is the index of its image in images_, so the order here must match the
// registrations in Initialize. Index 0 is also the one entry that AddImageEntries always marks as
// required.
constexpr const char* kImageFiles[3] = {"save.dat", "save-vrim.dat", "replays-vrim.dat"};

// The fifteen records of the second image (tag, declared size, version), kept as stored for each
// tag the record source hands no record in for (a controller run without the root scene's).
struct KeptRecordSpec {
    const char* tag;
    uint32_t size;
    uint16_t major, minor;
};
constexpr KeptRecordSpec kSecondImageRecords[] = {
    {"YTB", 249, 1, 2},  {"SCS", 6, 1, 2},   {"SVS", 5, 1, 2},    {"SPD", 1091, 1, 2},
    {"SPR", 5700, 1, 2}, {"SPP", 176, 1, 2}, {"VRI", 1235, 1, 2}, {"VFI", 1235, 1, 1},
    {"CUS", 1, 1, 2},    {"CRE", 1, 1, 2},   {"SIS", 55, 1, 2},   {"RPR", 55, 1, 2},
    {"EOB", 4, 1, 2},    {"SSS", 1, 1, 1},   {"DSS", 4, 1, 2},
};

// The controller that GetInstance hands out. Initialize sets it and Finalize clears it, but only
// for the controller that is still the running one.
SaveDataController* running = nullptr;

// Which image (0..2) a file name belongs to, -1 for the replay storage's files.
int ImageOf(const char* name) {
    // A substring match, so a name with a folder in front still finds its image. No name in the
    // table contains another, so the order of the tests does not change the result.
    for (int i = 0; i < 3; ++i)
        if (std::strstr(name, kImageFiles[i]) != nullptr) return i;
    return -1;
}
}  // namespace

SaveDataControllerWin32::SaveDataControllerWin32() {
    // The callback captures this and sets the flag only while saving is enabled, the same rule
    // that MarkDirty of the facade follows.
    unlockMessage_.SetMarkDirty([this] {
        if (IsSaveEnabled()) dirty_ = 1;
    });
}

SaveDataControllerWin32::~SaveDataControllerWin32() {
    Finalize();
}

// Builds the task, registers the records of the three images and prepares both storages. A second
// call returns at once until Finalize has run.
void SaveDataControllerWin32::Initialize() {
    if (initialized_) return;
    Eva::EmTaskListConfig config{256, 32, 32, 16, 0};
    tasks_ = Eva::EmTaskManager::GetInstance().CreateTaskList(nullptr, -1, &config);
    if (tasks_ != nullptr) {
        tasks_->SetListName("SAVEDATA CONTROLLER");
        tasks_->AddTask(&task_, 0, 1, 0);
    }
    // Has to follow AddTask, because Install does nothing while the task handle is null.
    Install(&SaveDataControllerWin32::Idle, "idle");
    // The records handed in register first; a kept record stands in for each tag left over.
    SaveRecords records;
    if (SaveRecordSource* source = GetSaveRecordSource()) source->GetRecords(&records);
    images_[0].Register(records.option);
    images_[0].Register(records.progress);
    // The container keeps the first record of a tag and ignores null. The controller's own option
    // and progress records therefore count only where the source gave none for their tags.
    images_[0].Register(&option_);
    images_[0].Register(&progress_);
    images_[0].Register(&unlockMessage_);
    for (SerialObject* record : records.second) images_[1].Register(record);
    // All fifteen are created, even for tags already taken by the source; those simply lose the
    // registration. FindKeptRecord tells the ones in use from the rest.
    for (const KeptRecordSpec& r : kSecondImageRecords) {
        extension_.push_back(std::make_unique<KeptRecord>(r.tag, r.size, r.major, r.minor));
        images_[1].Register(extension_.back().get());
    }
    HandOverDescriptor();
    replays_.Initialize();
    images_[2].Register(replays_.GetExtraSlotRecord());
    initialized_ = true;
}

void SaveDataControllerWin32::Finalize() {
    if (!initialized_) return;
    initialized_ = false;
    task_.Kill();
    task_.Clear();
    if (tasks_ != nullptr) tasks_->Release();
    tasks_ = nullptr;
}

// Returns a kept record only if an image really uses it. The first half finds the candidate by
// tag, the second checks that the container resolves the tag to that very object. If the source
// handed in its own "OPT", option_ is the candidate but Find gives another pointer, and the result
// is null.
KeptRecord* SaveDataControllerWin32::FindKeptRecord(const char* tag) {
    KeptRecord* kept = nullptr;
    if (std::strcmp(tag, "OPT") == 0) kept = &option_;
    if (std::strcmp(tag, "PGR") == 0) kept = &progress_;
    for (auto& r : extension_)
        if (std::strcmp(r->GetHeader().GetTag(), tag) == 0) kept = r.get();
    if (kept == nullptr) return nullptr;
    for (const SaveData& image : images_)
        if (image.GetContainer().Find(tag) == kept) return kept;
    return nullptr;
}

// Makes the given method the current step of the task, which is how each request moves through its
// stages. A step that calls this still runs to the end of its own body, so statements after the
// call take effect. Without a task the call is ignored.
void SaveDataControllerWin32::Install(Step step, const char* name) {
    if (task_.IsNull()) return;
    task_.SetFunctor(new Eva::EmTaskFunctor<SaveDataControllerWin32>(this, step));
    task_.SetName(name);
}

// Ends a request: publishes the outcome that Update and GetState report and parks the task on the
// idle step.
void SaveDataControllerWin32::Finish(int32_t state) {
    state_ = state;
    Install(&SaveDataControllerWin32::Idle, "idle");
}

// From here on Write refuses to fill buffers and SaveCheck ends before it starts the storage.
// Dropping the dirty flag as well means that no change made so far asks for a save later.
void SaveDataControllerWin32::SwitchSavingOff() {
    io_.FileList().clear();
    SetSaveEnabled(0);
    dirty_ = 0;
}

// Describes the save location to the storage and passes this controller as the object that fills
// and takes the file buffers. It is repeated at the start of a load, a save and a replay load. The
// legacy folder is set only if the documents folder can be resolved.
void SaveDataControllerWin32::HandOverDescriptor() {
    CsSys::SaveDataSettings settings;
    settings.title = u"XKOVRAI VII SAVE DATA";
    settings.saveName = "XKV7_SaveData";
    settings.relativeFolder = "TARSIL\\XKOVRAIVII";
    char local[Afx::kMaxPath] = {};
    if (Afx::GetSpecialFolderPath(Afx::kFolderDocuments, local) != 0) {
        Afx::AppendPath(local, "TARSIL\\XKOVRAIVII");
        settings.legacyFolder = local;
    }
    settings.reserved = 0;
    settings.requiredQuota = 0x1000000;
    io_.Initialize(settings, this);
}

// Remembers the handle in dialog_, which the answer steps poll. They read a negative result as
// still open, 0 as yes and anything else as no.
void SaveDataControllerWin32::Ask(const char* textId, int32_t kind, int32_t cursor) {
    dialog_ = SaveDialogs::Open({textId, kind, cursor});
}

// Holds a progress dialog up for a minimum number of calls, even if the storage is done sooner.
// With countdown_ at 3, three calls return false and the fourth is the first to ask the storage.
bool SaveDataControllerWin32::WaitForStorage() {
    if (countdown_ > 0) {
        --countdown_;
        return false;
    }
    return io_.IsIdle();
}

void SaveDataControllerWin32::AddImageEntries(bool allRequired) {
    for (int i = 0; i < 3; ++i) {
        CsSys::SaveFileEntry e;
        e.name = kImageFiles[i];
        e.size = images_[i].GetImageSize();
        // The condition groups as (allRequired || i == 0) ? 1 : 0. With false the three entries
        // get 1, 0, 0, with true 1, 1, 1.
        e.required = allRequired || i == 0 ? 1 : 0;
        io_.FileList().push_back(e);
    }
}

// Lists only the files that the last load could not read, so that the files it did read are not
// written again.
void SaveDataControllerWin32::AddRepairEntries() {
    for (const std::string& name : unreadFiles_) {
        const int image = ImageOf(name.c_str());
        if (image < 0) {
            // The load reads "LIST" only of the replay storage's files.
            replays_.AddListFile();
            continue;
        }
        CsSys::SaveFileEntry e;
        e.name = name;
        e.size = images_[image].GetImageSize();
        io_.FileList().push_back(e);
    }
}

int32_t SaveDataControllerWin32::Update() {
    // A discard waits until the storage is idle, so the images are not cleared while a transfer is
    // using them. Until then the request stays set and is tried again on each update.
    if (discardRequested_ != 0 && io_.IsIdle()) {
        unlockMessage_.Reset();
        Reset();
        // Must follow Reset, which sets the state to idle; the caller is meant to see the ended
        // state.
        state_ = kSaveStateEnded;
        discardRequested_ = 0;
        ++discards_;
    }
    // The storage goes first so that the current step sees its newest result in the same update.
    // The state is returned last and includes what the step changed.
    io_.Update();
    if (tasks_ != nullptr) tasks_->Update();
    return state_;
}

// Drops whatever step is in progress, clears all three images and the replay storage, and leaves
// saving switched off. A caller that wants to save afterwards has to enable it again, as Load
// does.
void SaveDataControllerWin32::Reset() {
    Install(&SaveDataControllerWin32::Idle, "idle");
    for (SaveData& image : images_) image.Clear();
    replays_.Reset();
    state_ = kSaveStateIdle;
    dialog_ = 0;
    unreadFiles_.clear();
    SwitchSavingOff();
}

bool SaveDataControllerWin32::Write(const char* name, void* buffer, uint32_t size) {
    // With saving switched off the buffer stays unfilled, so the file must not be written.
    if (!IsSaveEnabled() || name == nullptr) return false;
    // The three image files go to their SaveData; any other name belongs to the replay storage.
    const int image = ImageOf(name);
    if (image >= 0) return images_[image].WriteToBuffer(name, buffer, size) != 0;
    return replays_.Write(name, buffer, size);
}

// Routes like Write, but does not depend on the saving switch.
bool SaveDataControllerWin32::Read(const char* name, const void* buffer, uint32_t size) {
    if (name == nullptr) return false;
    const int image = ImageOf(name);
    if (image >= 0) return images_[image].ReadFromBuffer(name, buffer, size) != 0;
    return replays_.Read(name, buffer, size);
}

// Load.

void SaveDataControllerWin32::Load(int32_t) {
    // A request made while another one runs is dropped, not queued. The argument is unused.
    if (!initialized_ || IsBusy()) return;
    Reset();
    // Has to come after Reset, which switches saving off.
    SetSaveEnabled(1);
    CsSys::ClearSystemStatus(kSaveStatusFlag);
    // Without a signed-in user the load ends idle on cleared data. Saving stays enabled, and
    // SaveCheck tests the sign-in again before it writes.
    if (CsSys::IsSignedIn(-1) == 0) {
        Finish(kSaveStateIdle);
        return;
    }
    HandOverDescriptor();
    io_.ProbeExistingData();
    state_ = kSaveStateBusy;
    Install(&SaveDataControllerWin32::LoadProbeStarted, "load probe");
}

void SaveDataControllerWin32::LoadProbeStarted(Eva::EmTaskHandle*) {
    Install(&SaveDataControllerWin32::LoadProbeWait, "load probe wait");
}

// Chooses the path of the load once the storage is idle and the overlay is closed. Existing data
// is read, an old profile is offered for transfer, and with neither the player is asked whether to
// create new data.
void SaveDataControllerWin32::LoadProbeWait(Eva::EmTaskHandle*) {
    if (!io_.IsIdle() || CsSys::IsOverlayActive()) return;
    if (io_.IsRemoteDataPresent() != 0) {
        Install(&SaveDataControllerWin32::LoadRead, "load read");
    } else if (io_.IsLegacyProfilePresent() != 0) {
        Ask("ID_DLG_TRANSFER_GFWL_PROFILE", kSaveDialogYesNo, 0);
        Install(&SaveDataControllerWin32::LoadTransferAnswer, "load transfer answer");
    } else {
        Ask("ID_DLG_0002", kSaveDialogYesNo, 1);
        Install(&SaveDataControllerWin32::LoadCreateAnswer, "load create answer");
    }
}

void SaveDataControllerWin32::LoadRead(Eva::EmTaskHandle*) {
    io_.FileList().clear();
    // "LIST" comes first: the per-player bytes of "SRI" land on the slots it fills.
    replays_.AddListFile();
    AddImageEntries(false);
    io_.StartLoad();
    Install(&SaveDataControllerWin32::LoadReadWait, "load read wait");
}

void SaveDataControllerWin32::LoadReadWait(Eva::EmTaskHandle*) {
    if (!io_.IsIdle()) return;
    // Three outcomes: success ends the load, offline ends it with saving off, and any other result
    // asks whether to replace what could not be read.
    const int32_t result = io_.GetResult();
    if (result == CsSys::kSaveSuccess) {
        io_.FileList().clear();
        Finish(kSaveStateSucceeded);
    } else if (result == CsSys::kSaveOffline) {
        Ask("ID_DLG_SYNCHRO_ERROR", kSaveDialogOk, 0);
        // The files were not read, so the images do not hold their contents. With saving off, a
        // later save cannot write over them.
        SwitchSavingOff();
        Install(&SaveDataControllerWin32::Acknowledge, "acknowledge");
    } else {
        // A load that went through its list names what it could not read; one stopped early
        // (no storage, no memory) read too little to keep anything by.
        const bool wholeList = result == CsSys::kSaveCorrupt || result == CsSys::kSaveMissing ||
                               result == CsSys::kSaveNotSynced;
        // An empty list makes LoadCreate write every file, a filled one only the files named in
        // it.
        unreadFiles_ = wholeList ? io_.GetUnreadFiles() : std::vector<std::string>{};
        Ask("ID_DLG_0003", kSaveDialogYesNo, 1);
        CsSys::ClearSystemStatus(kSaveStatusFlag);
        Install(&SaveDataControllerWin32::LoadDamagedAnswer, "load damaged answer");
    }
}

// Yes leads to new files, but if an old profile exists its transfer is offered first. No ends in
// Decline.
void SaveDataControllerWin32::LoadDamagedAnswer(Eva::EmTaskHandle*) {
    const int32_t answer = SaveDialogs::GetResult(dialog_);
    if (answer < 0) return;
    if (answer != 0) {
        Install(&SaveDataControllerWin32::Decline, "decline");
    } else if (io_.IsLegacyProfilePresent() == 0) {
        Install(&SaveDataControllerWin32::LoadCreate, "load create");
    } else {
        Ask("ID_DLG_TRANSFER_GFWL_PROFILE", kSaveDialogYesNo, 0);
        Install(&SaveDataControllerWin32::LoadTransferAnswer, "load transfer answer");
    }
}

void SaveDataControllerWin32::LoadTransferAnswer(Eva::EmTaskHandle*) {
    const int32_t answer = SaveDialogs::GetResult(dialog_);
    if (answer < 0) return;
    if (answer == 0) {
        Install(&SaveDataControllerWin32::LoadTransfer, "load transfer");
    } else {
        // Declining the transfer is not the end: creating new data is still offered. unreadFiles_
        // is kept, so after a damaged load a yes there still repairs only the listed files.
        Ask("ID_DLG_0002", kSaveDialogYesNo, 1);
        Install(&SaveDataControllerWin32::LoadCreateAnswer, "load create answer");
    }
}

void SaveDataControllerWin32::LoadTransfer(Eva::EmTaskHandle*) {
    Ask("ID_DLG_0005", kSaveDialogNoButtons, 0);
    // Set before the wait step is installed, since WaitForStorage counts it down from there.
    countdown_ = kCreateDialogFrames;
    io_.StartTransfer();
    Install(&SaveDataControllerWin32::LoadTransferWait, "load transfer wait");
}

void SaveDataControllerWin32::LoadTransferWait(Eva::EmTaskHandle*) {
    if (!WaitForStorage()) return;
    SaveDialogs::Close(dialog_);
    if (io_.GetResult() == CsSys::kSaveSuccess) {
        // Load returns at once while the controller is busy, so the state has to be settled first.
        // The new load resets everything and probes again, this time to find the transferred data.
        Finish(kSaveStateSucceeded);
        Load(0);
    } else {
        // This question shares its answer step with the create question: yes creates new data, no
        // declines.
        Ask("ID_DLG_FAILED_TO_TRANSFER_GFWL_PROFILE", kSaveDialogYesNo, 1);
        Install(&SaveDataControllerWin32::LoadCreateAnswer, "load create answer");
    }
}

// Reached from the create question and from the failed transfer. The step repeats until the dialog
// has an answer.
void SaveDataControllerWin32::LoadCreateAnswer(Eva::EmTaskHandle*) {
    const int32_t answer = SaveDialogs::GetResult(dialog_);
    if (answer < 0) return;
    if (answer == 0) {
        Install(&SaveDataControllerWin32::LoadCreate, "load create");
    } else {
        Install(&SaveDataControllerWin32::Decline, "decline");
    }
}

void SaveDataControllerWin32::LoadCreate(Eva::EmTaskHandle*) {
    Ask("ID_DLG_0005", kSaveDialogNoButtons, 0);
    countdown_ = kCreateDialogFrames;
    io_.FileList().clear();
    // After a load that found no data at all, every replay slot file and all three images are
    // written. If the load named only "save.dat" as unread, the list has that single entry.
    if (unreadFiles_.empty()) {
        replays_.AddAllSlotFiles();
        AddImageEntries(false);
    } else {
        AddRepairEntries();
    }
    io_.StartSave(1);
    Install(&SaveDataControllerWin32::LoadCreateWait, "load create wait");
}

void SaveDataControllerWin32::LoadCreateWait(Eva::EmTaskHandle*) {
    if (!WaitForStorage()) return;
    // Emptied on every outcome, so the entries of this write do not carry over into the next
    // request.
    io_.FileList().clear();
    const int32_t result = io_.GetResult();
    if (result == CsSys::kSaveSuccess) {
        SaveDialogs::Close(dialog_);
        // The files now match the data in memory, so no save is due.
        dirty_ = 0;
        Finish(kSaveStateSucceeded);
        return;
    }
    // Both failures only differ in their message. Either way the next steps are LoadCreateFailed
    // and Decline, which leave the session without saving.
    if (result == CsSys::kSaveQuota) {
        Ask("ID_DLG_0009", kSaveDialogOk, 0);
    } else {
        Ask("ID_DLG_0013", kSaveDialogOk, 0);
        CsSys::ClearSystemStatus(kSaveStatusFlag);
    }
    Install(&SaveDataControllerWin32::LoadCreateFailed, "load create failed");
}

// Any answer will do; the step only waits for the message to be closed.
void SaveDataControllerWin32::LoadCreateFailed(Eva::EmTaskHandle*) {
    if (SaveDialogs::GetResult(dialog_) < 0) return;
    Install(&SaveDataControllerWin32::Decline, "decline");
}

// The common end for a player who wants no save data or whose data could not be created. Saving
// goes off before the notice is shown, so nothing can be written while it is open.
void SaveDataControllerWin32::Decline(Eva::EmTaskHandle*) {
    SwitchSavingOff();
    Ask("ID_DLG_0030", kSaveDialogOk, 0);
    Install(&SaveDataControllerWin32::Acknowledge, "acknowledge");
}

// Last step of every path that gives up on saving. The busy state lasts until the player closes
// the message.
void SaveDataControllerWin32::Acknowledge(Eva::EmTaskHandle*) {
    if (SaveDialogs::GetResult(dialog_) < 0) return;
    Finish(kSaveStateEnded);
}

// Save.

void SaveDataControllerWin32::Save(uint32_t flags) {
    // A save asked for during another request is dropped, but the dirty flag is untouched here.
    if (!initialized_ || IsBusy()) return;
    // The flag skips the unlock notices and goes straight to the check.
    if ((flags & kSaveSkipNotices) != 0) {
        Install(&SaveDataControllerWin32::SaveCheck, "save check");
    } else {
        Install(&SaveDataControllerWin32::SaveNotices, "save notices");
    }
    state_ = kSaveStateBusy;
}

// The notices run before SaveCheck looks at the dirty flag, so a change that they mark through the
// callback from the constructor is part of this save.
void SaveDataControllerWin32::SaveNotices(Eva::EmTaskHandle*) {
    unlockMessage_.StartPass();
    Install(&SaveDataControllerWin32::SaveNoticesWait, "save notices wait");
}

// Advances the pass by one update per call and goes on to the check in the call that finds it
// done.
void SaveDataControllerWin32::SaveNoticesWait(Eva::EmTaskHandle*) {
    if (!unlockMessage_.IsPassDone()) {
        unlockMessage_.UpdatePass();
        return;
    }
    Install(&SaveDataControllerWin32::SaveCheck, "save check");
}

void SaveDataControllerWin32::SaveCheck(Eva::EmTaskHandle*) {
    // With nothing changed the request ends idle, not succeeded, and no dialog is shown.
    if (dirty_ == 0) {
        Finish(kSaveStateIdle);
        return;
    }
    // Signing out during play switches saving off here for good; only another load enables it
    // again from within this class.
    if (CsSys::IsSignedIn(-1) == 0 || !IsSaveEnabled()) {
        SwitchSavingOff();
        Finish(kSaveStateIdle);
        return;
    }
    HandOverDescriptor();
    io_.FileList().clear();
    replays_.AddPendingFilesAndList();
    // Unlike a load, a save marks all three images as required. The list is built anew each time,
    // because SaveWait empties it before a retry can come back here.
    AddImageEntries(true);
    CsSys::ClearSystemStatus(kSaveStatusFlag);
    Install(&SaveDataControllerWin32::SaveStart, "save start");
}

// Starts the write first and then shows the notice, which SaveWait keeps up for at least
// kSaveDialogFrames calls.
void SaveDataControllerWin32::SaveStart(Eva::EmTaskHandle*) {
    io_.StartSave(0);
    Ask("ID_DLG_0004", kSaveDialogNoButtons, 0);
    countdown_ = kSaveDialogFrames;
    Install(&SaveDataControllerWin32::SaveWait, "save wait");
}

void SaveDataControllerWin32::SaveWait(Eva::EmTaskHandle*) {
    if (!WaitForStorage()) return;
    io_.FileList().clear();
    const int32_t result = io_.GetResult();
    if (result == CsSys::kSaveSuccess) {
        SaveDialogs::Close(dialog_);
        Finish(kSaveStateSucceeded);
        // Cleared only on success. After a failure the flag is still set, which is what lets a
        // retry get through SaveCheck.
        dirty_ = 0;
    } else if (result == CsSys::kSaveQuota) {
        // Lack of space offers no retry: saving goes off and the player only confirms. Other
        // failures let the player choose in SaveRetry.
        Ask("ID_DLG_0009", kSaveDialogOk, 0);
        SwitchSavingOff();
        Install(&SaveDataControllerWin32::Acknowledge, "acknowledge");
    } else {
        Ask("ID_DLG_0029", kSaveDialogYesNo, 0);
        CsSys::ClearSystemStatus(kSaveStatusFlag);
        Install(&SaveDataControllerWin32::SaveRetry, "save retry");
    }
}

void SaveDataControllerWin32::SaveRetry(Eva::EmTaskHandle*) {
    const int32_t answer = SaveDialogs::GetResult(dialog_);
    if (answer < 0) return;
    if (answer == 0) {
        // Goes back to the check and not to SaveStart, because the file list is empty by now and
        // the sign-in may have changed.
        Install(&SaveDataControllerWin32::SaveCheck, "save check");
        return;
    }
    SwitchSavingOff();
    Ask("ID_DLG_0030", kSaveDialogOk, 0);
    Install(&SaveDataControllerWin32::Acknowledge, "acknowledge");
}

// Replays.

void SaveDataControllerWin32::LoadReplays(int32_t) {
    // Reads the replays that were queued beforehand as read entries, see StorePendingReplay. With
    // saving off the request ends idle without a dialog.
    if (!initialized_ || IsBusy()) return;
    if (!IsSaveEnabled()) {
        state_ = kSaveStateIdle;
        return;
    }
    HandOverDescriptor();
    state_ = kSaveStateBusy;
    Install(&SaveDataControllerWin32::ReplaysStart, "replays start");
}

void SaveDataControllerWin32::ReplaysStart(Eva::EmTaskHandle*) {
    io_.FileList().clear();
    // Without stored data there is nothing to read, so the request ends before the storage is
    // started.
    if (io_.IsRemoteDataPresent() == 0) {
        Finish(kSaveStateEnded);
        return;
    }
    // Takes the read entries only; queued replays that wait to be stored are left for the next
    // save.
    replays_.AddPendingFiles(ReplayEntryKind::kRead);
    io_.StartLoad();
    Install(&SaveDataControllerWin32::ReplaysWait, "replays wait");
}

void SaveDataControllerWin32::ReplaysWait(Eva::EmTaskHandle*) {
    if (!io_.IsIdle()) return;
    const int32_t result = io_.GetResult();
    if (result == CsSys::kSaveSuccess) {
        io_.FileList().clear();
        Finish(kSaveStateSucceeded);
        return;
    }
    // A damaged replay has its own message, all other failures share one. Neither switches saving
    // off, in contrast to a load that the player declines to repair.
    Ask(result == CsSys::kSaveCorrupt ? "ID_DLG_LOAD_FAILED_REPLAY" : "ID_DLG_0012", kSaveDialogOk,
        0);
    CsSys::ClearSystemStatus(kSaveStatusFlag);
    Install(&SaveDataControllerWin32::ReplaysFailed, "replays failed");
}

void SaveDataControllerWin32::ReplaysFailed(Eva::EmTaskHandle*) {
    if (SaveDialogs::GetResult(dialog_) < 0) return;
    io_.FileList().clear();
    Finish(kSaveStateEnded);
}

// The facade.

SaveDataController::~SaveDataController() {
    Finalize();
}

// Gives a usable object even when no controller runs. The static one has no implementation until
// it is initialized, so its requests do nothing and its queries return 0, false, null or empty
// results.
SaveDataController& SaveDataController::GetInstance() {
    static SaveDataController idle;
    return running != nullptr ? *running : idle;
}

void SaveDataController::Initialize() {
    if (impl_ != nullptr) return;
    impl_ = std::make_shared<SaveDataControllerWin32>();
    impl_->Initialize();
    // Set last, so GetInstance does not hand out this controller before its setup is done. If
    // several are initialized, the latest one is the running one.
    running = this;
}

void SaveDataController::Finalize() {
    // The comparison keeps one controller's end from removing another that has taken over since.
    if (running == this) running = nullptr;
    if (impl_ == nullptr) return;
    impl_->Finalize();
    impl_.reset();
}

int32_t SaveDataController::Update() {
    return impl_ != nullptr ? impl_->Update() : 0;
}
void SaveDataController::RequestSave(uint32_t flags) {
    if (impl_ != nullptr) impl_->Save(flags);
}
void SaveDataController::RequestLoad(int32_t value) {
    if (impl_ != nullptr) impl_->Load(value);
}
void SaveDataController::RequestLoadReplays(int32_t value) {
    if (impl_ != nullptr) impl_->LoadReplays(value);
}
int32_t SaveDataController::GetState() const {
    return impl_ != nullptr ? impl_->GetState() : 0;
}
bool SaveDataController::IsBusy() const {
    return impl_ != nullptr && impl_->IsBusy();
}
bool SaveDataController::IsSaveEnabled() const {
    return impl_ != nullptr && impl_->IsSaveEnabled();
}
void SaveDataController::SetSaveEnabled(int32_t flag) {
    if (impl_ != nullptr) impl_->SetSaveEnabled(flag);
}
void SaveDataController::ResetData() {
    if (impl_ != nullptr) impl_->Reset();
}
void SaveDataController::RequestDiscard() {
    if (impl_ != nullptr) impl_->RequestDiscard();
}
void SaveDataController::MarkDirty() {
    // Changes made while saving is off are not remembered, so enabling it later does not by itself
    // cause a write.
    if (impl_ != nullptr && impl_->IsSaveEnabled()) impl_->SetDirty(1);
}
void SaveDataController::PostUnlockMessage(int32_t kind, int32_t id) {
    if (impl_ != nullptr) impl_->GetUnlockMessage().Post(kind, id);
}

// Replays.

ReplayStorageBase* SaveDataController::Replays() const {
    // Null until Initialize has run. A non-null result also proves that impl_ is set, which the
    // methods below rely on when they use impl_ right after the test.
    return impl_ != nullptr ? impl_->GetReplayStorage() : nullptr;
}

void SaveDataController::StorePendingReplay(int32_t slot, void* data, uint32_t size,
                                            const ReplayDataMetaInfo* meta, const char* name) {
    ReplayStorageBase* replays = Replays();
    if (replays == nullptr || !impl_->IsSaveEnabled()) return;
    // With neither meta nor name the entry asks for a replay to be read into the buffer; either
    // one alone makes it a store. The dirty flag is not touched, so a store queued here is written
    // only when something else makes a save due.
    const ReplayEntryKind kind = meta == nullptr && name == nullptr ? ReplayEntryKind::kRead
                                                                    : ReplayEntryKind::kStore;
    replays->AddPending(slot, data, size, meta, name, kind);
}

void SaveDataController::StoreReplay(int32_t slot, void* data, uint32_t size,
                                     const ReplayDataMetaInfo* meta, const char* name) {
    ReplayStorageBase* replays = Replays();
    if (replays == nullptr || !impl_->IsSaveEnabled()) return;
    // Always a store, even with meta and name both null, and an accepted entry makes a save due.
    if (replays->AddPending(slot, data, size, meta, name, ReplayEntryKind::kStore)) MarkDirty();
}

int32_t SaveDataController::StoreReplayInCategory(int32_t category, void* data, uint32_t size,
                                                  const ReplayDataMetaInfo* meta,
                                                  const char* name) {
    ReplayStorageBase* replays = Replays();
    // -1 means that nothing was stored, and the dirty flag then stays as it is.
    if (replays == nullptr || !impl_->IsSaveEnabled()) return -1;
    const int32_t slot = replays->StoreInCategory(category, data, size, meta, name);
    if (slot >= 0) MarkDirty();
    return slot;
}

void SaveDataController::ClearPendingReplays() {
    if (ReplayStorageBase* replays = Replays()) replays->ClearPending();
}

int SaveDataController::GetPendingReplay(int32_t slot, ReplayStorageEntry* out) const {
    const ReplayStorageBase* replays = Replays();
    return replays != nullptr ? replays->GetPending(slot, out) : 0;
}

const ReplayInfoList& SaveDataController::GetReplayInfoList() const {
    // Static, because the method returns a reference that must outlive the call.
    static const ReplayInfoList none;
    const ReplayStorageBase* replays = Replays();
    return replays != nullptr ? replays->GetList() : none;
}

void SaveDataController::GetReplayInfosOfCategory(int32_t category,
                                                  std::vector<ReplayInfo>* out) const {
    const ReplayStorageBase* replays = Replays();
    if (replays != nullptr) {
        replays->GetInfosOfCategory(category, out);
    } else if (out != nullptr) {
        // Emptied so that the caller does not go on with entries from an earlier query.
        out->clear();
    }
}

bool SaveDataController::SortReplayCategory(int32_t category) {
    ReplayStorageBase* replays = Replays();
    const bool changed = replays != nullptr && replays->SortCategory(category, 0);
    // Only a real change makes a save due. The list is edited even with saving off; MarkDirty then
    // ignores the call. The flag, rename and delete methods below work the same way.
    if (changed) MarkDirty();
    return changed;
}

bool SaveDataController::SetReplayFlag(int32_t slot, uint8_t flag) {
    ReplayStorageBase* replays = Replays();
    const bool changed = replays != nullptr && replays->SetFlag(slot, flag);
    if (changed) MarkDirty();
    return changed;
}

int SaveDataController::RenameReplay(int32_t slot, const char* name) {
    ReplayStorageBase* replays = Replays();
    const int changed = replays != nullptr ? replays->Rename(slot, name) : 0;
    if (changed != 0) MarkDirty();
    return changed;
}

bool SaveDataController::DeleteReplay(int32_t slot) {
    ReplayStorageBase* replays = Replays();
    const bool deleted = replays != nullptr && replays->Delete(slot);
    if (deleted) MarkDirty();
    return deleted;
}

// The discard queries exist only on the Win32 class, so they go through this cast. It gives null
// for an empty impl_ as well, and the queries then answer false or 0.
SaveDataControllerWin32* SaveDataController::GetPlatform() const {
    return dynamic_cast<SaveDataControllerWin32*>(impl_.get());
}
bool SaveDataController::IsDiscardRequested() const {
    const SaveDataControllerWin32* p = GetPlatform();
    return p != nullptr && p->IsDiscardRequested();
}
// Grows by one with each discard that Update has carried out, so a caller can compare two readings
// to learn that its request is done.
int32_t SaveDataController::GetDiscardCount() const {
    const SaveDataControllerWin32* p = GetPlatform();
    return p != nullptr ? p->GetDiscardCount() : 0;
}

}  // namespace Prelk::Game
