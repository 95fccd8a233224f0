// The result views' shared part: the panel matrix, the comment, the record, the masks and the
// three draw passes.
#include "battle/hud/result/result_view.h"

#include <cmath>

#include "battle/hud/base/hud_pass.h"
#include "platform/afx_device.h"
#include "ui/sprite/sprite_controls_screen.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_renderer.h"
#include "ui/sprite/sprite_transform.h"

namespace Prelk::Game::Battle::Hud::Result {
namespace {

// The camera the panel is seen through.
constexpr Eva::EmVector4 kPanelEye = {-0.55f, 0.0f, -1.2f, 0.0f};
// From the eye this is the direction (1.8, 0, 2.2): about 39 degrees from +z towards +x, without
// pitch.
constexpr Eva::EmVector4 kPanelTarget = {1.25f, 0.0f, 1.0f, 0.0f};
constexpr Eva::EmVector4 kPanelUp = {0.0f, 1.0f, 0.0f, 0.0f};
// A quarter turn as the perspective's field of view; near 0.01, far 1000.
constexpr double kPanelFieldOfView = 0.7853981573134661;
// With w = z, depth is (z * 1.00001 - 0.0100001) / z, which gives 0 at z = 0.01 and about 1 at z =
// 1000.
constexpr float kPanelDepthScale = 1.00001f;
constexpr float kPanelDepthOffset = -0.0100001f;

Eva::EmMatrix Identity() {
    Eva::EmMatrix m;
    m.SetIdentity();
    return m;
}

// The rotations are written for row vectors, with the sine above the diagonal here: a positive
// angle turns +y towards +z.
Eva::EmMatrix RotationX(double t) {
    const float c = static_cast<float>(std::cos(t));
    const float s = static_cast<float>(std::sin(t));
    Eva::EmMatrix m = Identity();
    m.m[1][1] = c;
    m.m[1][2] = s;
    m.m[2][1] = -s;
    m.m[2][2] = c;
    return m;
}

Eva::EmMatrix RotationY(double t) {
    const float c = static_cast<float>(std::cos(t));
    const float s = static_cast<float>(std::sin(t));
    Eva::EmMatrix m = Identity();
    m.m[0][0] = c;
    // The signs are mirrored against the other two axes, so a positive angle turns +z towards +x.
    m.m[0][2] = -s;
    m.m[2][0] = s;
    m.m[2][2] = c;
    return m;
}

Eva::EmMatrix RotationZ(double t) {
    const float c = static_cast<float>(std::cos(t));
    const float s = static_cast<float>(std::sin(t));
    Eva::EmMatrix m = Identity();
    m.m[0][0] = c;
    m.m[0][1] = s;
    m.m[1][0] = -s;
    m.m[1][1] = c;
    return m;
}

}  // namespace

// Points are row vectors, so the leftmost factor acts first. The translation is therefore itself
// rotated and scaled, and the scale stretches along the fixed x and y axes after the rotations.
// Changing the order moves the panel even with the same pose.
Eva::EmMatrix BuildPanelMatrix(const PanelPose& pose) {
    Eva::EmMatrix t = Identity();
    t.m[3][0] = pose.tx;
    t.m[3][1] = pose.ty;
    t.m[3][2] = pose.tz;
    Eva::EmMatrix s = Identity();
    s.m[0][0] = pose.sx;
    s.m[1][1] = pose.sy;
    Eva::EmMatrix v;
    EmMatrixLookAtLH(v, kPanelEye, kPanelTarget, kPanelUp);
    Eva::EmMatrix p = Identity();
    // The constant enters the tangent undivided, as the half angle of 45 degrees, so the focal
    // factor is about 1 on both axes.
    const float focal = static_cast<float>(1.0 / std::tan(kPanelFieldOfView));
    p.m[0][0] = focal;
    p.m[1][1] = focal;
    p.m[2][2] = kPanelDepthScale;
    // Copies view depth into w for the perspective divide; the 1 that Identity left at [3][3] has
    // to be cleared for that.
    p.m[2][3] = 1.0f;
    p.m[3][2] = kPanelDepthOffset;
    p.m[3][3] = 0.0f;

    Eva::EmMatrix m = t;
    Eva::EmMatrixMultiply(m, m, RotationX(pose.a));
    Eva::EmMatrixMultiply(m, m, RotationY(pose.b));
    Eva::EmMatrixMultiply(m, m, RotationZ(pose.c));
    Eva::EmMatrixMultiply(m, m, s);
    Eva::EmMatrixMultiply(m, m, v);
    Eva::EmMatrixMultiply(m, m, p);
    return m;
}

// ---- Comment ----

Comment::Comment(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer)
    : Control(std::move(factory), drawList, layer) {
    node_ = CreateNode("comment");
}

uint32_t Comment::Start() {
    // Both failures return before the device is touched, so a comment that did not start leaves
    // the convergence alone.
    if (node_ == nullptr || Control::Start() == 0) return 0;
    AttachNode(node_, true, 0);
    Afx::Device::GetInstance().SetStereoConvergence(kCommentConvergence);
    return 1;
}

void Comment::Stop() {
    // Goes back to the device's default, not to whatever value was set before Start.
    Afx::Device::GetInstance().ResetStereoConvergence();
    ClearLayer();
    Control::Stop();
}

// ---- View ----

View::View(const PanelPose& pose) : panel_(BuildPanelMatrix(pose)) {}

uint32_t View::Start() {
    // A failed start leaves the started flag unset by this call, and Render draws only when it is
    // set.
    if (ControlContainer::Start() == 0) return 0;
    MarkStarted();
    return 1;
}

void View::Stop() {
    ControlContainer::Stop();
    ClearStarted();
}

void View::AdvanceNodes() {
    // One call over the union advances the list once, although Render draws it in three passes.
    GetDrawList()->Update(GetDrawMasks().Union(), kLayerShares);
}

void View::FinishNodes() {
    GetDrawList()->SetFrameFraction(1.0f, GetDrawMasks().Union(), kLayerShares);
}

void View::Render() {
    if (!IsStarted()) return;
    DrawPassScope pass;
    Eva::EmRenderView* view = pass.GetView();
    if (view == nullptr) return;
    pass.Begin(kResultPassKey);
    const DrawMasks m = GetDrawMasks();
    // Display masks apply only at drawing, so a view hidden for 95 frames reappears with its
    // counters already advanced.
    const uint32_t shown = masks_.Combined();
    DrawList* list = GetDrawList();
    // Stereoscopic output leaves the circle out.
    if (!Afx::Device::GetInstance().IsStereoActive())
        list->Render(view, m.circle & shown, kLayerShares, kSortByDepth);
    Sprite::MatrixState matrix;
    // Only the panel pass may see this matrix; without the restore below, the top layers would be
    // tilted too.
    matrix.SaveAndSet(panel_);
    list->Render(view, m.panel & shown, kLayerShares, kSortByDepth);
    matrix.Restore();
    list->Render(view, m.top & shown, kLayerShares, kSortByDepth);
}

void PlaceRow(Eva::EmSpriteNode* node, SingleNodeControl& label, float y) {
    // A missing node leaves the label where it was.
    if (node == nullptr) return;
    node->SetFlagBits(Eva::kEmSpriteExplicitTransform);
    Eva::EmSpriteTransform* t = node->GetTransform();
    t->x = 0.0f;
    t->y = y;
    t->z = 0.0f;
    // Copied last, once all three coordinates are written; the transform's other fields go along
    // as the node has them.
    label.SetTransform(*t);
}

}  // namespace Prelk::Game::Battle::Hud::Result
