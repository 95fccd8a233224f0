// Particle drawing: the record's blend, alpha-test, depth and sampler states, one quad (six
// vertices) per live particle written into the command stream's inline data, one user-pointer
// triangle list per node (several when the vertices outgrow one inline block), and the filtered
// draw that shows outlines and overrides colours for inspection.
#include <cmath>
#include <cstring>

#include "platform/afx_command_buffer.h"
#include "render/assets/em_effect_format.h"
#include "render/assets/em_effect_node.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_draw.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"

namespace Prelk::Eva {
namespace {

constexpr uint32_t kTriangleList = 4;
constexpr uint32_t kLineList = 2;
constexpr int32_t kDebugLinesProgram = 48;
constexpr uint32_t kDebugSubGroup = 11;
// The room of one inline block, less its header and alignment.
constexpr uint32_t kInlineBytes = (Afx::kMaxCommandWords - 8) * 4;
constexpr int kCornerOrder[6] = {0, 1, 2, 2, 1, 3};

uint32_t BlendWord(const uint8_t* record, int32_t kind, bool lowRez) {
    if ((EmeU32(record, kEmeRecordFlagsOffset) & EmeParticleFlag::kBlend) == 0) return kEmBlendOff;
    switch (EmeS32(record, static_cast<uint32_t>(EmeGetParticleLayout(kind).blend))) {
        case 50:
            return lowRez ? 0x06210625u : kEmBlendAlpha;
        case 162:
            return lowRez ? 0x02210225u : kEmBlendAdd;
        case 674:
            return kEmBlendSubtract;
        default:
            return kEmBlendOff;
    }
}

// Device address modes of the record's codes (1 clamp, 2 wrap, 4 mirror); 0 for another code.
uint32_t AddressMode(uint8_t code) {
    switch (code) {
        case 1:
            return 3;
        case 2:
            return 1;
        case 4:
            return 2;
        default:
            return 0;
    }
}
uint32_t FilterMode(uint8_t code) {
    return code == 1 ? kEmFilterPoint : (code == 2 ? kEmFilterLinear : 0);
}

EmVector4 Row(const EmMatrix& m, int r) {
    return {m.m[r][0], m.m[r][1], m.m[r][2], 0.0f};
}
EmVector4 Madd(const EmVector4& a, const EmVector4& b, float s) {
    return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, 1.0f};
}

}  // namespace

uint32_t EmEffectParticles::GetStride() const {
    switch (word3) {
        case 'E':
            return 24;
        case 'C':
            return 28;
        case 'G':
            return 36;
        default:
            return 16;
    }
}

int32_t EmEffectParticles::GetVertexFormat() const {
    switch (word3) {
        case 'E':
            return 4;
        case 'C':
            return 11;
        case 'G':
            return 14;
        default:
            return 1;
    }
}

void EmEffectParticles::SetupDraw(EmRenderView* view, bool lowRez) {
    EmRenderState* rs = view->GetRenderState();
    const uint32_t rf = EmeU32(record, kEmeRecordFlagsOffset);
    rs->SetBlendState(0, BlendWord(record, kind, lowRez));
    rs->SetAlphaTestEnable((rf & EmeParticleFlag::kAlphaTest) ? 1 : 0);
    rs->SetDepthState((rf & EmeParticleFlag::kDepthTest) ? 1 : 0,
                      (rf & EmeParticleFlag::kNoDepthWrite) ? 0 : 1);
    EmTextureList* textures = view->overrideTextureList;
    if ((rf & EmeParticleFlag::kTextured) == 0 || textures == nullptr) return;
    const EmeParticleLayout& L = EmeGetParticleLayout(kind);
    const int32_t count = EmeS16(record, static_cast<uint32_t>(L.samplerCount));
    for (int32_t i = 0; i < count && i < 2; ++i) {
        const uint8_t* s = record + L.samplers + i * kEmeSamplerSize;
        const uint32_t minF = FilterMode(s[2]), magF = FilterMode(s[3]);
        const uint32_t u = AddressMode(s[4]), v = AddressMode(s[5]);
        if (minF == 0 || magF == 0 || u == 0 || v == 0) return;
        rs->SetSamplerAddress(static_cast<uint32_t>(i), u, v);
        rs->SetSamplerFilter(static_cast<uint32_t>(i), minF, magF, kEmFilterLinear, 1);
        // An index beyond the list binds nothing.
        if (const EmTexture* t = textures->GetTexture(s[0]))
            t->Bind(view, static_cast<uint32_t>(i));
    }
}

void EmEffectParticles::BuildQuad(EmVector4 corners[4], uint32_t colors[4], EmVector4 normals[4],
                                  const EmEffectDrawContext& c, const EmEffectParticle& p) const {
    const EmVector4 camera = Row(c.invWv, 3);
    const EmVector4 P{p.position.x, p.position.y, p.position.z, 1.0f};
    const EmVector4 n = EmFx::Normalize3(EmFx::Sub(P, camera));
    EmVector4 Q = P;
    if (c.screenScale) {
        EmVector4 s = EmFx::Transform(P, c.wvp);
        s.x *= (s.w * c.screen[0] - 1.0f) * c.screen[3] + 1.0f;
        Q = EmFx::Transform(s, c.invWvp);
        if (Q.w != 0.0f && std::isfinite(Q.w)) Q = EmFx::Scale(Q, 1.0f / Q.w);
        Q.w = 1.0f;
    }
    const float d = EmeF32(record, static_cast<uint32_t>(EmeGetParticleLayout(kind).depthOffset));
    Q = Madd(Q, n, d);
    EmVector4 R = Row(c.invWv, 0), U = Row(c.invWv, 1);
    for (int i = 0; i < 4; ++i) colors[i] = p.color;
    switch (kind) {
        case kEmeStretched: {
            const EmVector4 v = EmFx::Normalize3({p.velocity.x, p.velocity.y, p.velocity.z, 0});
            const EmVector4 e = EmFx::Normalize3(EmFx::Cross(v, EmFx::Sub(Q, camera)));
            const EmVector4 far = Madd(Q, v, p.size4);
            const EmVector4 S = EmFx::Scale(c.heading, c.headingSpeed * p.size4);
            corners[0] = Madd(Madd(far, e, -p.height), S, 1.0f);
            corners[1] = Madd(Madd(far, e, p.height), S, 1.0f);
            corners[2] = Madd(Q, e, -p.width);
            corners[3] = Madd(Q, e, p.width);
            colors[0] = colors[1] = p.farColor;
            break;
        }
        case kEmeOriented: {
            const float local[4][2] = {{-p.width, p.height},
                                       {p.width, p.height},
                                       {-p.width, -p.height},
                                       {p.width, -p.height}};
            EmMatrix birth;
            birth.SetIdentity();
            for (int r = 0; r < 3; ++r) {
                birth.m[r][0] = p.birthRotation[r].x;
                birth.m[r][1] = p.birthRotation[r].y;
                birth.m[r][2] = p.birthRotation[r].z;
            }
            for (int i = 0; i < 4; ++i) {
                const EmVector4 o =
                    EmFx::Rotate(EmFx::Rotate({local[i][0], local[i][1], 0, 0}, p.matrix), birth);
                corners[i] = Madd(Q, o, 1.0f);
            }
            break;
        }
        default: {
            if (kind == kEmeRotating) {
                const float ca = std::cos(p.angle), sa = std::sin(p.angle);
                const EmVector4 r2 = Madd(EmFx::Scale(R, ca), U, sa);
                const EmVector4 u2 = Madd(EmFx::Scale(U, ca), R, -sa);
                R = r2;
                U = u2;
            }
            const EmVector4 F = EmFx::Scale(R, p.width), G = EmFx::Scale(U, p.height);
            const EmVector4 S = EmFx::Scale(c.heading, c.headingSpeed * p.height);
            corners[0] = Madd(Madd(Madd(Q, F, -1.0f), G, 1.0f), S, 1.0f);
            corners[1] = Madd(Madd(Madd(Q, F, 1.0f), G, 1.0f), S, 1.0f);
            corners[2] = Madd(Madd(Q, F, -1.0f), G, -1.0f);
            corners[3] = Madd(Madd(Q, F, 1.0f), G, -1.0f);
            break;
        }
    }
    if (normals != nullptr) {
        const float k = EmeF32(record, static_cast<uint32_t>(EmeGetParticleLayout(kind).bend));
        const EmVector4 toCamera = EmFx::Scale(EmFx::Normalize3(Row(c.invWv, 2)), -1.0f);
        const EmVector4 centre = EmFx::Scale(
            EmFx::Add(EmFx::Add(corners[0], corners[1]), EmFx::Add(corners[2], corners[3])), 0.25f);
        for (int i = 0; i < 4; ++i) {
            EmVector4 o = EmFx::Normalize3(EmFx::Sub(corners[i], centre));
            o = Madd(toCamera, o, k);
            normals[i] = EmFx::Normalize3({o.x, o.y, o.z, 0.0f});
        }
    }
}

EmEffectParticle* EmEffectParticles::WriteVertices(uint8_t* out, EmEffectParticle* p,
                                                   uint32_t count,
                                                   const EmEffectDrawContext& context,
                                                   bool filtered) {
    const bool lit = word3 == 'C' || word3 == 'G';
    const bool textured = word3 == 'E' || word3 == 'G';
    const uint32_t stride = GetStride();
    const EmEffectDrawSettings& st = context.settings;
    for (uint32_t n = 0; n < count && p != nullptr; ++n, p = p->next) {
        EmVector4 corners[4], normals[4];
        uint32_t colors[4];
        BuildQuad(corners, colors, lit ? normals : nullptr, context, *p);
        if (filtered) {
            if (st.flags & EmDrawSetting::kShrink) {
                const EmVector4 centre = EmFx::Scale(
                    EmFx::Add(EmFx::Add(corners[0], corners[1]), EmFx::Add(corners[2], corners[3])),
                    0.25f);
                for (EmVector4& k : corners) k = Madd(k, EmFx::Sub(centre, k), 1.0f - st.shrink);
            }
            if (st.flags & EmDrawSetting::kOverride) {
                for (uint32_t& k : colors) k = st.overrideColor;
            } else if (st.flags & EmDrawSetting::kDebugColors) {
                for (uint32_t& k : colors) k = st.debugColors[kind - kEmeBillboard];
            }
        }
        const float uv[4][2] = {{p->rect[0], p->rect[1]},
                                {p->rect[2], p->rect[1]},
                                {p->rect[0], p->rect[3]},
                                {p->rect[2], p->rect[3]}};
        // The four corners once in the layout, then the six vertices copied from them.
        float v[4][9];
        for (int corner = 0; corner < 4; ++corner) {
            float* f = v[corner];
            int w = 0;
            f[w++] = corners[corner].x;
            f[w++] = corners[corner].y;
            f[w++] = corners[corner].z;
            if (lit) {
                f[w++] = normals[corner].x;
                f[w++] = normals[corner].y;
                f[w++] = normals[corner].z;
            }
            std::memcpy(&f[w++], &colors[corner], 4);
            if (textured) {
                f[w++] = uv[corner][0];
                f[w++] = uv[corner][1];
            }
        }
        for (int corner : kCornerOrder) {
            std::memcpy(out, v[corner], stride);
            out += stride;
        }
    }
    return p;
}

void EmEffectParticles::Draw(EmEffectDrawContext& context) {
    EmRenderView* view = context.view;
    if (view != nullptr && !IsFinished() && live.count > 0) {
        SetupDraw(view, context.lowRez);
        EmRenderState* rs = view->GetRenderState();
        const uint32_t stride = GetStride();
        const uint32_t perBlock = kInlineBytes / (6 * stride);
        EmEffectParticle* p = live.head;
        for (uint32_t left = live.count; left > 0 && p != nullptr;) {
            const uint32_t n = left < perBlock ? left : perBlock;
            auto* out = static_cast<uint8_t*>(rs->AllocCommandData(n * 6 * stride, 16));
            if (out == nullptr) break;
            p = WriteVertices(out, p, n, context, false);
            EmVertexFormatTable::GetInstance()->Apply(view, GetVertexFormat());
            rs->DrawPrimitiveUP(kTriangleList, 2 * n, out, stride);
            left -= n;
        }
    }
    EmEffectNode::Draw(context);
}

void EmEffectParticles::DrawFiltered(EmEffectDrawContext& context) {
    EmRenderView* view = context.view;
    const EmEffectDrawSettings& st = context.settings;
    const uint32_t kindBit = 1u << (kind - kEmeBillboard);
    if (view != nullptr && !IsFinished() && (st.kindMask & kindBit) != 0) {
        EmRenderState* rs = view->GetRenderState();
        SetupDraw(view, context.lowRez);
        if ((st.flags & EmDrawSetting::kKeepBlend) == 0) rs->SetBlendState(0, kEmBlendOff);
        if ((st.flags & EmDrawSetting::kKeepTextures) == 0) {
            rs->SetTexture(0, nullptr);
            rs->SetTexture(1, nullptr);
        }
        const uint32_t stride = GetStride();
        const uint32_t perBlock = kInlineBytes / (6 * stride);
        if ((st.flags & EmDrawSetting::kParticles) && live.count > 0) {
            EmEffectParticle* p = live.head;
            for (uint32_t left = live.count; left > 0 && p != nullptr;) {
                const uint32_t n = left < perBlock ? left : perBlock;
                auto* out = static_cast<uint8_t*>(rs->AllocCommandData(n * 6 * stride, 16));
                if (out == nullptr) break;
                p = WriteVertices(out, p, n, context, true);
                EmVertexFormatTable::GetInstance()->Apply(view, GetVertexFormat());
                rs->DrawPrimitiveUP(kTriangleList, 2 * n, out, stride);
                left -= n;
            }
        }
        if ((st.flags & EmDrawSetting::kOutlines) && live.count > 0) {
            rs->PushSortKey();
            rs->SetSortLayer(3);
            rs->SetSortGroup(rs->GetPassGroup(0));
            rs->SetSortSubGroup(kDebugSubGroup);
            rs->SetSortOrder(0);
            rs->ApplySortKey();
            rs->SetBlendState(0, kEmBlendOff);
            rs->SetAlphaTestEnable(0);
            rs->SetDepthState(0, 0);
            EmDrawSetWorld(view, 1, nullptr);
            if (const EmShaderProgram* program =
                    EmShaderTable::GetInstance()->GetProgram(kDebugLinesProgram))
                program->Apply(view);
            const uint32_t linePerBlock = kInlineBytes / (8 * sizeof(EmColorVertex));
            EmEffectParticle* p = live.head;
            for (uint32_t left = live.count; left > 0 && p != nullptr;) {
                const uint32_t n = left < linePerBlock ? left : linePerBlock;
                auto* out = static_cast<EmColorVertex*>(
                    rs->AllocCommandData(n * 8 * static_cast<uint32_t>(sizeof(EmColorVertex)), 16));
                if (out == nullptr) break;
                for (uint32_t i = 0; i < n && p != nullptr; ++i, p = p->next) {
                    EmVector4 corners[4];
                    uint32_t colors[4];
                    BuildQuad(corners, colors, nullptr, context, *p);
                    uint32_t color = colors[0];
                    if (st.flags & EmDrawSetting::kOverride)
                        color = st.overrideColor;
                    else if (st.flags & EmDrawSetting::kDebugColors)
                        color = st.debugColors[kind - kEmeBillboard];
                    const int edges[8] = {0, 1, 1, 3, 3, 2, 2, 0};
                    for (int e = 0; e < 8; ++e)
                        out[i * 8 + e] = {corners[edges[e]].x, corners[edges[e]].y,
                                          corners[edges[e]].z, color};
                }
                EmVertexFormatTable::GetInstance()->Apply(view, 1);
                rs->DrawPrimitiveUP(kLineList, 4 * n, out, sizeof(EmColorVertex));
                left -= n;
            }
            rs->PopSortKey();
            rs->ApplySortKey();
        }
    }
    EmEffectNode::DrawFiltered(context);
}

}  // namespace Prelk::Eva
