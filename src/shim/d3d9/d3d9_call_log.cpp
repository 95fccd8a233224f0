// Text form of the graphics-device stand-in's call log.
#include "shim/d3d9/d3d9_call_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Prelk::D3D9 {

namespace {

// Turns recorded device calls into one line of text each. DecodeCallLog walks the log in order and
// hands each record to DecodeCall, which picks a layout by the kind of call and builds the line
// from the record's argument words, object references and extra data. Those words are plain 32-bit
// values, so the layout decides whether one is shown as an unsigned or signed number, hex, a float
// or a name. The small helpers do that formatting, and the name functions answer null for values
// they do not know.
std::string Num(uint32_t v) {
    return std::to_string(v);
}

// Takes the float's bit pattern, not a number to convert: 0x3F800000 gives "1" and 0x3F000000
// gives "0.5". The %g form keeps six significant digits, so the text may not give back the exact
// value.
std::string Flt(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
    return buf;
}

// One declaration element as the device logs it (offset | usage index << 12 | usage << 16 |
// type << 24): "TEXCOORD1:FLOAT2@20".
std::string DeclElementText(uint32_t word) {
    static constexpr const char* kUsages[14] = {
        "POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL",    "PSIZE", "TEXCOORD", "TANGENT",
        "BINORMAL", "TESSFACTOR",  "POSITIONT",    "COLOR",     "FOG",   "DEPTH",    "SAMPLE"};
    static constexpr const char* kTypes[6] = {"FLOAT1", "FLOAT2", "FLOAT3",
                                              "FLOAT4", "D3DCOLOR", "UBYTE4"};
    // Shifts bind tighter than the mask. For 0x01051014 the usage is 5 (TEXCOORD), the type 1
    // (FLOAT2), the index 1 and the offset 0x14, which gives "TEXCOORD1:FLOAT2@20".
    const uint32_t usage = word >> 16 & 0xFF, type = word >> 24, index = word >> 12 & 0xF;
    // A usage beyond the table keeps its number, so 20 prints as "USAGE20"; types do the same
    // below.
    std::string s = usage < 14 ? kUsages[usage] : "USAGE" + std::to_string(usage);
    // Index 0 is left out, so the first set of texture coordinates reads "TEXCOORD", not
    // "TEXCOORD0".
    if (index != 0) s += std::to_string(index);
    s += ":";
    s += type < 6 ? kTypes[type] : "TYPE" + std::to_string(type);
    return s + "@" + std::to_string(word & 0xFFF);
}

// Pads to eight digits so that flags and colours line up: 255 gives "000000ff".
std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// "(a,b,c,d) (e,f,g,h)" for float vectors.
std::string Vectors(const std::vector<uint32_t>& data, size_t first, size_t count) {
    std::string s;
    for (size_t v = 0; v < count; ++v) {
        if (v) s += ' ';
        s += '(';
        for (size_t c = 0; c < 4; ++c) {
            if (c) s += ',';
            // Four words make one vector, so vector 1 starts at first + 4. Words past the end of
            // the data print as "?": six words read as two vectors end in "(e,f,?,?)".
            const size_t i = first + v * 4 + c;
            s += i < data.size() ? Flt(data[i]) : "?";
        }
        s += ')';
    }
    return s;
}

// Prints single words, as floats or unsigned numbers. Unlike Vectors, it stops where the data ends
// and leaves no mark for what is absent.
std::string Words(const std::vector<uint32_t>& data, size_t first, size_t count, bool floats) {
    std::string s;
    for (size_t i = first; i < first + count && i < data.size(); ++i) {
        if (i != first) s += ' ';
        s += floats ? Flt(data[i]) : Num(data[i]);
    }
    return s;
}

// Reads four signed words at pos and moves pos past them, so the next rectangle continues from
// there. An absent rectangle takes no words and leaves pos alone.
std::string RectText(const std::vector<uint32_t>& data, size_t& pos, bool present) {
    if (!present) return "null";
    std::string s = "(";
    for (int i = 0; i < 4; ++i) {
        if (i) s += ',';
        s += pos < data.size() ? std::to_string(static_cast<int32_t>(data[pos])) : "?";
        ++pos;
    }
    return s + ")";
}

}  // namespace

bool CallLogRequested() {
    const char* value = std::getenv("PRELK_CALL_LOG");
    // Only the exact text "1" turns the log on; an unset variable, "0" or "true" does not.
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// Joins a prefix for the kind with the object's serial, such as "tex12", so that one object can be
// followed through the log. A reference of kind None has no serial to show and reads "null".
std::string ObjectName(ObjectRef ref) {
    // Remains in use only for a kind that matches no case below.
    const char* prefix = "obj";
    switch (ref.kind) {
        case ObjectKind::None:
            return "null";
        case ObjectKind::Surface:
            prefix = "surf";
            break;
        case ObjectKind::Texture:
            prefix = "tex";
            break;
        case ObjectKind::CubeTexture:
            prefix = "cube";
            break;
        case ObjectKind::VertexBuffer:
            prefix = "vb";
            break;
        case ObjectKind::IndexBuffer:
            prefix = "ib";
            break;
        case ObjectKind::VertexDeclaration:
            prefix = "decl";
            break;
        case ObjectKind::VertexShader:
            prefix = "vs";
            break;
        case ObjectKind::PixelShader:
            prefix = "ps";
            break;
        case ObjectKind::Direct3D:
            prefix = "d3d";
            break;
        case ObjectKind::Device:
            prefix = "device";
            break;
    }
    return prefix + std::to_string(ref.serial);
}

// The result is a string literal, so it needs no freeing and stays valid. Callers must be ready
// for null, which DecodeCall replaces with the number.
const char* RenderStateName(uint32_t state) {
    switch (state) {
        case kRsZEnable:
            return "ZENABLE";
        case kRsFillMode:
            return "FILLMODE";
        case kRsZWriteEnable:
            return "ZWRITEENABLE";
        case kRsAlphaTestEnable:
            return "ALPHATESTENABLE";
        case kRsSrcBlend:
            return "SRCBLEND";
        case kRsDestBlend:
            return "DESTBLEND";
        case kRsCullMode:
            return "CULLMODE";
        case kRsZFunc:
            return "ZFUNC";
        case kRsAlphaRef:
            return "ALPHAREF";
        case kRsAlphaFunc:
            return "ALPHAFUNC";
        case kRsAlphaBlendEnable:
            return "ALPHABLENDENABLE";
        case kRsStencilEnable:
            return "STENCILENABLE";
        case kRsStencilFail:
            return "STENCILFAIL";
        case kRsStencilZFail:
            return "STENCILZFAIL";
        case kRsStencilPass:
            return "STENCILPASS";
        case kRsStencilFunc:
            return "STENCILFUNC";
        case kRsStencilRef:
            return "STENCILREF";
        case kRsStencilMask:
            return "STENCILMASK";
        case kRsStencilWriteMask:
            return "STENCILWRITEMASK";
        case kRsClipPlaneEnable:
            return "CLIPPLANEENABLE";
        case kRsColorWriteEnable:
            return "COLORWRITEENABLE";
        case kRsBlendOp:
            return "BLENDOP";
        case kRsSlopeScaleDepthBias:
            return "SLOPESCALEDEPTHBIAS";
        case kRsAdaptiveTessY:
            return "ADAPTIVETESS_Y";
        case kRsColorWriteEnable1:
            return "COLORWRITEENABLE1";
        case kRsColorWriteEnable2:
            return "COLORWRITEENABLE2";
        case kRsColorWriteEnable3:
            return "COLORWRITEENABLE3";
        case kRsDepthBias:
            return "DEPTHBIAS";
        case kRsSeparateAlphaBlendEnable:
            return "SEPARATEALPHABLENDENABLE";
        case kRsSrcBlendAlpha:
            return "SRCBLENDALPHA";
        case kRsDestBlendAlpha:
            return "DESTBLENDALPHA";
        case kRsBlendOpAlpha:
            return "BLENDOPALPHA";
        default:
            return nullptr;
    }
}

// Same contract as RenderStateName: a literal, or null for a state without a name here.
const char* SamplerStateName(uint32_t state) {
    switch (state) {
        case kSampAddressU:
            return "ADDRESSU";
        case kSampAddressV:
            return "ADDRESSV";
        case kSampAddressW:
            return "ADDRESSW";
        case kSampBorderColor:
            return "BORDERCOLOR";
        case kSampMagFilter:
            return "MAGFILTER";
        case kSampMinFilter:
            return "MINFILTER";
        case kSampMipFilter:
            return "MIPFILTER";
        case kSampMipMapLodBias:
            return "MIPMAPLODBIAS";
        case kSampMaxMipLevel:
            return "MAXMIPLEVEL";
        case kSampMaxAnisotropy:
            return "MAXANISOTROPY";
        default:
            return nullptr;
    }
}

// Also null for an unknown type, so a draw with a bad primitive type can still be logged.
const char* PrimitiveTypeName(uint32_t type) {
    switch (type) {
        case kPrimPointList:
            return "POINTLIST";
        case kPrimLineList:
            return "LINELIST";
        case kPrimLineStrip:
            return "LINESTRIP";
        case kPrimTriangleList:
            return "TRIANGLELIST";
        case kPrimTriangleStrip:
            return "TRIANGLESTRIP";
        case kPrimTriangleFan:
            return "TRIANGLEFAN";
        default:
            return nullptr;
    }
}

// The meaning of args, objects and data depends wholly on the call, so each case must agree with
// the order in which the device recorded them. A change to what is recorded for a call needs the
// same change here.
std::string DecodeCall(const CallRecord& r) {
    const uint32_t* a = r.args;
    // A null name becomes "#" and the number: an unnamed state 999 reads "#999".
    auto named = [](const char* name, uint32_t v) {
        return name ? std::string(name) : "#" + Num(v);
    };
    auto obj = [&](int i) { return ObjectName(r.objects[i]); };
    std::string s;
    switch (r.call) {
        case Call::SetRenderState:
            s = "SetRenderState " + named(RenderStateName(a[0]), a[0]) + " " + Num(a[1]);
            break;
        case Call::SetSamplerState:
            s = "SetSamplerState " + Num(a[0]) + " " + named(SamplerStateName(a[1]), a[1]) + " " +
                Num(a[2]);
            break;
        case Call::SetTexture:
            s = "SetTexture " + Num(a[0]) + " " + obj(0);
            break;
        case Call::SetVertexShader:
            s = "SetVertexShader " + obj(0);
            break;
        case Call::SetPixelShader:
            s = "SetPixelShader " + obj(0);
            break;
        case Call::SetVertexDeclaration:
            s = "SetVertexDeclaration " + obj(0);
            break;
        case Call::SetStreamSource:
            s = "SetStreamSource " + Num(a[0]) + " " + obj(0) + " " + Num(a[1]) + " " + Num(a[2]);
            break;
        case Call::SetIndices:
            s = "SetIndices " + obj(0);
            break;
        // a[1] counts vectors of four floats, so a[1] = 2 reads eight words. The values are left
        // out when the record holds no data.
        case Call::SetVertexShaderConstantF:
        case Call::SetPixelShaderConstantF:
            s = std::string(r.call == Call::SetVertexShaderConstantF ? "SetVertexShaderConstantF "
                                                                     : "SetPixelShaderConstantF ") +
                Num(a[0]) + " " + Num(a[1]);
            if (!r.data.empty()) s += " " + Vectors(r.data, 0, a[1]);
            break;
        // Here each register takes one word, so a[1] is the number of words itself, printed as
        // integers.
        case Call::SetVertexShaderConstantB:
        case Call::SetPixelShaderConstantB:
            s = std::string(r.call == Call::SetVertexShaderConstantB ? "SetVertexShaderConstantB "
                                                                     : "SetPixelShaderConstantB ") +
                Num(a[0]) + " " + Num(a[1]);
            if (!r.data.empty()) s += " " + Words(r.data, 0, a[1], false);
            break;
        case Call::DrawPrimitive:
            s = "DrawPrimitive " + named(PrimitiveTypeName(a[0]), a[0]) + " " + Num(a[1]) + " " +
                Num(a[2]);
            break;
        case Call::DrawIndexedPrimitive:
            // The base vertex may be negative, so a[1] is cast back to signed: 0xFFFFFFFC reads as
            // -4, not 4294967292.
            s = "DrawIndexedPrimitive " + named(PrimitiveTypeName(a[0]), a[0]) + " " +
                std::to_string(static_cast<int32_t>(a[1])) + " " + Num(a[2]) + " " + Num(a[3]) +
                " " + Num(a[4]) + " " + Num(a[5]);
            break;
        case Call::DrawPrimitiveUP:
            s = "DrawPrimitiveUP " + named(PrimitiveTypeName(a[0]), a[0]) + " " + Num(a[1]) + " " +
                Num(a[2]);
            // Every word is shown as a float, so a packed colour among the vertices appears as
            // whatever number its bits form.
            if (!r.data.empty()) s += " [" + Words(r.data, 0, r.data.size(), true) + "]";
            break;
        case Call::DrawIndexedPrimitiveUP:
            // Any index format other than kFmtIndex32 is shown as INDEX16.
            s = "DrawIndexedPrimitiveUP " + named(PrimitiveTypeName(a[0]), a[0]) + " " + Num(a[1]) +
                " " + Num(a[2]) + " " + Num(a[3]) +
                (a[4] == kFmtIndex32 ? " INDEX32 " : " INDEX16 ") + Num(a[5]);
            if (!r.data.empty()) {
                // a[6] splits the data: that many words of indices come first, and the rest are
                // vertices. With 15 words and a[6] = 3, three integers go in braces and twelve
                // floats in brackets.
                s += " {" + Words(r.data, 0, a[6], false) + "}";
                s += " [" + Words(r.data, a[6], r.data.size() - a[6], true) + "]";
            }
            break;
        case Call::Clear:
            // The colour a[2] is hex so that its channels can be read off, and the depth a[3]
            // holds float bits.
            s = "Clear " + Num(a[0]) + " " + Num(a[1]) + " " + Hex(a[2]) + " " + Flt(a[3]) + " " +
                Num(a[4]);
            break;
        case Call::SetViewport:
            // The first four words are integers for position and size; the last two are float bits
            // for the depth range.
            s = "SetViewport " + Num(a[0]) + " " + Num(a[1]) + " " + Num(a[2]) + " " + Num(a[3]) +
                " " + Flt(a[4]) + " " + Flt(a[5]);
            break;
        case Call::StretchRect: {
            // Both rectangles share one run of data, source first. When only the destination is
            // present, its four words start at 0.
            size_t pos = 0;
            // The two reads stand in separate statements because each moves pos; inside one long
            // expression their order would not be fixed.
            std::string src = RectText(r.data, pos, a[1] != 0);
            std::string dst = RectText(r.data, pos, a[2] != 0);
            s = "StretchRect " + obj(0) + " " + src + " " + obj(1) + " " + dst + " " + Num(a[0]);
            break;
        }
        case Call::SetRenderTarget:
            s = "SetRenderTarget " + Num(a[0]) + " " + obj(0);
            break;
        case Call::SetDepthStencilSurface:
            s = "SetDepthStencilSurface " + obj(0);
            break;
        case Call::SetClipPlane:
            // A plane is exactly one vector. With no data recorded it would print as "(?,?,?,?)".
            s = "SetClipPlane " + Num(a[0]) + " " + Vectors(r.data, 0, 1);
            break;
        case Call::BeginScene:
            s = "BeginScene";
            break;
        case Call::EndScene:
            s = "EndScene";
            break;
        case Call::Present:
            s = "Present";
            break;
        case Call::Reset:
            // Any nonzero a[2] means windowed. The interval is hex, as it may be a flag value
            // rather than a count.
            s = "Reset " + Num(a[0]) + "x" + Num(a[1]) + (a[2] ? " windowed" : " fullscreen") +
                " ms " + Num(a[3]) + " q " + Num(a[4]) + " interval " + Hex(a[5]);
            break;
        case Call::CreateTexture:
            // The new object's name comes first, which ties later lines that mention it to its
            // size and format. Format, usage and pool stay plain numbers.
            s = "CreateTexture " + obj(0) + " " + Num(a[0]) + "x" + Num(a[1]) + " levels " +
                Num(a[2]) + " usage " + Num(a[3]) + " format " + Num(a[4]) + " pool " + Num(a[5]);
            break;
        case Call::CreateCubeTexture:
            s = "CreateCubeTexture " + obj(0) + " " + Num(a[0]) + " levels " + Num(a[1]) +
                " usage " + Num(a[2]) + " format " + Num(a[3]) + " pool " + Num(a[4]);
            break;
        // Both buffer kinds are recorded with the same arguments, so only the leading word
        // differs.
        case Call::CreateVertexBuffer:
        case Call::CreateIndexBuffer:
            s = std::string(r.call == Call::CreateVertexBuffer ? "CreateVertexBuffer "
                                                               : "CreateIndexBuffer ") +
                obj(0) + " " + Num(a[0]) + " usage " + Num(a[1]) + " format " + Num(a[2]) +
                " pool " + Num(a[3]);
            break;
        case Call::CreateRenderTarget:
        case Call::CreateDepthStencilSurface:
            s = std::string(r.call == Call::CreateRenderTarget ? "CreateRenderTarget "
                                                               : "CreateDepthStencilSurface ") +
                obj(0) + " " + Num(a[0]) + "x" + Num(a[1]) + " format " + Num(a[2]) + " ms " +
                Num(a[3]) + " q " + Num(a[4]);
            break;
        case Call::CreateVertexDeclaration:
            s = "CreateVertexDeclaration " + obj(0) + " " + Num(a[0]);
            // Each data word is one packed element, so the line spells out the whole vertex
            // layout.
            for (uint32_t word : r.data) s += " " + DeclElementText(word);
            break;
        case Call::CreateVertexShader:
            s = "CreateVertexShader " + obj(0) + " " + Num(a[0]);
            break;
        case Call::CreatePixelShader:
            s = "CreatePixelShader " + obj(0) + " " + Num(a[0]);
            break;
    }
    // Success adds nothing, so a line with "->" marks a call that did not return kOk. The cast
    // shows the result's raw bits as eight hex digits.
    if (r.result != kOk) s += " -> " + Hex(static_cast<uint32_t>(r.result));
    return s;
}

// Gives one line per record in the same order, so line i describes record i.
std::vector<std::string> DecodeCallLog(const CallLog& log) {
    std::vector<std::string> lines;
    lines.reserve(log.Records().size());
    for (const CallRecord& r : log.Records()) lines.push_back(DecodeCall(r));
    return lines;
}

}  // namespace Prelk::D3D9
