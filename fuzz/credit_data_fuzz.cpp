// libFuzzer target for the staff credits' data: the input is a credit data file (its "#EMB"
// container and the text inside) taken through the credits' own walk, text rules and set-up
// step against a scripted roll movie, and then every record sent to it as the running roll does.
// A damaged container gives no records and no call; the records never hold an "EOF" field as
// written nor an empty record, and the roll gets exactly one "Communicate" per record.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "scenes/offline/credit.h"
#include "ui/gfx_file_table.h"
#include "ui/gfx_manager.h"

namespace {

using namespace Prelk;
using Prelk::Fuzz::Check;

constexpr const char* kRollScript = R"(
stage(1280, 720, 60)
records = 0
fields = 0
function Initialize(n) number = n end
function CalculateVelocity(...) fields = fields + select('#', ...) end
function SetWindowScale(s) scale = s end
function Communicate(...) records = records + 1 end
function Start() end
function SetElapsedTime(t) end
)";

GFx::MovieHandle MakeRoll() {
    static bool ready = false;
    if (!ready) {
        ready = true;
        GFx::Manager::GetInstance()->Initialize(nullptr);
    }
    GFx::FileTableHandle table;
    GFx::FileTable::Create(&table);
    table->SetName("movie\\credit");
    table->AddFile("credit.gfx", kRollScript, static_cast<uint32_t>(std::strlen(kRollScript)));
    GFx::MovieHandle movie;
    GFx::Manager::GetInstance()->CreateMovie(&movie, "credit.gfx", table, nullptr, 0);
    return movie;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GFx::MovieHandle roll = MakeRoll();
    Check(roll.IsValid());
    roll.SetVariable("records", GFx::Value::Number(0));
    // The text alone, through the text rules.
    for (const GameEvents::CreditRecord& record :
         GameEvents::ParseCreditText(reinterpret_cast<const char*>(data), size)) {
        Check(!record.empty());
    }
    // The file, through the walk and the set-up step.
    GameEvents::CreditImpl impl(nullptr);
    impl.UseMovie(roll);
    const uint8_t* text = nullptr;
    uint32_t textSize = 0;
    const bool found = GameEvents::FindCreditText(data, size, &text, &textSize);
    Check(impl.SetUpRoll(data, size) == found);
    if (!found) {
        Check(impl.GetRecords().empty());
        return 0;
    }
    Check(text >= data && textSize <= size && static_cast<size_t>(text - data) <= size - textSize);
    size_t sent = 0;
    while (impl.SendNextRecord()) ++sent;
    Check(sent == impl.GetRecords().size());
    GFx::Value records;
    Check(roll.GetVariable("records", &records));
    Check(static_cast<size_t>(records.GetNumber()) == sent);
    impl.UseMovie(GFx::MovieHandle());
    return 0;
}
