// Marks drawn over every scene: the network activity icon and the edition mark.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "ui/loaded_resource.h"

namespace Prelk::GameEvents {

// Ready once its movie has loaded. Its state is the pair {shown, kind}: the training mode shows
// {1, 1} while its fight-request lobby is open and {0, 1} otherwise.
class NetIcon : public Game::LoadedResource {
public:
    void Initialize() { Load(); }
    bool IsReady() const { return IsLoaded(); }
    void Update() { ++updates_; }
    void Draw() { ++draws_; }
    int GetUpdateCount() const { return updates_; }
    int GetDrawCount() const { return draws_; }
    void SetState(int32_t shown, int32_t kind) {
        shown_ = shown;
        kind_ = kind;
    }
    int32_t GetShown() const { return shown_; }
    int32_t GetKind() const { return kind_; }

private:
    int updates_ = 0;
    int draws_ = 0;
    int32_t shown_ = 0;
    int32_t kind_ = 0;
};

// The edition logo over everything, shown, faded out and cancelled by the menus. Least form:
// no movie yet; it keeps the steps the scenes asked for, ready once loaded. The latest requests
// are kept for inspection (a bounded record: a long run stays flat).
class EditionMark {
public:
    static constexpr size_t kKeptRequests = 32;

    // Prepares the logo (again, when it was loaded).
    void Load() {
        Note("Load");
        loaded_ = true;
        pending_.clear();
    }
    bool IsReady() const { return loaded_; }
    // Replaces any step not run yet.
    void Show(int32_t type) {
        Note("Show " + std::to_string(type));
        if (loaded_) pending_ = "show " + std::to_string(type);
    }
    void FadeOut() {
        Note("FadeOut");
        if (loaded_) pending_ = "fade out";
    }
    void Cancel() {
        Note("Cancel");
        pending_.clear();
    }
    void Update() {
        ++updates_;
        if (!pending_.empty()) shown_ = pending_ == "fade out" ? std::string() : pending_;
        pending_.clear();
    }
    void Draw() { ++draws_; }
    int GetUpdateCount() const { return updates_; }
    int GetDrawCount() const { return draws_; }
    // The step waiting for the next update ("show N", "fade out"), "" for none.
    const std::string& GetPendingStep() const { return pending_; }
    // What the logo shows after the steps run: "show N", or "" when faded out or never shown.
    const std::string& GetShown() const { return shown_; }
    const std::deque<std::string>& GetRequests() const { return requests_; }

private:
    void Note(std::string what) {
        if (requests_.size() == kKeptRequests) requests_.pop_front();
        requests_.push_back(std::move(what));
    }

    bool loaded_ = false;
    std::string pending_;
    std::string shown_;
    std::deque<std::string> requests_;
    int updates_ = 0;
    int draws_ = 0;
};

}  // namespace Prelk::GameEvents
