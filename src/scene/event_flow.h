// Event flow tables: which scene follows which, by (scene, exit code), with the fades to use.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Prelk::Event {

struct EventFlowRow {
    std::string from;
    int32_t exitCode = 0;
    std::string to;
    std::string inFadeColour;  // transition name of the fade-in of `from` (row of exit code 0)
    float inFadeFrames = 60.0f;
    std::string outFadeColour;  // transition name of the fade-out towards `to`
    float outFadeFrames = 60.0f;
};

// Exit codes a table may use. Rows with codes outside 0..kMaxFlowExitCode are dropped: a
// negative code would index before the table and a huge one would grow it without bound.
inline constexpr int32_t kMaxFlowExitCode = 1023;

class IEventFlow {
public:
    virtual void Release() = 0;
    virtual void AddRow(const EventFlowRow& row) = 0;
    virtual const EventFlowRow* Find(const char* from, int32_t exitCode) const = 0;
    virtual int32_t GetRowCount(const char* from) const = 0;
    virtual void Load(const char* text) = 0;
    virtual ~IEventFlow() = default;
};

class EventFlow final : public IEventFlow {
public:
    static EventFlow* Create(const char* sourceTag, int line, const void* unused);

    void Release() override;
    void AddRow(const EventFlowRow& row) override;
    const EventFlowRow* Find(const char* from, int32_t exitCode) const override;
    int32_t GetRowCount(const char* from) const override;
    void Load(const char* text) override;

private:
    EventFlow() = default;
    std::map<std::string, std::vector<EventFlowRow>> rows_;
};

}  // namespace Prelk::Event
