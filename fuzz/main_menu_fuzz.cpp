// libFuzzer target for the main menu's movie callbacks: a program of callbacks (any of the item
// movie's nineteen names, an unknown one, or the page decorations' callbacks and requests) with
// arguments of any type (numbers including NaN and the infinities, strings, booleans, none,
// missing) over recording observers and a progress data. Every stored setting stays inside its
// value table, every callback answers 0 or 1, and a decoration answers each request with an
// observer at most once. Before the program, a fuzzed picture archive goes to every reader of
// the menu's pictures: the page title's language pictures, the registration mark, and the
// player status panel's two archives; an archive a reader takes points only inside its bytes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "data/records/progress_data.h"
#include "fuzz_check.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "scenes/menu/main_menu_decorations.h"
#include "scenes/menu/main_menu_item.h"
#include "scenes/menu/menu_image_archive.h"
#include "ui/flash_resource.h"
#include "ui/gfx_file_table.h"

namespace {

using namespace Prelk;
using Prelk::Fuzz::Check;

constexpr double kNumbers[] = {0, 1, 2, 3, 4, 7, 8, -1, 2.9, -2.9, 1e300, -1e300};

class Observer final : public Game::MainMenuItemObserver {
public:
    void OnModeSelected(int32_t) override { ++calls; }
    void OnFightRequestDecided() override { ++calls; }
    void StartTraining() override { ++calls; }
    void StartVersus() override { ++calls; }
    void OnChallengeSelected(int32_t) override { ++calls; }
    int32_t GetMenuState() override { return 2; }
    int calls = 0;
};

class DecorationObserver final : public Game::MainMenuBGObserver,
                                 public Game::MainMenuVfxObserver {
public:
    void OnMoveEnd() override { ++moves; }
    void OnActionInEnd() override { ++actions; }
    void OnActionOutEnd() override { ++actions; }
    int moves = 0;
    int actions = 0;
};

// The decorations' callbacks and the requests their owners make, after the item's names.
enum DecorationOp : size_t {
    kEndMove,
    kEndAction,
    kVfxSound,
    kTitleSound,
    kRequestMove,
    kRequestAction,
    kSwitchKind,
    kStartWhenReady,
    kRequestTitle,
    kRequestVisibility,
    kDecorationOps
};

struct Decorations {
    Game::MainMenuBG bg;
    Game::MainMenuVfx vfx;
    Game::MainMenuTitle title;
    Game::MainMenuPlayerStatus status;
    DecorationObserver observer;
    int moveRequests = 0;
    int actionRequests = 0;
};

int32_t ArgInt(const GFx::ValueArray& args) {
    return args.empty() ? -1 : Game::MenuNumberToInt(args[0].GetNumber());
}

GFx::Value RunDecoration(Decorations& d, size_t op, const GFx::ValueArray& args) {
    const bool withObserver = !args.empty() && args.size() % 2 == 0;
    switch (op) {
        case kEndMove:
            return d.bg.Dispatch("EIEndMove", args);
        case kEndAction:
            return d.vfx.Dispatch("EIEndAction", args);
        case kVfxSound:
            return d.vfx.Dispatch("MainMenuSoundPlay", args);
        case kTitleSound:
            return d.title.Dispatch("MainMenuSoundPlay", args);
        case kRequestMove:
            d.moveRequests += withObserver ? 1 : 0;
            d.bg.RequestMove(ArgInt(args), withObserver ? &d.observer : nullptr);
            break;
        case kRequestAction:
            d.actionRequests += withObserver ? 1 : 0;
            d.vfx.RequestAction(ArgInt(args), withObserver ? &d.observer : nullptr);
            break;
        case kSwitchKind:
            d.vfx.SwitchKind(ArgInt(args));
            break;
        case kStartWhenReady:
            d.vfx.SetStartWhenReady();
            break;
        case kRequestTitle:
            d.title.RequestTitle(ArgInt(args), static_cast<int32_t>(args.size()) - 1);
            break;
        default: {
            const int32_t before = d.status.RequestVisibility(ArgInt(args));
            Check(before == 0 || before == 1);
            break;
        }
    }
    return GFx::Value::Number(1.0);
}

Game::ProgressData* progress = nullptr;

GFx::Value MakeValue(uint8_t kind, uint8_t pick) {
    switch (kind % 6) {
        case 0:
            return GFx::Value::Number(kNumbers[pick % std::size(kNumbers)]);
        case 1:
            return GFx::Value::Number(std::numeric_limits<double>::quiet_NaN());
        case 2:
            return GFx::Value::Number((pick & 1) ? std::numeric_limits<double>::infinity()
                                                 : -std::numeric_limits<double>::infinity());
        case 3:
            return GFx::Value(pick & 1 ? "backin" : "3");
        case 4:
            return GFx::Value::Boolean(pick & 1);
        default:
            return GFx::Value();
    }
}

// The picture readers over one archive.
void ReadPictures(const uint8_t* bytes, size_t size, Game::MainMenuTitle& title,
                  Game::MainMenuItem& item) {
    const bool accepted = Game::CheckMenuImageArchive(bytes, size);
    const uint8_t* first = nullptr;
    uint32_t firstSize = 0;
    Check(Game::GetFirstMenuImage(bytes, size, &first, &firstSize) == accepted);
    if (accepted)
        Check(first >= bytes && firstSize > 0 && firstSize <= size &&
              static_cast<size_t>(first - bytes) <= size - firstSize);
    Check(item.GetRegistrationMark()->Accept(bytes, size) == accepted);
    // Without a graphics device no texture is made: the title is refused past the checks.
    if (title.TakeImageArchive(bytes, size)) Check(accepted && title.GetTextures() != nullptr);
    for (bool second : {false, true}) {
        GFx::FileTableHandle table;
        GFx::FileTable::Create(&table);
        const uint32_t added = Game::RegisterFlashContainer(table.get(), bytes, size, second);
        Check(added == GFx::FileTable::GetCount(table));
        for (uint32_t i = 0; i < table->GetCount(); ++i) {
            const GFx::FileTable::Entry& e = table->GetEntry(i);
            const auto* at = static_cast<const uint8_t*>(e.data);
            Check(e.size == 0 ||
                  (at >= bytes && e.size <= size && static_cast<size_t>(at - bytes) <= size - e.size));
        }
    }
}

bool InTable(int32_t v, const int32_t* table, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (table[i] == v) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Pictures become textures on the graphics-device stand-in, so the title's texture reader
    // runs too.
    if (Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), /*callLog=*/false) != 0)
        std::abort();
    // The menu's lines about refused archives would be most of the run's time.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Game::ProgressData record;
    record.Reset();
    progress = &record;
    Game::SetRootProgressDataSource([] { return progress; });
    Observer observer;
    Game::MainMenuItem item;
    item.Load((size > 0 && data[0] == 0) ? nullptr : &observer, 19);
    // No file loader runs here: the decorations go on without their movies, as when their
    // files fail.
    Decorations decorations;
    decorations.bg.Load(0, 16);
    decorations.vfx.Load(0, 17);
    decorations.title.Load(0, 18);
    decorations.status.Load(20);
    // Bytes 1 and 2: the length of the picture archive that follows; the program comes after.
    size_t at = 1;
    if (size >= 3) {
        const size_t length = std::min<size_t>(size - 3, size_t{data[1]} | size_t{data[2]} << 8);
        ReadPictures(data + 3, length, decorations.title, item);
        at = 3 + length;
    }
    constexpr size_t kItemNames = std::size(Game::kMainMenuItemCallbacks);
    while (at + 1 < size) {
        // After the movie's callbacks: an unknown name, then the decorations' operations.
        const size_t pick = data[at++] % (kItemNames + 1 + kDecorationOps);
        const size_t count = data[at++] % 10;
        GFx::ValueArray args;
        for (size_t i = 0; i < count && at + 1 < size; ++i, at += 2)
            args.push_back(MakeValue(data[at], data[at + 1]));
        const GFx::Value answer =
            pick <= kItemNames
                ? item.Dispatch(pick < kItemNames ? Game::kMainMenuItemCallbacks[pick]
                                                  : "EIUnknown",
                                args)
                : RunDecoration(decorations, pick - kItemNames - 1, args);
        Check(decorations.observer.moves <= decorations.moveRequests);
        Check(decorations.observer.actions <= decorations.actionRequests);
        Check(answer.GetType() == GFx::Value::kNumber &&
                  (answer.GetNumber() == 0.0 || answer.GetNumber() == 1.0));
    }
    constexpr int32_t kRounds[] = {1, 3, 5, 7};
    constexpr int32_t kTimes[] = {30 << 16, 60 << 16, 99 << 16, static_cast<int32_t>(0xFFFE0000)};
    for (int kind = 0; kind < 3; ++kind) {
        const int32_t difficulty = record.GetVersusWord(kind, 0);
        Check(difficulty >= 0 && difficulty <= 7);
        Check(InTable(record.GetVersusWord(kind, 1), kRounds, 4));
        Check(InTable(record.GetVersusWord(kind, 2), kTimes, 4));
    }
    Check(record.GetVersusKind() >= 0 && record.GetVersusKind() <= 2);
    Check(InTable(record.GetArcadeWord(1), kRounds, 4));
    Game::SetRootProgressDataSource(nullptr);
    progress = nullptr;
    return 0;
}
