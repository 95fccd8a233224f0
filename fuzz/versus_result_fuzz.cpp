// libFuzzer target for the versus mode's outside bytes and callbacks: a versus record and kind as
// the save data may hold them, both players' select records, the mode's carried battle data, a
// battle's result and set-up, and a program of after-battle menu callbacks with dialog answers.
// The settings read stay inside the main menu's values, a stored fighter inside the roster, the
// real battle request takes the selections whatever they hold, the summary's numbers stay capped,
// the menu's choices stay in -1..2 with a combined choice that is one of them; a replay list as the
// save data holds it gives a slot of the list, and the one-player and replay menus' callbacks
// keep their choices in -1..2 (the replay menu saves only in the channel's mode).
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "battle/system/request.h"
#include "data/records/progress_data.h"
#include "fuzz_check.h"
#include "online/scenes/replay_slots.h"
#include "scenes/offline/result_screens.h"
#include "scenes/offline/vs_battle.h"
#include "scenes/offline/vs_mode.h"

namespace {

using namespace Prelk;
using Prelk::Fuzz::Check;

// Plain choices sit beside values that break a careless cast to int32_t: 1e10 and 1e300 are too
// large, -2147483649 is one below the minimum, and 2.5 and 0.999 have fractions to lose.
constexpr double kNumbers[] = {0,    1,     2,      3,     -1,    2.5, 1e300, -1e300,
                               1e10, -1e10, 0.999, 65536, -2147483649.0};

// Hands out the input front to back without owning it. Past the end it gives zeros, so even an
// empty input runs the straight-line parts below. The order of the reads is the input's format: a
// read added in the middle shifts the meaning of everything after it in saved inputs.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Little-endian whatever the host, and built unsigned so that the top byte can be shifted into
    // the sign bit. Bytes 01 02 00 00 give 513.
    int32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }
    // One byte picks the kind of number: 0 to 199 a table entry, 200 to 219 NaN, 220 to 239
    // infinity, and the rest a whole number from the next four bytes. Byte 25 gives entry 25 % 13
    // = 12, the last one.
    double Number() {
        const uint8_t b = Byte();
        if (b < 200) return kNumbers[b % std::size(kNumbers)];
        if (b < 220) return std::numeric_limits<double>::quiet_NaN();
        if (b < 240) return std::numeric_limits<double>::infinity();
        return static_cast<double>(Word());
    }
    // The three bytes may be anything, including a zero that ends the text early; the terminator
    // is always written, so readers of the code as a C string stop inside the array.
    void Code(char (&out)[4]) {
        for (int i = 0; i < 3; ++i) out[i] = static_cast<char>(Byte());
        out[3] = '\0';
    }
    // The loops ask this only between steps, so a step that starts on the last byte still
    // finishes, on zeros.
    bool Done() const { return pos_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Stands in for the real dialogs. Handles count up from 1, but the answer and the open flag ignore
// the handle: whichever dialog a menu asks about, it gets what the fuzz loop set last.
class Dialogs final : public GameEvents::Result::IResultDialogs {
public:
    int32_t Open(const char*, uint32_t, int32_t, int32_t) override { return ++handle; }
    int32_t GetResult(int32_t) override { return answer; }
    bool IsOpen(int32_t) override { return open; }
    int32_t handle = 0;
    int32_t answer = -1;
    bool open = true;
};

void CheckSettings(const Game::VersusSettings& s) {
    Check(s.comLevel >= 0 && s.comLevel <= 7);
    Check(s.rounds == 1 || s.rounds == 3 || s.rounds == 5 || s.rounds == 7);
    // Limits are held in the upper 16 bits, so 30 is stored as 1966080. The fourth accepted value
    // is -131072, that is -2 in the same form.
    Check(s.timeLimit == 30 << 16 || s.timeLimit == 60 << 16 || s.timeLimit == 99 << 16 ||
          s.timeLimit == static_cast<int32_t>(0xFFFE0000));
    Check(s.replaySaving == 0 || s.replaySaving == 1);
    Check(s.versionChoice == 0 || s.versionChoice == 1);
}

int32_t Voice(int32_t) {
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);

    // ---- the versus record and kind as loaded ----
    static Game::ProgressData progress;
    // The remainder keeps the sign, so this is -4 to 4 and covers kinds on both sides of the valid
    // 0 to 2; a word of -7 stores -2.
    const int32_t storedKind = in.Word() % 5;
    std::array<int32_t, Game::ProgressData::kVersusWords> words{};
    for (int32_t& w : words) w = in.Word();
    const int32_t record = static_cast<int32_t>(in.Byte() % 3);
    progress.SetVersusRecord(record, words);
    progress.SetVersusKind(storedKind);
    const Game::VersusKind kind = progress.GetCurrentVersusKind();
    Check(static_cast<int32_t>(kind) >= 0 && static_cast<int32_t>(kind) <= 2);
    CheckSettings(progress.GetCurrentVersusSettings());
    // Here the kind is any 32-bit value, not one the getter has already corrected, and the
    // settings must still be in range.
    CheckSettings(progress.GetVersusSettings(static_cast<Game::VersusKind>(in.Word())));

    // ---- selections ----
    Event::EventCreateParam param;
    param.name = "VSMode";
    GameEvents::VsMode mode(&param);
    char stage[4];
    in.Code(stage);
    mode.SetStageCode(stage);
    for (int32_t side = 0; side < 2; ++side) {
        GameEvents::CharaSelect::PlayerSelection selected;
        in.Code(selected.fighterCode);
        in.Code(selected.cursorCode);
        selected.costume = in.Byte();
        selected.colour = in.Byte();
        // Bytes from 128 up turn negative here, 255 becoming -1, so negative appeals and comments
        // are tried too.
        selected.appeal = static_cast<int8_t>(in.Byte());
        selected.comment = static_cast<int8_t>(in.Byte());
        selected.superMove = in.Byte();
        selected.handicap = in.Byte();
        selected.regulation = in.Byte();
        GameEvents::VsPlayerStatus& status = mode.GetPlayerStatus(side);
        GameEvents::WriteSelection(selected, &status.selection);
        // A code that matches no fighter must still give an index from 0 to 43. The cursor's
        // fighter may also be -2 or -1, so it needs a test before it is used as an index.
        Check(status.selection.bytes[0] >= 0 && status.selection.bytes[0] < 44);
        Check(status.selection.cursorFighter >= -2 && status.selection.cursorFighter < 44);
        status.tally = in.Word();
        // The value's four bytes are read before the index byte, since C++17 evaluates the right
        // side of an assignment first. The same index may come up twice; the later word wins.
        for (int32_t i = 0; i < 8; ++i) status.info[in.Byte() % Game::kExtraWordCount] = in.Word();
    }

    // ---- the real battle request ----
    GameEvents::VsRequestInputs inputs;
    inputs.kind = static_cast<int32_t>(kind);
    inputs.settings = progress.GetCurrentVersusSettings();
    inputs.latestEdition = in.Byte() & 1;
    inputs.regulation = in.Byte() % 17;
    inputs.randomSeed = in.Word();
    inputs.voiceFlag = &Voice;
    // Created on the first run and reused by the later ones, so each fill works over the set-up
    // the run before left behind.
    static Game::Request* request = Game::Request::Create(nullptr, -1);
    if (request != nullptr) {
        GameEvents::FillVsRequest(request, mode, inputs);
        const Game::BattleSetup& setup = *request->GetSetup();
        Check(setup.Block.Rule.RoundCount == inputs.settings.rounds);
        for (int32_t side = 0; side < 2; ++side) {
            const int32_t control = setup.Players[side].ControlKind;
            Check(control == Game::kControlLocal || control == Game::kControlComputer);
            Check(setup.Players[side].Fighter >= 0 && setup.Players[side].Fighter < 44);
        }
    }

    // ---- a battle's result ----
    Game::BattleSetup began;
    Game::Battle::BattleResult result;
    // Gives -1 to 2, so besides the two sides 0 and 1 there is a value below and one above.
    result.matchWinner = static_cast<int32_t>(in.Byte() % 4) - 1;
    for (int32_t side = 0; side < 2; ++side) {
        began.Players[side].ControlKind = in.Byte() % 4;
        // Reaches 49, past the last fighter, 43; the computer level below likewise reaches 8, one
        // past the menu's 7.
        began.Players[side].Fighter = in.Byte() % 50;
        began.Players[side].Regulation = in.Byte() % 17;
        began.Players[side].ComLevel = in.Byte() % 9;
        // The words before and after the battle are drawn independently, so a count may seem to
        // fall or leap during it.
        for (int32_t k = 43; k < 50; ++k) {
            began.Players[side].ExtraWords[k] = in.Word();
            result.sides[side].setup.ExtraWords[k] = in.Word();
        }
        result.sides[side].setup.SideParam24 = in.Word();
    }
    began.Block.Rule.RuleRegulation = in.Byte() % 17;
    (void)GameEvents::EarnsVsAchievement(began, result.matchWinner);
    GameEvents::Result::VsPlayerInfo info[2];
    for (int32_t side = 0; side < 2; ++side)
        info[side] = GameEvents::CountVsBattle(&mode.GetPlayerStatus(side), result, began, side);
    GameEvents::Result::Vs summary;
    summary.Prepare();
    summary.SetPlayerInfo(info);
    summary.Start();
    summary.Update();
    for (int32_t side = 0; side < 2; ++side) {
        // The summary has no panels here (no sprite files): what they would show.
        const GameEvents::Result::VsPlayer::Shown shown =
            GameEvents::Result::VsPlayer::WorkOut(summary.GetInfo(side));
        Check(shown.wins <= 999 && shown.tally <= 999 && shown.winRate <= 10000);
        for (uint32_t mark : shown.winMarks) Check(mark <= 999);
    }
    // Negative words become huge counts here, -1 turning into 4294967295, and zeros occur as well;
    // the rate must stay capped for any pair.
    Check(GameEvents::Result::ShownWinRate(static_cast<uint32_t>(in.Word()),
                                           static_cast<uint32_t>(in.Word())) <= 10000);

    // ---- replay images ----
    uint8_t image[900] = {};
    const uint32_t imageSize = in.Byte() * 4;
    // Only the first 16 bytes vary; the rest of the image stays zero.
    for (uint32_t i = 0; i < 16; ++i) image[i] = in.Byte();
    (void)GameEvents::IsStorableReplay(image, imageSize);

    // Shared by the one-player menu and the after-battle menu, so the answer left by the first
    // loop is still set when the second starts. Declared before both, it outlives them.
    Dialogs dialogs;

    // ---- the replay slot a new battle's replay takes, over a category the save data holds ----
    std::vector<Game::ReplayInfo> infos(in.Byte() % 12);
    for (Game::ReplayInfo& info : infos) {
        info.state = in.Byte() % 3;
        info.meta.year = static_cast<uint16_t>(in.Word());
        info.meta.month = in.Byte();
        info.meta.day = in.Byte();
        info.meta.hour = in.Byte();
        info.meta.minute = in.Byte();
        // Widened before multiplying, so the product cannot overflow: at most 2^31 times 256. The
        // factor is at least 1.
        info.time = static_cast<int64_t>(in.Word()) * (in.Byte() + 1);
        // Four possible values make equal checksums common, and certain with five or more entries.
        info.crc = in.Byte() % 4;
    }
    // 300 is the number of the first slot, not a count: five entries allow 300 to 304. A list
    // without a free entry must still give up a slot; only an empty list gives -1.
    const int32_t slot = GameEvents::Network::ChooseReplaySlot(infos, 300);
    Check(infos.empty() ? slot == -1
                        : slot >= 300 && slot < 300 + static_cast<int32_t>(infos.size()));

    // ---- the one-player and replay result menus' callbacks ----
    static const char* const kItemNames[] = {"next_level", "retry", "exit", "continue",
                                             "save_exit", "", "next_level\x01"};
    GameEvents::Result::SingleResultMenu single(&dialogs);
    GameEvents::Result::ReplayResultMenu replay;
    replay.Load(in.Byte() % 4 - 1);
    if (in.Byte() & 1)
        single.ShowTrial(static_cast<int32_t>(in.Byte()) - 2);
    else
        single.ShowBonus();
    replay.Show();
    for (int step = 0; step < 16 && !in.Done(); ++step) {
        // The name's byte is consumed even when the step doesn't use it, so every step begins with
        // the same two bytes.
        const char* name = kItemNames[in.Byte() % std::size(kItemNames)];
        switch (in.Byte() % 4) {
            case 0: single.OnEnterName(name); break;
            case 1: single.OnEnterNumber(in.Number()); break;
            case 2: replay.OnEnter(name); break;
            default:
                dialogs.answer = static_cast<int32_t>(in.Byte() % 4) - 1;
                dialogs.open = (in.Byte() & 1) != 0;
                single.Update();
        }
        Check(single.GetChoice() >= -1 && single.GetChoice() <= 2);
        Check(replay.GetChoice() >= -1 && replay.GetChoice() <= 2);
        // Saving from the result belongs to the channel's own replays.
        Check(replay.GetMode() == 1 || replay.GetChoice() != 1);
    }

    // ---- the after-battle menu's callbacks ----
    GameEvents::Result::VsResultMenu menu(&dialogs);
    menu.Reset(static_cast<int32_t>(kind));
    for (int step = 0; step < 64 && !in.Done(); ++step) {
        const uint8_t op = in.Byte() % 5;
        if (op == 0) {
            const double answer = menu.OnEnter(in.Number(), in.Number());
            Check(answer == 0.0 || answer == 1.0);
        } else if (op == 1) {
            dialogs.answer = static_cast<int32_t>(in.Byte() % 4) - 1;
            dialogs.open = (in.Byte() & 1) != 0;
            menu.Update();
        } else if (op == 2) {
            // Restarts the menu at any moment, even with a dialog open or one player decided; the
            // checks after the step must hold at once.
            menu.Reset(static_cast<int32_t>(in.Byte() % 3));
        } else if (op == 3) {
            Check(menu.OnLoadComplete() == 1.0);
        } else {
            // Updates again with the dialog state unchanged, so a repeated answer is tried too.
            menu.Update();
        }
        for (int32_t player = 0; player < 2; ++player) {
            const int32_t choice = menu.GetPlayerChoice(player);
            Check(choice >= -1 && choice <= 2);
        }
        // With choices 0 and 2 the combined one may be -1, 0 or 2, but never 1, which neither
        // player picked.
        const int32_t combined = menu.GetChoice();
        Check(combined == -1 || combined == menu.GetPlayerChoice(0) ||
              combined == menu.GetPlayerChoice(1));
    }
    return 0;
}
