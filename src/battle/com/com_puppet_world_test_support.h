// A small fighting world for the computer opponent's whole-match tests: two puppet fighters with
// the mini-fighters' command data that walk, jump, dash, guard, strike, throw and launch
// projectiles as their sequences decide, with hits, guard and hit stun, and knock-outs. The
// fighter type F is the view the sequences read (a PuppetFighter, or one that is also the
// battle's actor).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/com/com_sequence.h"
#include "battle/com/com_tables.h"
#include "battle/com/com_test_support.h"

namespace Prelk::Game::Battle::Com::Testing {

// Simulates a fight simple enough to follow by hand but complete enough for the sequences to react
// to. RefreshViews copies each side's state into the view its sequence reads, Act turns the
// sequence's choice into a move or a movement, and Move advances bodies and projectiles. Strikes
// land through PlayMove and projectiles through Move, and both end in Hit, which takes vitality
// and sets stun. A frame must run in that order, with each side acting once, and files must be set
// before the first Act.
inline constexpr int32_t kPuppetVitality = 500;
// Movement kinds the world offers: everything but the guards, which come only under attack.
inline constexpr uint32_t kFreeKinds = 0x1FF;
// Bit n allows movement kind n, so 0x1FF covers kinds 0 to 8 and these two bits add 9 and 10.
inline constexpr uint32_t kGuardKinds = (1u << 9) | (1u << 10);

// Flies level at a constant speed per frame; it has no height of its own, so Move tests the
// target's height instead.
struct Projectile {
    int32_t owner = 0;
    float x = 0.0f;
    float vx = 0.0f;
    int32_t damage = 0;
};

// What each side did, by distance band.
struct Behaviour {
    // Indexed by the band the sequence held when the side took its turn.
    bool approached[kBandCount] = {};
    bool guarded = false;
    bool attacked[kBandCount] = {};
};

// F must be copyable and default constructible and offer the fields that RefreshViews writes.
template <class F = PuppetFighter>
class PuppetWorld {
public:
    // State kinds the puppets show.
    static constexpr int32_t kStand = 0;
    static constexpr int32_t kCrouch = 1;
    static constexpr int32_t kJump = 2;
    static constexpr int32_t kGuard = 7;
    static constexpr int32_t kMove = 16;
    static constexpr int32_t kHitStun = 21;
    static constexpr int32_t kGuardStun = 22;

    // A side has a move or stun, not both: Act starts a move only without stun, and Hit drops the
    // move when it sets stun. With neither, the side is free to choose.
    struct Side {
        F view;
        float x = 0.0f;
        float y = 0.0f;
        float vx = 0.0f;
        float vy = 0.0f;
        int32_t vitality = kPuppetVitality;
        int32_t kind = kStand;
        int32_t previousKind = kStand;
        int32_t stun = 0;
        // The move being played: its entry, frame and length.
        const Command::CommandEntry* move = nullptr;
        int32_t moveFrame = 0;
        int32_t moveLength = 0;
        bool crouching = false;
        bool guarding = false;
    };

    // A host may hold the address of a side's view, so a round resets the sides in place.
    Side sides[2];
    std::vector<Projectile> projectiles;
    // StartRound leaves this alone, so it gathers the whole match.
    Behaviour behaviour[2];
    const FighterFiles* files[2] = {nullptr, nullptr};

    void StartRound() {
        for (Side& s : sides) {
            // The view is saved and put back because the reset would otherwise wipe whatever F
            // holds beyond the fields refreshed here.
            const F view = s.view;
            s = Side{};
            s.view = view;
        }
        sides[0].x = -1.5f;
        sides[1].x = 1.5f;
        projectiles.clear();
        // Without this the views would show the last round's positions until the next frame, and
        // the unit may read them before that.
        RefreshViews();
    }

    bool IsKnockedOut(int32_t side) const { return sides[side].vitality <= 0; }

    // What the fighters show the sequences this frame.
    void RefreshViews() {
        for (int32_t side = 0; side < 2; ++side) {
            Side& s = sides[side];
            const Side& o = sides[1 - side];
            F& v = s.view;
            // Unsigned, which fits the view's rule of positive ahead: a puppet turns to its
            // opponent through Facing, so the opponent is not behind it.
            v.distance = Distance();
            v.height = s.y - o.y;
            v.bodyX = s.x;
            v.velocityY = s.vy;
            // A move of 18 frames at frame 5 leaves 13; a side with neither move nor stun gets 0.
            const int32_t left = s.move != nullptr ? s.moveLength - s.moveFrame : s.stun;
            v.recoveryLeft = static_cast<float>(left);
            v.recoveryTime = left;
            v.stateKind = s.kind;
            // Compares with the kind at the previous refresh and then overwrites it, so a second
            // refresh in the same frame would lose the first-frame signal. A hit during hit stun
            // keeps the kind and does not count as a new state.
            v.justEntered = s.kind != s.previousKind;
            s.previousKind = s.kind;
            v.moveFlags = s.move != nullptr ? 0x80 : -1;
            // The flags show for frames 0 to 7, the same window in which UnderAttack lets the
            // other side guard.
            v.actionFlags = s.move != nullptr && s.moveFrame < 8 ? 0x30 : 0;
            v.airborne = s.y > 0.0f;
            v.standing = !v.airborne && !s.crouching;
            v.crouching = !v.airborne && s.crouching;
            v.stateFlags = 0;
        }
    }

    // One side's turn: stun and moves run on; a free fighter asks its sequence for a command,
    // then for a movement.
    void Act(int32_t side, Sequence& sequence) {
        Side& s = sides[side];
        const int32_t band = sequence.GetState().band;
        // A guard lasts until the side's next turn and must be chosen again. As this runs before
        // the stun test, a side in guard stun no longer guards.
        s.guarding = false;
        if (s.stun > 0) {
            // The turn that brings stun to 0 is still lost; the side chooses again on the next
            // one.
            if (--s.stun == 0) s.kind = kStand;
            return;
        }
        if (s.move != nullptr) {
            PlayMove(side);
            return;
        }
        std::vector<int32_t> storage;
        // The list points into storage, which therefore has to live until ChooseCommand returns.
        const Command::CandidateList list = BuildList(side, &storage);
        Command::MatchResult result;
        if (list.count > 0 && sequence.ChooseCommand(&result, &list, 1) != 0) {
            s.move = result.entry;
            s.moveFrame = 0;
            // Both lengths leave room for the strike at frame 4 and the launch at frame 10. The
            // move's frame 0 is played on the next turn, not on this one.
            s.moveLength = result.entry->action == 601 ? 30 : 18;
            s.kind = kMove;
            s.crouching = false;
            // Dashes are commands too but do not count as attacks.
            if ((result.entry->categories &
                 (Command::kCategoryDash | Command::kCategoryBackdash)) == 0)
                behaviour[side].attacked[band] = true;
            return;
        }
        if (s.y > 0.0f) return;  // in the air nothing but attacks
        const uint32_t allowed = kFreeKinds | (UnderAttack(side) ? kGuardKinds : 0u);
        const int32_t kind = sequence.ChooseMoveCommand(allowed);
        const float facing = Facing(side);
        // Clears the last walk or dash speed, which would otherwise carry on into a crouch or a
        // guard.
        s.vx = 0.0f;
        s.crouching = false;
        s.kind = kStand;
        switch (kind) {
            case 1:
                s.crouching = true;
                s.kind = kCrouch;
                break;
            case 2:
            case 3:
            case 4:
                // With gravity at 0.01 a frame the jump peaks near 1.2 after 15 frames and lands
                // after about 31, covering some 1.2 units sideways for kinds 3 and 4.
                s.vy = 0.15f;
                s.vx = kind == 3 ? 0.04f * facing : (kind == 4 ? -0.04f * facing : 0.0f);
                s.kind = kJump;
                break;
            case 5:
                s.vx = sequence.GetState().walkForwardSpeed * facing;
                behaviour[side].approached[band] = true;
                break;
            case 6:
                // The absolute value makes the walk lead away from the opponent whichever sign the
                // back speed carries.
                s.vx = -std::fabs(sequence.GetState().walkBackSpeed) * facing;
                break;
            case 7:
                s.vx = 0.12f * facing;
                behaviour[side].approached[band] = true;
                break;
            case 8:
                s.vx = -0.12f * facing;
                break;
            case 9:
            case 10:
                s.guarding = true;
                s.crouching = kind == 10;
                s.kind = kGuard;
                // Noted when the guard is raised, whether or not a blow meets it.
                behaviour[side].guarded = true;
                break;
            default:
                break;
        }
    }

    // Positions, jumps, the bodies' spacing and the projectiles' flight and hits.
    void Move() {
        for (Side& s : sides) {
            s.x += s.vx;
            // The second test lets a jump leave the ground, where y is still 0.
            if (s.y > 0.0f || s.vy > 0.0f) {
                s.y += s.vy;
                s.vy -= kGravity;
                if (s.y <= 0.0f) {
                    s.y = s.vy = s.vx = 0.0f;
                    // A jump attack or hit stun keeps its kind on landing until it has run out.
                    if (s.kind == kJump) s.kind = kStand;
                }
            }
            s.x = std::clamp(s.x, -kStageEdge, kStageEdge);
        }
        // Bodies do not pass through each other.
        if (Distance() < kClosest && sides[0].y <= 0.0f && sides[1].y <= 0.0f) {
            // Fighters on the ground are set 0.2 either side of their midpoint: 1.0 and 1.2 become
            // 0.9 and 1.3. A jumping fighter is exempt and can cross over.
            const float mid = 0.5f * (sides[0].x + sides[1].x);
            const int32_t left = sides[0].x <= sides[1].x ? 0 : 1;
            sides[left].x = mid - kClosest / 2;
            sides[1 - left].x = mid + kClosest / 2;
        }
        // The index moves on only when nothing is erased, since erasing slides the next projectile
        // into the same place.
        for (std::size_t i = 0; i < projectiles.size();) {
            Projectile& p = projectiles[i];
            p.x += p.vx;
            const int32_t target = 1 - p.owner;
            // A jump clears a projectile from its fourth frame, at a height of about 0.54. At 0.08
            // a frame the projectile cannot skip the 0.6 wide hit zone.
            const bool hits = std::fabs(p.x - sides[target].x) < 0.3f && sides[target].y < 0.5f;
            if (hits) Hit(target, p.damage, false);
            if (hits || std::fabs(p.x) > kStageEdge + 1.0f)
                projectiles.erase(projectiles.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
    }

    // The projectiles of a side as effect actors.
    int32_t GetEffectActors(int32_t side, EffectActorState* out, int32_t capacity) const {
        int32_t n = 0;
        for (const Projectile& p : projectiles) {
            // Projectiles past the capacity are dropped, and a capacity of 0 writes nothing.
            if (p.owner != side || n >= capacity) continue;
            out[n] = EffectActorState{};
            out[n].position[0] = p.x;
            out[n].velocity[0] = p.vx;
            ++n;
        }
        return n;
    }

    // FNV-1a of the world.
    void Mix(uint64_t* hash) const {
        const auto mix = [&](const void* data, std::size_t size) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            for (std::size_t i = 0; i < size; ++i) *hash = (*hash ^ bytes[i]) * 1099511628211ull;
        };
        // Fields are copied into plain arrays so that neither padding nor the move pointer enters
        // the hash; an address would tie it to the memory layout.
        for (const Side& s : sides) {
            const float floats[] = {s.x, s.y, s.vx, s.vy};
            const int32_t ints[] = {
                s.vitality, s.kind, s.stun, s.moveFrame, s.guarding ? 1 : 0, s.crouching ? 1 : 0};
            mix(floats, sizeof(floats));
            mix(ints, sizeof(ints));
        }
        for (const Projectile& p : projectiles) {
            const float floats[] = {p.x, p.vx};
            mix(floats, sizeof(floats));
        }
    }

    float Distance() const { return std::fabs(sides[1].x - sides[0].x); }

private:
    static constexpr float kStageEdge = 6.0f;
    static constexpr float kClosest = 0.4f;
    static constexpr float kGravity = 0.01f;

    // Equal positions give 1.0 for both sides.
    float Facing(int32_t side) const { return sides[1 - side].x >= sides[side].x ? 1.0f : -1.0f; }

    // The list the recogniser would offer now, with its filters.
    Command::CandidateList BuildList(int32_t side, std::vector<int32_t>* storage) const {
        const Side& s = sides[side];
        const Side& o = sides[1 - side];
        const FighterFiles& f = *files[side];
        // The command-mode lists: 0 ("ground") holds the standing and crouching moves, which
        // the own-state filter below tells apart; 1 ("jump_neutral") the jumping ones.
        const char* name = s.y > 0.0f ? "jump_neutral" : "ground";
        const std::vector<int16_t>* list = f.commands.GetList(f.compiled.lists.at(name));
        const auto state = [](const Side& x) {
            // Air is tested first, so a fighter off the ground counts as airborne whatever its
            // crouch flag says.
            return x.y > 0.0f ? Command::kStateAir
                              : (x.crouching ? Command::kStateCrouch : Command::kStateStand);
        };
        const uint16_t own = state(s);
        const uint16_t opponent = state(o);
        int32_t live = 0;
        for (const Projectile& p : projectiles) live += p.owner == side ? 1 : 0;
        storage->clear();
        // Later entries go in first, and the filters keep that order. A state mask of 0 sets no
        // condition.
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            const Command::CommandEntry& e = f.commands.GetEntry(*it);
            if (e.ownState != 0 && (e.ownState & own) == 0) continue;
            if (e.opponentState != 0 && (e.opponentState & opponent) == 0) continue;
            // The puppets keep no gauge, so an entry that needs some is not offered.
            if (e.minSuperGauge > 0) continue;
            // With maxEffects at 0 the entry is offered while the side has no projectile out and
            // refused once it has one.
            if ((e.flags & Command::kEntryExistEffect) != 0 && live > e.maxEffects) continue;
            if (e.positionTest == Command::kPositionXLe && Distance() > e.positionThreshold)
                continue;
            storage->push_back(*it);
        }
        return Command::CandidateList{0, 0, 0, storage->data(),
                                      static_cast<int32_t>(storage->size())};
    }

    bool UnderAttack(int32_t side) const {
        const Side& o = sides[1 - side];
        // Counts whatever move the opponent plays, a dash included. A launch at frame 10 falls
        // outside this window, but its projectile then counts within 2.0 units.
        if (o.move != nullptr && o.moveFrame < 8) return true;
        for (const Projectile& p : projectiles)
            if (p.owner != side && std::fabs(p.x - sides[side].x) < 2.0f) return true;
        return false;
    }

    void PlayMove(int32_t side) {
        Side& s = sides[side];
        const Command::CommandEntry& e = *s.move;
        const float facing = Facing(side);
        const uint32_t categories = e.categories;
        const bool super = (categories & Command::kCategorySuperMove) != 0;
        if ((categories & Command::kCategoryDash) != 0) {
            s.x += 0.06f * facing;
        } else if ((categories & Command::kCategoryBackdash) != 0) {
            s.x -= 0.06f * facing;
        } else if (e.action == 601 || super) {
            // The equality fires one projectile per move; a hit taken before frame 10 drops the
            // move and the launch with it.
            if (s.moveFrame == 10)
                projectiles.push_back(
                    Projectile{side, s.x + 0.3f * facing, 0.08f * facing, super ? 200 : 80});
        } else if (s.moveFrame == 4) {
            const bool throwing = (categories & Command::kCategoryThrow) != 0;
            // Reach is horizontal only: an entry with maxDistance 0.5 connects up to 0.6, whatever
            // the heights.
            if (Distance() <= e.maxDistance + 0.1f) Hit(1 - side, throwing ? 120 : 90, throwing);
        }
        if (++s.moveFrame >= s.moveLength) {
            s.move = nullptr;
            s.kind = kStand;
        }
    }

    void Hit(int32_t target, int32_t damage, bool unblockable) {
        Side& t = sides[target];
        // Being hit cancels the target's move even when it guards. Stun is set, not added, so a
        // new hit restarts the count.
        t.move = nullptr;
        if (t.guarding && !unblockable) {
            t.stun = 8;
            t.kind = kGuardStun;
            // Integer division: a guarded strike of 90 costs 4 and a guarded 200 costs 10.
            // Unguarded, the sixth strike of 90 takes a full 500 below zero.
            t.vitality -= damage / 20;
        } else {
            t.stun = 16;
            t.kind = kHitStun;
            t.vitality -= damage;
        }
        // Pushes the target 0.2 along the attacker's facing, away from it; the next Move clamps
        // the result to the stage.
        t.x += 0.2f * Facing(1 - target);
    }
};

}  // namespace Prelk::Game::Battle::Com::Testing
