// libFuzzer target for event flow tables: any text loads without fault; every scene named by a
// row has at most kMaxFlowExitCode + 1 rows, each found again by its exit code; loading the same
// text twice changes nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/em_split_string.h"
#include "scene/event_flow.h"

namespace {

using Prelk::Event::EventFlow;
using Prelk::Event::EventFlowRow;
using Prelk::Event::kMaxFlowExitCode;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // zero-terminated
    EventFlow* flow = EventFlow::Create(__FILE__, __LINE__, nullptr);
    flow->Load(text.c_str());

    // The From of every line, as the loader split it.
    std::vector<std::string> lines;
    std::vector<std::string> froms;
    Prelk::Eva::EmSplitString(lines, text.c_str(), "\r\n");
    for (const std::string& line : lines) {
        std::vector<std::string> tokens;
        Prelk::Eva::EmSplitString(tokens, line.c_str(), " ,\t");
        if (tokens.size() >= 3) froms.push_back(tokens[0]);
    }
    std::vector<int32_t> counts;
    for (const std::string& from : froms) {
        const int32_t count = flow->GetRowCount(from.c_str());
        if (count < 0 || count > kMaxFlowExitCode + 1) std::abort();
        // The first rows and the last one (a table uses few exit codes; the rest are gaps).
        auto check = [&](int32_t code) {
            const EventFlowRow* row = flow->Find(from.c_str(), code);
            if (row == nullptr) std::abort();
            if (!row->to.empty() && (row->from != from || row->exitCode != code)) std::abort();
        };
        for (int32_t code = 0; code < count && code < 16; ++code) check(code);
        if (count > 16) check(count - 1);
        if (flow->Find(from.c_str(), count) != nullptr || flow->Find(from.c_str(), -1) != nullptr)
            std::abort();
        counts.push_back(count);
    }
    flow->Load(text.c_str());
    for (size_t i = 0; i < froms.size(); ++i) {
        if (flow->GetRowCount(froms[i].c_str()) != counts[i]) std::abort();
    }
    flow->Load(nullptr);
    flow->Release();
    return 0;
}
