// libFuzzer target for the dialog services, their queue and its numbered front end, and the
// button guide bar. The input's first half (up to 512 bytes) is a program of calls: two
// services (layers -16 and 0) share the handle counter, a queue and a wrapper feed the first
// one, and the windows' six callbacks and Hide arrive in any order and state. The rest of the
// input is an icon archive for a bar, whose items are built and sent. Handles stay unique
// across both services, wrapper ids too, and every queued request completes at most once;
// nothing reads outside the archive (the sanitizer build watches that).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "ui/gfx_file_table.h"
#include "ui/gfx_translation.h"
#include "ui/message_box_queue.h"
#include "ui/message_box_util.h"
#include "ui/message_box_window.h"
#include "ui/navigation.h"
#include "ui/pad_queries.h"

namespace {

using namespace Prelk;
using namespace Prelk::GameEvents;
using Prelk::Fuzz::Check;

// No pads: key names are empty, layers are not set.
class NoPads final : public Game::PadQuerySource {
public:
    Pad::ISystem* GetPadSystem() override { return nullptr; }
    int32_t GetActivePad() override { return -1; }
    bool IsOverlayActive() override { return false; }
};

constexpr uint32_t kFlagValues[] = {0x1,    0x2,    0x4,    0x8,    0x10,   0x20,  0x40,
                                    0x80,   0x9001, 0x4004, 0x2010, 0x5004, 0x4040, 0};

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NoPads pads;
    Game::SetPadQuerySource(&pads);
    MessageBoxUtil::ResetHandleCounter();

    const size_t programSize = std::min<size_t>(size / 2, 512);
    Reader in{data, programSize};
    MessageBoxUtil services[2] = {MessageBoxUtil(nullptr, -16, 256),
                                  MessageBoxUtil(nullptr, 0, 4096)};
    auto queue = dtl::make_shared<MessageBoxQueue>(&services[0]);
    auto wrapper = std::make_unique<MessageBoxQueueWrapper>(queue);
    std::vector<int32_t> handles;
    std::vector<int32_t> ids;
    auto completions = std::make_shared<std::vector<int>>();
    int32_t lastHandle = 0;
    int32_t lastId = 0;
    const std::u16string tagNames[] = {u"%A", u"%B", u"%C", u"%D", u"%E", u"%F"};

    auto pickHandle = [&]() -> int32_t {
        const uint8_t b = in.Byte();
        if (handles.empty() || b == 0) return b & 3;
        return handles[b % handles.size()];
    };
    auto opened = [&](int32_t handle) {
        // Unique across both services and the queue's own opens: always the counter's newest.
        Check(handle > lastHandle && handle == MessageBoxUtil::GetLastHandle());
        lastHandle = handle;
        handles.push_back(handle);
    };

    while (in.More()) {
        const uint8_t op = in.Byte();
        MessageBoxUtil& service = services[op & 1];
        switch ((op >> 1) % 14) {
            case 0: {
                const uint32_t flags = kFlagValues[in.Byte() % std::size(kFlagValues)];
                const int tagCount = in.Byte() % 7;
                std::vector<MessageBoxTag> tags;
                for (int i = 0; i < tagCount; ++i)
                    tags.push_back({tagNames[i].c_str(), tagNames[(i + 1) % 6].c_str()});
                tags.push_back({});
                opened(service.Open(flags, "ID_DLG_0002", in.Byte() % 3, (in.Byte() % 3) - 1,
                                    in.Byte() & 1, tags.data(), static_cast<int16_t>(in.Byte()) - 1,
                                    static_cast<int16_t>(in.Byte()) - 1));
                break;
            }
            case 1:
                opened(service.OpenText(kFlagValues[in.Byte() % std::size(kFlagValues)],
                                        (in.Byte() & 1) ? u"text" : u"", 0, 0, in.Byte() & 1));
                break;
            case 2:
                service.Close(pickHandle());
                break;
            case 3:
                service.CloseCurrent();
                break;
            case 4:
                // A frame in the root scene's order: the queue before its service.
                queue->Update();
                Check(MessageBoxUtil::GetLastHandle() >= lastHandle);
                lastHandle = MessageBoxUtil::GetLastHandle();
                services[0].Update();
                services[1].Update();
                break;
            case 5:
            case 6: {
                MessageBoxWindow* window = service.GetWindow();
                if (window == nullptr) break;
                switch (in.Byte() % 7) {
                    case 0: window->OnEndAction(); break;
                    case 1: window->OnOk(); break;
                    case 2: window->OnCancel(); break;
                    case 3: window->OnCreated(); break;
                    case 4: window->OnPostReset(); break;
                    case 5: window->OnMoveCursor(); break;
                    default: window->Hide(); break;
                }
                break;
            }
            case 7: {
                MessageBoxRequest request;
                request.flags = kFlagValues[in.Byte() % std::size(kFlagValues)];
                request.textId = "ID_DLG_0004";
                const uint8_t mode = in.Byte();
                if (mode & 1) request.text = u"queued";
                const size_t serial = completions->size();
                completions->push_back(0);
                if (mode & 2)
                    request.completion = [completions, serial](int32_t result) {
                        Check(result >= -1 && result <= 1);
                        Check(++(*completions)[serial] == 1);
                    };
                if (mode & 4) {
                    const uint8_t keep = in.Byte();
                    request.keepOpen = [keep] { return (keep & 1) != 0; };
                }
                queue->Push(request);
                break;
            }
            case 8:
                queue->Clear();
                break;
            case 9: {
                const int32_t id = wrapper->Show(kFlagValues[in.Byte() % std::size(kFlagValues)],
                                                 "ID_DLG_0005", 0, 0, in.Byte() & 1);
                Check(id == lastId + 1);
                lastId = id;
                ids.push_back(id);
                break;
            }
            case 10: {
                const int32_t id = ids.empty() ? 0 : ids[in.Byte() % ids.size()];
                const int32_t taken = wrapper->TakeResult(id);
                Check(taken >= -1 && taken <= 1);
                if (taken >= 0) Check(wrapper->TakeResult(id) == -1);  // taken once
                break;
            }
            case 11:
                if (!ids.empty()) wrapper->Forget(ids[in.Byte() % ids.size()]);
                break;
            case 12: {
                const int32_t id = ids.empty() ? 0 : ids[in.Byte() % ids.size()];
                (void)wrapper->IsPending(id);
                (void)wrapper->Contains(id);
                break;
            }
            default: {
                const int32_t h = pickHandle();
                const int32_t r = service.GetResult(h);
                Check(r >= -1 && r <= 1);
                Check(service.GetDecision(h) >= -1 && service.GetDecision(h) <= 1);
                // An old handle never names a later window.
                if (service.GetCurrentHandle() != 0 && h != service.GetCurrentHandle())
                    Check(!service.IsActive(h) || h == 0);
                if ((op & 0x80) != 0) service.Reset();
                break;
            }
        }
    }
    // The wrapper may go before the queue: its requests keep their own state.
    wrapper.reset();
    for (int frame = 0; frame < 4; ++frame) {
        queue->Update();
        services[0].Update();
    }
    queue.reset();
    services[0].Reset();
    services[1].Reset();

    // The bar over the rest of the input as its icon archive.
    const uint8_t* icons = data + programSize;
    const size_t iconSize = size - programSize;
    GFx::FileTableHandle table;
    GFx::FileTable::Create(&table);
    if (RegisterNavigationIcons(table.get(), icons, iconSize)) {
        NavigationResource resource;
        GFx::TranslationHandle texts;
        GFx::TranslationDesc::Create(&texts);
        resource.UseTables(GFx::FileTableHandle(), texts,
                           std::make_shared<const std::vector<uint8_t>>(icons, icons + iconSize));
        Navigation bar;
        bar.Load(&resource);
        resource.UseTables(GFx::FileTableHandle(), texts, nullptr);
        Check(bar.GetIconTable()->GetCount() == table->GetCount());
        for (uint32_t i = 0; i < bar.GetIconTable()->GetCount(); ++i) {
            const GFx::FileTable::Entry& e = bar.GetIconTable()->GetEntry(i);
            // Every entry still points into live bytes the bar keeps.
            volatile uint8_t sink = 0;
            for (uint32_t b = 0; b < e.size; ++b) sink = sink ^ static_cast<const uint8_t*>(e.data)[b];
            (void)sink;
        }
        for (int kind = 0; kind < 18; ++kind) bar.AddIcon(kind);
        Check(bar.GetCount() == kNavigationMaxItems);
        (void)bar.BuildItems();
        bar.Update();
    }
    Game::SetPadQuerySource(nullptr);
    return 0;
}
