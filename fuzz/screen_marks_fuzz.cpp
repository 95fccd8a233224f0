// libFuzzer target for the marks over every screen: the edition logo and the network status
// icon. The first byte picks their movies: even, the built-in scripts below; odd, the rest of
// the input is an archive (registered the way a loaded one is, through the shared container
// checks) whose "edition_mark.gfx" and "net_icon.gfx" are made into the movies, and its bytes
// are read on as the program. The program is of steps on one
// mark and one icon: Load, IsReady, Show and ShowWithFlag with any type and flag, FadeOut,
// Cancel, Unload, Update, Draw, the movie's "FADE_OUT_END" with any arguments, SetState with
// any state and changed word, the icon's update and render, and the edition and display the
// steps read. A mark without its movie keeps no step, the callback always gives its one answer,
// and the icon's height stays inside what the options allow.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "fuzz_check.h"
#include "scenes/offline/boot/screen_marks.h"
#include "shim/gfx/gfx_script.h"
#include "ui/flash_resource.h"
#include "ui/gfx_file_table.h"
#include "ui/gfx_manager.h"

namespace {

using namespace Prelk;
using Prelk::Fuzz::Check;
using GameEvents::EditionMark;
using GameEvents::NetIcon;

constexpr const char* kEditionScript = R"(
stage(1280, 720, 60)
local logo = image('logo', {src = 'edition_arcade', x = 0, y = 0, w = 240, h = 72})
local fade = timeline('fade', 3, false)
fade.playing = false
local out = false
function ResetPositon() logo.x = 1012 end
function FadeIn() out = false; fade.frame = 0; fade.playing = true end
function SetArcade() logo.src = 'edition_arcade' end
function SetVRIM() logo.src = 'edition_vrim' end
function SetOrigin() logo.src = 'edition_origin' end
function SetType(t) logo.y = (tonumber(t) or 0) * 10 end
function FadeOut() out = true; fade.frame = 0; fade.playing = true end
function onFrame()
  if out and not fade.playing then out = false; answer = external('FADE_OUT_END', 1, 'x') end
end
)";

constexpr const char* kIconScript = R"(
stage(1280, 720, 60)
local icon = image('icon', {src = 'net_state1', x = 0, y = 0, w = 240, h = 48})
function SetState(s) icon.visible = s ~= 0 end
function SetPosition(x, y) icon.x = x; icon.y = y end
)";

constexpr double kNumbers[] = {0, 1, 2, 4, -1, 2.5, 1e300, -1e300, 2147483648.0};

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    int32_t Int() {
        const uint8_t pick = Next();
        if (pick < 200) return static_cast<int32_t>(pick) - 100;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | Next();
        return static_cast<int32_t>(v);
    }
    bool Done() const { return at_ >= size_; }
private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

EditionMark::Edition edition;
NetIcon::Display display;

GFx::ValueArray FuzzedArgs(Bytes& in) {
    GFx::ValueArray args;
    const int count = in.Next() % 4;
    for (int i = 0; i < count; ++i) {
        switch (in.Next() % 4) {
            case 0: args.push_back(GFx::Value::Number(kNumbers[in.Next() % std::size(kNumbers)])); break;
            case 1: args.push_back(GFx::Value("FADE_OUT_END")); break;
            case 2: args.push_back(GFx::Value::Boolean(in.Next() & 1)); break;
            default: args.push_back(GFx::Value()); break;
        }
    }
    return args;
}

void Init() {
    static bool done = false;
    if (done) return;
    done = true;
    // Millions of movies: an endless script must cost little.
    GFxKit::ScriptHost::SetLimitsForTesting(20000, std::chrono::milliseconds(50));
    GFx::Manager::GetInstance()->Initialize(nullptr);
    EditionMark::SetEditionSource([] { return edition; });
    NetIcon::SetDisplaySource([] { return display; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Init();
    GFx::Manager* ui = GFx::Manager::GetInstance();
    Bytes in(data, size);
    EditionMark mark;
    NetIcon icon;
    {
        GFx::FileTableHandle table;
        GFx::FileTable::Create(&table);
        table->SetName("ui\\fuzz");
        if (in.Next() & 1) {
            // The rest is the archive (and, read on from its start, the program).
            Game::RegisterFlashContainer(table.get(), data + 1, size - 1, false);
        } else {
            table->AddFile(EditionMark::kMovie, kEditionScript,
                           static_cast<uint32_t>(std::strlen(kEditionScript)));
            table->AddFile(NetIcon::kMovie, kIconScript,
                           static_cast<uint32_t>(std::strlen(kIconScript)));
        }
        GFx::MovieHandle m;
        ui->CreateMovie(&m, EditionMark::kMovie, table, nullptr, 0);
        mark.AdoptMovie(m);
        GFx::MovieHandle i;
        ui->CreateMovie(&i, NetIcon::kMovie, table, nullptr, 1);
        icon.AdoptMovie(i);
        // The definitions keep their bytes: the archive may go once both exist.
        ui->PurgeMovies();
    }
    for (int step = 0; step < 64 && !in.Done(); ++step) {
        switch (in.Next() % 16) {
            case 0: mark.Load(); break;
            case 1: mark.IsReady(); break;
            case 2: mark.Show(in.Int()); break;
            case 3: {
                const int32_t type = in.Int();
                mark.ShowWithFlag(type, in.Int());
                break;
            }
            case 4: mark.FadeOut(); break;
            case 5: mark.Cancel(); break;
            case 6: mark.Unload(); break;
            case 7: mark.Update(); break;
            case 8: mark.Draw(); break;
            case 9: {
                const GFx::Value answer = mark.OnFadeOutEnd(FuzzedArgs(in));
                Check(answer.GetString() == "EditionMark::sendEnd");
                Check(!mark.HasPendingStep() && !mark.HasDrawStep());
                break;
            }
            case 10: {
                const int32_t state = in.Int();
                icon.SetState(state, in.Int());
                break;
            }
            case 11:
                icon.Update();
                if (icon.HasMovie()) Check(icon.GetChanged() == 0);
                break;
            case 12: icon.Render(); break;
            case 13: {
                const uint8_t b = in.Next();
                edition = {(b & 1) != 0, (b & 2) != 0, (b & 4) != 0};
                break;
            }
            case 14: display = {in.Int(), (in.Next() & 1) != 0}; break;
            default:
                for (int f = 0; f < 4; ++f) {
                    mark.Update();
                    icon.Update();
                }
                break;
        }
        if (!mark.HasMovie()) Check(!mark.HasDrawStep());
        const std::string& call = mark.GetLastCall();
        Check(call.empty() || call == "SetArcade" || call == "SetVRIM" || call == "SetOrigin");
        Check(icon.GetSentY() == 0 || (icon.GetSentY() >= -2000 + NetIcon::kWideY &&
                                        icon.GetSentY() <= 2000 + NetIcon::kNarrowY));
    }
    mark.Unload();
    mark.Update();
    icon.Unload();
    ui->PurgeMovies();
    return 0;
}
