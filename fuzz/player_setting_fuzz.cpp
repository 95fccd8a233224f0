// libFuzzer target for the player icon and title settings: fuzzed unlock bits, seen marks, owned
// special titles and stored selections go into a progress data, the catalogue's page blocks are
// built over it and checked page by page, and one of the two scenes runs in a controller of its
// own (without its movies) under a program of "onPageSwitch" and "onDecide" callbacks with
// arguments of any type, frames, and pictures held back or failing. Checks: every cell's id is
// -1 or on its page, the page stays below the total, a selection no page shows was replaced by
// 0, and a callback that arrives while the scene is busy answers 0 and asks for no picture.
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/records/progress_data.h"
#include "fuzz_check.h"
#include "scene/event_controller.h"
#include "scenes/menu/player_setting.h"

namespace {

using namespace Prelk;
using namespace Prelk::GameEvents::PlayerSetting;
using Prelk::Fuzz::Check;

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    int32_t Int() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The pictures: held back while closed, failing by a fuzzed rule; requests counted.
struct Box {
    bool open = true;
    uint8_t failEvery = 0;  // 0: none fail
    bool placeholdersFail = false;
    int requests = 0;
};
Box* box = nullptr;

class Picture final : public Game::IUserTexture {
public:
    explicit Picture(bool fails) : fails_(fails) {}
    Eva::EmTextureList* GetTextureList() override { return nullptr; }
    Eva::EmTextureList* GetTextureListForDraw() override { return nullptr; }
    bool IsReady() override { return !fails_ && box->open; }
    bool HasFailed() override { return fails_; }

private:
    bool fails_;
};

template <class Scene>
class Held final : public Scene {
public:
    using Scene::Scene;

protected:
    Game::UserTextureHandle RequestTexture(bool, int32_t id, bool placeholder) override {
        ++box->requests;
        const bool fails = placeholder ? box->placeholdersFail
                                       : box->failEvery != 0 && id % box->failEvery == 0;
        return std::make_shared<Picture>(fails);
    }
};

Game::ProgressData* progress = nullptr;

// Every cell of the checked pages holds -1 or an id of that page, and no id is shown twice. A
// third of the pages is checked per input, from an offset the input picks, and the reverse
// search, linear in the catalogue, for every 13th shown id of those: run after run every cell
// is asked, and one input stays cheap (the whole table per input cost half the time).
void CheckBlocks(const PageBlockManager& blocks, uint32_t salt) {
    const int32_t total = blocks.GetTotalPages();
    Check(total >= 0);
    std::vector<bool> shown;
    uint32_t n = salt % 13;
    for (int32_t page = static_cast<int32_t>(salt % 3); page < total; page += 3) {
        for (int32_t cell = 0; cell < blocks.GetItemsPerPage(); ++cell) {
            const int32_t id = blocks.GetCellId(page, cell);
            if (id == -1) continue;
            Check(id >= 0);
            Check(blocks.IsIdOnPage(id, page));
            Check(blocks.IsCatalogueId(id));
            if (static_cast<size_t>(id) >= shown.size()) shown.resize(static_cast<size_t>(id) + 1);
            Check(!shown[static_cast<size_t>(id)]);
            shown[static_cast<size_t>(id)] = true;
            if (n++ % 13 != 0) continue;
            int32_t foundPage = -1, foundCell = -1;
            Check(blocks.FindShownId(id, &foundPage, &foundCell));
            Check(foundPage == page && foundCell == cell);
        }
    }
    Check(blocks.GetCellId(total, 0) == -1);
    Check(blocks.GetCellId(-1, 0) == -1);
}

GFx::Value Arg(Bytes& in) {
    const uint8_t kind = in.Byte();
    switch (kind % 8) {
        case 0:
        case 1:
        case 2:
            return GFx::Value::Number(static_cast<double>(static_cast<int8_t>(in.Byte())));
        case 3:
            return GFx::Value::Number(static_cast<double>(in.Int()) / 7.0);
        case 4:
            return GFx::Value::Number(std::numeric_limits<double>::quiet_NaN());
        case 5:
            return GFx::Value::Number((kind & 8) ? std::numeric_limits<double>::infinity()
                                                 : -1e300);
        case 6:
            return GFx::Value(kind & 8 ? "3" : "");
        default:
            return kind & 8 ? GFx::Value::Boolean(true) : GFx::Value();
    }
}

void FillProgress(Bytes& in, Game::ProgressData* p) {
    // Unlock items across the icons, titles and the latest edition's sets.
    for (int n = in.Byte() % 48; n > 0; --n) {
        const uint16_t word = in.Word();
        const int32_t item = word % 3 == 0 ? 1000 + word % 300 : word % 3 == 1 ? 400 + word % 300
                                                                              : 2000 + word % 1100;
        p->SetUnlockFlag(item, 1);
    }
    // Seen marks of icons and titles.
    for (int n = in.Byte() % 32; n > 0; --n) {
        const uint16_t word = in.Word();
        if (word & 1)
            p->MarkIconSeen(word % 2100);
        else
            p->MarkTitleSeen(word % 6000);
    }
    // Owned special titles: none, a few, runs, or every one.
    const uint8_t owned = in.Byte();
    if (owned == 0xFF) {
        for (int32_t n = 0; n < 2000; ++n) p->GetExtensionInfo().SetObtained(n, true);
    } else {
        for (int n = owned % 40; n > 0; --n) {
            const int32_t first = in.Word() % 2000;
            const int32_t run = in.Byte() % 64;
            for (int32_t i = first; i < first + run && i < 2000; ++i)
                p->GetExtensionInfo().SetObtained(i, true);
        }
    }
    p->SelectIcon(in.Int());
    p->SelectTitle(in.Int());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    Game::ProgressData stored;
    FillProgress(in, &stored);

    // The page blocks over these save data.
    PageBlockManager titles(36);
    titles.AddRangeBlock(0, 0, 615);
    titles.AddRangeBlock(1, 1000, 1048);
    AddTitleBlocks(&titles, stored);
    const uint32_t salt = static_cast<uint32_t>(size) + (size > 0 ? data[size - 1] : 0u);
    CheckBlocks(titles, salt);
    PageBlockManager icons(75);
    for (const CatalogueBlock& b : kIconCatalogue) icons.AddRangeBlock(b.kind, b.firstId, b.endId);
    Check(icons.GetTotalPages() == 6);
    CheckBlocks(icons, salt);
    for (int32_t page = -1; page <= titles.GetTotalPages(); ++page) {
        (void)GetTitlePageCaption(titles, page);
        (void)GetIconPageCaption(icons, page);
    }

    Box pictures;
    pictures.failEvery = in.Byte() % 8;
    pictures.placeholdersFail = (in.Byte() & 1) != 0;
    box = &pictures;
    progress = &stored;
    Game::SetRootProgressDataSource([] { return progress; });
    const bool iconScene = (in.Byte() & 1) != 0;
    const char* name = iconScene ? "PlayerIconSetting" : "PlayerTitleSetting";
    Event::EventControllerParam param{nullptr, "Fuzz"};
    Event::EventController* controller = Event::EventController::Create(nullptr, -1, &param);
    controller->RegisterCreator("PlayerIconSetting", &Event::CreateScene<Held<IconSetting>>);
    controller->RegisterCreator("PlayerTitleSetting", &Event::CreateScene<Held<TitleSetting>>);
    controller->ChangeEvent(name, 0, 0, 0);
    controller->ActivateNext();
    SettingScene* scene = nullptr;
    for (int i = 0; i < 50 && scene == nullptr; ++i) {
        controller->Update();
        scene = dynamic_cast<SettingScene*>(controller->GetCurrentEvent());
        if (scene != nullptr && !scene->IsStarted()) scene = nullptr;
    }
    // Pictures that never hold the scene back: it starts within a few frames.
    Check(scene != nullptr);
    const PageBlockManager& blocks = scene->GetBlocks();
    const int32_t selected = iconScene ? stored.GetSelectedIcon() : stored.GetSelectedTitle();
    int32_t page = -1, cell = -1;
    Check(blocks.FindShownId(selected, &page, &cell));
    Check(scene->GetSelection() == selected);
    Check(scene->GetPage() == page);

    for (int step = 0; step < 64 && !in.Empty(); ++step) {
        const uint8_t op = in.Byte();
        const bool busy = scene->IsBusy();
        const int requests = pictures.requests;
        int32_t answer = -1;
        switch (op % 6) {
            case 0:
            case 1: {
                GFx::ValueArray args;
                for (int n = in.Byte() % 5; n > 0; --n) args.push_back(Arg(in));
                answer = scene->OnPageSwitch(args);
                break;
            }
            case 2:
            case 3: {
                GFx::ValueArray args;
                for (int n = in.Byte() % 4; n > 0; --n) args.push_back(Arg(in));
                answer = scene->OnDecide(args);
                break;
            }
            case 4:
                for (int n = 1 + in.Byte() % 3; n > 0; --n) controller->Update();
                break;
            default:
                pictures.open = !pictures.open;
                break;
        }
        if (answer != -1) {
            Check(answer == 0 || answer == 1);
            if (busy) Check(answer == 0 && pictures.requests == requests);
        }
        Check(scene->GetPage() >= 0 && scene->GetPage() < blocks.GetTotalPages());
        Check(scene->GetBank() == 0 || scene->GetBank() == 1);
        const int32_t cells = scene->GetKind().columns * scene->GetKind().rows;
        for (int32_t c = 0; c < cells; ++c) {
            const int32_t id = blocks.GetCellId(scene->GetPage(), c);
            Check(id == -1 || blocks.IsIdOnPage(id, scene->GetPage()));
        }
        const int32_t now = iconScene ? stored.GetSelectedIcon() : stored.GetSelectedTitle();
        Check(blocks.IsCatalogueId(now));
    }

    pictures.open = true;
    controller->CancelNext();
    controller->StopAll();
    for (int i = 0; i < 100 && controller->IsEmpty() == 0; ++i) controller->Update();
    controller->Release();
    Game::SetRootProgressDataSource(nullptr);
    progress = nullptr;
    box = nullptr;
    return 0;
}
