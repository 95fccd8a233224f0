/*
 * Owns the memory that sprites play from, and the settings they share: screen, visible region,
 * frame step, depth and alpha test, and shaders. Initialize tears down whatever exists, allocates
 * the pools and arrays and resets the settings, so nodes and players taken earlier are no longer
 * valid after it. Screen and region changes recompute the projection and the anchors at once.
 * Drawing goes through BeginSprite, any number of DrawQuad calls and EndSprite on the same view.
 */
#include "ui/sprite/sprite_renderer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Eva {

namespace {
// Indexed by shader kind, so the order must follow the kind numbers.
constexpr const char* kDefaultPrograms[kEmSpriteShaderKinds] = {"Sprite", "SpriteFillColor",
                                                                "SpriteLine"};
constexpr uint32_t kQuadBytes = 4 * sizeof(EmSpriteVertex);
constexpr uint32_t kTriangleStrip = 5;
}  // namespace

// Converts to 16.16 fixed point, dropping what lies below 1/65536: 1.5 becomes 98304. Out-of-range
// values are clamped and NaN gives 0, because casting either to an integer is undefined. The work
// is done in double, which holds both 32-bit limits exactly.
int32_t EmSpriteToFixed(float value) {
    if (std::isnan(value)) return 0;
    const double scaled = static_cast<double>(value) * 65536.0;
    if (scaled >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (scaled <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(scaled);
}

// The product is formed in 64 bits, as two 16.16 values carry 32 fraction bits before the shift:
// 2.0 times 0.5 is 0x20000 * 0x8000 >> 16 = 0x10000.
int32_t EmSpriteFixedMul(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

// The low half is always a positive fraction and the shifted high half carries the sign. For -1.5,
// stored as 0xFFFE8000, that is 0.5 + -2.
float EmSpriteFromFixed(int32_t value) {
    return static_cast<float>(value & 0xFFFF) / 65536.0f + static_cast<float>(value >> 16);
}

EmSpriteRenderer* EmSpriteRenderer::GetInstance() {
    static EmSpriteRenderer instance;
    return &instance;
}

EmSpriteRenderer::EmSpriteRenderer() {
    view_.SetIdentity();
    projection_.SetIdentity();
}

EmSpriteRenderer::~EmSpriteRenderer() {
    Finalize();
}

int32_t EmSpriteRenderer::Initialize(const EmSpriteRendererDesc* desc) {
    Finalize();
    ++poolGeneration_;
    // A null description selects the default sizes.
    const EmSpriteRendererDesc sizes = desc != nullptr ? *desc : EmSpriteRendererDesc{};
    initialized_ = 1;
    players_.Create(sizes.players);
    nodes_.Create(sizes.nodes);
    entries_.Create(sizes.entries);
    // Returns 0 whatever the allocations gave. An array that can't be had leaves its capacity at
    // 0, which the index checks elsewhere rely on.
    transforms_ = new (std::nothrow) EmSpriteTransform[sizes.transforms];
    transformCapacity_ = transforms_ != nullptr ? sizes.transforms : 0;
    transformCount_ = 0;
    callbacks_ = new (std::nothrow) IEmSpriteActionCallback*[sizes.callbacks]();
    callbackCount_ = callbacks_ != nullptr ? sizes.callbacks : 0;
    queue_.players = new (std::nothrow) EmSpriteActionPlayer*[sizes.queue]();
    queue_.scratch = new (std::nothrow) EmSpriteActionPlayer*[sizes.queue]();
    // The queue needs both arrays, so losing either one leaves it with no room.
    queue_.capacity = queue_.players != nullptr && queue_.scratch != nullptr ? sizes.queue : 0;
    queue_.count = 0;
    // Pushes the base transform, which stays on the stack beneath those of the nodes. It has to
    // follow the allocation of the stack.
    EmSpriteTransform::PushCopy(nullptr);
    view_.SetIdentity();
    SetScreen(nullptr);
    SetVisibleRegion(nullptr);
    SetFrameStep(1.0f);
    SetDepthSettings(nullptr);
    SetAlphaTestSettings(nullptr);
    // -1 removes the override, so each kind falls back to its default program.
    for (int32_t kind = 0; kind < kEmSpriteShaderKinds; ++kind) SetShader(-1, kind);
    return 0;
}

void EmSpriteRenderer::Finalize() {
    initialized_ = 0;
    // Changes at each teardown as well as each setup, so a generation number noted earlier no
    // longer matches once the pools are gone.
    ++poolGeneration_;
    players_.Destroy();
    nodes_.Destroy();
    entries_.Destroy();
    delete[] transforms_;
    transforms_ = nullptr;
    transformCapacity_ = transformCount_ = 0;
    // Frees the table only; the callback objects belong to whoever set them.
    delete[] callbacks_;
    callbacks_ = nullptr;
    callbackCount_ = 0;
    delete[] queue_.players;
    delete[] queue_.scratch;
    queue_ = EmSpriteDrawQueue{};
    missingReported_ = false;
    // Forgets the cached lookups, so the next GetShader searches the shader table by name again.
    for (int32_t& index : shaderDefaults_) index = -1;
}

void EmSpriteRenderer::GetScreen(EmSpriteScreen* out) const {
    if (out != nullptr) *out = screen_;
}

void EmSpriteRenderer::GetVisibleRegion(EmSpriteRegion* out) const {
    if (out != nullptr) *out = region_;
}

float EmSpriteRenderer::GetFrameStep() const {
    return EmSpriteFromFixed(frameStep_);
}

// An override wins, then the cached default, then a lookup by name. After SetShader(7, 0) kind 0
// gives 7; after SetShader(-1, 0) it gives the index of "Sprite" again. The result can be
// negative, which callers must handle.
int32_t EmSpriteRenderer::GetShader(int32_t kind) {
    if (kind < 0 || kind >= kEmSpriteShaderKinds) return -1;
    if (shaderOverrides_[kind] >= 0) return shaderOverrides_[kind];
    if (shaderDefaults_[kind] < 0) {
        // Looked up by name until found: the programs arrive with the boot data, and a program
        // the table lacks (-2) makes the quads of that kind skip drawing, reported once.
        shaderDefaults_[kind] = EmShaderTable::GetInstance()->FindIndex(kDefaultPrograms[kind]);
        if (shaderDefaults_[kind] < 0 && !missingReported_) {
            std::fprintf(stderr, "sprite: shader program \"%s\" is missing\n",
                         kDefaultPrograms[kind]);
            missingReported_ = true;
        }
    }
    return shaderDefaults_[kind];
}

void EmSpriteRenderer::GetDepthSettings(EmSpriteDepthSettings* out) const {
    if (out != nullptr) *out = depth_;
}

void EmSpriteRenderer::GetAlphaTestSettings(EmSpriteAlphaTestSettings* out) const {
    if (out != nullptr) *out = alphaTest_;
}

void EmSpriteRenderer::GetStatistics(EmSpriteStatistics* out) const {
    if (out == nullptr) return;
    out->players = players_.GetCapacity();
    out->nodes = nodes_.GetCapacity();
    out->entries = entries_.GetCapacity();
    out->queue = queue_.capacity;
    out->transforms = transformCapacity_;
    out->callbacks = callbackCount_;
    out->playersInUse = players_.GetCount();
    out->nodesInUse = nodes_.GetCount();
    out->entriesInUse = entries_.GetCount();
}

IEmSpriteActionCallback* EmSpriteRenderer::GetCallback(int32_t index) {
    if (index < 0 || static_cast<uint32_t>(index) >= callbackCount_) return nullptr;
    return callbacks_[index];
}

const IEmSpriteActionCallback* EmSpriteRenderer::GetCallback(int32_t index) const {
    if (index < 0 || static_cast<uint32_t>(index) >= callbackCount_) return nullptr;
    return callbacks_[index];
}

// The projection and the anchors both derive from the screen, while the region affects the anchors
// alone.
void EmSpriteRenderer::SetScreen(const EmSpriteScreen* screen) {
    screen_ = screen != nullptr ? *screen : EmSpriteScreen{};
    RebuildProjection();
    RebuildAnchors();
}

void EmSpriteRenderer::SetVisibleRegion(const EmSpriteRegion* region) {
    region_ = region != nullptr ? *region : EmSpriteRegion{};
    RebuildAnchors();
}

// Kept in fixed point, so GetFrameStep may read back slightly less: 0.1 is stored as 6553 and
// comes back as about 0.09999.
void EmSpriteRenderer::SetFrameStep(float step) {
    frameStep_ = EmSpriteToFixed(step);
}

void EmSpriteRenderer::SetShaderByName(const char* name, int32_t kind) {
    // A null name clears the override. A name the table lacks gives a negative index, which
    // GetShader also treats as no override.
    SetShader(name != nullptr ? EmShaderTable::GetInstance()->FindIndex(name) : -1, kind);
}

void EmSpriteRenderer::SetShader(int32_t index, int32_t kind) {
    if (kind >= 0 && kind < kEmSpriteShaderKinds) shaderOverrides_[kind] = index;
}

void EmSpriteRenderer::SetDepthSettings(const EmSpriteDepthSettings* settings) {
    depth_ = settings != nullptr ? *settings : EmSpriteDepthSettings{};
}

void EmSpriteRenderer::SetAlphaTestSettings(const EmSpriteAlphaTestSettings* settings) {
    alphaTest_ = settings != nullptr ? *settings : EmSpriteAlphaTestSettings{};
}

void EmSpriteRenderer::SetCallback(int32_t index, IEmSpriteActionCallback* callback) {
    if (index >= 0 && static_cast<uint32_t>(index) < callbackCount_) callbacks_[index] = callback;
}

EmSpriteActionPlayer* EmSpriteRenderer::GetPlayerSlot(uint32_t position) {
    return players_.GetInUse(position);
}

// Maps screen units, with y pointing down, to clip space. With a screen and viewport both 1280
// wide and no offset, the half-unit terms cancel: x = 0 lands on -1 and x = 1280 on 1. The
// viewport size is read here, so a later resize takes effect only at the next SetScreen. Screen
// width and height must not be 0, as both divide.
void EmSpriteRenderer::RebuildProjection() {
    const EmRenderSystem* system = EmRenderSystem::GetInstance();
    const float backWidth = static_cast<float>(system->GetViewportWidth());
    const float backHeight = static_cast<float>(system->GetViewportHeight());
    const float w = screen_.width;
    const float h = screen_.height;
    projection_.SetIdentity();
    projection_.m[0][0] = 2.0f / w;
    projection_.m[1][1] = -(2.0f / h);
    projection_.m[0][3] = (screen_.offsetX + 0.5f) * 2.0f / w - 1.0f - 1.0f / backWidth;
    projection_.m[1][3] = 1.0f - (screen_.offsetY + 0.5f) * 2.0f / h + 1.0f / backHeight;
}

// Anchors are offsets in screen units. A region that covers the whole screen gives 0 for all of
// them, and the centre is the mean of the two sides: left -100 and right 180 give 40.
void EmSpriteRenderer::RebuildAnchors() {
    anchors_.left = -region_.left;
    anchors_.top = -region_.top;
    anchors_.right = screen_.width - region_.right;
    anchors_.bottom = screen_.height - region_.bottom;
    anchors_.centerX = (screen_.width - region_.right - region_.left) / 2.0f;
    anchors_.centerY = (screen_.height - region_.bottom - region_.top) / 2.0f;
}

void EmSpriteRenderer::BeginSprite(EmRenderView* view) {
    spritePass_ = 1;
    if (view == nullptr) return;
    EmRenderState* state = view->GetRenderState();
    state->SetDepthState(depth_.testEnable, depth_.writeEnable);
    state->SetDepthFunc(depth_.function);
    state->SetAlphaTestEnable(alphaTest_.enable);
    state->SetAlphaFunc(alphaTest_.function, alphaTest_.reference);
    state->SetCullMode(kEmCullNone);
    EmVertexFormatTable::GetInstance()->Apply(view, kEmSpriteVertexFormat);
    EmMatrix product;
    // View comes first, then projection; the result fills four vertex shader constants starting at
    // 0.
    EmMatrixMultiply(product, view_, projection_);
    state->SetVsConstants(0, &product.m[0][0], 4);
    // There is one saved mask, so a pass must end before another begins. EndSprite puts this value
    // back.
    savedTargetMask_ = state->GetColorWriteMask(1);
}

// Apart from the saved colour mask, states go to fixed defaults and not to what they were before
// BeginSprite. Blend and sampler 0 are reset too, although BeginSprite leaves them alone.
void EmSpriteRenderer::EndSprite(EmRenderView* view) {
    spritePass_ = 0;
    if (view == nullptr) return;
    EmRenderState* state = view->GetRenderState();
    state->SetDepthState(1, 1);
    state->SetDepthFunc(kEmCompareLessEqual);
    state->SetAlphaTestEnable(0);
    state->SetAlphaFunc(kEmCompareAlways, 0);
    state->SetCullMode(kEmCullCounterClockwise);
    state->SetBlendState(0, kEmBlendOff);
    state->SetSamplerAddress(0, kEmAddressWrap, kEmAddressWrap);
    state->SetSamplerFilter(0, kEmFilterPoint, kEmFilterPoint, kEmFilterLinear, 1);
    state->SetColorWriteMaskAt(savedTargetMask_, 1);
}

void EmSpriteRenderer::DrawQuad(const EmSpriteVertex vertices[4], EmRenderView* view) {
    if (view == nullptr) return;
    EmRenderState* state = view->GetRenderState();
    void* data = state->AllocCommandData(kQuadBytes, 4);
    if (data == nullptr) return;
    // The vertices are copied into command memory, so the caller may reuse its array at once. When
    // that memory runs out, the quad is dropped.
    std::memcpy(data, vertices, kQuadBytes);
    // Four vertices in strip order make the two triangles.
    state->DrawPrimitiveUP(kTriangleStrip, 2, data, sizeof(EmSpriteVertex));
}

}  // namespace Prelk::Eva
