// The render-command buffer: the arena that holds one frame's command words and command-list
// entries, and the writer that appends commands to it. The word format is the contract between
// every writer and the executor: header = size | opcode << 16, end word 0x00010000, operands as
// listed per opcode. Operands that name an object hold a 1-based index into the arena's object
// table (0 = null), so every command keeps its word count on a 64-bit host.
#pragma once

#include <cstdint>

namespace Prelk::D3D9 {
class Surface;
class Texture;
class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;
class VertexShader;
class PixelShader;
}  // namespace Prelk::D3D9

namespace Prelk::Afx {

class Resource;

namespace CommandOp {
enum : uint32_t {
    kNop = 0,
    kEnd = 1,
    kInline = 2,
    kCallback = 3,
    kSetRenderTarget = 4,
    kSetDepthStencil = 5,
    kMarker = 6,
    kRestoreBackBuffer = 7,
    kClear = 8,
    kSetViewport = 9,
    kColorWriteEnable = 10,
    kZEnable = 11,
    kZWriteEnable = 12,
    kZFunc = 13,
    kAlphaTestEnable = 14,
    kAlphaFunc = 15,
    kStencilEnable = 16,
    kStencilFunc = 17,
    kStencilWriteMask = 18,
    kStencilOp = 19,
    kFillMode = 20,
    kCullMode = 21,
    kDepthBias = 22,
    kBlendState = 23,
    kSamplerParam = 24,
    kSamplerAddress = 25,
    kSamplerFilter = 26,
    kSamplerMaxAnisotropy = 27,
    kAlphaToCoverage = 28,
    kDrawPrimitive = 29,
    kDrawIndexedPrimitive = 30,
    kDrawPrimitiveUP = 31,
    kDrawIndexedPrimitiveUP = 32,
    kSetStreamSource = 33,
    kSetIndices = 34,
    kSetVertexDeclaration = 35,
    kSetVertexShader = 36,
    kSetPixelShader = 37,
    kVertexShaderConstantF = 38,
    kVertexShaderConstantB = 39,
    kPixelShaderConstantF = 40,
    kPixelShaderConstantB = 41,
    kSetTexture = 42,
    kClipPlaneEnable = 43,
    kClipPlane = 44,
    kStretchRect = 48,
    kSetRenderTargetSurface = 61,
    kSetDepthStencilSurface = 62,
    kSetStreamSourceBuffer = 63,
    kSetIndexBuffer = 64,
    kSetVertexDeclarationObject = 65,
    kSetVertexShaderObject = 66,
    kSetPixelShaderObject = 67,
    kSetTextureObject = 68,
    kCount = 69,
};
}  // namespace CommandOp

constexpr uint32_t kCommandEndWord = 0x00010000u;
constexpr uint32_t kMaxCommandWords = 0xFFFFu;  // the 16-bit size field
constexpr uint32_t kCommandCallbackCount = 16;
constexpr uint32_t kCommandTargetCount = 4;    // render targets, colour-write targets, blend slots
constexpr uint32_t kCommandSamplerCount = 16;  // samplers and texture stages
constexpr uint32_t kBlendOff = 0x01220122u;    // ONE, ADD, ZERO for colour and alpha

constexpr uint32_t CommandHeader(uint32_t opcode, uint32_t size) {
    return size | opcode << 16;
}
constexpr uint32_t CommandOpcode(uint32_t header) {
    return header >> 16;
}
constexpr uint32_t CommandSize(uint32_t header) {
    return header & 0xFFFFu;
}

// Word indices of the object operands of an opcode, as a bit mask (bit i = word i).
uint32_t CommandObjectOperands(uint32_t opcode);

struct CommandListEntry {
    uint32_t wordOffset;  // first command of the list, in words from the start of the arena
    uint32_t sortKey;
};
static_assert(sizeof(CommandListEntry) == 8);

struct CommandRect {
    int32_t left, top, right, bottom;
};
static_assert(sizeof(CommandRect) == 16);

class CommandArena {
public:
    CommandArena() = default;
    ~CommandArena() { Free(); }
    CommandArena(const CommandArena&) = delete;
    CommandArena& operator=(const CommandArena&) = delete;

    // words and entries are capacities; -3 for zero entries, -6 when the block cannot be had.
    int Init(uint32_t words, uint32_t entries);
    void Free();
    // Empties the arena (block kept). References held by unplayed commands are not dropped here:
    // the device releases a frame's lists before it resets the arena.
    void Reset();

    uint32_t GetWordCount() const { return static_cast<uint32_t>(write_ - block_); }
    uint32_t GetListCount() const { return static_cast<uint32_t>(listWrite_ - listStart_); }
    uint32_t GetObjectCount() const { return objectCount_; }
    uint32_t* GetWords() const { return block_; }
    uint32_t* GetWritePointer() const { return write_; }
    CommandListEntry* GetListBegin() const { return listStart_; }
    CommandListEntry* GetListEnd() const { return listWrite_; }
    uint32_t GetWordCapacity() const { return commandAreaSize_ / 4; }
    uint32_t GetListCapacity() const { return listTableSize_ / 8; }
    uint32_t GetObjectCapacity() const { return objectCapacity_; }

    uint32_t Advance(uint32_t n);
    uint32_t AdvanceLists(uint32_t n);
    void AlignWrite(uint32_t align);
    void BeginList(uint32_t key);
    void EndList();
    void* AllocInline(uint32_t bytes, uint32_t align);
    // Appends another arena's lists (object table remapped). False when the other arena is
    // refused (it does not fit, or it still has a list open): nothing is copied, the frame is
    // flagged, and the references its lists hold stay with it for the caller to release.
    bool Append(const CommandArena& other);
    // Stable ascending sort of the list entries by key.
    void Sort();

    // The object an operand names; null for 0 or an index outside the table.
    const void* GetObject(uint32_t index) const {
        return index != 0 && index <= objectCount_ ? objects_[index - 1] : nullptr;
    }

    // ---- capacity guard used by the writers ----
    // Room for one command of `words` words naming up to `objects` objects, with a word kept for
    // the end word of the open list. Null when it does not fit or is too large: the command is
    // dropped, counted, and reported once per frame.
    uint32_t* ReserveCommand(uint32_t words, uint32_t objects);
    // Stores an object for the command just reserved; 0 for null.
    uint32_t PutObject(const void* object);
    // Counts a command refused for a bad argument (index out of range, data outside the stream).
    void RefuseCommand(const char* why);
    // Sets aside room for the data of a float-constant command whose header was just written.
    void ExpectConstantData(uint32_t* data, uint32_t vectors);
    uint32_t TakeConstantData(uint32_t vectors, uint32_t** out);
    bool Contains(const void* p, uint64_t bytes) const;
    // Gives back what was reserved since p (a command that could not be completed).
    void Rewind(uint32_t* p, uint32_t objectCount);

    // Whether commands are taken now (a list is open and was not dropped).
    bool IsListOpen() const { return listOpen_; }
    bool IsOverflowed() const { return dropped_ != 0; }
    uint32_t GetDroppedCount() const { return dropped_; }
    uint32_t GetRefusedCount() const { return refused_; }

private:
    void FinishConstantData();
    void Report(const char* what);

    uint32_t commandAreaSize_ = 0;
    uint32_t listTableSize_ = 0;
    uint32_t* block_ = nullptr;
    uint32_t* write_ = nullptr;
    CommandListEntry* listStart_ = nullptr;
    CommandListEntry* listWrite_ = nullptr;
    const void** objects_ = nullptr;
    uint32_t objectCount_ = 0;
    uint32_t objectCapacity_ = 0;
    uint32_t dropped_ = 0;
    uint32_t refused_ = 0;
    bool reported_ = false;
    bool listOpen_ = false;      // commands are taken only inside a list, so discarding the
                                 // lists always reaches every reference they hold
    bool droppingList_ = false;  // the open list could not be opened: its commands go too
    uint32_t* constantData_ = nullptr;
    uint32_t constantVectors_ = 0;
};

class CommandBuffer {
public:
    CommandBuffer() = default;
    virtual ~CommandBuffer();
    CommandBuffer(const CommandBuffer&) = delete;
    CommandBuffer& operator=(const CommandBuffer&) = delete;

    int Init();
    void Term();
    void SetArena(CommandArena* arena) { arena_ = arena; }
    void DetachArena() { arena_ = nullptr; }
    CommandArena* GetArena() const { return arena_; }

    int Begin(uint32_t key);
    int End();
    void Restart();
    void SetSortKey(uint32_t key) { *key_ = key; }
    uint32_t GetSortKey() const { return key_ ? *key_ : 0; }
    void SetSortKeyBits29(uint32_t v) { *key_ = (*key_ & 0x1FFFFFFFu) | v << 29; }
    void SetSortKeyBits24(uint32_t v) { *key_ = (*key_ & ~0x1F000000u) | (v & 0x1Fu) << 24; }
    void SetSortKeyBits20(uint32_t v) { *key_ = (*key_ & ~0x00F00000u) | (v & 0xFu) << 20; }
    void SetSortKeyBits0(uint32_t v) { *key_ = (*key_ & ~0x000FFFFFu) | (v & 0xFFFFFu); }

    void* AllocInline(uint32_t bytes, uint32_t align);
    void* AddCallback(uint32_t index, uint32_t bytes);
    int32_t GetWordOffset(const void* p) const;

    void SetRenderTarget(uint32_t index, Resource* surface);
    void SetDepthStencil(Resource* surface);
    void AddMarker();
    void RestoreBackBuffer();
    void Clear(uint32_t flags, const float rgba[4], float z, uint32_t stencil);
    void ClearARGB(uint32_t flags, uint32_t argb, float z, uint32_t stencil);
    void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float minZ,
                     float maxZ);
    void SetColorWriteEnable(uint32_t mask, uint32_t index);
    void SetZEnable(uint32_t value);
    void SetZWriteEnable(uint32_t value);
    void SetZFunc(uint32_t value);
    void SetAlphaTestEnable(uint32_t value);
    void SetAlphaFunc(uint32_t func, uint32_t ref);
    void SetStencilEnable(uint32_t value);
    void SetStencilFunc(uint32_t func, uint32_t ref, uint32_t mask);
    void SetStencilWriteMask(uint32_t value);
    void SetStencilOp(uint32_t fail, uint32_t zfail, uint32_t pass);
    void SetFillMode(uint32_t value);
    void SetCullMode(uint32_t value);
    void SetDepthBias(float bias, float slope);
    void SetBlendState(uint32_t slot, uint32_t packed);
    // which: 0 border colour, 1 mip LOD bias, 3 max mip level.
    void SetSamplerParam(uint32_t sampler, uint32_t which, uint32_t value);
    void SetSamplerAddress(uint32_t sampler, uint32_t packed);
    void SetSamplerFilter(uint32_t sampler, uint32_t packed);
    void SetSamplerMaxAnisotropy(uint32_t sampler, uint32_t value);
    void SetAlphaToCoverage(uint32_t enable);

    void DrawPrimitive(uint32_t type, uint32_t count, uint32_t start);
    // The same command with the platform's argument order.
    void DrawPrimitiveD3DOrder(uint32_t type, uint32_t start, uint32_t count);
    void DrawIndexedPrimitive(uint32_t type, uint32_t count, uint32_t baseVertex,
                              uint32_t vertexCount, uint32_t startIndex);
    void DrawIndexedPrimitiveD3DOrder(uint32_t type, uint32_t baseVertex, uint32_t minIndex,
                                      uint32_t vertexCount, uint32_t startIndex, uint32_t count);
    // vertexData (and indexData) must already lie in this arena's stream.
    void DrawPrimitiveUP(uint32_t type, uint32_t count, const void* vertexData, uint32_t stride);
    void DrawPrimitiveUPInline(uint32_t type, uint32_t count, const void* vertexData,
                               uint32_t stride);
    void DrawIndexedPrimitiveUP(uint32_t type, uint32_t count, const void* vertexData,
                                uint32_t stride, uint32_t vertexCount, const void* indexData);
    void DrawIndexedPrimitiveUPInline(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                      uint32_t count, const void* indexData, uint32_t indexFormat,
                                      const void* vertexData, uint32_t stride);

    void SetStreamSource(Resource* buffer, uint32_t offset, uint32_t stride);
    void SetIndices(Resource* buffer);
    void SetVertexDeclaration(Resource* decl);
    void SetVertexShader(Resource* shader);
    void SetPixelShader(Resource* shader);
    void SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count);
    void SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);
    void SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count);
    void SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);
    // Writes the header of a float-constant command; the caller copies the vectors with
    // WriteConstantData. Returns the vector count (0 when the command was dropped).
    uint32_t BeginVertexShaderConstantF(uint32_t start, uint32_t count);
    void WriteConstantData(const float* data, uint32_t count);
    void SetTexture(uint32_t stage, Resource* texture);
    void SetClipPlaneEnable(uint32_t mask);
    void SetClipPlane(uint32_t index, const float plane[4]);

    // Rectangles are copied into the stream (null: the whole surface).
    void StretchRect(D3D9::Surface* src, const CommandRect* srcRect, D3D9::Surface* dst,
                     const CommandRect* dstRect, uint32_t filter);
    void SetRenderTargetSurface(uint32_t index, D3D9::Surface* surface);
    void SetDepthStencilSurface(D3D9::Surface* surface);
    void SetStreamSourceBuffer(D3D9::VertexBuffer* buffer, uint32_t offset, uint32_t stride);
    void SetIndexBuffer(D3D9::IndexBuffer* buffer);
    void SetVertexDeclarationObject(D3D9::VertexDeclaration* decl);
    void SetVertexShaderObject(D3D9::VertexShader* shader, uint32_t extra);
    void SetPixelShaderObject(D3D9::PixelShader* shader, uint32_t extra);
    void SetTextureObject(uint32_t stage, D3D9::Texture* texture);

private:
    void Simple(uint32_t opcode, uint32_t a);
    void Simple2(uint32_t opcode, uint32_t a, uint32_t b);
    void Simple3(uint32_t opcode, uint32_t a, uint32_t b, uint32_t c);
    void WithResource(uint32_t opcode, Resource* res);
    void ConstantF(uint32_t opcode, uint32_t start, const float* data, uint32_t count);
    void ConstantB(uint32_t opcode, uint32_t start, const int32_t* data, uint32_t count);
    bool CheckIndex(uint32_t index, uint32_t limit, const char* what);

    uint32_t* key_ = nullptr;
    CommandArena* arena_ = nullptr;
};

}  // namespace Prelk::Afx
