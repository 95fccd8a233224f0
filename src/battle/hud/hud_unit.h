// The HUD unit (battle unit 3). Least form: always ready, keeps a training snapshot key and a
// log of the last word requests it received (cockpit, announcements, notices, cursor, results,
// continue), which stands in for the cockpit, announcements and every HUD part, left out.
#pragma once

#include <array>
#include <cstdint>

#include "battle/base/message.h"
#include "battle/base/unit.h"
#include "battle/view/world_links.h"

namespace Prelk::Game::Battle::Hud {

// One word request as the log keeps it.
struct LoggedRequest {
    int32_t hudKind = 0;
    int32_t kind = 0;
    int32_t count = 0;
    int32_t words[kHudWordCount] = {};
};
// The cockpit request comes every frame: the log keeps only the newest requests.
inline constexpr uint32_t kRequestLogSize = 64;

class Unit final : public Battle::IUnit, public KeyedSnapshot, public IHudWorldLink {
public:
    static Battle::IUnit* Create() { return new Unit(); }

    void Receive(const Message& message) override {
        if (message.GetKind() != kMessageHud) return;
        Log<kHudCockpit>(message) || Log<kHudAnnounce>(message) || Log<kHudNotice>(message) ||
            Log<kHudCursor>(message) || Log<kHudResult>(message) || Log<kHudContinue>(message);
    }
    // Word requests received since the log was cleared, the dropped ones included (the count
    // wraps as an unsigned word; the ring's size divides its period).
    uint32_t GetLoggedCount() const { return logged_; }
    // `back` 0 is the newest; null past the kept requests.
    const LoggedRequest* GetLogged(int32_t back) const {
        if (back < 0 || static_cast<uint32_t>(back) >= kRequestLogSize ||
            static_cast<uint32_t>(back) >= logged_)
            return nullptr;
        return &log_[(logged_ - 1u - static_cast<uint32_t>(back)) % kRequestLogSize];
    }
    void ClearLog() { logged_ = 0; }
    // The display mask's HUD bit, every frame.
    void SetDrawSwitch(bool on) override { drawn_ = on; }
    bool IsDrawn() const { return drawn_; }

private:
    template <int32_t HudKind>
    bool Log(const Message& message) {
        const auto* request = dynamic_cast<const WordsMessage<HudKind>*>(&message);
        if (request == nullptr) return false;
        LoggedRequest& entry = log_[logged_ % kRequestLogSize];
        entry.hudKind = HudKind;
        entry.kind = request->GetRequestKind();
        entry.count = request->GetWordCount();
        for (int32_t i = 0; i < kHudWordCount; ++i) entry.words[i] = request->GetWord(i);
        ++logged_;
        return true;
    }

    std::array<LoggedRequest, kRequestLogSize> log_{};
    uint32_t logged_ = 0;
    bool drawn_ = true;
};

}  // namespace Prelk::Game::Battle::Hud
