// libFuzzer target for the battle HUD's message handling: the input picks a battle set-up (kind,
// variant, rounds, stage, display options, scores), the HUD unit is built over the sample HUD
// layouts (data-src/hud/layouts, compiled as the sample data compiles them), and the rest of
// the input is a stream of battle messages of every kind with any words (NaN and infinities
// included) between frames of update and render. Whatever the words, nothing crashes, every
// shown gauge stays inside its range and the transform stack is balanced after each frame.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "battle/base/battle_setup.h"
#include "battle/base/message.h"
#include "battle/hud/base/hud_packages.h"
#include "battle/hud/cockpit/cockpit_unit.h"
#include "battle/hud/hud_loader.h"
#include "battle/hud/hud_unit.h"
#include "fuzz_check.h"
#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"
#include "ui/sprite/sprite_layout.h"
#include "ui/sprite/sprite_layout_text.h"
#include "ui/sprite/sprite_renderer.h"
#include "ui/sprite/sprite_transform.h"
#include "ui/sprite_factory.h"

namespace {

using namespace Prelk;
using namespace Prelk::Game;
using namespace Prelk::Game::Battle;
using Prelk::Fuzz::Check;

class Layout final : public Sprite::ISpriteResource {
public:
    explicit Layout(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
        std::string error;
        layout_ = Eva::EmSpriteLayout::Check(bytes_.data(), bytes_.size(), &error);
    }
    const void* GetData() const override { return layout_; }
    bool IsLoaded() const override { return layout_ != nullptr; }
    bool IsFailed() const override { return layout_ == nullptr; }

private:
    std::vector<uint8_t> bytes_;
    const Eva::EmSpriteLayout* layout_ = nullptr;
};

class NoTextures final : public Sprite::ITextureResource {
public:
    Eva::EmTextureList* GetTextureList() const override { return nullptr; }
    Eva::EmTextureList* GetTextures() const override { return nullptr; }
    bool IsLoaded() const override { return true; }
    bool IsFailed() const override { return false; }
};

std::string SourceRoot() {
    if (const char* root = std::getenv("PRELK_SOURCE_DIR")) return root;
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/fuzz/"));
}

class SamplePackages final : public Hud::IPackageSource {
public:
    SamplePackages() {
        for (int32_t p = 0; p < Hud::kPackageCount; ++p) {
            const char* name = Hud::GetPackageRow(p, Hud::kPartLayout).name;
            std::ifstream in(SourceRoot() + "/data-src/hud/layouts/" + name + ".txt");
            std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            if (text.empty()) text = std::string("node ") + name + "\n";
            std::vector<uint8_t> bytes;
            std::string error;
            Check(Eva::EmCompileSpriteLayout(text, &bytes, &error));
            factories_[p] = std::make_shared<Sprite::Factory>(
                std::make_shared<Layout>(std::move(bytes)), std::make_shared<NoTextures>());
        }
    }
    void CreateFactory(std::shared_ptr<Sprite::Factory>* out, int32_t package) override {
        *out = package >= 0 && package < Hud::kPackageCount ? factories_[package] : nullptr;
    }
    bool HasTextures(int32_t) override { return true; }

private:
    std::shared_ptr<Sprite::Factory> factories_[Hud::kPackageCount];
};

Afx::CommandArena* Setup() {
    static Afx::CommandArena* arena = [] {
        Check(Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), false, 1280, 720) == 0);
        auto* a = new Afx::CommandArena();
        Check(a->Init(1u << 20, 64) == 0);
        Eva::EmRenderState* state =
            Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
        state->AttachArena(a);
        Eva::EmVertexFormatTable::GetInstance()->Initialize();
        Eva::EmVertexShaderTable::GetInstance()->Initialize();
        Eva::EmPixelShaderTable::GetInstance()->Initialize();
        Eva::EmShaderTable* programs = Eva::EmShaderTable::GetInstance();
        programs->Initialize();
        programs->AddProgram("Sprite SimpleDif_VS SimpleDif_PS");
        programs->AddProgram("SpriteFillColor SimpleDif_VS White_PS");
        Eva::EmSpriteRenderer::GetInstance()->Initialize(nullptr);
        static SamplePackages packages;
        Hud::SetPackageSource(&packages);
        return a;
    }();
    return arena;
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    int32_t Word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w |= static_cast<uint32_t>(Byte()) << (8 * i);
        return static_cast<int32_t>(w);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void Frame(Hud::Unit& unit, Afx::CommandArena* arena) {
    for (Battle::IUnit* s : unit.GetSubUnits()) static_cast<Hud::SubUnit*>(s)->OnUpdate(nullptr);
    Eva::EmRenderState* state =
        Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
    state->GetWriter()->End();
    arena->Reset();
    state->GetWriter()->Begin(0);
    for (Battle::IUnit* s : unit.GetSubUnits()) static_cast<Hud::SubUnit*>(s)->OnRender(nullptr);
    // Every push of a frame is popped within it.
    Check(Eva::EmSpriteTransform::GetTop()->x == 0.0f &&
          Eva::EmSpriteTransform::GetTop()->y == 0.0f);
    if (Hud::Cockpit::Unit* cockpit = unit.GetCockpit())
        if (Hud::Cockpit::View* view = cockpit->GetCockpitView())
            for (int32_t p = 0; p < 2; ++p) {
                const float v = view->GetVital(p)->GetVitality().current;
                Check(v >= 0.0f && v <= 1.0f);
            }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Afx::CommandArena* arena = Setup();
    Reader in(data, size);
    BattleSetup setup;
    setup.Block.Rule.BattleKind = static_cast<int8_t>(in.Byte()) % 9;
    setup.Block.Rule.Variant = in.Byte() & 3;
    setup.Block.Rule.RoundCount = static_cast<int8_t>(in.Byte());
    setup.Block.Rule.ReplayMode = in.Byte() % 3;
    setup.Block.Rule.OnlineBattle = in.Byte() & 1;
    setup.Block.Stage = static_cast<int8_t>(in.Byte());
    setup.Block.DisplayOptions.DisplaySetting = in.Byte() & 1;
    setup.Block.DisplayOptions.HudX = in.Word();
    setup.Block.DisplayOptions.HudY = in.Word();
    setup.Block.DisplayOptions.DisplayFlag1 = in.Byte() & 1;
    for (BattlePlayerSetup& player : setup.Players) {
        player.ControlKind = in.Byte() % 4;
        player.SideParam21 = in.Word();
        player.SideParam24 = in.Word();
    }
    std::unique_ptr<Hud::Unit> unit(static_cast<Hud::Unit*>(Hud::Unit::Create()));
    unit->Init(setup);
    unit->BindResources(setup);
    Check(unit->IsReady());
    unit->RegisterTasks();
    while (!in.Empty()) {
        const uint8_t op = in.Byte();
        switch (op % 10) {
            case 0: {
                const int32_t type = in.Word() % 8;
                int32_t words[Hud::kHudWordCount];
                const int32_t count = in.Byte() % (Hud::kHudWordCount + 1);
                for (int32_t& w : words) w = in.Word();
                unit->Receive(Hud::CockpitMessage(type, words, count));
                break;
            }
            case 1: {
                const int32_t target = in.Word();
                const int32_t visible = in.Byte();
                unit->Receive(Hud::DisplayMessage(target, visible, in.Word()));
                break;
            }
            case 2:
                unit->Receive(FlowMessage(in.Byte() % 20));
                break;
            case 3:
                unit->Receive(SystemMessage(in.Word(), in.Word(), in.Word()));
                break;
            case 4:
                unit->Receive(TriggerMessage(in.Word(), in.Word(), in.Word(), in.Word()));
                break;
            case 5:
            case 6:
                Frame(*unit, arena);
                break;
            case 7: {
                int32_t words[Hud::kHudWordCount];
                for (int32_t& w : words) w = in.Word();
                const int32_t kind = in.Word();
                unit->Receive(Hud::NoticeMessage(kind, words, Hud::kHudWordCount));
                unit->Receive(Hud::AnnounceMessage(kind, words, Hud::kHudWordCount));
                unit->Receive(Hud::ResultMessage(kind, words, Hud::kHudWordCount));
                unit->Receive(Hud::SubtitleMessage(kind));
                break;
            }
            case 8:
                unit->SetVisible((in.Byte() & 1) != 0);
                break;
            case 9:
                if ((in.Byte() & 1) != 0)
                    unit->SaveMemento(kTrainingMementoKey);
                else
                    unit->RestoreMemento(kTrainingMementoKey);
                break;
        }
    }
    Frame(*unit, arena);
    unit->UnregisterTasks();
    unit->Terminate();
    return 0;
}
