// The stage unit's script host.
#include "battle/world/stage/stage_script_host.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "battle/world/stage/stage_script.h"
#include "engine/em_lua_script.h"
#include "engine/em_lua_script_list.h"

namespace Prelk::Game::Battle::Stage {

namespace {

constexpr uint32_t kRunningScriptLibraries = 31;

// One value shared by all hosts and read at each StartLimits, so a change takes effect the next
// time limits start.
std::atomic<uint64_t>& Budget() {
    static std::atomic<uint64_t> budget{kRunningScriptInstructionBudget};
    return budget;
}

std::atomic<int64_t>& TimeLimitMilliseconds() {
    static std::atomic<int64_t> limit{kRunningScriptTimeLimit.count()};
    return limit;
}

void StartLimits(Eva::EmLuaScript* script) {
    script->StartLimits(Budget().load(), std::chrono::milliseconds(TimeLimitMilliseconds().load()));
}

// The error text a failed script left on its thread.
std::string FailureText(Eva::IEmLuaScript* script) {
    const auto* data = dynamic_cast<Eva::EmLuaScript*>(script);
    const Lua::Limits* limits = data != nullptr ? data->GetLimits() : nullptr;
    if (limits != nullptr && limits->memoryRefused && script->GetError() == LUA_ERRMEM)
        return "over its memory cap";
    Eva::EmLuaState thread;
    script->GetThread(&thread);
    const char* message = thread.IsValid() && thread.GetTop() > 0 ? thread.ToString(-1) : nullptr;
    return message != nullptr ? message : "script error";
}

std::atomic<bool>& Reporting() {
    static std::atomic<bool> on{true};
    return on;
}

}  // namespace

void ScriptHost::SetReportingForTesting(bool on) {
    Reporting().store(on);
}

// A budget of 0 restores the default.
void ScriptHost::SetInstructionBudgetForTesting(uint64_t budget) {
    Budget().store(budget != 0 ? budget : kRunningScriptInstructionBudget);
}

void ScriptHost::SetTimeLimitForTesting(std::chrono::milliseconds limit) {
    TimeLimitMilliseconds().store(limit.count() > 0 ? limit.count()
                                                    : kRunningScriptTimeLimit.count());
}

// The host is made only once the list exists, because the other methods use list_ without a null
// check. Returns null when the list cannot be created.
ScriptHost* ScriptHost::Create() {
    int capacity = kCapacity;
    Eva::EmLuaScriptList* list =
        Eva::EmCreateLuaScriptList(__FILE__, __LINE__, &capacity, Eva::EmLuaLibraryAccess::Data);
    if (list == nullptr) return nullptr;
    list->SetLibraryMask(kRunningScriptLibraries);
    for (const ScriptLibrary* library = ScriptLibraryList; library->name != nullptr; ++library)
        list->AddPreloadLibrary(library->functions, library->name);
    auto* host = new ScriptHost();
    host->list_ = list;
    host->handles_.reserve(kCapacity);
    return host;
}

ScriptHost::~ScriptHost() {
    if (list_ != nullptr) list_->Release();
}

// The handle is recorded before the start is tried, so a script that fails to start goes through
// Stop like one that fails later: one line in stopped_, then destroyed and forgotten. When the
// list yields no script, false is returned with no line recorded.
bool ScriptHost::CreateScript(const char* name, const uint8_t* data, size_t size) {
    Eva::EmLuaScriptHandle handle;
    list_->CreateScript(&handle, name, kRunningScriptGroup, kRunningScriptFlags);
    Eva::IEmLuaScript* script = list_->GetScript(handle.value);
    if (script == nullptr) return false;
    handles_.push_back(handle.value);
    static const char kEmpty[] = "";
    const char* text = data != nullptr ? reinterpret_cast<const char*>(data) : kEmpty;
    if (script->GetState() == Eva::kEmLuaError ||
        script->StartBuffer(text, data != nullptr ? size : 0, script->GetName()) == 0) {
        Stop(handle.value, FailureText(script));
        return false;
    }
    // A script made by a running script runs in this same update: its limits start now.
    if (auto* limited = dynamic_cast<Eva::EmLuaScript*>(script)) StartLimits(limited);
    return true;
}

void ScriptHost::Update() {
    // Limits restart for the listed scripts on each update, so unused budget does not carry over.
    // This loop must end before the list runs, since a running script can call CreateScript, which
    // grows handles_.
    for (uint32_t handle : handles_)
        if (auto* script = dynamic_cast<Eva::EmLuaScript*>(list_->GetScript(handle)))
            StartLimits(script);
    list_->Update();
    // Finished scripts have left the list; failed ones are stopped here. Most frames have
    // neither, and then the handles need no copy.
    const auto settled = [this](uint32_t handle) {
        Eva::IEmLuaScript* script = list_->GetScript(handle);
        return script != nullptr && script->GetState() != Eva::kEmLuaError;
    };
    if (std::all_of(handles_.begin(), handles_.end(), settled)) return;
    // Stop and the erase below both change handles_, which would break a loop running over it
    // directly.
    const std::vector<uint32_t> current = handles_;
    for (uint32_t handle : current) {
        Eva::IEmLuaScript* script = list_->GetScript(handle);
        if (script == nullptr) {
            // A script that finished normally is only forgotten; it leaves no line in stopped_.
            handles_.erase(std::remove(handles_.begin(), handles_.end(), handle), handles_.end());
        } else if (script->GetState() == Eva::kEmLuaError) {
            Stop(handle, FailureText(script));
        }
    }
}

int32_t ScriptHost::GetLiveCount() const {
    return list_->GetUsedCount();
}

// The handle is taken by value, so erasing it from handles_ cannot change it midway. The name is
// copied into the line before DestroyScript, and a null name becomes empty because a std::string
// cannot be built from null.
void ScriptHost::Stop(uint32_t handle, const std::string& why) {
    Eva::IEmLuaScript* script = list_->GetScript(handle);
    const std::string name =
        script != nullptr && script->GetName() != nullptr ? script->GetName() : "";
    const std::string line = name + ": " + why;
    if (Reporting().load()) {
        // The line is passed as an argument, not as the format, so a percent sign in a script's
        // message is printed as it is.
        std::fprintf(stderr, "stage script stopped: %s\n", line.c_str());
        std::fflush(stderr);
    }
    // Recorded even when reporting is off, so tests can silence stderr and still have the reason.
    stopped_.push_back(line);
    const Eva::EmLuaScriptHandle h{handle};
    list_->DestroyScript(&h);
    handles_.erase(std::remove(handles_.begin(), handles_.end(), handle), handles_.end());
}

}  // namespace Prelk::Game::Battle::Stage
