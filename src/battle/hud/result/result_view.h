// What both result views share: the six packages they are built from, the comment control, the
// tilted panel's matrix, the record and the four display masks, and the three draw passes (the
// circle, the panel through the panel matrix, the flat top layers) at the results' sort order.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/hud/base/hud_sprites.h"
#include "battle/hud/base/hud_control_view.h"
#include "battle/hud/result/result_data.h"
#include "engine/em_math.h"

namespace Prelk::Game::Battle::Hud::Result {

// Packages of a view, in this order: "result", "result_text", the two fighters' "chara" and the
// two fighters' "comment".
enum ResourceIndex : int32_t {
    kResourceResult,
    kResourceText,
    kResourceChara1,
    kResourceChara2,
    kResourceComment1,
    kResourceComment2,
    kResourceCount,
};
struct ResourceSet {
    std::shared_ptr<Sprite::Factory> factories[kResourceCount];
};

// Results draw over the gauges: layer 3, group 33, sub-group 12, order 1.
inline constexpr uint32_t kResultPassKey[4] = {3, 33, 12, 1};
// The stereoscopic convergence while a comment shows.
inline constexpr float kCommentConvergence = 0.15f;

// The panel's placement: translation, rotations about x, y and z (radians), scale.
struct PanelPose {
    float tx, ty, tz;
    double a, b, c;
    float sx, sy;
};
inline constexpr PanelPose kSinglePanelPose = {
    -0.2f, 0.4f, 0.2f, 0.506145479157567, 0.26179938577115536, 0.1919862162321806, 0.77f, 1.3f};
inline constexpr PanelPose kVersusPanelPose = {
    -0.04f, 0.25f, 0.04f, 0.26179938577115536, 0.506145479157567, 0.26179938577115536,
    0.95f,  1.25f};
// Translation x rotation x scale x look-at view x perspective (90 degrees, near 0.01, far 1000):
// the panel seen from the left, tilted away. Sines and cosines are taken in double precision
// and kept as floats.
Eva::EmMatrix BuildPanelMatrix(const PanelPose& pose);

// The shown fighter's comment; while it is started the stereoscopic picture converges at the
// comment's depth.
class Comment final : public Control {
public:
    Comment(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer);
    uint32_t Start() override;
    void Stop() override;
    void Update() override {}
    const NodeHandle& GetNode() const { return node_; }

private:
    NodeHandle node_;
};

class View : public ControlView {
public:
    explicit View(const PanelPose& pose);

    // Starts every child; the view counts as started only when all of them did.
    uint32_t Start() override;
    void Stop() override;
    void Update() override {}
    void Render() override;
    // Shows the final state at once (the unit never asks for it).
    virtual void Finish() {}
    virtual bool IsFinished() const { return !IsStarted(); }
    // The view's three draw masks from its record.
    virtual DrawMasks GetDrawMasks() const = 0;

    void SetData(const ResultData& data) { data_ = data; }
    const ResultData& GetData() const { return data_; }
    // Index 0..3; others name no mask.
    void SetDisplayMask(int32_t index, bool on, uint32_t bits) { masks_.Set(index, on, bits); }
    const Eva::EmMatrix& GetPanelMatrix() const { return panel_; }

    DisplayMasks& GetDisplayMasks() override { return masks_; }

protected:
    // Advances the nodes of every layer the masks name (the display masks do not limit it).
    void AdvanceNodes();
    // Moves the nodes of every layer the masks name to the end of their actions.
    void FinishNodes();

private:
    DisplayMasks masks_;
    ResultData data_;
    Eva::EmMatrix panel_;
};

// The node's explicit transform placed at (0, y, 0), and a copy of it on the label, so a row's
// label and its value share one position.
void PlaceRow(Eva::EmSpriteNode* node, SingleNodeControl& label, float y);

}  // namespace Prelk::Game::Battle::Hud::Result
