// Action players: one action of a sprite layout played on one quad. Eight 16.16 frame clocks
// advance by speed x the renderer's frame step, keys are interpolated (step, linear,
// Catmull-Rom), the quad's vertices and draw state are built, and registered callbacks are
// bound. Players come from the sprite renderer's fixed pool.
#pragma once

#include <cstdint>

#include "ui/sprite/sprite_layout.h"
#include "ui/sprite/sprite_renderer.h"
#include "ui/sprite/sprite_transform.h"

namespace Prelk::D3D9 {
class Texture;
}

namespace Prelk::Eva {

class EmRenderView;
class EmTexture;
class EmTextureList;
class EmSpriteActionPlayer;

// The callbacks an action's callback keys select by table index.
class IEmSpriteActionCallback {
public:
    virtual ~IEmSpriteActionCallback() = default;
    // Every time a callback key with this index is bound (at least once per update while the key
    // is current).
    virtual void OnBind(EmSpriteActionPlayer* player) { (void)player; }
    // Right before and right after the player's quad is drawn.
    virtual void OnBeginDraw(EmSpriteActionPlayer* player, EmRenderView* view) {
        (void)player;
        (void)view;
    }
    virtual void OnEndDraw(EmSpriteActionPlayer* player, EmRenderView* view) {
        (void)player;
        (void)view;
    }
};

// Control flags (from the action record at every start).
inline constexpr uint32_t kEmSpriteLoopAction = 0x100;
inline constexpr uint32_t kEmSpritePaused = 0x200;
inline constexpr uint32_t kEmSpriteWholeTexture = 0x400;
inline constexpr uint32_t kEmSpriteUv255 = 0x800;
inline constexpr uint32_t kEmSpriteFitTexture = 0x1000;
inline constexpr uint32_t kEmSpriteDebugOutlines = 0xC0000000u;
// State flags.
inline constexpr uint32_t kEmSpriteVisibleQuad = 0x1;
inline constexpr uint32_t kEmSpriteEnded = 0x2;
inline constexpr uint32_t kEmSpriteCallbackBound = 0x4;
inline constexpr uint32_t kEmSpriteTrackBits = 0x10000;  // << track number
inline constexpr uint32_t kEmSpriteCopiedPosition = 0x1000000;
inline constexpr uint32_t kEmSpriteCopiedScale = 0x2000000;
inline constexpr uint32_t kEmSpriteCopiedColor = 0x4000000;

// Track numbers.
enum EmSpriteTrack : int32_t {
    kEmSpriteQuadPosition = 0,
    kEmSpriteQuadScale = 1,
    kEmSpriteQuadColor = 2,
    kEmSpriteTextureCell = 3,
    kEmSpriteTransformPosition = 4,
    kEmSpriteTransformScale = 5,
    kEmSpriteTransformColor = 6,
    kEmSpriteCallbacks = 7,
    kEmSpriteTrackCount = 8,
};

// The blend word of a blend kind; other kinds give the previous word.
uint32_t EmSpriteBlendWord(uint32_t kind, uint32_t previous);

struct EmSpriteKeyTrack {
    uint32_t keys = 0;    // key table offset in the layout, 0 = absent
    uint32_t values = 0;  // value table offset
    int32_t count = 0;
    int32_t frame = 0;  // 16.16
    int32_t end = 0;    // 16.16
    int32_t speed = 0x10000;
    int32_t key = 0;
    int32_t eventKey = 0;
    int32_t completions = -1;  // -1 when absent
    int32_t loop = 0;

    bool IsPresent() const { return keys != 0; }
};

struct EmSpriteDrawState {
    EmTexture* texture = nullptr;
    uint32_t blend = 0x02250225u;
    uint16_t shader = 0;
    uint8_t addressU = 1, addressV = 1;
    uint8_t minFilter = 2, magFilter = 2, mipFilter = 0;
    uint32_t targetMask = 7;  // colour write mask of render target 1

    bool operator==(const EmSpriteDrawState&) const = default;
};

// The callback parameters of the bound key; for the user-text callback the four words from
// flags on hold the text rectangle its owner writes.
struct EmSpriteCallbackParams {
    int32_t index = -1;
    int32_t parameters[3] = {};
    uint32_t flags = 0;  // bit 0 MRT shader variant, bit 1 second-target blend
    int32_t words[3] = {};
};

class EmSpriteActionPlayer {
public:
    EmSpriteActionPlayer() = default;
    EmSpriteActionPlayer(const EmSpriteActionPlayer&) = delete;
    EmSpriteActionPlayer& operator=(const EmSpriteActionPlayer&) = delete;

    virtual void Release();
    // A new player from the pool with everything copied; null when the pool is empty.
    virtual EmSpriteActionPlayer* Clone() const;
    virtual void Start();
    virtual void Update();
    // BeginSprite, the draw state, callbacks and quad, EndSprite.
    virtual void Draw(EmRenderView* view);
    virtual EmSpriteKeyTrack* GetTrack(int32_t track);
    virtual const EmSpriteKeyTrack* GetTrack(int32_t track) const;
    virtual EmSpriteVertex* GetVertices() { return vertices_; }
    virtual const EmSpriteVertex* GetVertices() const { return vertices_; }
    virtual EmSpriteDrawState* GetDrawState() { return &drawState_; }
    virtual const EmSpriteDrawState* GetDrawState() const { return &drawState_; }
    virtual EmSpriteTransform* GetTransform() { return &transform_; }
    virtual const EmSpriteTransform* GetTransform() const { return &transform_; }
    virtual EmSpriteCallbackParams* GetCallbackParams() { return &callback_; }
    virtual const EmSpriteCallbackParams* GetCallbackParams() const { return &callback_; }
    virtual const EmSpriteLayout* GetLayout() const { return layout_; }
    virtual uint32_t GetActionRecord() const { return action_; }
    virtual const char* GetActionName() const;
    virtual EmTextureList* GetTextureList() const { return textures_; }
    // Layout null keeps the current one. -3 when the name or number is unknown; otherwise the
    // action is set and started and 0 returned.
    virtual int32_t SetActionByName(const EmSpriteLayout* layout, const char* name);
    virtual int32_t SetActionByNumber(const EmSpriteLayout* layout, int32_t number);
    virtual void SetTextureList(EmTextureList* textures) { textures_ = textures; }
    virtual void SetShaderByName(const char* name, int32_t kind);
    virtual void SetShader(int32_t index, int32_t kind);
    virtual void AdvanceFixed(int32_t amount);
    virtual void AdvanceFrames(int16_t frames);
    virtual void AdvanceFraction(float fraction);
    virtual void AdvanceFloat(float frames);
    virtual void SetFrameFixed(int32_t frame);
    virtual void SetFrameFrames(int16_t frame);
    virtual void SetFrameFraction(float fraction);
    virtual void SetFrameFloat(float frame);
    virtual void SetSpeedFixed(int32_t speed);
    virtual void SetSpeedFrames(int16_t speed);
    // speed = length x 65536 / frames; 0 frames is ignored.
    virtual void SetDuration(int16_t frames);
    virtual void SetSpeedFloat(float speed);
    virtual bool HasVisibleQuad() const { return (state_ & kEmSpriteVisibleQuad) != 0; }
    virtual bool IsLooping() const { return (control_ & kEmSpriteLoopAction) != 0; }
    virtual bool IsFinished() const {
        return (state_ & kEmSpriteEnded) != 0 || (control_ & kEmSpritePaused) != 0;
    }
    virtual bool IsCallbackBound() const { return (state_ & kEmSpriteCallbackBound) != 0; }
    virtual uint32_t GetControlFlags() const { return control_; }
    virtual void SetControl(uint32_t bits, bool on);
    virtual void SetControlBits(uint32_t bits) { control_ |= bits; }
    virtual void ClearControlBits(uint32_t bits) { control_ &= ~bits; }
    // Applies the player's transform to the top of the transform stack.
    virtual void ApplyTransformStep();
    // Evaluates one track at its current frame into a value record of its layout (defaults for
    // an absent track).
    virtual EmSpriteValue EvaluateTrack(int32_t track) const;
    virtual void SetDebugBits(uint32_t bits) {
        control_ = (control_ & ~kEmSpriteDebugOutlines) | (bits & kEmSpriteDebugOutlines);
    }
    virtual ~EmSpriteActionPlayer() = default;

    uint32_t GetStateFlags() const { return state_; }
    // Position and depth key of the built quad.
    float GetPositionX() const { return positionX_; }
    float GetPositionY() const { return positionY_; }
    int32_t GetDepthKey() const { return depthKey_; }
    const float* GetRect() const { return rect_; }
    int16_t GetShaderIndex(int32_t kind) const {
        return kind >= 0 && kind < kEmSpriteShaderKinds ? shaders_[kind] : -1;
    }
    // Sets the draw state's shader, records the state's changes against the previous one (null:
    // everything), then the callbacks and the quad. Used by node trees and draw lists.
    void DrawWithin(EmRenderView* view, const EmSpriteDrawState* previous);

private:
    void Evaluate();
    void BindCallback(const EmSpriteCallbackValue& value);
    void BuildQuad(const EmSpriteValue& position, const EmSpriteValue& scale,
                   const EmSpriteValue& color);
    EmSpriteValue EvaluateAt(int32_t track, bool positionTrack, int32_t* interpolation) const;
    int32_t LengthFrames16() const;

    const EmSpriteLayout* layout_ = nullptr;
    uint32_t action_ = 0;  // action record offset
    // The action is "winmark_blink", whose textured quads draw with a blend of their own: read
    // once when the action is set, not by a name compare every frame.
    bool winmarkBlink_ = false;
    EmTextureList* textures_ = nullptr;
    float rect_[4] = {};
    EmSpriteVertex vertices_[4];
    float positionX_ = 0.0f, positionY_ = 0.0f;
    int32_t depthKey_ = 0;
    EmSpriteDrawState drawState_;
    EmSpriteKeyTrack tracks_[kEmSpriteTrackCount];
    EmSpriteTransform transform_;
    EmSpriteCallbackParams callback_;
    int16_t shaders_[kEmSpriteShaderKinds] = {-1, -1, -1};
    uint32_t control_ = 0;
    uint32_t state_ = 0;
};

// A player from the renderer's pool with the action set and started; null when the pool is
// empty or the action unknown (the player goes back).
EmSpriteActionPlayer* CreateSpriteActionPlayer(const EmSpriteLayout* layout, int32_t number,
                                               EmTextureList* textures);
EmSpriteActionPlayer* CreateSpriteActionPlayerByName(const EmSpriteLayout* layout, const char* name,
                                                     EmTextureList* textures);

}  // namespace Prelk::Eva
