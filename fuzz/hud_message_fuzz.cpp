// libFuzzer target for the battle HUD's message handling: the input picks a battle set-up (kind,
// variant, rounds, stage, display options, scores), the HUD unit is built over the sample HUD
// layouts (data-src/hud/layouts, compiled as the sample data compiles them), and the rest of
// the input is a stream of battle messages of every kind with any words (NaN and infinities
// included) between frames of update and render, with the training display's battle answers
// (settings, record state and time, attack figures, input histories of any count) taken from
// the input too. Whatever the words, nothing crashes, every shown gauge stays inside its range
// and the transform stack is balanced after each frame.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/base/battle_setup.h"
#include "battle/base/message.h"
#include "battle/hud/announce/announce_unit.h"
#include "battle/hud/base/hud_packages.h"
#include "battle/hud/base/hud_script_trigger.h"
#include "battle/hud/cockpit/cockpit_unit.h"
#include "battle/hud/cursor/cursor_unit.h"
#include "battle/hud/hud_loader.h"
#include "battle/hud/hud_unit.h"
#include "battle/hud/notice/notice_unit.h"
#include "battle/hud/result/result_single_view.h"
#include "battle/hud/result/result_unit.h"
#include "battle/hud/subtitle/subtitle_unit.h"
#include "battle/hud/training/training_battle_host.h"
#include "battle/hud/training/training_unit.h"
#include "fuzz_check.h"
#include "sprite_fuzz_device.h"
#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_camera.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"
#include "ui/sprite/sprite_layout.h"
#include "ui/sprite/sprite_layout_text.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_renderer.h"
#include "ui/sprite/sprite_transform.h"
#include "ui/sprite_factory.h"
#include "ui/subtitle_display.h"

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
    bool IsReady() const override { return layout_ != nullptr; }
    bool IsError() const override { return layout_ == nullptr; }
    const Eva::EmSpriteLayout* Get() const { return layout_; }

private:
    std::vector<uint8_t> bytes_;
    const Eva::EmSpriteLayout* layout_ = nullptr;
};

// ---- Zoruv combo names: a name package over a bundle of fuzzed pictures.
class NameTextures final : public Sprite::ITextureResource {
public:
    explicit NameTextures(Eva::EmTextureList* list) : list_(list) {}
    Eva::EmTextureList* GetTextureList() const override { return list_; }
    Eva::EmTextureList* GetTextures() const override { return list_; }
    bool IsReady() const override { return true; }
    bool IsError() const override { return false; }

private:
    Eva::EmTextureList* list_;
};

// A one-row A8R8G8B8 picture of that width.
std::string NamePicture(uint32_t width) {
    std::string out(128, '\0');
    auto put = [&out](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
    std::memcpy(out.data(), "DDS ", 4);
    const uint32_t words[][2] = {{4, 124},           {8, 0x1007u},       {12, 1},
                                 {16, width},        {76, 32},           {80, 0x41},
                                 {88, 32},           {92, 0x00FF0000u},  {96, 0x0000FF00u},
                                 {100, 0x000000FFu}, {104, 0xFF000000u}, {108, 0x1000}};
    for (const auto& w : words) put(w[0], w[1]);
    out.append(4 * static_cast<size_t>(width), '\x40');
    return out;
}

// "#EMB" with the pictures as entries, named "tN".
std::string NameBundle(const std::vector<std::string>& entries) {
    const uint32_t count = static_cast<uint32_t>(entries.size());
    std::string out(32, '\0');
    auto put = [&out](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
    std::memcpy(out.data(), "#EMB", 4);
    out[4] = '\xFE';
    out[5] = '\xFF';
    put(12, count);
    const size_t table = out.size();
    out.resize(table + 8 * count, '\0');
    const size_t names = out.size();
    out.resize(names + 4 * count, '\0');
    put(24, static_cast<uint32_t>(table));
    put(28, static_cast<uint32_t>(names));
    for (uint32_t i = 0; i < count; ++i) {
        put(names + 4 * i, static_cast<uint32_t>(out.size()));
        out += "t" + std::to_string(i) + '\0';
        while (out.size() % 16 != 0) out += '\0';
        const size_t entry = table + 8 * i;
        put(entry, static_cast<uint32_t>(out.size() - entry));
        put(entry + 4, static_cast<uint32_t>(entries[i].size()));
        out += entries[i];
    }
    return out;
}

// The one picture every sample package draws with (packages without textures build no nodes).
Eva::EmTextureList* PanelTextures() {
    static const std::string bundle = NameBundle({NamePicture(8)});
    static Eva::EmTextureList* list = [] {
        int32_t error = 0;
        Eva::EmTextureList* made =
            Eva::EmTextureList::CreateFromEmb(bundle.data(), bundle.size(), 0, &error);
        Check(made != nullptr && made->GetCount() == 1);
        return made;
    }();
    return list;
}
// ---- end of zoruv combo names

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
            factories_[p] =
                std::make_shared<Sprite::Factory>(std::make_shared<Layout>(std::move(bytes)),
                                                  std::make_shared<NameTextures>(PanelTextures()));
        }
    }
    void CreateFactory(std::shared_ptr<Sprite::Factory>* out, int32_t package) override {
        *out = package >= 0 && package < Hud::kPackageCount ? factories_[package] : nullptr;
    }
    bool HasTextures(int32_t) override { return true; }
    // The subtitles' pictures: three lines of the sample data's sizes for both sides.
    std::shared_ptr<Sprite::ITextureResource> GetTextureResource(int32_t) override {
        static const std::string bundle =
            NameBundle({NamePicture(320), NamePicture(480), NamePicture(640)});
        // Kept for the process's life, as the panel's list is.
        static Eva::EmTextureList* list = [] {
            int32_t error = 0;
            Eva::EmTextureList* made =
                Eva::EmTextureList::CreateFromEmb(bundle.data(), bundle.size(), 0, &error);
            Check(made != nullptr && made->GetCount() == 3);
            return made;
        }();
        static std::shared_ptr<Sprite::ITextureResource> lines =
            std::make_shared<NameTextures>(list);
        return lines;
    }

private:
    std::shared_ptr<Sprite::Factory> factories_[Hud::kPackageCount];
};

// ---- Training display: the battle's answers come from the input.
class TrainingAnswers final : public Hud::Training::IBattleHost {
public:
    int32_t settings[13] = {};
    int32_t recordState = 0;
    int32_t recordTime = 0;
    int32_t attack[2][7] = {};
    int32_t history[2][Hud::Training::kHistoryWords] = {};
    int32_t count[2] = {};

    int32_t GetSetting(int32_t n) const override { return n >= 0 && n < 13 ? settings[n] : 0; }
    int32_t GetRecordState() const override { return recordState; }
    int32_t GetRecordTime() const override { return recordTime; }
    void GetAttackData(int32_t side, int32_t out[7]) const override {
        if (side == 0 || side == 1) std::memcpy(out, attack[side], sizeof attack[side]);
    }
    int32_t GetInputHistory(int32_t side, int32_t words[Hud::Training::kHistoryWords])
        const override {
        if (side != 0 && side != 1) return 0;
        std::memcpy(words, history[side], sizeof history[side]);
        return count[side];
    }
};
TrainingAnswers gTrainingAnswers;

// What the training display shows stays inside what its controls can show.
void CheckTrainingDisplay(Hud::Unit& unit) {
    Hud::Training::Unit* training = unit.GetTraining();
    Hud::Training::View* view = training != nullptr ? training->GetTrainingView() : nullptr;
    if (view == nullptr) return;
    constexpr uint32_t kLimits[7] = {9999, 999, 9999, 9999, 99, 9999, 9999};
    for (int32_t side = 0; side < 2; ++side) {
        for (int32_t i = 0; i < Hud::Training::kAttackValueCount; ++i)
            Check(view->GetAttackData(side)->GetValue(i) <= kLimits[i]);
        for (int32_t row = 0; row < Hud::Training::kKeyRows; ++row) {
            const uint32_t flags = view->GetKeyDisplay(side)->GetRow(row);
            Check((flags & ~0x7FFFu) == 0);
            // At most one direction icon.
            const uint32_t directions = flags & Hud::Training::kRowDirections;
            Check((directions & (directions - 1)) == 0 || directions == (0x008u | 0x020u));
        }
    }
    const int32_t mode = view->GetRecording()->GetShownMode();
    Check(mode >= 0 && mode <= 2);
}

// ---- Subtitles: every slot of both sides' displays in a known state with a bounded counter.
void CheckSubtitles(Hud::Unit& unit) {
    Hud::Subtitle::Unit* subtitles = unit.GetSubtitle();
    Hud::Subtitle::View* view = subtitles != nullptr ? subtitles->GetSubtitleView() : nullptr;
    if (view == nullptr) return;
    for (int32_t side = 0; side < 2; ++side) {
        const Hud::Subtitle::Player* player = view->GetPlayer(side);
        Check(player->GetCurrentIndex() >= -1 && player->GetCurrentIndex() < 3);
        Check(player->GetCurrentSlot() == 0 || player->GetCurrentSlot() == 1);
        const SubtitleDisplay* display = player->GetDisplay();
        for (int32_t slot = 0; slot < display->GetSlotCount(); ++slot) {
            const SubtitleDisplay::Slot* s = display->GetSlot(slot);
            Check(s->state >= SubtitleDisplay::kFree && s->state <= SubtitleDisplay::kFadingIn);
            Check(s->counter >= -1 && s->counter <= Hud::Subtitle::kFadeInFrames);
            Check(SubtitleDisplay::SlotAlpha(*s) <= 255u);
        }
    }
}

Afx::CommandArena* Setup() {
    static Afx::CommandArena* arena = [] {
        Afx::CommandArena* a = Fuzz::StartSpriteDevice(1u << 20);
        // The line program too, as the boot data gives it: a program the table lacks is looked
        // up by name again for every sprite started, which would cost each input a name search
        // per node.
        Check(Eva::EmShaderTable::GetInstance()->AddProgram("SpriteLine SimpleDif_VS White_PS") >=
              0);
        static SamplePackages packages;
        Hud::SetPackageSource(&packages);
        Hud::Training::SetBattleHost(&gTrainingAnswers);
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

// A display of its own with any lines and any screen: placements are finite or refused.
void FuzzSubtitleDisplay(Reader& in) {
    SubtitleDisplay display;
    display.SetAnchor(std::bit_cast<float>(in.Word()), std::bit_cast<float>(in.Word()));
    display.SetScale(std::bit_cast<float>(in.Word()));
    const int32_t steps = in.Byte() % 24;
    for (int32_t i = 0; i < steps; ++i) {
        SubtitleLine line;
        line.index = in.Word();
        line.shownFrames = static_cast<int8_t>(in.Byte());
        line.fadeInFrames = static_cast<int8_t>(in.Byte());
        line.fadeOutFrames = static_cast<int8_t>(in.Byte());
        line.xOffset = std::bit_cast<float>(in.Word());
        line.yOffset = std::bit_cast<float>(in.Word());
        const int32_t slot = static_cast<int8_t>(in.Byte());
        switch (in.Byte() % 4) {
            case 0:
                display.ShowLine(slot, line);
                break;
            case 1:
                display.HideLine(slot);
                break;
            case 2:
                display.Clear();
                break;
            default:
                display.Update();
                break;
        }
        for (int32_t n = 0; n < display.GetSlotCount(); ++n)
            Check(SubtitleDisplay::SlotAlpha(*display.GetSlot(n)) <= 255u);
        SubtitleScreen screen;
        screen.width = static_cast<int16_t>(in.Word());
        screen.height = static_cast<int16_t>(in.Word());
        screen.viewportWidth = static_cast<int16_t>(in.Word());
        screen.viewportHeight = static_cast<int16_t>(in.Word());
        screen.aspectRatio = static_cast<float>(in.Byte()) / 64.0f;
        screen.aspectMode = static_cast<int8_t>(in.Byte()) % 6;
        SubtitlePlacement place;
        // Finite inputs place finitely (or are refused): no division by a zero viewport side.
        if (display.Place(SubtitleLine{}, 320.0f, 32.0f, screen, &place) &&
            std::isfinite(display.GetX()) && std::isfinite(display.GetY()) &&
            std::isfinite(display.GetScale()) && std::fabs(display.GetScale()) < 1e6f &&
            std::fabs(display.GetX()) < 1e6f && std::fabs(display.GetY()) < 1e6f)
            Check(std::isfinite(place.centreX) && std::isfinite(place.centreY) &&
                  std::isfinite(place.width) && std::isfinite(place.height));
    }
}

// ---- Zoruv combo names, continued: a name display over a bundle of 0 to 300 pictures of
// fuzzed widths. Whatever the index, a name shown is shifted by half its picture's width, the
// sweep stays on the picture, and an index the bundle lacks shows nothing.
void FuzzNameBundle(Reader& in) {
    static std::shared_ptr<Layout> sprites = [] {
        std::ifstream file(SourceRoot() + "/data-src/hud/layouts/uc.txt");
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        std::vector<uint8_t> bytes;
        std::string error;
        Check(Eva::EmCompileSpriteLayout(text, &bytes, &error));
        return std::make_shared<Layout>(std::move(bytes));
    }();
    const uint32_t count = static_cast<uint32_t>(in.Word()) % 301u;
    std::vector<std::string> pictures;
    std::vector<uint32_t> widths;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t width = 1u + (static_cast<uint32_t>(in.Byte()) << 2 | (in.Byte() & 3u));
        widths.push_back(width);
        pictures.push_back(NamePicture(width));
    }
    const std::string bundle = NameBundle(pictures);
    int32_t error = 0;
    Eva::EmTextureList* textures =
        Eva::EmTextureList::CreateFromEmb(bundle.data(), bundle.size(), 0, &error);
    const int32_t loaded = textures != nullptr ? textures->GetCount() : 0;
    const int32_t player = in.Byte() & 1;
    const int32_t index = (in.Byte() & 1) != 0 ? in.Word() : static_cast<int32_t>(in.Byte()) - 2;
    {
        Hud::DrawList list;
        auto names =
            std::make_shared<Sprite::Factory>(sprites, std::make_shared<NameTextures>(textures));
        Hud::Cockpit::UcName name(Hud::GetFactory(Hud::kPackageCockpit), names, &list, 0x20,
                                  player);
        Check(name.Start() == 1);
        name.Show(index);
        const bool shown = index >= 0 && index < loaded;
        Check(list.Contains(name.GetNode().get()) == shown);
        const float width = shown ? static_cast<float>(widths[static_cast<size_t>(index)]) : 0.0f;
        if (shown) {
            Check(name.GetNode()->GetTransform()->x == (player == 0 ? 0.5f : -0.5f) * width);
            Check(name.GetFx()->GetWidth() == width);
        }
        for (int32_t f = 0; f < 34; ++f) {
            name.Update();
            list.Update(0xFFFFFFFFu, 0);
            const float x = name.GetFx()->GetNode()->GetTransform()->x;
            Check(!shown || (x >= -width - 0.01f && x <= width + 0.01f));
        }
        name.Stop();
        list.RemoveLayer(0, 3);
    }
    if (textures != nullptr) textures->Destroy();
}

// The super and zoruv gauges of both players, as a snapshot restores them.
struct GaugeShot {
    int32_t scState = 0;
    int32_t stocks = 0;
    float sc = 0.0f;
    float scTime = 0.0f;
    int32_t ucState = 0;
    uint32_t choice = 0;
    float uc = 0.0f;
    float ucTime = 0.0f;
    bool operator==(const GaugeShot&) const = default;
};
bool TakeGaugeShot(Hud::Unit& unit, GaugeShot out[2]) {
    Hud::Cockpit::Unit* cockpit = unit.GetCockpit();
    Hud::Cockpit::View* view = cockpit != nullptr ? cockpit->GetCockpitView() : nullptr;
    if (view == nullptr) return false;
    for (int32_t p = 0; p < 2; ++p) {
        const Hud::Cockpit::Sc* sc = view->GetSc(p);
        const Hud::Cockpit::Uc* uc = view->GetUc(p);
        out[p] = {sc->GetState(),         sc->GetStocksShown(), sc->GetGauge().current,
                  sc->GetTime().target,   uc->GetState(),       uc->GetChoice(),
                  uc->GetGauge().current, uc->GetTime().target};
    }
    return true;
}
// ---- end of zoruv combo names and gauge snapshots

void Frame(Hud::Unit& unit, Afx::CommandArena* arena) {
    for (Battle::IUnit* s : unit.GetSubUnits()) static_cast<Hud::SubUnit*>(s)->OnUpdate(nullptr);
    Fuzz::NextSpriteFrame(arena);
    for (Battle::IUnit* s : unit.GetSubUnits()) static_cast<Hud::SubUnit*>(s)->OnRender(nullptr);
    // Every push of a frame is popped within it.
    Check(Eva::EmSpriteTransform::GetTop()->x == 0.0f &&
          Eva::EmSpriteTransform::GetTop()->y == 0.0f);
    CheckTrainingDisplay(unit);
    CheckSubtitles(unit);
    if (Hud::Cockpit::Unit* cockpit = unit.GetCockpit())
        if (Hud::Cockpit::View* view = cockpit->GetCockpitView())
            for (int32_t p = 0; p < 2; ++p) {
                const float v = view->GetVital(p)->GetVitality().current;
                Check(v >= 0.0f && v <= 1.0f);
                // ---- gauges
                const Hud::Cockpit::Sc* sc = view->GetSc(p);
                const Hud::Cockpit::Uc* uc = view->GetUc(p);
                Check(sc->GetGauge().current >= 0.0f && sc->GetGauge().current <= 1.0f);
                Check(sc->GetState() >= 0 && sc->GetState() <= 4);
                Check(sc->GetStocksShown() >= -1 && sc->GetStocksShown() <= 4);
                Check(uc->GetGauge().current >= 0.0f && uc->GetGauge().current <= 1.0f);
                Check(uc->GetState() >= 0 && uc->GetState() <= 4);
                Check(uc->GetChoice() < uc->GetChoiceCount());
                // ---- end of gauges
            }
}

// A frame of the training display alone: the answers just taken reach its rows, numbers and
// sign (the other sub-units' frames come with the frame operations).
void TrainingFrame(Hud::Unit& unit, Afx::CommandArena* arena) {
    Hud::Training::Unit* training = unit.GetTraining();
    if (training == nullptr || training->GetTrainingView() == nullptr) return;
    training->UpdateDisplay();
    Fuzz::NextSpriteFrame(arena);
    training->RenderDisplay();
    Check(Eva::EmSpriteTransform::GetTop()->x == 0.0f &&
          Eva::EmSpriteTransform::GetTop()->y == 0.0f);
    CheckTrainingDisplay(unit);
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
    // The gauges at the last training snapshot.
    bool stored = false;
    GaugeShot storedShot[2];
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
            case 4: {
                const int32_t packed = in.Word();
                const int32_t value = in.Word();
                const int32_t third = in.Word();
                const int32_t fourth = in.Word();
                unit->Receive(TriggerMessage(packed, value, third, fourth));
                // ---- Zoruv combo name triggers: the fighter's script event, from no
                // fighter (no side) or forced to the name's category and kind, and the name shown
                // for any player and index; now and then a name display over fuzzed pictures.
                Action::ScriptEventRecord record{};
                record.category = static_cast<int16_t>(packed);
                record.kind = static_cast<uint16_t>(static_cast<uint32_t>(packed) >> 16);
                record.argument[0] = value;
                if ((fourth & 1) != 0) {
                    record.category = 5;
                    record.kind = 10;
                }
                unit->Receive(Action::ScriptTriggerMessage(nullptr, record));
                if (Hud::Cockpit::Unit* cockpit = unit->GetCockpit())
                    if (Hud::Cockpit::View* view = cockpit->GetCockpitView())
                        view->ShowUcName(static_cast<int8_t>(third) % 3, value);
                if ((fourth & 6) == 6) FuzzNameBundle(in);
                // ---- end of zoruv combo name triggers
                break;
            }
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
                // ---- Subtitles: a request of any command, side and index; a script trigger
                // of the subtitles' kinds from no fighter; the view shown and hidden directly on
                // any side; and now and then a display of its own.
                unit->Receive(Hud::SubtitleMessage(kind, words[0], words[1], words[2]));
                unit->Receive(Hud::SubtitleMessage(kind & 3, words[0] & 3, words[1], words[2]));
                {
                    Action::ScriptEventRecord record{};
                    record.category = Hud::kTriggerCategoryHud;
                    record.kind = static_cast<uint16_t>(words[3] & 1);
                    record.argument[0] = words[4];
                    unit->Receive(Action::ScriptTriggerMessage(nullptr, record));
                    if (Hud::Subtitle::Unit* subtitles = unit->GetSubtitle())
                        if (Hud::Subtitle::View* view = subtitles->GetSubtitleView()) {
                            view->Show(words[5] % 3, words[6] % 5 - 1);
                            view->Hide(words[7] % 3);
                        }
                    CheckSubtitles(*unit);
                    if ((words[8] & 0x30) == 0x30) FuzzSubtitleDisplay(in);
                }
                // ---- end of subtitles
                // ---- Training display: the battle's answers from the words: any settings,
                // record state and time, attack figures, and input histories with counts of -1
                // to 40; then a frame.
                {
                    TrainingAnswers& a = gTrainingAnswers;
                    a.settings[Hud::Training::kSettingAttackData] = words[0] % 5;
                    a.settings[Hud::Training::kSettingInputs] = words[1] % 5;
                    a.recordState = words[2] % 8;
                    a.recordTime = words[3];
                    for (int32_t side = 0; side < 2; ++side) {
                        for (int32_t i = 0; i < 7; ++i) a.attack[side][i] = words[(4 + i + side) % 12];
                        a.count[side] = static_cast<int32_t>(in.Byte() % 42) - 1;
                        for (int32_t& w : a.history[side]) w = in.Byte() | in.Byte() << 8;
                    }
                    TrainingFrame(*unit, arena);
                }
                // ---- end of training display
                // ---- Continue and cursors: their messages with the same words, then one frame
                // followed in a battle whose camera, fighters' points and items come from the
                // words: NaN, infinities, huge values and points on the camera's plane (w = 0).
                unit->Receive(Hud::ContinueMessage(kind, words, Hud::kHudWordCount));
                unit->Receive(Hud::CursorMessage(kind, words, Hud::kHudWordCount));
                if (Hud::Cursor::Unit* cursor = unit->GetCursor()) {
                    struct Battle final : Hud::Cursor::IBattleSource {
                        Eva::EmCamera camera;
                        float parts[2][3] = {};
                        Hud::Cursor::ItemInfo items[2][2];
                        int32_t kinds[2] = {};
                        int32_t fighters[2] = {};
                        uint32_t bits = 0;
                        static float Real(int32_t w) {
                            constexpr float kEdges[] = {std::numeric_limits<float>::quiet_NaN(),
                                                        std::numeric_limits<float>::infinity(),
                                                        -std::numeric_limits<float>::infinity(),
                                                        0.0f, 1e30f, -1e-7f};
                            const uint32_t pick = static_cast<uint32_t>(w) & 7u;
                            return pick < 6 ? kEdges[pick] : std::bit_cast<float>(w);
                        }
                        void Script(const int32_t* w) {
                            bits = static_cast<uint32_t>(w[0]);
                            const Eva::EmVector4 eye{Real(w[1]), Real(w[2]), Real(w[3]), 1.0f};
                            camera.SetEye(eye);
                            camera.SetTarget({Real(w[4]), Real(w[5]), Real(w[6]), 1.0f});
                            camera.SetFov(Real(w[7]));
                            camera.SetAspect(Real(w[8]));
                            for (int32_t p = 0; p < 2; ++p) {
                                const bool onEye = (bits >> p & 1u) != 0;
                                parts[p][0] = onEye ? eye.x : Real(w[9 + p]);
                                parts[p][1] = onEye ? eye.y : Real(w[11]);
                                parts[p][2] = onEye ? eye.z : Real(w[p == 0 ? 2 : 5]);
                                kinds[p] = static_cast<int32_t>(bits >> (4 + 3 * p) & 7u) - 1;
                                fighters[p] = (bits >> 10 & 1u) != 0 ? 28 : w[9 + p];
                                for (int32_t slot = 0; slot < 2; ++slot) {
                                    Hud::Cursor::ItemInfo& item = items[p][slot];
                                    const uint32_t kind = bits >> (12 + 2 * slot) & 7u;
                                    item.kind = static_cast<int32_t>(kind) - 1;
                                    item.state = static_cast<int32_t>(bits >> (16 + p) & 3u);
                                    item.position[0] = Real(w[10 - p]);
                                    item.position[1] = Real(w[1 + slot]);
                                    item.position[2] = Real(w[6 - slot]);
                                }
                            }
                        }
                        Eva::EmCamera* GetCamera() override {
                            return (bits & 0x100000u) != 0 ? nullptr : &camera;
                        }
                        bool IsItemCursorShown() override { return (bits & 0x200000u) != 0; }
                        bool HasFighter(int32_t p) override { return (bits >> (22 + p) & 1u) == 0; }
                        bool GetPartPosition(int32_t p, int32_t, float out[3]) override {
                            std::memcpy(out, parts[p], sizeof parts[p]);
                            return true;
                        }
                        bool GetItem(int32_t p, int32_t slot, Hud::Cursor::ItemInfo* out) override {
                            if ((bits >> (24 + 2 * p + slot) & 1u) != 0) return false;
                            *out = items[p][slot];
                            return true;
                        }
                        int32_t GetPlayerKind(int32_t p) override { return kinds[p]; }
                        int32_t GetFighterId(int32_t p) override { return fighters[p]; }
                    };
                    static Battle battle;
                    battle.Script(words);
                    cursor->SetBattleSource(&battle);
                    Frame(*unit, arena);
                    // A cursor drawn in view sits on a finite screen point.
                    if (Hud::Cursor::View* view = cursor->GetCursorView())
                        for (int32_t p = 0; p < 2; ++p) {
                            const Hud::Cursor::Chara* chara = view->GetChara(p);
                            if (chara->IsStarted() && chara->IsInView())
                                Check(std::isfinite(chara->GetX()) && std::isfinite(chara->GetY()));
                            for (uint32_t slot = 0; slot < 2; ++slot) {
                                const Hud::Cursor::Item* item = view->GetItem(p, slot);
                                if (item->IsStarted() && item->IsInView())
                                    Check(std::isfinite(item->GetX()) &&
                                          std::isfinite(item->GetY()));
                            }
                        }
                }
                // ---- end of continue and cursors
                // ---- Announcements and notices: a burst of calls and notices built from the
                // words (referee kinds -1..16, any argument, any player, value and points),
                // then frames; the queues stay bounded and the unit is finished exactly when
                // nothing plays or waits.
                {
                    const int32_t burst = in.Byte() % 40;
                    for (int32_t i = 0; i < burst; ++i) {
                        const int32_t w = words[i % Hud::kHudWordCount];
                        const int32_t argument[1] = {w >> 8};
                        unit->Receive(Hud::AnnounceMessage((w & 0x7FFF) % 18 - 1, argument, 1));
                        const int32_t notice[3] = {(w >> 4) % 3, w >> 12, w};
                        unit->Receive(Hud::NoticeMessage((w & 0xFF) % 12 - 1, notice, 3));
                    }
                    const int32_t frames = in.Byte() % 8;
                    for (int32_t f = 0; f < frames; ++f) Frame(*unit, arena);
                    if (Hud::Announce::Unit* announce = unit->GetAnnounce())
                        if (Hud::Announce::View* view = announce->GetAnnounceView()) {
                            Check(view->GetWaitingCount() <= Hud::Announce::kQueueLength);
                            Check(announce->IsFinished() ==
                                  (!view->IsPlaying() && !view->HasWaiting()));
                        }
                    if (Hud::Notice::Unit* notice = unit->GetNotice())
                        if (Hud::Notice::View* view = notice->GetNoticeView())
                            for (int32_t p = 0; p < 2; ++p) {
                                Hud::Notice::Player* player = view->GetPlayer(p);
                                Check(player->GetWaitingCombos() <= Hud::Notice::kQueueLength);
                                Check(player->GetWaitingBonuses() <= Hud::Notice::kQueueLength);
                                Check(player->GetCombo().GetCount() <= Hud::Notice::kMaxCount);
                            }
                }
                // ---- end of announcements and notices
                // ---- Results: a result of every payload kind (-1..4) and length (0..12)
                // from the words, then frames. A hidden result is not showing, a result that is
                // not showing never holds the battle, and no row counts past its cap.
                {
                    const int32_t length = in.Byte() % (Hud::kHudWordCount + 1);
                    const int32_t payload = static_cast<int32_t>(in.Byte() % 6) - 1;
                    unit->Receive(Hud::ResultMessage(payload, words, length));
                    Hud::Result::Unit* result = unit->GetResult();
                    if (result != nullptr && payload == Hud::Result::kPayloadHide)
                        Check(!result->IsShowing());
                    const int32_t frames = in.Byte() % 4;
                    for (int32_t f = 0; f < frames; ++f) Frame(*unit, arena);
                    if (result != nullptr) {
                        if (!result->IsShowing()) Check(result->IsFinished());
                        if (auto* single =
                                dynamic_cast<Hud::Result::SingleView*>(result->GetResultView()))
                            for (int32_t r = 0; r < Hud::Result::kRowCount; ++r)
                                if (const Hud::Result::Score* row = single->GetRow(r))
                                    Check(row->GetShown() <= Hud::Result::kScoreMax);
                    }
                }
                // ---- end of results
                break;
            }
            case 8:
                unit->SetVisible((in.Byte() & 1) != 0);
                break;
            case 9: {
                // ---- Snapshots: a restore gives back the gauges as they were stored, and
                // a second restore the same again.
                const uint8_t how = in.Byte();
                if ((how & 1) != 0) {
                    unit->SaveMemento(kTrainingMementoKey);
                    stored = TakeGaugeShot(*unit, storedShot);
                } else {
                    unit->RestoreMemento(kTrainingMementoKey);
                    GaugeShot now[2];
                    if (stored && TakeGaugeShot(*unit, now))
                        Check(now[0] == storedShot[0] && now[1] == storedShot[1]);
                    if ((how & 2) != 0) Frame(*unit, arena);
                }
                // ---- end of snapshots
                break;
            }
        }
    }
    Frame(*unit, arena);
    unit->UnregisterTasks();
    unit->Terminate();
    return 0;
}
