#include "app/boot_event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/root_event.h"
#include "battle/system/battle_system.h"
#include "battle/world/vfx/vfx_effect_container.h"
#include "battle/world/vfx/vfx_particle.h"
#include "battle/world/vfx/vfx_trace_container.h"
#include "engine/em_archive_writer.h"
#include "engine/em_file_loader.h"
#include "engine/em_file_system.h"
#include "engine/em_signature.h"
#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "platform/afx_gpu_resource.h"
#include "platform/afx_system.h"
#include "platform/error_codes.h"
#include "render/assets/em_material.h"
#include "render/assets/em_material_set.h"
#include "render/core/em_render_system.h"
#include "render/passes/render_canvas.h"
#include "render/passes/render_pass_shaders.h"
#include "scene/event_controller.h"
#include "shim/d3d9/d3d9_device.h"
#include "sound/sound.h"
#include "sound/sound_resource.h"
#include "sound/sound_test_support.h"
#include "testsupport/sample_data.h"
#include "testsupport/temp_dir.h"

namespace Prelk {
namespace {

void PutWord(std::string& s, size_t at, uint32_t v) {
    std::memcpy(s.data() + at, &v, 4);
}

// An "#EMB" bundle of named entries.
std::string Bundle(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out(32, '\0');
    std::memcpy(out.data(), "#EMB", 4);
    const auto n = static_cast<uint32_t>(entries.size());
    PutWord(out, 12, n);
    const size_t table = out.size();
    out.resize(table + 12 * n, '\0');
    const size_t names = table + 8 * n;
    PutWord(out, 24, static_cast<uint32_t>(table));
    PutWord(out, 28, static_cast<uint32_t>(names));
    for (uint32_t i = 0; i < n; ++i) {
        PutWord(out, names + 4 * i, static_cast<uint32_t>(out.size()));
        out += entries[i].first + '\0';
        PutWord(out, table + 8 * i, static_cast<uint32_t>(out.size() - (table + 8 * i)));
        PutWord(out, table + 8 * i + 4, static_cast<uint32_t>(entries[i].second.size()));
        out += entries[i].second;
    }
    return out;
}

// The program definitions container.
std::string Programs(const std::vector<std::string>& lines) {
    std::string out(20, '\0');
    PutWord(out, 12, static_cast<uint32_t>(lines.size()));
    PutWord(out, 16, 20);
    out.resize(20 + 4 * lines.size(), '\0');
    for (size_t i = 0; i < lines.size(); ++i) {
        PutWord(out, 20 + 4 * i, static_cast<uint32_t>(out.size()));
        out += lines[i] + '\0';
    }
    return out;
}

class TestPlatform : public Afx::System {};

// The boot in the application's root controller, in a data folder of its own, with a graphics
// device on the stand-in for the shaders.
class BootEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Afx::Testing::StartStandInDevice(Device(), /*callLog=*/true), 0);
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.Path());
        Afx::System::SetInstanceOverride(&platform_);
        Eva::EmAssetSignList::SetForTesting({});
        Eva::EmFileLoader::Initialize(nullptr);
        App::GetInstance()->Initialize();
        root_ = App::GetInstance()->GetRootController();
        GameEvents::RootEvent::SetApplicationController(root_);
        root_->RegisterCreator("Boot", &BootEvent::Create);
    }
    void TearDown() override {
        root_->CancelNext();
        root_->StopAll();
        for (int i = 0; i < 100 && root_->IsEmpty() == 0; ++i) root_->Update();
        GameEvents::RootEvent::SetApplicationController(nullptr);
        App::GetInstance()->Finalize();
        ReleaseShaderTables();
        // The battle's resident files hold file requests: they go before the file loader, as
        // at the game's end.
        Game::Battle::System::GetInstance()->Shutdown();
        Eva::EmFileLoader::Shutdown();
        Game::Sound::Finalize();
        EmSoundFinalize();
        RenderPass::DestroyCanvasHelper();
        RenderPass::ResetEffectShadersForTesting();
        Eva::EmAssetSignList::ResetForTesting();
        Afx::System::SetInstanceOverride(nullptr);
        std::filesystem::current_path(saved_);
        Device().Term();
        D3D9::ResetTestMachine();
    }
    static Afx::Device& Device() { return Afx::Device::GetInstance(); }

    // Draws one frame on the device (a list with one marker, so the frame is not empty) and
    // returns the shader binds and draws the device was asked for.
    std::vector<std::string> DrawFrame() {
        Afx::CommandArena arena;
        Afx::CommandBuffer writer;
        EXPECT_EQ(arena.Init(64, 16), 0);
        EXPECT_EQ(writer.Init(), 0);
        writer.SetArena(&arena);
        writer.Begin(0);
        writer.AddMarker();
        writer.End();
        D3D9::Device* raw = Device().GetD3DDevice();
        raw->Log().Clear();
        Device().ExecuteFrame(&arena, true);
        std::vector<std::string> out;
        for (const std::string& line : D3D9::DecodeCallLog(raw->Log())) {
            if (line.rfind("SetVertexShader vs", 0) == 0 ||
                line.rfind("SetPixelShader ps", 0) == 0 || line.rfind("DrawPrimitive ", 0) == 0)
                out.push_back(line);
        }
        return out;
    }

    void WriteShaders(bool withPrograms = true) {
        dir_.Write("resource/shader/VsUserShader.emz", Bundle({{"A_VS.vso", "va"}}));
        dir_.Write("resource/shader/PsUserShader.emz", Bundle({{"A_PS.pso", "pa"}}));
        dir_.Write("resource/shader/VsBgShader.emz", Bundle({{"B_VS.vso", "vb"}}));
        dir_.Write("resource/shader/PsBgShader.emz", Bundle({{"B_PS.pso", "pb"}}));
        if (withPrograms)
            dir_.Write("resource/shader/setting_technique.emz",
                       Programs({"A A_VS A_PS", "B B_VS B_PS", "Mixed A_VS B_PS"}));
    }

    // Starts the boot and runs one update per frame; returns the name of the boot's update task
    // after each frame (empty once the boot has gone).
    std::vector<std::string> RunBoot(int frames) {
        root_->ChangeEvent("Boot", 0, 0, 0);
        root_->ActivateNext();
        std::vector<std::string> names;
        for (int i = 0; i < frames; ++i) {
            root_->Update();
            names.push_back(CurrentBootTask());
        }
        return names;
    }

    std::string CurrentBootTask() {
        Event::EventBase* current = root_->GetCurrentEvent();
        if (current == nullptr || std::strcmp(current->GetName(), "Boot") != 0) return "";
        Eva::EmTaskHandle task = static_cast<BootEvent*>(current)->GetUpdateTask();
        const char* name = task.GetName();
        return name != nullptr ? name : "";
    }

    Testing::TempDir dir_;
    std::filesystem::path saved_;
    TestPlatform platform_;
    Event::IEventController* root_ = nullptr;
};

TEST_F(BootEventTest, StepsRunOneFramePerStepAndStartTheGame) {
    WriteShaders();
    // The sound layer is up (engine start-up; TearDown stops it) and the start-up game SE sheet
    // is in the data.
    ASSERT_EQ(EmSoundInitialize(Testing::kTestSoundConfig), 0);
    dir_.Write("dl0/GAME_RD_SE.csb", Testing::CueSheetImage(32));
    // The warm-up stays pending until the device has drawn every pair.
    std::vector<std::string> names = RunBoot(12);
    std::vector<std::string> firstSteps;
    for (const std::string& n : names) {
        if (!n.empty() && (firstSteps.empty() || firstSteps.back() != n)) firstSteps.push_back(n);
    }
    EXPECT_EQ(firstSteps,
              (std::vector<std::string>{"GameInitBegin", "ShaderInit", "RenderInit", "SoundInit",
                                        "BattleInit", "GameInitEnd", "UpdateIdle"}));
    EXPECT_EQ(names.back(), "UpdateIdle");
    EXPECT_EQ(GameEvents::RootEvent::GetInstance(), nullptr);  // still booting
    EXPECT_TRUE(Afx::Device::GetInstance().IsShaderWarmupPending());

    EXPECT_NE(RenderPass::GetEffectShader(0), -1);  // looked up
    EXPECT_TRUE(Game::Sound::IsCreated());
    // The game SE sheet loaded, registered and ready to play.
    ASSERT_NE(Game::Sound::GetGameSeResource(), nullptr);
    EXPECT_EQ(Game::Sound::GetGameSeResource()->GetState(), Game::Sound::kSoundResourceReady);
    EXPECT_EQ(Game::Sound::GetCueCount(Game::Sound::GetGameSeResource()->GetCueSheetHandle()), 32);
    EXPECT_EQ(Game::Sound::PlayGameSe(20, 0), 1);
    EXPECT_TRUE(Game::Sound::IsGameSePlaying(0));
    EXPECT_TRUE(Game::Battle::System::GetInstance()->IsInitialized());
    EXPECT_EQ(Game::Battle::System::GetInstance()->GetRecordCallback(),
              &GameEvents::RootEvent::RecordBattleResult);
    EXPECT_EQ(Eva::EmFileLoader::GetInstance()->GetPaused(), 0);
    // The built-in programs come first; the data's programs follow them.
    Eva::EmShaderTable* programs = Eva::EmShaderTable::GetInstance();
    EXPECT_EQ(programs->GetProgramCount(), Eva::kEmBuiltInPrograms + 3);
    EXPECT_EQ(programs->FindIndex("SamplerDepth"), 56);
    EXPECT_EQ(programs->FindIndex("A"), 57);
    // The default material set: one material per program, named like it.
    const Eva::EmMaterialSet* defaults = Eva::EmMaterialSet::GetDefaultSet();
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->GetMaterialCount(),
              static_cast<uint32_t>(programs->GetProgramCount()));
    EXPECT_EQ(defaults->FindMaterial("Mixed"), 59);
    EXPECT_EQ(defaults->GetMaterial(59)->GetProgramIndex(), 59);

    // The warm-up ends once the device has drawn every pair: the next UpdateIdle step changes to
    // the root scene.
    while (Afx::Device::GetInstance().IsShaderWarmupPending() && !DrawFrame().empty()) {
    }
    EXPECT_FALSE(Afx::Device::GetInstance().IsShaderWarmupPending());
    // The root scene waits for the file thread to answer its font and loading-movie requests.
    for (int i = 0; i < 1000000 && GameEvents::RootEvent::GetInstance() == nullptr; ++i) {
        root_->Update();
        std::this_thread::yield();
    }
    ASSERT_NE(GameEvents::RootEvent::GetInstance(), nullptr);
    EXPECT_STREQ(root_->GetCurrentEvent()->GetName(), "Game");
}

TEST_F(BootEventTest, TheWarmUpDrawsEachProgramsDeviceShaders) {
    WriteShaders();
    RunBoot(8);
    ASSERT_TRUE(Device().IsShaderWarmupPending());
    // The data's shaders are made from the tables' byte code, after the built-ins.
    Eva::EmVertexShaderTable* vertex = Eva::EmVertexShaderTable::GetInstance();
    Eva::EmPixelShaderTable* pixel = Eva::EmPixelShaderTable::GetInstance();
    const Eva::EmShaderEntry* a = vertex->GetEntry(vertex->FindIndex("A_VS"));
    ASSERT_NE(a, nullptr);
    const D3D9::Shader* code =
        static_cast<const D3D9::Shader*>(static_cast<D3D9::Object*>(a->shader->GetD3DObject()));
    EXPECT_EQ(std::string(code->Bytecode().begin(), code->Bytecode().end()), "va");
    // One pair per program, in program order, over as many frames as the device takes.
    const auto name = [](const Afx::Shader* shader) {
        return D3D9::ObjectName(static_cast<D3D9::Object*>(
                                    const_cast<Afx::Shader*>(shader)->GetD3DObject())
                                    ->Ref());
    };
    std::vector<std::string> expected;
    Eva::EmShaderTable* programs = Eva::EmShaderTable::GetInstance();
    for (int32_t i = 0; i < programs->GetProgramCount(); ++i) {
        const Eva::EmShaderProgram* p = programs->GetProgram(i);
        expected.push_back("SetVertexShader " + name(vertex->GetEntry(p->vertexShader)->shader));
        expected.push_back("SetPixelShader " + name(pixel->GetEntry(p->pixelShader)->shader));
        expected.push_back("DrawPrimitive TRIANGLELIST 0 1");
    }
    std::vector<std::string> drawn;
    for (int frame = 0; frame < 10 && Device().IsShaderWarmupPending(); ++frame) {
        const std::vector<std::string> lines = DrawFrame();
        drawn.insert(drawn.end(), lines.begin(), lines.end());
    }
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(drawn[3 * 59], "SetVertexShader " + name(a->shader));  // "Mixed": A_VS ...
    EXPECT_FALSE(Device().IsShaderWarmupPending());
}

TEST_F(BootEventTest, ReleasingTheShaderTablesTakesTheWarmUpListAwayFirst) {
    WriteShaders();
    RunBoot(8);
    ASSERT_TRUE(Device().IsShaderWarmupPending());
    ReleaseShaderTables();
    EXPECT_FALSE(Device().IsShaderWarmupPending());
    EXPECT_TRUE(DrawFrame().empty());
}

TEST_F(BootEventTest, SearchFoldersAndArchivesAreMountedInOrder) {
    WriteShaders();
    // The same file in three folders: the newest patch wins.
    dir_.Write("patch_rd2_tu3/data.txt", "tu3");
    dir_.Write("patch/data.txt", "patch");
    dir_.Write("resource/data.txt", "resource");
    for (const char* name : {"patch.eaf", "ui/ui.eaf", "battle/battle.eaf"}) {
        std::string image;
        ASSERT_TRUE(Eva::EmArchiveBuild({{"entry.txt", "x"}}, image, nullptr));
        dir_.Write(name, image);
    }
    RunBoot(3);

    std::vector<std::string> order;
    ResourcePathList* list = App::GetInstance()->GetPathList();
    for (const char* f = list->First(); f != nullptr; f = list->Next()) order.push_back(f);
    EXPECT_EQ(order, (std::vector<std::string>{
                         "patch_rd2_tu3", "patch_rd2_tu2", "patch_rd2_tu1b", "patch_rd2_tu1",
                         "patch_rd2", "dl1\\01_tournament", "patch", "dlc\\03_character_free",
                         "dlc\\03_character", "dlc\\02_costume", "dlc\\01_tournament", "dlc", "dl1",
                         "dl0", "resource", "archive"}));

    std::vector<Eva::EmArchiveInfo> archives;
    Eva::EmListArchives(archives);
    std::vector<std::string> mounted;
    for (const auto& a : archives) mounted.push_back(a.archivePath);
    EXPECT_EQ(mounted, (std::vector<std::string>{"battle\\battle.eaf", "ui\\ui.eaf", "patch.eaf"}));

    Eva::EmFile* file = Eva::EmFile::Create(__FILE__, __LINE__);
    ASSERT_NE(file, nullptr);
    file->Load("data.txt", 0, nullptr, 0);
    ASSERT_EQ(file->GetState(), Eva::kEmFileStateComplete);
    EXPECT_EQ(std::string(static_cast<const char*>(file->GetData()), 3), "tu3");
    file->Release();
}

// The sample data's shader tables hold every program the game names in code: the post effects
// of the render passes and the effects' default materials. Without the effects' programs their
// particles and trails drew with whatever program the draw before them had left, in its place
// and colour.
TEST_F(BootEventTest, TheSampleShaderTablesHoldTheProgramsTheGameNames) {
    const std::filesystem::path built = Testing::FindSampleData();
    if (built.empty()) GTEST_SKIP() << "the sample data is not built";
    std::filesystem::create_directories(dir_.Path() / "resource");
    std::filesystem::copy(built / "resource" / "shader", dir_.Path() / "resource" / "shader",
                          std::filesystem::copy_options::recursive);
    std::vector<std::string> names = RunBoot(5);
    ASSERT_TRUE(std::find(names.begin(), names.end(), "SoundInit") != names.end())
        << "the boot stopped at " << names.back();
    for (int32_t i = 0; i < RenderPass::kEffectShaderCount; ++i)
        EXPECT_GE(RenderPass::GetEffectShader(i), 0) << RenderPass::GetEffectShaderName(i);
    const Eva::EmShaderTable* programs = Eva::EmShaderTable::GetInstance();
    for (const char* program :
         {Game::Battle::Vfx::kParticleDefaultProgram, Game::Battle::Vfx::kTraceDefaultProgram}) {
        SCOPED_TRACE(program);
        const int32_t index = programs->FindIndex(program);
        EXPECT_GE(index, Eva::kEmBuiltInPrograms) << "a program of the data";
        std::unique_ptr<Eva::EmMaterialSet> defaults(Game::Battle::Vfx::MakeDefaultMaterials(program));
        ASSERT_NE(defaults, nullptr);
        ASSERT_NE(defaults->GetMaterial(0), nullptr);
        EXPECT_EQ(defaults->GetMaterial(0)->GetProgramIndex(), index);
    }
}

TEST_F(BootEventTest, AMissingShaderTableEndsTheProgramNamingTheFile) {
    WriteShaders(/*withPrograms=*/false);
    const std::vector<std::string> names = RunBoot(10);
    EXPECT_EQ(names.back(), "ShaderInit");  // the boot goes no further
    for (const std::string& n : names) EXPECT_NE(n, "RenderInit");
    EXPECT_EQ(platform_.GetExitCode(), Afx::kErrCannotOpenFile);
    ASSERT_TRUE(platform_.GetFatalError().IsSet());
    const std::u16string text = platform_.GetFatalError().GetText();
    EXPECT_NE(text.find(u"shader\\setting_technique.emz"), std::u16string::npos);
    EXPECT_FALSE(Afx::Device::GetInstance().IsShaderWarmupPending());
    EXPECT_EQ(Afx::Device::GetInstance().StartShaderWarmup(), -1);  // no warm-up list
    EXPECT_EQ(RenderPass::GetEffectShader(0), -1);  // never looked up
}

}  // namespace
}  // namespace Prelk
