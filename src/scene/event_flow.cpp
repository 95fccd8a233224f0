// Event flow tables and their text format.
#include "scene/event_flow.h"

#include <cstdlib>

#include "engine/em_split_string.h"

namespace Prelk::Event {

EventFlow* EventFlow::Create(const char*, int, const void*) {
    return new EventFlow();
}

void EventFlow::Release() {
    delete this;
}

void EventFlow::AddRow(const EventFlowRow& row) {
    if (row.exitCode < 0 || row.exitCode > kMaxFlowExitCode) return;
    // Looked up only after the range test, so a rejected row leaves no empty entry for its scene.
    std::vector<EventFlowRow>& rows = rows_[row.from];
    const auto index = static_cast<size_t>(row.exitCode);
    // Only ever grows: a first row with code 3 makes four rows, 0 to 3, and a later code 1 fills
    // its gap in place.
    if (index >= rows.size()) rows.resize(index + 1);  // gaps become default rows (empty To)
    rows[index] = row;
}

const EventFlowRow* EventFlow::Find(const char* from, int32_t exitCode) const {
    if (from == nullptr) return nullptr;
    auto it = rows_.find(from);
    if (it == rows_.end()) return nullptr;
    // A negative code wraps to a huge index, -1 to 4294967295, so the one size test rejects both
    // ends.
    const auto index = static_cast<uint32_t>(exitCode);
    if (index >= it->second.size()) return nullptr;
    // Points into the table: a later AddRow for the same scene can overwrite the row or move it by
    // growing the vector.
    return &it->second[index];
}

int32_t EventFlow::GetRowCount(const char* from) const {
    if (from == nullptr) return 0;
    auto it = rows_.find(from);
    return it == rows_.end() ? 0 : static_cast<int32_t>(it->second.size());
}

void EventFlow::Load(const char* text) {
    if (text == nullptr) return;
    std::vector<std::string> lines;
    Eva::EmSplitString(lines, text, "\r\n");
    for (const std::string& line : lines) {
        if (line.empty() || line.compare(0, 2, "//") == 0) continue;
        std::vector<std::string> tokens;
        Eva::EmSplitString(tokens, line.c_str(), " ,\t");
        if (tokens.size() < 3) continue;
        EventFlowRow row;
        row.from = tokens[0];
        row.exitCode = std::atoi(tokens[1].c_str());
        row.to = tokens[2];
        // A fade needs both colour and frame count: a row of exactly four tokens keeps the
        // defaults, an empty name and 60 frames.
        if (tokens.size() > 4) {
            row.outFadeColour = tokens[3];
            row.outFadeFrames = static_cast<float>(std::atof(tokens[4].c_str()));
        }
        if (tokens.size() > 6) {
            row.inFadeColour = tokens[5];
            row.inFadeFrames = static_cast<float>(std::atof(tokens[6].c_str()));
        }
        AddRow(row);
    }
}

}  // namespace Prelk::Event
