// Battle messages: small value objects built on the sender's stack and broadcast at once
// through the message hub. The kind tells the class; HUD messages add a second kind.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle {

inline constexpr int32_t kMessageBase = 0;
inline constexpr int32_t kMessageFlow = 1;
inline constexpr int32_t kMessageTrigger = 2;
inline constexpr int32_t kMessageHud = 3;
inline constexpr int32_t kMessageSystem = 4;
inline constexpr int32_t kMessageChara = 5;
inline constexpr int32_t kMessageSound = 6;
inline constexpr int32_t kMessageStage = 7;

class Message {
public:
    virtual ~Message() = default;
    virtual int32_t GetKind() const { return kMessageBase; }
};

// The new flow state 0..16, or kFlowRestart before a rematch begins its flow again.
inline constexpr int32_t kFlowRestart = 17;
class FlowMessage : public Message {
public:
    explicit FlowMessage(int32_t state) : state_(state) {}
    int32_t GetKind() const override { return kMessageFlow; }
    int32_t GetState() const { return state_; }

private:
    int32_t state_;
};

// Payloads of the following kinds are the senders' own; these carry up to four words.
class TriggerMessage : public Message {
public:
    explicit TriggerMessage(int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0)
        : words_{a, b, c, d} {}
    int32_t GetKind() const override { return kMessageTrigger; }
    int32_t GetWord(int32_t i) const { return words_[i & 3]; }

private:
    int32_t words_[4];
};

// Event 0: the finish effect of a decided round begins (with its kind 0..5 and the round's
// winner); event 1: it ends (the event only).
class SystemMessage : public Message {
public:
    explicit SystemMessage(int32_t event, int32_t finishKind = 0, int32_t winner = 0)
        : event_(event), finishKind_(finishKind), winner_(winner) {}
    int32_t GetKind() const override { return kMessageSystem; }
    int32_t GetEvent() const { return event_; }
    int32_t GetFinishKind() const { return finishKind_; }
    int32_t GetWinner() const { return winner_; }

private:
    int32_t event_;
    int32_t finishKind_;
    int32_t winner_;
};

// To the fighters: a type (afterimage and variant switches, timed gauges running out) and the
// player it is addressed to.
class CharaMessage : public Message {
public:
    explicit CharaMessage(int32_t type = 0, int32_t player = 0) : type_(type), player_(player) {}
    int32_t GetKind() const override { return kMessageChara; }
    int32_t GetType() const { return type_; }
    int32_t GetPlayer() const { return player_; }

private:
    int32_t type_;
    int32_t player_;
};

namespace Chara {

// Message kind 5, type 6: a hit that was not guarded landed.
class AttackMessage : public CharaMessage {
public:
    AttackMessage(int32_t attacker, int32_t receiver, uint32_t recordFlags, int32_t attackId)
        : CharaMessage(6, attacker),
          attacker_(attacker),
          receiver_(receiver),
          recordFlags_(recordFlags),
          attackId_(attackId) {}
    int32_t GetAttacker() const { return attacker_; }  // -1 when the owner is no fighter
    int32_t GetReceiver() const { return receiver_; }
    uint32_t GetRecordFlags() const { return recordFlags_; }
    int32_t GetAttackId() const { return attackId_; }

private:
    int32_t attacker_;
    int32_t receiver_;
    uint32_t recordFlags_;
    int32_t attackId_;
};

}  // namespace Chara

// The referee's sound events {type, value, side} (clock warnings, finishes, first attack).
class SoundMessage : public Message {
public:
    explicit SoundMessage(int32_t type = 0, int32_t value = 0, int32_t side = 0)
        : type_(type), value_(value), side_(side) {}
    int32_t GetKind() const override { return kMessageSound; }
    int32_t GetType() const { return type_; }
    int32_t GetValue() const { return value_; }
    int32_t GetSide() const { return side_; }

private:
    int32_t type_;
    int32_t value_;
    int32_t side_;
};

// From the stage; type 0 sends both fighters into their stage-event action.
class StageMessage : public Message {
public:
    explicit StageMessage(int32_t type = 0) : type_(type) {}
    int32_t GetKind() const override { return kMessageStage; }
    int32_t GetType() const { return type_; }

private:
    int32_t type_;
};

class HudMessage : public Message {
public:
    int32_t GetKind() const override { return kMessageHud; }
    virtual int32_t GetHudKind() const = 0;
};

namespace Hud {

inline constexpr int32_t kHudCockpit = 1;
inline constexpr int32_t kHudAnnounce = 2;
inline constexpr int32_t kHudNotice = 3;
inline constexpr int32_t kHudCursor = 4;
inline constexpr int32_t kHudResult = 5;
inline constexpr int32_t kHudContinue = 6;
inline constexpr int32_t kHudSubtitle = 7;
inline constexpr int32_t kHudDisplay = 9;

// A display request and two arguments.
class DisplayMessage : public HudMessage {
public:
    DisplayMessage(int32_t request, int32_t a, int32_t b) : request_(request), a_(a), b_(b) {}
    int32_t GetHudKind() const override { return kHudDisplay; }
    int32_t GetRequest() const { return request_; }
    int32_t GetArgument(int32_t i) const { return i == 0 ? a_ : b_; }

private:
    int32_t request_;
    int32_t a_;
    int32_t b_;
};

// The referee's HUD requests: the request's own kind and up to twelve words, in the order the
// referee gives them (notices {side, 0, amount}, cockpit, announcements {argument}, continue
// {value}, cursor {side}, results).
inline constexpr int32_t kHudWordCount = 12;
template <int32_t HudKind>
class WordsMessage : public HudMessage {
public:
    WordsMessage(int32_t kind, const int32_t* words, int32_t count) : kind_(kind) {
        for (int32_t i = 0; i < count && i < kHudWordCount; ++i) words_[i] = words[i];
        count_ = count < kHudWordCount ? count : kHudWordCount;
    }
    int32_t GetHudKind() const override { return HudKind; }
    int32_t GetRequestKind() const { return kind_; }
    int32_t GetWordCount() const { return count_; }
    int32_t GetWord(int32_t i) const { return i >= 0 && i < count_ ? words_[i] : 0; }

private:
    int32_t kind_;
    int32_t count_ = 0;
    int32_t words_[kHudWordCount] = {};
};
using CockpitMessage = WordsMessage<kHudCockpit>;
using AnnounceMessage = WordsMessage<kHudAnnounce>;
using NoticeMessage = WordsMessage<kHudNotice>;
using CursorMessage = WordsMessage<kHudCursor>;
using ResultMessage = WordsMessage<kHudResult>;
using ContinueMessage = WordsMessage<kHudContinue>;

// A subtitle request: command 0 shows line `index` on `side`, 1 hides the line of `hideSide`, 2
// hides both sides' lines.
inline constexpr int32_t kSubtitleShow = 0;
inline constexpr int32_t kSubtitleHide = 1;
inline constexpr int32_t kSubtitleHideBoth = 2;
class SubtitleMessage : public HudMessage {
public:
    SubtitleMessage(int32_t command, int32_t side, int32_t index, int32_t hideSide)
        : command_(command), side_(side), index_(index), hideSide_(hideSide) {}
    int32_t GetHudKind() const override { return kHudSubtitle; }
    int32_t GetCommand() const { return command_; }
    int32_t GetSide() const { return side_; }
    int32_t GetIndex() const { return index_; }
    int32_t GetHideSide() const { return hideSide_; }

private:
    int32_t command_;
    int32_t side_;
    int32_t index_;
    int32_t hideSide_;
};

}  // namespace Hud
}  // namespace Prelk::Game::Battle
