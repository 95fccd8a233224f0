// libFuzzer target for what the arcade's battle takes from outside: the arcade words as the save
// data may hold them, both players' decided select records, the runs' stage records, a battle's
// result (kind, winner, special finish, carried words, statistics, control kinds) and the held
// buttons of a rival notice, and the lobbies a search found. The settings read stay inside the
// main menu's values; the entries hold roster fighters only; the request, the notice, the
// recording, the run's advance and the exit choice keep their fields in range; a lobby qualifies
// only with enough slots.
#include <cstdint>
#include <cstring>

#include "battle/system/request.h"
#include "data/records/progress_data.h"
#include "data/tables/stage_table.h"
#include "engine/em_random.h"
#include "fuzz_check.h"
#include "scenes/offline/arcade_battle.h"
#include "scenes/offline/arcade_scenes.h"
#include "scenes/offline/training_matchmaking.h"

namespace {

using namespace Prelk;
using Prelk::Fuzz::Check;

// Deals the input out as typed values. Past the end every byte reads as zero, so even an empty
// input runs the whole sequence. The data is borrowed, not copied.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    int8_t Signed() { return static_cast<int8_t>(Byte()); }
    // Little-endian: bytes 01 02 00 00 give 513. The shifts are done unsigned so that a high top
    // byte does not overflow a signed value.
    int32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }
    // A small value most of the time, any word now and then.
    int32_t Value() {
        // Bytes below 240 give -2 to 9 (25 gives 25 % 12 - 2 = -1); the other 16 take four more
        // bytes for a full word. Once the input has run out, the result is -2.
        const uint8_t b = Byte();
        return b < 240 ? static_cast<int32_t>(b % 12) - 2 : Word();
    }
    // The three bytes are raw, so a code may be unprintable, or shorter than three characters when
    // one is zero; the terminator is always there.
    void Code(char (&out)[4]) {
        for (int i = 0; i < 3; ++i) out[i] = static_cast<char>(Byte());
        out[3] = '\0';
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

bool InRoster(int32_t fighter) {
    return fighter >= 0 && fighter < Game::CharaCustomDataList::kFighters;
}

// The time limit carries its number in the upper 16 bits: 99 << 16 for 99, and 0xFFFE0000 for -2,
// the one negative value accepted.
void CheckSettings(const Game::ArcadeSettings& s) {
    Check(s.level >= 0 && s.level <= 7);
    Check(s.rounds == 1 || s.rounds == 3 || s.rounds == 5 || s.rounds == 7);
    Check(s.timeLimit == 30 << 16 || s.timeLimit == 60 << 16 || s.timeLimit == 99 << 16 ||
          s.timeLimit == static_cast<int32_t>(0xFFFE0000));
    Check(s.bonusStages == 0 || s.bonusStages == 1);
    Check(s.replaySaving == 0 || s.replaySaving == 1);
}

// The current stage record is checked only while the run is unfinished. Its own kind must be a
// real stage, while the next kind may also be kStageNone, and an opponent of -1 is accepted.
void CheckRun(const GameEvents::Arcade::RunState& run) {
    Check(run.progress.wins >= 0 && run.progress.losses >= 0);
    Check(run.progress.history.size() <= 12);
    Check(run.finished == 0 || run.finished == 1);
    if (run.finished != 0) return;
    const GameEvents::Arcade::StageRecord& s = run.current;
    Check(s.kind >= GameEvents::Arcade::kStageNormal && s.kind <= GameEvents::Arcade::kStageBonus);
    Check(s.nextKind >= GameEvents::Arcade::kStageNormal &&
          s.nextKind <= GameEvents::Arcade::kStageNone);
    Check(s.stage >= 0 && s.stage < Game::kStageCount);
    Check(s.opponent >= -1 && s.opponent < Game::CharaCustomDataList::kFighters);
}

// A stage, fighter or control kind of -1 is accepted here; anything else must be a table index or,
// for control, local or computer.
void CheckRequest(const Game::BattleSetup& setup) {
    Check(setup.Block.Stage >= -1 && setup.Block.Stage < Game::kStageCount);
    for (const Game::BattlePlayerSetup& p : setup.Players) {
        Check(p.Fighter >= -1 && p.Fighter < Game::CharaCustomDataList::kFighters);
        Check(p.ControlKind == -1 || p.ControlKind == Game::kControlLocal ||
              p.ControlKind == Game::kControlComputer);
    }
    Check(setup.Block.MainPlayer == 0 || setup.Block.MainPlayer == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    // The generator is a shared instance that would carry its state over from the input before, so
    // it is seeded from this input first; otherwise a failing input might not repeat.
    Eva::EmRandom::GetInstance().SetSeed(static_cast<uint32_t>(in.Word()));
    // The arcade words as loaded.
    Game::ProgressData progress;
    for (int word = 0; word < Game::ProgressData::kArcadeWords; ++word)
        progress.SetArcadeWord(word, in.Value());
    const Game::ArcadeSettings settings = progress.GetArcadeSettings();
    CheckSettings(settings);
    // Starts below zero, so numbers that are no fighter must also answer 0 or 1.
    for (int32_t f = -2; f < 46; ++f) {
        const int32_t choice = progress.GetRivalChoice(f);
        Check(choice == 0 || choice == 1);
    }

    // Both players' decided records, applied to the entries.
    GameEvents::Arcade::PlayerEntry entries[2];
    GameEvents::Arcade::ModeStatus status(nullptr, [] { return false; });
    // The entries, status and progress are kept across the three rounds, so later selections land
    // on runs that earlier ones made.
    for (int32_t round = 0; round < 3; ++round) {
        GameEvents::CharaSelect::SelectInfo info;
        info.flags = static_cast<uint32_t>(in.Word());
        for (GameEvents::CharaSelect::PlayerSelection& p : info.player) {
            in.Code(p.fighterCode);
            p.costume = in.Byte();
            p.colour = in.Byte();
            p.superMove = in.Byte();
            p.appeal = in.Signed();
            p.comment = in.Signed();
        }
        GameEvents::ApplyArcadeSelection(info, entries, &progress);
        for (int32_t side = 0; side < 2; ++side) {
            // A side that takes no part may still have no run, so nothing is asked of its entry.
            if (!GameEvents::CharaSelect::TakesPart(info.flags, side)) continue;
            Check(InRoster(entries[side].selection[0]));
            Check(entries[side].entered == 1 && entries[side].run != nullptr);
            CheckRun(*entries[side].run);
        }
        for (int32_t side = 0; side < 2; ++side)
            if (in.Byte() & 1) status.SetPlaying(side);
        GameEvents::CharaSelect::SelectInfo next;
        GameEvents::FillArcadeSelectInfo(&next, status, entries, in.Byte() & 1, in.Byte() & 1, 14,
                                         &progress);
        const uint32_t load = GameEvents::ArcadeVersusLoadFlags(status, entries, 1, 1);
        // Only bits 2 to 6 and 8 to 13 may be set in the load flags.
        Check((load & ~0x3F7Cu) == 0);
        GameEvents::MakeArcadeMatchInfo(entries, in.Value());
    }

    // The stage records as a damaged run might hold them: only the fields the route fills.
    for (GameEvents::Arcade::PlayerEntry& e : entries) {
        // About one run in four is altered; an entry without a run uses up no input here.
        if (e.run == nullptr || (in.Byte() & 3) != 0) continue;
        GameEvents::Arcade::StageRecord& s = e.run->current;
        s.kind = in.Byte() % 5;
        s.nextKind = in.Byte() % 6;
        s.bonusVariant = static_cast<int8_t>(in.Byte() % 2);
        s.rivalVariant = static_cast<int8_t>(in.Byte() % 2);
        // Leaves the run in place, so the code below also meets an entry that holds a run but is
        // not entered.
        if (in.Byte() & 1) e.entered = 0;
    }

    // Battles: the request, the notice, the rival choice, the recording and the exit.
    Game::Request* request = Game::Request::Create(nullptr, -1);
    // The request and entries are reused for all four battles, so what one battle records decides
    // what the next request is filled from.
    for (int32_t battle = 0; battle < 4; ++battle) {
        GameEvents::ArcadeRequestInputs inputs;
        inputs.settings = settings;
        inputs.intruder = in.Value();
        GameEvents::FillArcadeRequest(request, entries, inputs);
        // A copy, because the result is built from it and the recording compares against the setup
        // the battle began with.
        const Game::BattleSetup setup = *request->GetSetup();
        CheckRequest(setup);

        const GameEvents::ArcadeNotice notice = GameEvents::DecideArcadeNotice(entries, &progress);
        Check(notice.pending == 0 || notice.pending == 1);
        Check(notice.kind == GameEvents::Arcade::kNoticeRival ||
              notice.kind == GameEvents::Arcade::kNoticeSecretBoss);
        Check(notice.endToEnding == 0 || notice.endToEnding == 1);
        GameEvents::RivalChooser chooser;
        chooser.SetChoice(notice.rivalChoice);
        const int32_t frames = in.Byte();
        const uint32_t held = static_cast<uint32_t>(in.Word());
        // The held buttons stay the same for all of up to 255 frames; only the flag passed beside
        // them changes from frame to frame.
        for (int32_t i = 0; i < frames; ++i) chooser.Frame(held, (in.Byte() & 1) != 0);
        Check(chooser.GetChoice() == 0 || chooser.GetChoice() == 1);

        Game::Battle::BattleResult result;
        for (int32_t side = 0; side < 2; ++side) {
            Game::BattlePlayerSetup& block = result.sides[side].setup;
            // Each side starts as the request had it, then selected fields are overwritten, so a
            // result can disagree with its request as well as match it.
            block = setup.Players[side];
            if (in.Byte() & 1) block.ControlKind = in.Value();
            block.SideParam21 = in.Value();
            block.SideParam23 = in.Value();
            block.SideParam24 = in.Value();
            for (int32_t k = 0; k < 8; ++k)
                block.ExtraWords[in.Byte() % Game::kExtraWordCount] = in.Value();
        }
        result.resultValue = in.Value();
        result.matchWinner = in.Value();
        result.specialFinish = in.Value();
        // The recording may change this through the pointer, and the exit choice below must see
        // the changed value rather than the notice's.
        int32_t endToEnding = notice.endToEnding;
        GameEvents::RecordArcadeResults(entries, result, setup, settings.level,
                                        chooser.GetChoice(), &progress, &endToEnding);
        Check(endToEnding == 0 || endToEnding == 1);
        for (const GameEvents::Arcade::PlayerEntry& e : entries)
            if (e.run != nullptr) CheckRun(*e.run);
        const GameEvents::ArcadeExit exit = GameEvents::ChooseArcadeExit(
            result, entries, endToEnding, notice.endValue, in.Value(), in.Value());
        Check(exit.code >= GameEvents::kArcadeExitCleared &&
              exit.code <= GameEvents::kArcadeExitGameEnd);
        // The exit value is held to the roster only for a cleared exit with a finished run; for
        // other exits it goes unchecked.
        if (exit.code == GameEvents::kArcadeExitCleared && exit.runFinished)
            Check(InRoster(static_cast<int32_t>(exit.value)));
    }
    request->Destroy();

    // Lobbies a search found.
    for (int32_t i = 0; i < 4; ++i) {
        Ssnsys::Room room;
        // Goes through uint32_t so that a negative word is not sign-extended: -2 becomes
        // 0xFFFFFFFE, with the upper half zero.
        room.lobbyId = static_cast<uint64_t>(static_cast<uint32_t>(in.Word()));
        room.members = in.Value();
        room.memberValue = in.Value();
        const int32_t matchType = in.Value();
        const bool qualifies = GameEvents::ArcadeRoomQualifies(room, matchType);
        // Tests one direction only: a qualifying lobby must have a member value of at least 2, or
        // 4 for a team battle, but a lobby that has enough may still be refused.
        Check(!qualifies || room.memberValue >= 2);
        if (matchType == GameEvents::kMatchTeamBattle) Check(!qualifies || room.memberValue >= 4);
    }
    return 0;
}
