// Fuzzes the text a player types and the answers of the text and notice movies: text-event
// bytes decoded into the WM_CHAR units the window gets, those units typed into the text-entry
// movie of the sample data, its decided text through the window's callback to the UTF-8 line
// the keyboard reads and back to wide text; "EI_CALL_BACK" with any arguments; and the update
// index's answers to "GetState" and "GetIndex". The first byte picks the part; the rest is the
// input. Whatever comes in, the line is valid UTF-8 of at most the maximum, its wide text has no
// lone surrogate, and a chosen page is a page of the table or the cancel.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "services/utf_text.h"
#include "shim/gfx/gfx_script.h"
#include "shim/win/imm.h"
#include "ui/gfx_manager.h"
#include "ui/input_text_field.h"
#include "ui/update_info_windows.h"

namespace {

using Prelk::Fuzz::Check;
namespace GFx = Prelk::GFx;
namespace GE = Prelk::GameEvents;

std::string fieldScript;

bool ValidUtf16(const std::u16string& units) {
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u < 0xDC00) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] >= 0xE000) return false;
            ++i;
        } else if (u >= 0xDC00 && u < 0xE000) {
            return false;
        }
    }
    return true;
}

int32_t Characters(const std::string& utf8) {
    int32_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

void CheckLine(const std::string& line, int32_t most) {
    // Valid UTF-8: a round trip through UTF-16 changes nothing.
    Check(Prelk::CsSys::WideToUtf8(Prelk::CsSys::Utf8ToWide(line)) == line);
    Check(most <= 0 || Characters(line) <= most);
    Check(ValidUtf16(Prelk::CsSys::Utf8ToWide(line)));
}

GFx::Value ValueOf(const uint8_t*& at, const uint8_t* end) {
    if (at >= end) return GFx::Value();
    const uint8_t kind = *at++ % 5;
    const size_t length = at < end ? *at++ % 24 : 0;
    const size_t take = std::min<size_t>(length, static_cast<size_t>(end - at));
    std::string bytes(reinterpret_cast<const char*>(at), take);
    at += take;
    switch (kind) {
        case 0: return GFx::Value::Number(bytes.empty() ? 0.0 : static_cast<double>(bytes[0]) * 1e300);
        case 1: return GFx::Value::Boolean(!bytes.empty());
        case 2: return GFx::Value(bytes);
        case 3: return GFx::Value::Wide(std::u16string(bytes.begin(), bytes.end()));
        default: return GFx::Value(take % 2 == 0 ? "DECIDE" : "ABORT");
    }
}

// Typed bytes: decoded, typed into the movie, decided, read back.
void Typed(const uint8_t* data, size_t size) {
    if (size < 1) return;
    const int32_t most = data[0] % 40;
    const std::string typed(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::u16string units = Prelk::Win::DecodeTypedText(typed);
    Check(ValidUtf16(units));
    if (fieldScript.empty()) return;
    GFx::Manager* ui = GFx::Manager::GetInstance();
    GFx::FileTableHandle table;
    GFx::FileTable::Create(&table);
    table->SetName("ui\\common\\input_text_field\\input_text_field.emz");
    table->AddFile("input_text_field.gfx", fieldScript.data(), static_cast<uint32_t>(fieldScript.size()));
    GFx::MovieHandle movie;
    ui->CreateMovie(&movie, "input_text_field.gfx", table, nullptr, 0);
    Check(movie.IsValid());
    GE::InputTextFieldWindow window;
    window.LoadResources(u"", most);
    std::vector<GFx::ValueArray> answers;
    movie.AddCallback("EI_CALL_BACK", [&](const GFx::ValueArray& args) {
        answers.push_back(args);
        return GFx::Value("");
    });
    GFx::Value ignored;
    movie.Invoke("SendInitData", {GFx::Value::Wide(u""), GFx::Value::Number(most)}, &ignored);
    ui->AddKeyboardMovie(&movie);
    // The units as the window would get them, with a caret move now and then.
    for (size_t i = 0; i < units.size(); ++i) {
        ui->HandleKeyMessage(GFx::kCharMessage, units[i]);
        if (i % 7 == 3) ui->HandleKeyMessage(GFx::kKeyDownMessage, 37);
    }
    movie.Invoke("Input", {GFx::Value("DECIDE")}, &ignored);
    ui->RemoveKeyboardMovie(&movie);
    for (const GFx::ValueArray& args : answers) window.OnCallBack(args);
    CheckLine(window.GetText(), most);
    Check(window.Update() == GE::kTextFieldNoMovie);  // never opened: no movie of its own
}

// "EI_CALL_BACK" with any arguments.
void Callbacks(const uint8_t* data, size_t size) {
    if (size < 1) return;
    const int32_t most = data[0] % 20;
    GE::InputTextFieldWindow window;
    window.LoadResources(u"", most);
    const uint8_t* at = data + 1;
    const uint8_t* end = data + size;
    while (at < end) {
        const size_t count = *at++ % 5;
        GFx::ValueArray args;
        for (size_t i = 0; i < count; ++i) args.push_back(ValueOf(at, end));
        Check(window.OnCallBack(args).GetString().empty());
        CheckLine(window.GetText(), most);
    }
}

// The index's answers: a movie whose "GetState" and "GetIndex" answer the fuzzed values.
void IndexAnswers(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string::size_type cut = text.find('\n');
    const std::string state = text.substr(0, cut);
    const std::string index = cut == std::string::npos ? "" : text.substr(cut + 1);
    // The answers go in as Lua literals of a long-bracket string, and as a number when they read
    // as one.
    auto literal = [](const std::string& s) {
        std::string level = "==";
        while (s.find("]" + level + "]") != std::string::npos) level += "=";
        return "[" + level + "[" + s + "]" + level + "]";
    };
    const std::string script = "function GetState() return " + literal(state) +
                               " end\nfunction GetIndex() return tonumber(" + literal(index) +
                               ") or " + literal(index) + " end\n";
    GFx::FileTableHandle table;
    GFx::FileTable::Create(&table);
    table->SetName("ui\\update_info\\update_info.emz");
    table->AddFile("index_wnd.gfx", script.data(), static_cast<uint32_t>(script.size()));
    GFx::MovieHandle movie;
    GFx::Manager::GetInstance()->CreateMovie(&movie, "index_wnd.gfx", table, nullptr, 0);
    if (!movie.IsValid()) return;
    GFx::Value answer;
    movie.InvokeNoArgs("GetIndex", &answer);
    const int32_t chosen = GE::UpdateInfo::ChosenPage(answer);
    Check(chosen == GE::UpdateInfo::kNoMoreKind || (chosen >= 0 && chosen < GE::UpdateInfo::kDetailKinds));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Prelk::GFxKit::ScriptHost::SetLimitsForTesting(200000, std::chrono::milliseconds(50));
    GFx::Manager::GetInstance()->Initialize(nullptr);
    if (const char* root = std::getenv("PRELK_SOURCE_DIR")) {
        std::ifstream in(std::string(root) + "/data-src/ui/common/input_text_field/input_text_field.gfx",
                         std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        fieldScript = text.str();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    switch (data[0] % 3) {
        case 0: Typed(data + 1, size - 1); break;
        case 1: Callbacks(data + 1, size - 1); break;
        default: IndexAnswers(data + 1, size - 1); break;
    }
    return 0;
}
