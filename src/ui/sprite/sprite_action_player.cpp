/*
 * Plays one action of a sprite layout by turning its keyframe tracks into a quad that is ready to
 * draw. Setting an action runs Start, which loads the tracks and evaluates them once; each Update
 * then moves the clocks, wraps them, finds the current keys and evaluates again. Evaluate fills
 * the transform, the vertices with their draw state, and the callback binding. Drawing submits
 * what the last evaluation left, so a changed frame or shader shows after the next Update. Quads
 * are built against the top of the EmSpriteTransform stack, so the parent's transform must be
 * there during Start and Update.
 */
#include "ui/sprite/sprite_action_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/em_math.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"

namespace Prelk::Eva {

namespace {

// One below the int32_t maximum, so that completions + 1 in WrapTrack still fits before std::min
// brings it back down.
constexpr int32_t kMaxCompletions = 0x7FFFFFFE;
constexpr uint32_t kWinmarkBlend = 0x02210625u;
// SetActionByNumber compares the action's name with this; a match makes BuildQuad override the
// blend and target mask.
constexpr char kWinmarkBlink[] = "winmark_blink";

// Players are taken from and returned to the renderer's pool, so they must end through Release and
// not through delete.
EmSpritePool<EmSpriteActionPlayer>& Pool() {
    return EmSpriteRenderer::GetInstance()->GetPlayerPool();
}

// Maps an index on either side of the track back into it, which lets the evaluation ask for
// neighbours without checks: with 4 keys, -1 gives 3 and 5 gives 1. The count must be positive.
int32_t Wrap(int32_t index, int32_t count) {
    // Most reads are of a key inside the track: no divisions for those.
    if (index >= 0 && index < count) return index;
    // The remainder of a negative number is negative or zero in C++, hence the added count and the
    // second remainder.
    return ((index % count) + count) % count;
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Maps a factor of 0 to 1 onto a byte and saturates outside that range. The fraction is cut off,
// not rounded: 0.5 gives 127.5 and so 127.
uint32_t ColorChannel(float factor) {
    if (!(factor > 0.0f)) return 0;  // also NaN
    const float scaled = factor * 255.0f;
    return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

// The factors come as red, green, blue, alpha, while the word has alpha in its top byte: {1, 0.5,
// 0, 1} becomes 0xFFFF7F00.
uint32_t PackColor(const float factors[4]) {
    return ColorChannel(factors[3]) << 24 | ColorChannel(factors[0]) << 16 |
           ColorChannel(factors[1]) << 8 | ColorChannel(factors[2]);
}

// Blends each byte by itself so that no channel carries into its neighbour. The clamp matters
// because t can leave the range 0 to 1, for example when the frame lies before the first key.
uint32_t LerpColor(uint32_t a, uint32_t b, float t) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF);
        const float cb = static_cast<float>((b >> shift) & 0xFF);
        const float value = std::clamp(Lerp(ca, cb, t), 0.0f, 255.0f);
        result |= static_cast<uint32_t>(value) << shift;
    }
    return result;
}

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. Infinity and NaN give 0, and values
// beyond int32_t saturate, since converting them directly would be undefined. The limits are
// compared as double because float cannot hold 2147483647 exactly.
int32_t RoundAway(float value) {
    if (!std::isfinite(value)) return 0;
    const double rounded = std::round(static_cast<double>(value));
    if (rounded >= 2147483647.0) return 0x7FFFFFFF;
    if (rounded <= -2147483648.0) return static_cast<int32_t>(0x80000000u);
    return static_cast<int32_t>(rounded);
}

// The defaults of the quad tracks when absent.
EmSpriteValue DefaultValue(int32_t track) {
    // Everything is cleared first, so the cases below set just the fields whose neutral value is
    // not zero: scales and colour factors of 1, a full 0 to 1 cell, and -1 for no texture or
    // callback.
    EmSpriteValue value;
    std::memset(&value, 0, sizeof value);
    switch (track) {
        case kEmSpriteQuadPosition:
        case kEmSpriteTransformPosition:
            value.position.w = 1.0f;
            break;
        case kEmSpriteQuadScale:
        case kEmSpriteTransformScale:
            value.scale.childScaleX = value.scale.childScaleY = 1.0f;
            value.scale.scaleX = value.scale.scaleY = 1.0f;
            break;
        case kEmSpriteQuadColor:
        case kEmSpriteTransformColor:
            std::fill(value.color.multiply, value.color.multiply + 4, 1.0f);
            // Kind 1 is alpha blending in EmSpriteBlendWord.
            value.color.blend = 1;
            break;
        case kEmSpriteTextureCell:
            value.cell.texture = -1;
            value.cell.u1 = value.cell.v1 = 1.0f;
            break;
        case kEmSpriteCallbacks:
            value.callback.index = -1;
            break;
        default:
            break;
    }
    return value;
}

bool IsPositionTrack(int32_t track) {
    return track == kEmSpriteQuadPosition || track == kEmSpriteTransformPosition;
}

}  // namespace

// An unknown kind keeps the previous word. BuildQuad passes the blend already in the draw state,
// so such a key leaves the blend as it was.
uint32_t EmSpriteBlendWord(uint32_t kind, uint32_t previous) {
    switch (kind) {
        case 0:
            return kEmBlendOff;
        case 1:
            return kEmBlendAlpha;
        case 2:
            return kEmBlendAdd;
        case 3:
            return kEmBlendSubtract;
        case 4:
            return kWinmarkBlend;
        default:
            return previous;
    }
}

// ---- creation ----

EmSpriteActionPlayer* CreateSpriteActionPlayer(const EmSpriteLayout* layout, int32_t number,
                                               EmTextureList* textures) {
    EmSpriteActionPlayer* player = Pool().New();
    if (player == nullptr) return nullptr;
    // The texture list has to be set before the action, because setting the action runs Start,
    // which already builds the first quad and looks up its texture.
    player->SetTextureList(textures);
    if (player->SetActionByNumber(layout, number) != 0) {
        // The slot goes back to the pool when the action does not exist; otherwise each failed
        // creation would use one up.
        player->Release();
        return nullptr;
    }
    return player;
}

EmSpriteActionPlayer* CreateSpriteActionPlayerByName(const EmSpriteLayout* layout, const char* name,
                                                     EmTextureList* textures) {
    const int32_t number = EmSpriteLayout::FindAction(layout, name);
    // An unknown name is turned away before a player is taken from the pool.
    return number >= 0 ? CreateSpriteActionPlayer(layout, number, textures) : nullptr;
}

// Hands the player back to the pool. The caller must drop its pointer, and no other reference is
// checked here.
void EmSpriteActionPlayer::Release() {
    Pool().Delete(this);
}

// Copies the running state, including frames, current keys and completion counts, so the copy goes
// on from the same point instead of starting over. Layout and textures are shared pointers to the
// same data. The callback gets no OnBind for the copy until the copy is next evaluated. A field
// added to the class has to be added here as well.
EmSpriteActionPlayer* EmSpriteActionPlayer::Clone() const {
    EmSpriteActionPlayer* copy = Pool().New();
    if (copy == nullptr) return nullptr;
    copy->layout_ = layout_;
    copy->action_ = action_;
    copy->winmarkBlink_ = winmarkBlink_;
    copy->textures_ = textures_;
    std::copy(rect_, rect_ + 4, copy->rect_);
    std::copy(vertices_, vertices_ + 4, copy->vertices_);
    copy->positionX_ = positionX_;
    copy->positionY_ = positionY_;
    copy->depthKey_ = depthKey_;
    copy->drawState_ = drawState_;
    std::copy(tracks_, tracks_ + kEmSpriteTrackCount, copy->tracks_);
    copy->transform_ = transform_;
    copy->callback_ = callback_;
    std::copy(shaders_, shaders_ + kEmSpriteShaderKinds, copy->shaders_);
    copy->control_ = control_;
    copy->state_ = state_;
    return copy;
}

// Gives null for a number outside the track range; an absent track still gives a valid pointer, so
// callers need IsPresent too.
EmSpriteKeyTrack* EmSpriteActionPlayer::GetTrack(int32_t track) {
    return track >= 0 && track < kEmSpriteTrackCount ? &tracks_[track] : nullptr;
}

const EmSpriteKeyTrack* EmSpriteActionPlayer::GetTrack(int32_t track) const {
    return track >= 0 && track < kEmSpriteTrackCount ? &tracks_[track] : nullptr;
}

// action_ is the offset of the action record inside the layout, and 0 means that no action is set.
const char* EmSpriteActionPlayer::GetActionName() const {
    return layout_ != nullptr && action_ != 0 ? layout_->ActionNameAt(action_) : "";
}

// A null layout means the one already in use. An unknown name returns -3, the same code as an
// unknown number, and leaves the running action untouched.
int32_t EmSpriteActionPlayer::SetActionByName(const EmSpriteLayout* layout, const char* name) {
    const EmSpriteLayout* target = layout != nullptr ? layout : layout_;
    const int32_t number = EmSpriteLayout::FindAction(target, name);
    return number >= 0 ? SetActionByNumber(target, number) : -3;
}

int32_t EmSpriteActionPlayer::SetActionByNumber(const EmSpriteLayout* layout, int32_t number) {
    const EmSpriteLayout* target = layout != nullptr ? layout : layout_;
    const uint32_t offset = target != nullptr ? target->ActionOffset(number) : 0;
    // Offset 0 means there is no such action. Returning before any member changes keeps the
    // current action playing after a failed switch.
    if (offset == 0) return -3;
    layout_ = target;
    action_ = offset;
    // The comparison is bounded by the length of the name field. The flag must be set before
    // Start, whose first evaluation already reads it in BuildQuad.
    winmarkBlink_ =
        std::strncmp(target->ActionNameAt(offset), kWinmarkBlink, kEmSpriteNameLength) == 0;
    Start();
    return 0;
}

// A null name stores -1, the mark that makes the next Start fill in the renderer's own shader for
// that kind.
void EmSpriteActionPlayer::SetShaderByName(const char* name, int32_t kind) {
    SetShader(name != nullptr ? EmShaderTable::GetInstance()->FindIndex(name) : -1, kind);
}

// Kinds out of range are ignored. The index reaches the draw state when BuildQuad next runs, and
// it survives a change of action because Start replaces only entries of -1.
void EmSpriteActionPlayer::SetShader(int32_t index, int32_t kind) {
    if (kind >= 0 && kind < kEmSpriteShaderKinds) shaders_[kind] = static_cast<int16_t>(index);
}

// ---- clocks ----

int32_t EmSpriteActionPlayer::LengthFrames16() const {
    // Takes the low 16 bits as a signed number: 0x012C is 300 frames, 0x8000 is -32768. It reads
    // through layout_ without a test, so callers check for a layout first.
    return static_cast<int16_t>(layout_->ActionAt(action_).length & 0xFFFF);
}

// Frames are 16.16 fixed point, 65536 to a frame. This moves the clocks without wrapping them or
// searching keys; the next Update does both. The pause bit is not looked at, so a paused action
// can be stepped by hand.
void EmSpriteActionPlayer::AdvanceFixed(int32_t amount) {
    for (EmSpriteKeyTrack& track : tracks_)
        if (track.IsPresent())
            track.frame = static_cast<int32_t>(static_cast<int64_t>(track.frame) + amount);
}

void EmSpriteActionPlayer::AdvanceFrames(int16_t frames) {
    // The product of any int16_t and 65536 fits in int32_t, so nothing can overflow here.
    AdvanceFixed(static_cast<int32_t>(frames) * 65536);
}

// The fraction is of the action's length, not of each track's end: 0.5 of a 120-frame action moves
// all present tracks by 60 frames. It uses the full length field, unlike LengthFrames16.
void EmSpriteActionPlayer::AdvanceFraction(float fraction) {
    if (layout_ == nullptr) return;
    const float frames = static_cast<float>(layout_->ActionAt(action_).length) * fraction;
    AdvanceFixed(EmSpriteToFixed(frames));
}

void EmSpriteActionPlayer::AdvanceFloat(float frames) {
    AdvanceFixed(EmSpriteToFixed(frames));
}

// Puts all present tracks on the same frame, even those with different ends; the next Update wraps
// or clamps each one to its own range. Completion counts are not touched.
void EmSpriteActionPlayer::SetFrameFixed(int32_t frame) {
    for (EmSpriteKeyTrack& track : tracks_)
        if (track.IsPresent()) track.frame = frame;
}

void EmSpriteActionPlayer::SetFrameFrames(int16_t frame) {
    SetFrameFixed(static_cast<int32_t>(frame) * 65536);
}

void EmSpriteActionPlayer::SetFrameFraction(float fraction) {
    if (layout_ == nullptr) return;
    const float frames = static_cast<float>(layout_->ActionAt(action_).length) * fraction;
    SetFrameFixed(EmSpriteToFixed(frames));
}

void EmSpriteActionPlayer::SetFrameFloat(float frame) {
    SetFrameFixed(EmSpriteToFixed(frame));
}

// Speed is 16.16 too: 65536 plays one frame for each whole frame step of the renderer, and a
// negative speed plays backwards.
void EmSpriteActionPlayer::SetSpeedFixed(int32_t speed) {
    for (EmSpriteKeyTrack& track : tracks_)
        if (track.IsPresent()) track.speed = speed;
}

void EmSpriteActionPlayer::SetSpeedFrames(int16_t speed) {
    SetSpeedFixed(static_cast<int32_t>(speed) * 65536);
}

void EmSpriteActionPlayer::SetDuration(int16_t frames) {
    if (frames == 0 || layout_ == nullptr) return;  // no duration to spread the action over
    // The speed is the length divided by the wanted duration: a 60-frame action over 30 frames
    // gets 60 * 65536 / 30 = 131072, two frames a step. The product is formed in 64 bits before
    // the division.
    SetSpeedFixed(static_cast<int32_t>(static_cast<int64_t>(LengthFrames16()) * 65536 / frames));
}

void EmSpriteActionPlayer::SetSpeedFloat(float speed) {
    SetSpeedFixed(EmSpriteToFixed(speed));
}

// Start overwrites the control word with the action's flags, so bits set here last until the next
// change of action and have to be set again after it.
void EmSpriteActionPlayer::SetControl(uint32_t bits, bool on) {
    if (on)
        control_ |= bits;
    else
        control_ &= ~bits;
}

// ---- start and update ----

void EmSpriteActionPlayer::Start() {
    if (layout_ == nullptr || action_ == 0) return;
    const EmSpriteActionRecord action = layout_->ActionAt(action_);
    // The control word comes from the action alone; nothing set for the previous action carries
    // over.
    control_ = action.flags;
    // Drops the ended and callback-bound bits and the track bits of the previous action. The quad
    // starts visible so that the evaluation below builds it at least once.
    state_ = kEmSpriteVisibleQuad;
    for (EmSpriteKeyTrack& track : tracks_) track = EmSpriteKeyTrack{};
    auto load = [&](int32_t number, uint32_t keys, uint32_t values, int16_t count, int16_t end,
                    bool loop) {
        // A key offset of 0 means the action lacks this track, which then stays as reset above.
        if (keys == 0) return;
        EmSpriteKeyTrack& track = tracks_[number];
        track.keys = keys;
        track.values = values;
        track.count = count;
        track.end = static_cast<int32_t>(end) * 65536;
        track.completions = 0;
        track.loop = loop ? 1 : 0;
        // One state bit for each track, shifted by the track's number.
        state_ |= kEmSpriteTrackBits << number;
    };
    // A block offset of 0 means the block is absent. In blocks A and B flag 2 loops the first
    // track and flag 1 the second.
    if (action.blockA != 0) {
        const auto a = layout_->Read<EmSpriteTrackBlockAB>(action.blockA);
        load(kEmSpriteQuadPosition, a.firstKeys, a.firstValues, a.firstCount, a.firstEnd,
             (a.flags & 2) != 0);
        load(kEmSpriteQuadScale, a.secondKeys, a.secondValues, a.secondCount, a.secondEnd,
             (a.flags & 1) != 0);
    }
    if (action.blockB != 0) {
        const auto b = layout_->Read<EmSpriteTrackBlockAB>(action.blockB);
        load(kEmSpriteQuadColor, b.firstKeys, b.firstValues, b.firstCount, b.firstEnd,
             (b.flags & 2) != 0);
        load(kEmSpriteTextureCell, b.secondKeys, b.secondValues, b.secondCount, b.secondEnd,
             (b.flags & 1) != 0);
    }
    if (action.blockC != 0) {
        const auto c = layout_->Read<EmSpriteTrackBlockC>(action.blockC);
        // Flags 8, 0x10 and 0x20 make the transform take the quad's own scale, position or colour.
        // Nothing is loaded into the track then, though its state bit is set; Evaluate copies the
        // quad's value instead. Flags 1, 2 and 4 loop the loaded tracks.
        if ((c.flags & 0x8) != 0)
            state_ |= kEmSpriteCopiedScale | kEmSpriteTrackBits << kEmSpriteTransformScale;
        else
            load(kEmSpriteTransformScale, c.scaleKeys, c.scaleValues, c.scaleCount, c.scaleEnd,
                 (c.flags & 1) != 0);
        if ((c.flags & 0x10) != 0)
            state_ |= kEmSpriteCopiedPosition | kEmSpriteTrackBits << kEmSpriteTransformPosition;
        else
            load(kEmSpriteTransformPosition, c.positionKeys, c.positionValues, c.positionCount,
                 c.positionEnd, (c.flags & 2) != 0);
        if ((c.flags & 0x20) != 0)
            state_ |= kEmSpriteCopiedColor | kEmSpriteTrackBits << kEmSpriteTransformColor;
        else
            load(kEmSpriteTransformColor, c.colorKeys, c.colorValues, c.colorCount, c.colorEnd,
                 (c.flags & 4) != 0);
    }
    if (action.blockD != 0) {
        const auto d = layout_->Read<EmSpriteTrackBlockD>(action.blockD);
        load(kEmSpriteCallbacks, d.keys, d.values, d.count, d.end, (d.flags & 1) != 0);
    }
    std::copy(action.rect, action.rect + 4, rect_);
    // Evaluate writes just the transform parts that have a track or are copied, so values of the
    // previous action would stay without this reset.
    transform_.Reset();
    EmSpriteRenderer* renderer = EmSpriteRenderer::GetInstance();
    // Must come before Evaluate, because BuildQuad copies these indices into the draw state.
    // Shaders chosen by the caller are kept.
    for (int32_t kind = 0; kind < kEmSpriteShaderKinds; ++kind)
        if (shaders_[kind] == -1) shaders_[kind] = static_cast<int16_t>(renderer->GetShader(kind));
    callback_ = EmSpriteCallbackParams{};
    // With a callback track present this already calls OnBind, so callbacks can run inside the
    // call that sets an action.
    Evaluate();
    // An empty rectangle has no quad to show, unless it is to be fitted to the texture, where zero
    // means the texture's own size. With the bit cleared, later evaluations skip BuildQuad and
    // serve the transform and callbacks alone.
    if ((control_ & kEmSpriteFitTexture) == 0 && rect_[0] == 0.0f && rect_[1] == 0.0f &&
        rect_[2] == 0.0f && rect_[3] == 0.0f)
        state_ &= ~kEmSpriteVisibleQuad;
}

namespace {

// Brings a moved clock back into the track and counts its completions; Update reads a count of 0
// as still running.
void WrapTrack(EmSpriteKeyTrack& track) {
    const int64_t end = track.end;
    int64_t frame = track.frame;
    if (end <= 0) {
        // A track that ends at 0 (or before) stays at frame 0.
        track.frame = 0;
        if (track.loop != 0)
            track.completions = std::min(track.completions + 1, kMaxCompletions);
        else
            track.completions = 1;
        return;
    }
    if (frame >= end) {
        if (track.loop != 0) {
            // Landing exactly on the end gives frame 0. With an end of 10, frame 23 becomes 3, and
            // the count still goes up by one, not two.
            frame %= end;
            track.completions = std::min(track.completions + 1, kMaxCompletions);
        } else {
            // A track that does not loop holds its end frame, which Update's key search then
            // resolves to the last key at or before it.
            frame = end;
            track.completions = 1;
        }
    } else if (frame < 0) {
        if (track.loop != 0) {
            // Backwards past the start re-enters from the end: with an end of 10, frame -3 becomes
            // 7. The count goes down by one but not below 0.
            frame = ((frame % end) + end) % end;
            track.completions = std::max(track.completions - 1, 0);
        } else {
            frame = 0;
            track.completions = 0;
        }
    }
    track.frame = static_cast<int32_t>(frame);
}

}  // namespace

void EmSpriteActionPlayer::Update() {
    if (layout_ == nullptr || action_ == 0) return;
    // The renderer's frame step scales each track's speed, so playback follows the step and not
    // the number of Update calls.
    const int32_t step = EmSpriteRenderer::GetInstance()->GetFrameStepFixed();
    // Pausing stops the clocks alone. Wrapping, key search and evaluation still run, so a frame
    // set by hand shows, and a parent's movement still reaches the quad.
    if ((control_ & kEmSpritePaused) == 0)
        for (EmSpriteKeyTrack& track : tracks_)
            if (track.IsPresent())
                track.frame = static_cast<int32_t>(static_cast<int64_t>(track.frame) +
                                                   EmSpriteFixedMul(track.speed, step));
    // The counts are read before WrapTrack changes them below, so the ended bit appears one Update
    // after the last track reaches its end.
    bool complete = true;
    for (const EmSpriteKeyTrack& track : tracks_)
        if (track.completions == 0) complete = false;
    if (complete) {
        if ((control_ & kEmSpriteLoopAction) != 0) {
            const int64_t length = static_cast<int64_t>(LengthFrames16()) * 65536;
            for (EmSpriteKeyTrack& track : tracks_)
                if (track.IsPresent())
                    track.frame = static_cast<int32_t>(static_cast<int64_t>(track.frame) - length);
            state_ &= ~kEmSpriteEnded;
        } else {
            state_ |= kEmSpriteEnded;
        }
    } else {
        state_ &= ~kEmSpriteEnded;
    }
    for (EmSpriteKeyTrack& track : tracks_) {
        if (!track.IsPresent()) continue;
        WrapTrack(track);
        // Key search from the current key.
        const int32_t whole = track.frame >> 16;
        // The search starts at the last key found, as the clock usually moves little between
        // updates. It first walks back past keys that lie after the frame, then forward. The clamp
        // needs a count of at least 1.
        const int32_t start = std::clamp(track.key, 0, track.count - 1);
        int32_t k = start;
        while (k > 0 && layout_->Read<EmSpriteKey>(track.keys + 4u * k).frame > whole) --k;
        // Stops at the last key at or before the whole frame; of several keys on the same frame,
        // the last wins. With keys at 0, 10 and 20, frame 15 gives key 1.
        while (k + 1 < track.count &&
               layout_->Read<EmSpriteKey>(track.keys + 4u * (k + 1)).frame <= whole)
            ++k;
        // When the search jumps forward over keys, the one just before the new key is remembered
        // so that Evaluate can still bind its callback: from key 0 to key 2 this is 1. A single
        // step, or a move backwards, passes nothing over.
        track.eventKey = k - start > 1 ? k - 1 : k;
        track.key = k;
    }
    // Runs after all tracks have moved, because the transform can copy values from the quad
    // tracks.
    Evaluate();
}

// ---- evaluation ----

EmSpriteValue EmSpriteActionPlayer::EvaluateAt(int32_t number, bool positionTrack,
                                               int32_t* interpolation) const {
    // Evaluates from the key stored in the track and does no search itself, so after a frame is
    // set by hand the key is stale until Update. Through interpolation the caller learns the key's
    // kind, or -1 if the kind does not apply to this track.
    const EmSpriteKeyTrack& track = tracks_[number];
    const int32_t count = track.count;
    const int32_t k = Wrap(track.key, count);
    // Keys are 4 bytes apart and values 32. Both readers wrap the index, so neighbours past either
    // end come from the other side of the track.
    auto key = [&](int32_t index) {
        return layout_->Read<EmSpriteKey>(track.keys +
                                          4u * static_cast<uint32_t>(Wrap(index, count)));
    };
    auto value = [&](int32_t index) {
        return layout_->Read<EmSpriteValue>(track.values +
                                            32u * static_cast<uint32_t>(Wrap(index, count)));
    };
    const EmSpriteKey current = key(k);
    *interpolation = current.interpolation;
    const int64_t from = static_cast<int64_t>(current.frame) * 65536;
    // The last key's segment runs to the track's end, and its neighbour is the first value. With
    // keys at 0 and 30 and an end of 40, frame 35 is halfway from the last value back to the
    // first.
    const int64_t next = k + 1 < count ? static_cast<int64_t>(key(k + 1).frame) * 65536 : track.end;
    // Equal key frames have nothing to blend over.
    const float t = next == from ? 0.0f
                                 : static_cast<float>(static_cast<double>(track.frame - from) /
                                                      static_cast<double>(next - from));
    const EmSpriteValue a = value(k);
    if (current.interpolation == kEmSpriteKeyStep) return a;
    // Starting from the current key's value keeps the fields that are not blended, such as the
    // blend kind, texture number, address and filter bits, and callback index.
    EmSpriteValue out = a;
    if (current.interpolation == kEmSpriteKeyLinear) {
        const EmSpriteValue b = value(k + 1);
        switch (number) {
            case kEmSpriteQuadPosition:
            case kEmSpriteTransformPosition:
                // Linear keys blend x and y; z stays that of the current key, so depth changes in
                // steps.
                out.position.x = Lerp(a.position.x, b.position.x, t);
                out.position.y = Lerp(a.position.y, b.position.y, t);
                break;
            case kEmSpriteQuadScale:
            case kEmSpriteTransformScale:
                out.scale.childScaleX = Lerp(a.scale.childScaleX, b.scale.childScaleX, t);
                out.scale.childScaleY = Lerp(a.scale.childScaleY, b.scale.childScaleY, t);
                out.scale.scaleX = Lerp(a.scale.scaleX, b.scale.scaleX, t);
                out.scale.scaleY = Lerp(a.scale.scaleY, b.scale.scaleY, t);
                out.scale.rotation = Lerp(a.scale.rotation, b.scale.rotation, t);
                break;
            case kEmSpriteQuadColor:
            case kEmSpriteTransformColor:
                // Negative factors are cut to 0; values above 1 stay, and are limited when the
                // colour is packed.
                for (int i = 0; i < 4; ++i)
                    out.color.multiply[i] =
                        std::max(Lerp(a.color.multiply[i], b.color.multiply[i], t), 0.0f);
                out.color.add = LerpColor(a.color.add, b.color.add, t);
                break;
            case kEmSpriteTextureCell:
                out.cell.u0 = Lerp(a.cell.u0, b.cell.u0, t);
                out.cell.v0 = Lerp(a.cell.v0, b.cell.v0, t);
                out.cell.u1 = Lerp(a.cell.u1, b.cell.u1, t);
                out.cell.v1 = Lerp(a.cell.v1, b.cell.v1, t);
                break;
            default:
                // Callback parameters are integers blended through float, so they are exact up to
                // 2 to the power of 24 and rounded beyond it.
                for (int i = 0; i < 3; ++i)
                    out.callback.parameters[i] =
                        RoundAway(Lerp(static_cast<float>(a.callback.parameters[i]),
                                       static_cast<float>(b.callback.parameters[i]), t));
                break;
        }
        return out;
    }
    // Catmull-Rom keys apply to positions alone. The curve passes through p1 at t = 0 and p2 at t
    // = 1. Around the ends of the track the neighbours wrap, so the first key takes the last one
    // as p0.
    if (current.interpolation == kEmSpriteKeyCatmullRom && positionTrack) {
        const EmSpritePositionValue p0 = value(k - 1).position;
        const EmSpritePositionValue p1 = a.position;
        const EmSpritePositionValue p2 = value(k + 1).position;
        const EmSpritePositionValue p3 = value(k + 2).position;
        const float t2 = t * t;
        const float t3 = t2 * t;
        // The four weights add up to 1. At t = 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625.
        const float w0 = t2 - (t3 + t) / 2.0f;
        const float w1 = 1.5f * t3 - 2.5f * t2 + 1.0f;
        const float w2 = 2.0f * t2 - 1.5f * t3 + t / 2.0f;
        const float w3 = (t3 - t2) / 2.0f;
        out.position.x = p0.x * w0 + p1.x * w1 + p2.x * w2 + p3.x * w3;
        out.position.y = p0.y * w0 + p1.y * w1 + p2.y * w2 + p3.y * w3;
        // Unlike the linear case, the curve moves z as well.
        out.position.z = p0.z * w0 + p1.z * w1 + p2.z * w2 + p3.z * w3;
        out.position.w = 1.0f;
        return out;
    }
    *interpolation = -1;  // an unknown kind leaves the output as it was
    return out;
}

// Always yields a usable value: a track that is absent, or whose key kind does not apply, gives
// its neutral default, and a number out of range gives the position default.
EmSpriteValue EmSpriteActionPlayer::EvaluateTrack(int32_t track) const {
    if (track < 0 || track >= kEmSpriteTrackCount) return DefaultValue(kEmSpriteQuadPosition);
    EmSpriteValue result = DefaultValue(track);
    if (!tracks_[track].IsPresent() || layout_ == nullptr) return result;
    int32_t interpolation = 0;
    const EmSpriteValue value = EvaluateAt(track, IsPositionTrack(track), &interpolation);
    return interpolation >= 0 ? value : result;
}

// Runs at each evaluation with a callback track, so OnBind is called repeatedly while a key stays
// current. The parameters are stored before the call, so that they are already in place when the
// callback gets this player.
void EmSpriteActionPlayer::BindCallback(const EmSpriteCallbackValue& value) {
    callback_.index = value.index;
    std::copy(value.parameters, value.parameters + 3, callback_.parameters);
    IEmSpriteActionCallback* callback = EmSpriteRenderer::GetInstance()->GetCallback(value.index);
    if (callback != nullptr) {
        state_ |= kEmSpriteCallbackBound;
        callback->OnBind(this);
    } else {
        // Without a registered callback the bit is cleared, and drawing makes no callback calls.
        state_ &= ~kEmSpriteCallbackBound;
    }
}

// The quad tracks come first, as the transform may copy them. The player's own transform does not
// affect its own quad, which uses the stack top; ApplyTransformStep adds it to the stack.
void EmSpriteActionPlayer::Evaluate() {
    const EmSpriteValue position = EvaluateTrack(kEmSpriteQuadPosition);
    const EmSpriteValue scale = EvaluateTrack(kEmSpriteQuadScale);
    const EmSpriteValue color = EvaluateTrack(kEmSpriteQuadColor);

    // Reports false for an absent track or a kind that does not apply, and the matching part of
    // transform_ then keeps its value. This differs from EvaluateTrack, which falls back to a
    // default.
    auto transformValue = [&](int32_t track, uint32_t copied, const EmSpriteValue& quad,
                              EmSpriteValue* out) {
        if ((state_ & copied) != 0) {
            *out = quad;
            return true;
        }
        if (!tracks_[track].IsPresent()) return false;
        int32_t interpolation = 0;
        const EmSpriteValue value = EvaluateAt(track, IsPositionTrack(track), &interpolation);
        if (interpolation < 0) return false;
        *out = value;
        return true;
    };
    EmSpriteValue value;
    if (transformValue(kEmSpriteTransformPosition, kEmSpriteCopiedPosition, position, &value)) {
        transform_.x = value.position.x;
        transform_.y = value.position.y;
        transform_.z = value.position.z;
    }
    if (transformValue(kEmSpriteTransformScale, kEmSpriteCopiedScale, scale, &value)) {
        transform_.childScaleX = value.scale.childScaleX;
        transform_.childScaleY = value.scale.childScaleY;
        transform_.scaleX = value.scale.scaleX;
        transform_.scaleY = value.scale.scaleY;
        transform_.rotation = value.scale.rotation;
    }
    if (transformValue(kEmSpriteTransformColor, kEmSpriteCopiedColor, color, &value)) {
        std::copy(value.color.multiply, value.color.multiply + 4, transform_.multiply);
        transform_.addColor = value.color.add;
    }

    if ((state_ & kEmSpriteVisibleQuad) != 0) BuildQuad(position, scale, color);

    const EmSpriteKeyTrack& events = tracks_[kEmSpriteCallbacks];
    if (events.IsPresent()) {
        const EmSpriteKey current =
            layout_->Read<EmSpriteKey>(events.keys + 4u * static_cast<uint32_t>(events.key));
        // If the clock passed over a key and landed on a step key, the passed key's callback is
        // bound first and the current one after it. The order matters, because the last binding is
        // the one used for drawing.
        if (events.eventKey != events.key && current.interpolation == kEmSpriteKeyStep) {
            const EmSpriteValue passed = layout_->Read<EmSpriteValue>(
                events.values + 32u * static_cast<uint32_t>(Wrap(events.eventKey, events.count)));
            BindCallback(passed.callback);
        }
        BindCallback(EvaluateTrack(kEmSpriteCallbacks).callback);
    }
}

// Bakes the parent's transform into the vertices, so a later change to the stack does not move
// this quad until the next evaluation.
void EmSpriteActionPlayer::BuildQuad(const EmSpriteValue& position, const EmSpriteValue& scale,
                                     const EmSpriteValue& color) {
    const EmSpriteTransform* top = EmSpriteTransform::GetTop();
    float px = position.position.x, py = position.position.y, pz = position.position.z;
    top->ApplyToPoint(&px, &py, &pz);
    float sx = scale.scale.scaleX, sy = scale.scale.scaleY, degrees = scale.scale.rotation;
    top->ApplyToScale(&sx, &sy, &degrees);
    float factors[4];
    // The stack changes the colour in place, so it works on a copy and leaves the track's value as
    // evaluated.
    std::copy(color.color.multiply, color.color.multiply + 4, factors);
    uint32_t add = color.color.add;
    top->ApplyToColor(factors, &add);

    const EmSpriteCellValue cell = EvaluateTrack(kEmSpriteTextureCell).cell;
    float rect[4];
    std::copy(rect_, rect_ + 4, rect);
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    EmTexture* texture = nullptr;
    // A cell past the texture list draws untextured.
    if (cell.texture >= 0 && textures_ != nullptr && cell.texture < textures_->GetCount())
        texture = textures_->GetTexture(cell.texture);
    // Picked before the texture branch, which may replace it.
    drawState_.blend = EmSpriteBlendWord(color.color.blend, drawState_.blend);
    if (texture != nullptr) {
        const float width = static_cast<float>(textures_->GetWidth(cell.texture));
        const float height = static_cast<float>(textures_->GetHeight(cell.texture));
        if ((control_ & kEmSpriteFitTexture) != 0) {
            // Stretches a side of the rectangle to the texture's size and keeps the origin's
            // relative place: -1 to 3 with size 64 becomes -16 to 48. A side of zero length is
            // centred instead, -32 to 32, which also avoids dividing by zero.
            auto fit = [](float* low, float* high, float size) {
                const float extent = std::fabs(*high - *low);
                if (extent == 0.0f) {
                    *low = -size / 2.0f;
                    *high = size / 2.0f;
                } else {
                    *low *= size / extent;
                    *high *= size / extent;
                }
            };
            fit(&rect[0], &rect[2], width);
            fit(&rect[1], &rect[3], height);
        }
        // The whole-texture bit wins over the 255 scale; if neither is set, the cell is measured
        // in texels.
        if ((control_ & kEmSpriteWholeTexture) != 0) {
            u0 = v0 = 0.0f;
            u1 = v1 = 1.0f;
        } else if ((control_ & kEmSpriteUv255) != 0) {
            u0 = cell.u0 / 255.0f;
            v0 = cell.v0 / 255.0f;
            u1 = cell.u1 / 255.0f;
            v1 = cell.v1 / 255.0f;
        } else {
            // In a texture 64 wide, texel 32 gives 0.5. A width or height of zero gives 0 rather
            // than a division by zero.
            u0 = width > 0.0f ? cell.u0 / width : 0.0f;
            u1 = width > 0.0f ? cell.u1 / width : 0.0f;
            v0 = height > 0.0f ? cell.v0 / height : 0.0f;
            v1 = height > 0.0f ? cell.v1 / height : 0.0f;
        }
        drawState_.texture = texture;
        // In both the address and the filter bits, 2 stands for the first setting (U, or
        // minifying) and 1 for the second (V, or magnifying).
        drawState_.addressU = (cell.address & 2) != 0 ? kEmAddressClamp : kEmAddressWrap;
        drawState_.addressV = (cell.address & 1) != 0 ? kEmAddressClamp : kEmAddressWrap;
        // The renderer's flag forces point filtering whatever the cell asks for.
        const bool point = EmSpriteRenderer::GetInstance()->GetFilterFlag() != 0;
        drawState_.minFilter = point || (cell.filter & 2) != 0 ? kEmFilterPoint : kEmFilterLinear;
        drawState_.magFilter = point || (cell.filter & 1) != 0 ? kEmFilterPoint : kEmFilterLinear;
        drawState_.mipFilter = kEmFilterNone;
        drawState_.shader = static_cast<uint16_t>(shaders_[kEmSpriteShaderTextured]);
        if (winmarkBlink_) {
            drawState_.blend = kWinmarkBlend;
            drawState_.targetMask = 0;
        }
    } else {
        // Addressing and filters keep their former values here, as there is no texture to sample.
        drawState_.texture = nullptr;
        drawState_.shader = static_cast<uint16_t>(shaders_[kEmSpriteShaderFill]);
    }

    const uint32_t diffuse = PackColor(factors);
    // Corners and texture coordinates are listed in the same order, row by row, and must stay
    // matched.
    const float corners[4][2] = {
        {rect[0], rect[1]}, {rect[2], rect[1]}, {rect[0], rect[3]}, {rect[2], rect[3]}};
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
    const float radians = degrees * kEmSpriteDegrees;
    // Without rotation the exact 1 and 0 are used, so unrotated quads get no rounding error and
    // skip the trigonometry.
    const float c = degrees != 0.0f ? EmCos(radians) : 1.0f;
    const float s = degrees != 0.0f ? EmSin(radians) : 0.0f;
    for (int i = 0; i < 4; ++i) {
        // Scaling comes first, then rotation about the local origin, then the move to the
        // position. With scale 2 and 90 degrees, corner (32, 0) goes to (64, 0), then to (0, 64),
        // then has px and py added.
        const float x = corners[i][0] * sx;
        const float y = corners[i][1] * sy;
        vertices_[i].x = x * c - y * s + px;
        vertices_[i].y = x * s + y * c + py;
        vertices_[i].z = 0.0f;
        vertices_[i].diffuse = diffuse;
        vertices_[i].add = add;
        vertices_[i].u = uv[i][0];
        vertices_[i].v = uv[i][1];
    }
    positionX_ = px;
    positionY_ = py;
    // Depth is not put into the vertices, whose z is 0, but kept apart as a fixed-point key.
    depthKey_ = EmSpriteToFixed(pz);
}

// ---- drawing ----

void EmSpriteActionPlayer::ApplyTransformStep() {
    // Changes the stack's top in place and pushes nothing, so the caller has to save and restore
    // the top around it. Moving comes before scaling and rotating, and flags are added to those
    // already there.
    EmSpriteTransform* top = EmSpriteTransform::GetTop();
    top->Translate(transform_.x, transform_.y, transform_.z);
    top->ScaleRotate(transform_.scaleX, transform_.scaleY, transform_.rotation,
                     transform_.childScaleX, transform_.childScaleY);
    top->Colorize(transform_.multiply, transform_.addColor);
    top->flags |= transform_.flags;
}

// Draws a sprite on its own: with no previous state to compare with, DrawWithin sets every state.
void EmSpriteActionPlayer::Draw(EmRenderView* view) {
    EmSpriteRenderer* renderer = EmSpriteRenderer::GetInstance();
    renderer->BeginSprite(view);
    DrawWithin(view, nullptr);
    renderer->EndSprite(view);
}

// For sprites drawn in a row, previous is the draw state of the one before, and only differences
// are sent. It must match what the view really has set, or a needed change is left out.
void EmSpriteActionPlayer::DrawWithin(EmRenderView* view, const EmSpriteDrawState* previous) {
    if (view == nullptr) return;
    const EmShaderTable* shaders = EmShaderTable::GetInstance();
    // A program the table lacks (-2 kept as a large index) draws nothing.
    if (drawState_.shader >= shaders->GetProgramCount()) return;
    EmRenderState* state = view->GetRenderState();
    const EmSpriteDrawState& s = drawState_;
    const bool all = previous == nullptr;
    if (all || previous->texture != s.texture)
        state->SetTexture(0, s.texture != nullptr ? s.texture->GetDeviceTexture() : nullptr);
    if (all || previous->blend != s.blend) state->SetBlendState(0, s.blend);
    if (all || previous->shader != s.shader) shaders->Apply(view, s.shader);
    if (all || previous->addressU != s.addressU || previous->addressV != s.addressV)
        state->SetSamplerAddress(0, s.addressU, s.addressV);
    if (all || previous->minFilter != s.minFilter || previous->magFilter != s.magFilter ||
        previous->mipFilter != s.mipFilter)
        state->SetSamplerFilter(0, s.minFilter, s.magFilter, s.mipFilter, 1);
    if (all || previous->targetMask != s.targetMask) state->SetColorWriteMaskAt(s.targetMask, 1);
    // The callback is looked up again at draw time, so one that is gone from the renderer since
    // the binding is passed over.
    IEmSpriteActionCallback* callback =
        IsCallbackBound() ? EmSpriteRenderer::GetInstance()->GetCallback(callback_.index) : nullptr;
    // Comes after the state is set, so the callback can change it for this quad. Such changes are
    // not recorded in drawState_, so the comparison for the next sprite does not see them.
    if (callback != nullptr) callback->OnBeginDraw(this, view);
    EmSpriteRenderer::GetInstance()->DrawQuad(vertices_, view);
    if (callback != nullptr) callback->OnEndDraw(this, view);
}

}  // namespace Prelk::Eva
