// Fuzzes the stage build: the input is split into a stage archive and a stage texture archive
// (the first two bytes give the archive's length), handed to a stage cache as its two files, and
// built on the resource thread (texture registration, the archive check, the two set-up scripts)
// through the cache's Acquire, Prepare and Release. The build either finishes or fails with a
// reason; either way the cache ends idle, the files are released once, and every texture object
// and device object goes back when the stage's pool is cleared.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "battle/base/battle_setup.h"
#include "battle/resource/resource_manager.h"
#include "battle/resource/resource_test_support.h"
#include "battle/view/render_param.h"
#include "battle/world/stage/stage_loader.h"
#include "battle/world/stage/stage_texture_pool.h"
#include "battle/world/stage/stage_unit.h"
#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "render/assets/em_texture_pool.h"
#include "render/core/em_render_system.h"
#include "shim/d3d9/d3d9_objects.h"
#include "fuzz_check.h"

namespace {

using namespace Prelk;
using namespace Prelk::Game::Battle;

constexpr int32_t kStage = 3;  // "RUS"
const char* const kArchive = "battle/stage/STG_RUS.emz";
const char* const kTextures = "battle/stage/STG_RUS.tex.emz";

using Prelk::Fuzz::Check;

Testing::FakeFileSystem* files = nullptr;
Stage::Unit* unit = nullptr;
Afx::CommandArena arena;

LoadRequest StageRequest() {
    LoadRequest request;
    request.Kind = kLoadStage;
    request.Target = kStage;
    return request;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), /*callLog=*/false, 1280,
                                         720) != 0)
        std::abort();
    Eva::EmRenderState* state =
        Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
    if (arena.Init(4096, 16) != 0) std::abort();
    state->AttachArena(&arena);
    state->GetWriter()->Begin(0);
    if (ResourceManager::GetInstance()->Initialize() != 1) std::abort();
    if (Stage::Loader::GetInstance()->Initialize() != 0) std::abort();
    // Endless set-up scripts fail after this many instructions instead of the game's 10 million.
    Stage::Loader::SetScriptInstructionLimitForTesting(200'000);
    Stage::Loader::SetScriptTimeLimitForTesting(std::chrono::milliseconds(100));
    files = new Testing::FakeFileSystem();
    unit = dynamic_cast<Stage::Unit*>(Stage::Unit::Create());
    Game::BattleSetup setup;
    setup.Block.Stage = kStage;
    unit->Init(setup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint32_t poolBefore = Eva::EmTexturePool::GetInstance()->GetUsedCount();
    const int64_t liveBefore = D3D9::Object::LiveCount();
    const std::size_t split = std::min<std::size_t>(size - 2, data[0] | data[1] << 8);
    const auto* bytes = reinterpret_cast<const char*>(data + 2);
    Testing::FakeFile* archive = files->Add(kArchive, std::string(bytes, split));
    Testing::FakeFile* textures =
        files->Add(kTextures, std::string(bytes + split, size - 2 - split));

    Stage::Loader* loader = Stage::Loader::GetInstance();
    loader->Acquire(StageRequest());
    loader->Prepare(StageRequest());
    ResourceManager::GetInstance()->WaitIdle();
    const bool loaded = loader->IsLoaded(StageRequest());
    const bool failed = loader->GetError(StageRequest()) != 0;
    // The build settles one way: finished, or failed with its reason.
    Check(loaded != failed);
    if (failed) Check(!loader->GetCache(kStage)->GetErrorText().empty());
    loader->Release(StageRequest());
    Check(loader->GetCache(kStage)->IsIdle());
    Check(archive->releases.load() == 1 && textures->releases.load() <= 1);

    unit->GetTexturePool()->Clear();
    RenderParam::Reset();
    Check(Eva::EmTexturePool::GetInstance()->GetUsedCount() == poolBefore);
    Check(D3D9::Object::LiveCount() == liveBefore);
    return 0;
}
