// The simple fighter-select window, least form.
#include "data/menu/simple_chara_select_window.h"

#include "data/records/fight_request.h"
#include "data/tables/fighter_table.h"
#include "input/pad_types.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents {

void SimpleCharaSelectWindow::Open(const SimpleCharaSelectParam* param) {
    if (param != nullptr) param_ = *param;
    open_ = loaded_;
    closing_ = false;
    event_ = kNothing;
}

void SimpleCharaSelectWindow::Close() {
    open_ = false;
    closing_ = false;
}

int32_t SimpleCharaSelectWindow::Update() {
    if (!open_) return kNoMovie;
    // Nothing is animated: the closing is over one update after the choice.
    if (closing_) {
        closing_ = false;
        event_ = kFinished;
    } else if (event_ == kNothing) {
        const uint32_t trigger = Game::GetPadTrigger(param_.player, Pad::kInputLayerFree);
        if (param_.startAborts != 0 && trigger == Pad::Start) {
            Game::FightRequestPause = Game::kFightRequestResume;
            event_ = kAborted;
        } else if ((trigger & Pad::A) != 0) {
            const int32_t key = Game::GetFighterSortKey(param_.fighter);
            if (key >= 0) selected_ = key;
            event_ = kDecided;
        } else if ((trigger & Pad::B) != 0) {
            event_ = kBack;
        }
        closing_ = event_ != kNothing;
    }
    const int32_t event = event_;
    event_ = kNothing;
    return event;
}

int32_t SimpleCharaSelectWindow::GetSelectedIndex() const {
    return selected_ >= 0 ? Game::FindFighterBySortKey(selected_) : -1;
}

}  // namespace Prelk::GameEvents
