// The boot steps.
#include "app/boot_event.h"

#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/game_language.h"
#include "app/root_event.h"
#include "battle/hud/base/hud_setup_view.h"
#include "battle/hud/hud_loader.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "engine/em_file.h"
#include "engine/em_file_loader.h"
#include "engine/em_file_system.h"
#include "platform/afx_device.h"
#include "platform/afx_gpu_resource.h"
#include "platform/afx_system.h"
#include "platform/error_codes.h"
#include "render/assets/em_material_set.h"
#include "render/assets/hatching_texture.h"
#include "render/core/em_render_system.h"
#include "render/passes/render_canvas.h"
#include "render/passes/render_pass_shaders.h"
#include "scenes/offline/boot/game_logos.h"
#include "sound/sound.h"

namespace Prelk {

// Takes the program from start-up to the "Game" event through a chain of steps run by one update
// task. Each step does its work and then puts its successor on the same task handle, from Begin
// through UpdateIdle. The order matters: archives and search folders are set before the shader
// files load, the shader tables are filled before the render passes look for their programs, and
// the "Game" creator is registered before UpdateIdle changes to it. A shader table that fails to
// load ends the chain with an exit request, while missing post-effect programs or a missing
// hatching texture are only printed.
uint8_t ContentSelectionFlags[2] = {0, 1};

// GameInitBegin adds the rows to the application's path list from top to bottom, so moving a row
// changes the order in which the list receives them.
const BootFolder kBootSearchFolders[17] = {
    {0, "patch"},
    {0, "dlc\\03_character_free"},
    {0, "dlc\\03_character"},
    {0, "dlc\\02_costume"},
    {0, "dlc\\01_tournament"},
    {0, "dlc"},
    {3, "dl1\\01_tournament"},
    {0, "dl1"},
    {0, "dl0"},
    {0, "resource"},
    {0, "archive"},
    {3, "patch"},  // already listed: keeps its first place
    {8, "patch_rd2_tu3"},
    {8, "patch_rd2_tu2"},
    {8, "patch_rd2_tu1b"},
    {8, "patch_rd2_tu1"},
    {8, "patch_rd2"},
};

// Mounted in this order by GameInitBegin, after the search folders are in place.
const char* const kBootArchives[12] = {
    "battle/battle.eaf",  "ui/ui.eaf",         "patch_rd2_tu3.eaf", "patch_rd2_tu2.eaf",
    "patch_rd2_tu1b.eaf", "patch_rd2_tu1.eaf", "patch_rd2.eaf",     "patch_rdr.eaf",
    "patch_rd.eaf",       "patch.eaf",         "character_00.eaf",  "character_01.eaf",
};

namespace {

constexpr uint32_t kBootTaskPriority = 0x1000000;
constexpr uint32_t kShaderLoadFlags = 0xC000;

struct ShaderFile {
    const char* path;
    int32_t kind;  // 0 vertex shaders, 1 pixel shaders, 2 programs
};
// Loaded from top to bottom; the first row that fails ends the load. The kind picks the table that
// parses the file: setting_technique.emz, kind 2, goes to LoadDefinitions and the other four to
// LoadBundle.
constexpr ShaderFile kShaderFiles[5] = {
    {"shader\\VsUserShader.emz", 0},      {"shader\\PsUserShader.emz", 1},
    {"shader\\VsBgShader.emz", 0},        {"shader\\PsBgShader.emz", 1},
    {"shader\\setting_technique.emz", 2},
};

// Flushes at once, so that when the program dies inside a step its name is already in the output,
// even where stdout is buffered.
void Log(const char* step) {
    std::printf("boot: %s\n", step);
    std::fflush(stdout);
}

// A required file that does not load ends the program with a message naming it.
void FailBoot(const char* file, int32_t error) {
    std::fprintf(stderr, "boot: cannot load %s (error %d)\n", file, error);
    std::u16string text = u"A required game file could not be loaded: ";
    // Widens byte by byte, which is right for ASCII names only; the names passed in are literals
    // of this file and meet that.
    for (const char* p = file; *p != '\0'; ++p) text += static_cast<char16_t>(*p);
    Afx::System* platform = Afx::System::GetInstance();
    platform->SetFatalError(text.c_str(), nullptr);
    platform->RequestExit(Afx::kErrCannotOpenFile);
}

}  // namespace

// Fills the three shader tables and builds what depends on them: the default material set and the
// device's warm-up list. Returns 0 on success, -5 without a file object, -6 for a file that did
// not load, or else the table's own error. failedFile may be null; it is set only when a
// particular file failed, so after -5 it keeps the caller's value. The name it receives is a
// literal and outlives the call.
int32_t LoadShaderTables(const char** failedFile) {
    Eva::EmFile* file = Eva::EmFile::Create(__FILE__, __LINE__);
    if (file == nullptr) return -5;
    Eva::EmVertexShaderTable* vertex = Eva::EmVertexShaderTable::GetInstance();
    Eva::EmPixelShaderTable* pixel = Eva::EmPixelShaderTable::GetInstance();
    Eva::EmShaderTable* programs = Eva::EmShaderTable::GetInstance();
    // Emptying each table before initializing it lets the function run again without keeping
    // entries of an earlier load.
    vertex->Release();
    vertex->Initialize();
    pixel->Release();
    pixel->Initialize();
    programs->Release();
    programs->Initialize();
    for (const ShaderFile& row : kShaderFiles) {
        file->Load(row.path, kShaderLoadFlags, nullptr, 0);
        // The state is read straight after Load, without waiting, so anything but a completed load
        // counts as a failure here.
        if (file->GetState() != Eva::kEmFileStateComplete) {
            file->Release();
            if (failedFile != nullptr) *failedFile = row.path;
            return -6;
        }
        const auto size = static_cast<uint32_t>(file->GetSize());
        int32_t result = 0;
        if (row.kind == 0) {
            result = vertex->LoadBundle(file->GetData(), size);
        } else if (row.kind == 1) {
            result = pixel->LoadBundle(file->GetData(), size);
        } else {
            result = programs->LoadDefinitions(file->GetData(), size, 1);
        }
        // Rows parsed before the failing one stay in their tables until the next release.
        if (result != 0) {
            file->Release();
            if (failedFile != nullptr) *failedFile = row.path;
            return result;
        }
    }
    // One material per program, named like it: what a list draws with when its own set lacks one.
    const int32_t defaultSet = Eva::EmMaterialSet::BuildDefaultSet(programs);
    // The result of building the default set is only printed; it does not fail the load.
    std::printf("boot: ShaderInit: %d vertex shaders, %d pixel shaders, %d programs, "
                "default material set %u (%d)\n",
                vertex->GetCount(), pixel->GetCount(), programs->GetProgramCount(),
                Eva::EmMaterialSet::GetDefaultSet()->GetMaterialCount(), defaultSet);
    std::fflush(stdout);
    // One pair per program, in program order: the device draws each once before the game starts.
    std::vector<Afx::ShaderWarmupPair> pairs;
    pairs.reserve(static_cast<size_t>(programs->GetProgramCount()));
    // A program that is null or lacks a shader still adds a pair, with null in the empty place, so
    // pair i belongs to program i.
    for (int32_t i = 0; i < programs->GetProgramCount(); ++i) {
        const Eva::EmShaderProgram* program = programs->GetProgram(i);
        const Eva::EmShaderEntry* vs =
            program != nullptr ? vertex->GetEntry(program->vertexShader) : nullptr;
        const Eva::EmShaderEntry* ps =
            program != nullptr ? pixel->GetEntry(program->pixelShader) : nullptr;
        pairs.push_back(Afx::MakeShaderWarmupPair(vs != nullptr ? vs->shader : nullptr,
                                                  ps != nullptr ? ps->shader : nullptr));
    }
    // Only hands the list over; drawing the pairs begins with StartShaderWarmup in GameInitEnd.
    Afx::Device::GetInstance().SetShaderWarmupList(std::move(pairs));
    file->Release();
    return 0;
}

void ReleaseShaderTables() {
    // The list goes first, because its pairs were made from shaders of the tables released next.
    Afx::Device::GetInstance().ClearShaderWarmupList();
    Eva::EmVertexShaderTable::GetInstance()->Release();
    Eva::EmPixelShaderTable::GetInstance()->Release();
    Eva::EmShaderTable::GetInstance()->Release();
    Eva::EmMaterialSet::ClearDefaultSet();
}

Event::EventBase* BootEvent::Create(const char*, int, Event::EventCreateParam* param) {
    return new BootEvent(param);
}

// Without a parent controller no task is added and the boot does not begin. A functor is set only
// on a handle that really received a task.
void BootEvent::Start() {
    Event::IEventController* owner = GetParentController();
    if (owner == nullptr) return;
    owner->AddUpdateTask(&updateTask_, kBootTaskPriority, 0, 0, "UPDATE");
    if (!updateTask_.IsNull())
        updateTask_.SetFunctor(new Eva::EmTaskFunctor<BootEvent>(this, &BootEvent::Begin));
    owner->AddRenderTask(&renderTask_, kBootTaskPriority, 0, 0, "RENDER");
    if (!renderTask_.IsNull())
        renderTask_.SetFunctor(new Eva::EmTaskFunctor<BootEvent>(this, &BootEvent::RenderFirst));
}

// The functors hold a plain pointer to this event, so the tasks must not outlive it.
void BootEvent::Stop() {
    updateTask_.Kill();
    renderTask_.Kill();
}

// Replaces the functor on the running task, so the given step is what the task calls on its next
// run. The name follows the step.
void BootEvent::Next(Eva::EmTaskHandle* handle, Step step, const char* name) {
    handle->SetFunctor(new Eva::EmTaskFunctor<BootEvent>(this, step));
    handle->SetName(name);
}

void BootEvent::RenderFirst(Eva::EmTaskHandle* handle) {
    handle->SetFunctor(nullptr);  // the boot draws nothing
}

void BootEvent::Begin(Eva::EmTaskHandle* handle) {
    // Zero means that UpdateIdle goes straight to its warm-up check. With 2, its first two runs
    // would only count down and the third would check.
    idleFrames_ = 0;
    Next(handle, &BootEvent::GameInitBegin, "GameInitBegin");
}

void BootEvent::GameInitBegin(Eva::EmTaskHandle* handle) {
    Log("GameInitBegin");
    // Takes down what an earlier pass through the boot may have set up, before the later steps
    // build it again.
    Game::Battle::System::GetInstance()->Shutdown();
    Game::Sound::Finalize();
    ReleaseShaderTables();
    RenderPass::DestroyCanvasHelper();
    Eva::EmFileLoader* loader = Eva::EmFileLoader::GetInstance();
    loader->UnmountArchive("battle/battle.eaf");
    loader->UnmountArchive("ui/ui.eaf");
    loader->UnmountArchive("patch.eaf");
    ResourcePathList* paths = App::GetInstance()->GetPathList();
    // Without a path list the search folders are skipped, but the archives below are still
    // mounted.
    if (paths != nullptr) {
        for (const BootFolder& f : kBootSearchFolders) paths->Add(f.category, f.folder, 0);
        Eva::EmSetFilePathList(paths);
    }
    for (const char* archive : kBootArchives) loader->MountArchive(archive, nullptr);
    // Stays paused through the steps in between, until GameInitEnd resumes the loader.
    loader->SetPaused(1);
    Next(handle, &BootEvent::ShaderInit, "ShaderInit");
}

void BootEvent::ShaderInit(Eva::EmTaskHandle* handle) {
    Log("ShaderInit");
    const char* failed = nullptr;
    const int32_t result = LoadShaderTables(&failed);
    if (result != 0) {
        // Clearing the functor stops the chain here, so no later step runs on incomplete tables
        // before the requested exit takes effect.
        handle->SetFunctor(nullptr);
        // The fallback text covers the -5 case, where no single file is to blame.
        FailBoot(failed != nullptr ? failed : "shader tables", result);
        return;
    }
    Next(handle, &BootEvent::RenderInit, "RenderInit");
}

void BootEvent::RenderInit(Eva::EmTaskHandle* handle) {
    Log("RenderInit");
    // The passes draw their post effects with programs the data must define: a missing one is
    // named here (the pass then has no program to apply).
    const int32_t missing = RenderPass::Initialize();
    for (int32_t i = 0; i < RenderPass::kEffectShaderCount; ++i)
        if (RenderPass::GetEffectShader(i) < 0)
            std::printf("boot: RenderInit: no post-effect program \"%s\"\n",
                        RenderPass::GetEffectShaderName(i));
    std::printf("boot: RenderInit: %d of %d post-effect programs found\n",
                RenderPass::kEffectShaderCount - missing, RenderPass::kEffectShaderCount);
    std::fflush(stdout);
    Next(handle, &BootEvent::SoundInit, "SoundInit");
}

void BootEvent::SoundInit(Eva::EmTaskHandle* handle) {
    Log("SoundInit");
    Game::Sound::Initialize();
    Next(handle, &BootEvent::BattleInit, "BattleInit");
}

void BootEvent::BattleInit(Eva::EmTaskHandle* handle) {
    Log("BattleInit");
    Game::Battle::System* battle = Game::Battle::System::GetInstance();
    // The loaders, the language source and the user resource source are all in place before
    // Initialize runs.
    Game::Battle::LoaderTraverser::UseGameLoaders();
    Game::Battle::Hud::Loader::SetLanguageCodeSource(&GetLanguageCode);
    // The cockpit types the players' names and loads their titles with the root scene's user
    // resources.
    Game::Battle::Hud::SetUserResourceSource([]() -> Game::UserResource* {
        // The root event is looked up at each call rather than captured, since it does not exist
        // yet: its creator is registered in the next step. Until then the source gives null.
        GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
        return root != nullptr ? root->GetUserResource() : nullptr;
    });
    battle->Initialize();
    battle->SetRecordCallback(&GameEvents::RootEvent::RecordBattleResult);
    // The ink-style shading still draws without its hatching texture, so a missing one is only
    // reported.
    if (const HatchingTexture* hatching = HatchingTexture::GetInstance()) {
        std::printf("boot: BattleInit: hatching texture %s (%d)\n",
                    hatching->GetResult() == 0 ? "loaded" : "not loaded", hatching->GetResult());
        std::fflush(stdout);
    }
    Next(handle, &BootEvent::GameInitEnd, "GameInitEnd");
}

void BootEvent::GameInitEnd(Eva::EmTaskHandle* handle) {
    Log("GameInitEnd");
    Eva::EmFileLoader::GetInstance()->SetPaused(0);
    GameEvents::RootEvent::SetLanguageCodeSource(&GetLanguageCode);
    // The attract demo's title logo carries the registered-mark variant for US English.
    GameEvents::SetAttractInputs({nullptr, nullptr, nullptr, &IsUsEnglishLocale});
    if (Event::IEventController* owner = GetParentController())
        owner->RegisterCreator("Game", &GameEvents::RootEvent::Create);
    Next(handle, &BootEvent::UpdateIdle, "UpdateIdle");
    Afx::Device::GetInstance().StartShaderWarmup();
}

// Runs again and again until the device has finished its warm-up draws, then requests the change
// to "Game" and activates it.
void BootEvent::UpdateIdle(Eva::EmTaskHandle* handle) {
    if (idleFrames_ >= 1) {
        --idleFrames_;
        return;
    }
    if (Afx::Device::GetInstance().IsShaderWarmupPending()) return;
    Log("UpdateIdle: shaders ready, starting the game");
    if (Event::IEventController* owner = GetParentController()) {
        owner->ChangeEvent("Game", 0, 0, 0);
        owner->ActivateNext();
    }
    // Without this the task would request the change again on its next run.
    handle->SetFunctor(nullptr);
}

}  // namespace Prelk
