/*
 * Draws a sprite's quad through a filter program by hooking the player's bind and the start and
 * end of its draw. The bind looks up the program by name and writes its index into the player's
 * draw state; the start of the draw turns the key's three integers into four floats, uploads them
 * and opens the second output if asked; the end closes it. Filter runs that sequence for the blurs
 * and edge detectors through virtual calls, while Stroke has its own because it also binds an
 * outline texture. Per-player data comes from the player, and the program caches are shared.
 */
#include "ui/sprite/sprite_callbacks_filters.h"

#include <cctype>
#include <cstdio>

#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"
#include "render/core/em_shader_table.h"

namespace Prelk::Game::Sprite::Callback {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr uint32_t kSecondTarget = 1;
constexpr uint32_t kStrokeSampler = 1;

// Compares without regard to case. A null matches nothing, not even another null. The casts to
// unsigned char are needed because std::tolower is undefined for negative values other than EOF.
bool SameName(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // The loop stops at the end of the shorter name, so both must end here to match: "Sprite"
    // against "SpriteLine" compares '\0' with 'L' and fails.
    return *a == *b;
}

// Maps 0..255 onto 0..1 without clamping: 51 gives 0.2 and 510 gives 2.
float Channel(int32_t value) {
    return static_cast<float>(value) / 255.0f;
}

// The bound key's program; a program the table lacks leaves the player's own, so the quad
// still draws, unfiltered.
void BindProgram(Eva::EmSpriteActionPlayer* player, FilterPrograms& programs) {
    const bool mrt = (player->GetCallbackParams()->flags & kFilterMrtProgram) != 0;
    const int32_t index = programs.Get(mrt);
    // The sign test has to come before the cast, which would turn -1 into 65535.
    if (index >= 0) player->GetDrawState()->shader = static_cast<uint16_t>(index);
}

void UploadConstants(Eva::EmRenderView* view, const float constants[4]) {
    view->GetShaderGlobals()->SetPsConstants(kFilterConstantRegister, constants, 1);
}

// With flag bit 1 the program also writes the second target: the fade term on (intensity 0,
// white) so the shader outputs it, and alpha blending on that target.
void BeginSecondOutput(const Eva::EmSpriteActionPlayer* player, Eva::EmRenderView* view) {
    // The flag is read here and again in EndSecondOutput, so it must not change during the draw:
    // cleared in between, the fade term and the blending would stay on.
    if ((player->GetCallbackParams()->flags & kFilterSecondOutput) == 0) return;
    const float intensity = 0.0f;
    const float scale = 1.0f;
    const Eva::EmVector4 white{1.0f, 1.0f, 1.0f, 1.0f};
    view->GetShaderGlobals()->SetFadeColor(1, &intensity, &white, &scale, 1);
    view->GetRenderState()->SetBlendState(kSecondTarget, Eva::kEmBlendAlpha);
}

void EndSecondOutput(const Eva::EmSpriteActionPlayer* player, Eva::EmRenderView* view) {
    if ((player->GetCallbackParams()->flags & kFilterSecondOutput) == 0) return;
    // Sets fixed off values instead of bringing back what was set before the draw.
    view->GetShaderGlobals()->SetFadeColor(0, nullptr, nullptr, nullptr, 1);
    view->GetRenderState()->SetBlendState(kSecondTarget, Eva::kEmBlendOff);
}

}  // namespace

int32_t FilterPrograms::Get(bool mrt) {
    const int32_t which = mrt ? 1 : 0;
    const Eva::EmShaderTable* table = Eva::EmShaderTable::GetInstance();
    // A reference into the cache, so the search result assigned below is kept for the next call.
    int32_t& index = indices_[which];
    // The index must be checked before it is used for GetName. Comparing the name catches an index
    // that a reloaded table has given to another program.
    if (index >= 0 && SameName(table->GetName(index), names_[which])) return index;
    // A miss stores a negative index, so the next call searches again and finds a program added
    // later.
    index = table->FindIndex(names_[which]);
    if (index < 0 && !reported_[which]) {
        std::fprintf(stderr, "sprite: filter program \"%s\" is missing\n", names_[which]);
        reported_[which] = true;
    }
    return index;
}

// Each side falls back to 1 by itself, so 256 x 0 answers 256 x 1. The filters divide by both
// values and rely on neither being zero.
void FilterTextureSize(const Eva::EmSpriteActionPlayer* player, float* width, float* height) {
    const Eva::EmTexture* texture = player->GetDrawState()->texture;
    const uint32_t w = texture != nullptr ? texture->GetWidth() : 0;
    const uint32_t h = texture != nullptr ? texture->GetHeight() : 0;
    // A texture of no size divides like none.
    *width = w != 0 ? static_cast<float>(w) : 1.0f;
    *height = h != 0 ? static_cast<float>(h) : 1.0f;
}

// ---- Stroke ----

FilterPrograms& Stroke::Programs() {
    // The plain name comes first and the "Mrt" twin second, since Get picks the slot by the flag.
    // One pair, with its cached indices, serves all players.
    static FilterPrograms programs("SpriteStrokeT2", "MrtSpriteStrokeT2");
    return programs;
}

void Stroke::OnBind(Eva::EmSpriteActionPlayer* player) {
    BindProgram(player, Programs());
}

void Stroke::OnBeginDraw(Eva::EmSpriteActionPlayer* player, Eva::EmRenderView* view) {
    if (view == nullptr) return;
    Eva::EmRenderState* state = view->GetRenderState();
    state->SetSamplerAddress(kStrokeSampler, Eva::kEmAddressWrap, Eva::kEmAddressWrap);
    state->SetSamplerFilter(kStrokeSampler, Eva::kEmFilterPoint, Eva::kEmFilterPoint,
                            Eva::kEmFilterNone, 1);
    // The outline texture is the word after the flags, a number in the player's list; a number
    // outside the list leaves the sampler empty.
    const Eva::EmSpriteCallbackParams* params = player->GetCallbackParams();
    const Eva::EmTextureList* list = player->GetTextureList();
    const int32_t number = params->words[0];
    // The list and the range are tested before GetTexture is called, so number 2 in a list of two
    // textures yields null.
    const Eva::EmTexture* texture =
        list != nullptr && number >= 0 && number < list->GetCount() ? list->GetTexture(number)
                                                                    : nullptr;
    // Set even when null, so that a texture left on the sampler by an earlier draw does not serve
    // as the outline.
    state->SetTexture(kStrokeSampler, texture != nullptr ? texture->GetDeviceTexture() : nullptr);
    // The third value falls as p3 rises: 51, 102, 200 become 0.2, 0.4, 56, 0.
    const float constants[4] = {Channel(params->parameters[0]), Channel(params->parameters[1]),
                                256.0f - static_cast<float>(params->parameters[2]), 0.0f};
    UploadConstants(view, constants);
    BeginSecondOutput(player, view);
}

void Stroke::OnEndDraw(Eva::EmSpriteActionPlayer* player, Eva::EmRenderView* view) {
    if (view == nullptr) return;
    Eva::EmRenderState* state = view->GetRenderState();
    // Writes fixed values, of which only the linear mip filter differs from OnBeginDraw. The
    // outline texture stays bound.
    state->SetSamplerAddress(kStrokeSampler, Eva::kEmAddressWrap, Eva::kEmAddressWrap);
    state->SetSamplerFilter(kStrokeSampler, Eva::kEmFilterPoint, Eva::kEmFilterPoint,
                            Eva::kEmFilterLinear, 1);
    EndSecondOutput(player, view);
}

// ---- Blur and Edge ----

void Filter::OnBind(Eva::EmSpriteActionPlayer* player) {
    BindProgram(player, GetPrograms());
}

void Filter::OnBeginDraw(Eva::EmSpriteActionPlayer* player, Eva::EmRenderView* view) {
    if (view == nullptr) return;
    float width = 1.0f, height = 1.0f;
    FilterTextureSize(player, &width, &height);
    // Left uninitialised, so each ComputeConstants has to write all four elements.
    float constants[4];
    // Reaches the class's own formula through FilterConstants, which Blur and Edge forward to
    // their ComputeConstants.
    FilterConstants(player->GetCallbackParams()->parameters, width, height, constants);
    UploadConstants(view, constants);
    BeginSecondOutput(player, view);
}

void Filter::OnEndDraw(Eva::EmSpriteActionPlayer* player, Eva::EmRenderView* view) {
    if (view != nullptr) EndSecondOutput(player, view);
}

// p1 and p2 count in 1/255 of a texel: 510 over a width of 256 is two texels, 0.0078125. Negative
// values keep their sign.
void Edge::ComputeConstants(const int32_t p[3], float width, float height, float out[4]) {
    out[0] = static_cast<float>(p[0]) / width / 255.0f;
    out[1] = static_cast<float>(p[1]) / height / 255.0f;
    out[2] = Channel(p[2]);
    out[3] = 0.0f;
}

// ---- the blurs ----

FilterPrograms& DirBlur::GetPrograms() const {
    static FilterPrograms programs("SpriteDirBlur", "MrtSpriteDirBlur");
    return programs;
}

void DirBlur::ComputeConstants(const int32_t p[3], float width, float height,
                               float out[4]) const {
    // p1, p2 the step in texels, p3 the strength on both sides of the quad's own texel.
    out[0] = static_cast<float>(p[0]) / width;
    out[1] = static_cast<float>(p[1]) / height;
    // p3 of 255 gives -1 and 1, and 51 gives -0.2 and 0.2.
    out[2] = -Channel(p[2]);
    out[3] = Channel(p[2]);
}

FilterPrograms& RadialBlur::GetPrograms() const {
    static FilterPrograms programs("SpriteRadialBlur", "MrtSpriteRadialBlur");
    return programs;
}

void RadialBlur::ComputeConstants(const int32_t p[3], float width, float height,
                                  float out[4]) const {
    // On a 256 x 128 texture, p1 = 128 and p2 = 64 both give 0.5, so equal fractions of the two
    // sides need different texel counts.
    out[0] = static_cast<float>(p[0]) / width;
    out[1] = static_cast<float>(p[1]) / height;
    out[2] = -1.0f;
    out[3] = Channel(p[2]);
}

FilterPrograms& TwistBlur::GetPrograms() const {
    static FilterPrograms programs("SpriteTwistBlur", "MrtSpriteTwistBlur");
    return programs;
}

void TwistBlur::ComputeConstants(const int32_t p[3], float width, float height,
                                 float out[4]) const {
    out[0] = static_cast<float>(p[0]) / width;
    out[1] = static_cast<float>(p[1]) / height;
    // Fixed at -1 as in RadialBlur, whereas DirBlur derives this element from p3.
    out[2] = -1.0f;
    // 180 degrees becomes about 3.14159.
    out[3] = static_cast<float>(p[2]) * kDegreesToRadians;  // p3 is the twist in degrees
}

FilterPrograms& GaussianBlur::GetPrograms() const {
    static FilterPrograms programs("SpriteGaussianBlur", "MrtSpriteGaussianBlur");
    return programs;
}

void GaussianBlur::ComputeConstants(const int32_t p[3], float width, float height,
                                    float out[4]) const {
    // Here 255 means one texel, unlike the other blurs, where 1 does: 255 over a width of 256
    // gives 0.00390625.
    out[0] = static_cast<float>(p[0]) / width / 255.0f;
    out[1] = static_cast<float>(p[1]) / height / 255.0f;
    // The added 1 makes p3 = 0 give 1 and p3 = 255 give 2.
    out[2] = Channel(p[2]) + 1.0f;
    out[3] = 0.0f;
}

// ---- the edge detectors ----

FilterPrograms& SobelEdge::GetPrograms() const {
    // The edge detectors differ only in their program pair; their constants come from
    // Edge::ComputeConstants. Each keeps its own static pair, so their cached indices stay
    // separate.
    static FilterPrograms programs("SpriteSobelEdge", "MrtSpriteSobelEdge");
    return programs;
}

FilterPrograms& PrewittEdge::GetPrograms() const {
    static FilterPrograms programs("SpritePrewittEdge", "MrtSpritePrewittEdge");
    return programs;
}

FilterPrograms& Laplacian4Edge::GetPrograms() const {
    static FilterPrograms programs("SpriteLaplacian4Edge", "MrtSpriteLaplacian4Edge");
    return programs;
}

FilterPrograms& Laplacian8Edge::GetPrograms() const {
    static FilterPrograms programs("SpriteLaplacian8Edge", "MrtSpriteLaplacian8Edge");
    return programs;
}

}  // namespace Prelk::Game::Sprite::Callback
