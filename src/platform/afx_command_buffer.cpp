// Render-command arena and writer.
#include "platform/afx_command_buffer.h"

#include <cstring>
#include <new>

#include "platform/afx_device_resource.h"
#include "platform/debug_print.h"

namespace Prelk::Afx {

namespace {

// Records render states, draws and inline data as a stream of 32-bit words that can be played
// later. CommandBuffer turns a call into a header and operands; it reserves the words from its
// CommandArena, which owns one block holding the words, the table of lists and the table of
// objects that commands name by index. Commands belong between Begin and End, which open and close
// a list with a sort key; Append joins arenas and Sort orders the lists without moving their
// words. A command that does not fit or is not valid is left out and counted, so recording goes on
// after a failure.
uint32_t FloatBits(float f) {
    uint32_t u;
    // Copying the bytes keeps the exact bit pattern; a cast to an integer would convert the value
    // instead.
    std::memcpy(&u, &f, 4);
    return u;
}

constexpr uint32_t RoundUp(uint32_t v, uint32_t to) {
    return (v + to - 1) / to * to;
}

// Vertices drawn by `count` primitives of a type the inline draws accept; 0 for other types.
uint64_t InlineVertexCount(uint32_t type, uint32_t count) {
    // The 64-bit arithmetic keeps large counts from wrapping: two triangles give 6 vertices as a
    // list and 4 as a strip or fan. The indexed draws use the same figure as their number of
    // indices.
    switch (type) {
        case 2:
            return uint64_t(count) * 2;  // line list
        case 3:
            return uint64_t(count) + 1;  // line strip
        case 4:
            return uint64_t(count) * 3;  // triangle list
        case 5:                          // triangle strip
        case 6:
            return uint64_t(count) + 2;  // triangle fan
        default:
            return 0;
    }
}

// A no-op of one word, its header alone, so a gap of any whole number of words can be filled with
// it and still be walked command by command.
constexpr uint32_t kNopWord = CommandHeader(CommandOp::kNop, 1);

}  // namespace

// Answers a mask in which bit i says that word i of the command holds an object index, counting
// the header as word 0. It must agree with the layouts written by CommandBuffer: a command that
// names an object but is absent here would keep its old index when Append moves it. StretchRect,
// with objects in words 1 and 3, gives binary 1010.
uint32_t CommandObjectOperands(uint32_t opcode) {
    switch (opcode) {
        case CommandOp::kSetRenderTarget:
        case CommandOp::kSetTexture:
        case CommandOp::kSetRenderTargetSurface:
        case CommandOp::kSetTextureObject:
            return 1u << 2;
        case CommandOp::kSetDepthStencil:
        case CommandOp::kSetIndices:
        case CommandOp::kSetVertexDeclaration:
        case CommandOp::kSetVertexShader:
        case CommandOp::kSetPixelShader:
        case CommandOp::kSetDepthStencilSurface:
        case CommandOp::kSetIndexBuffer:
        case CommandOp::kSetVertexDeclarationObject:
        case CommandOp::kSetVertexShaderObject:
        case CommandOp::kSetPixelShaderObject:
            return 1u << 1;
        case CommandOp::kSetStreamSource:
        case CommandOp::kSetStreamSourceBuffer:
            return 1u << 3;
        case CommandOp::kStretchRect:
            return 1u << 1 | 1u << 3;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// CommandArena

int CommandArena::Init(uint32_t words, uint32_t entries) {
    // This refusal comes before Free, so the arena keeps its block and contents. A failure further
    // down leaves it empty, because the old block is gone by then.
    if (entries == 0) return -3;
    Free();
    // Capacities are rounded up, which makes each of the first two areas a multiple of 128 bytes.
    // Init(100, 10) gives 128 words (512 bytes), 16 list entries (128 bytes) and room for 64
    // objects.
    const uint64_t commandWords = (uint64_t(words) + 31) / 32 * 32;
    const uint64_t listEntries = (uint64_t(entries) + 15) / 16 * 16;
    // Every command that names an object spends at least two words on it, so half the word
    // capacity is as many objects as the commands can ever name.
    const uint64_t objectCapacity = commandWords / 2;
    // The area sizes are kept as 32-bit byte counts, so both must fit before they are narrowed
    // below.
    if (commandWords * 4 > 0xFFFFFFFFull || listEntries * 8 > 0xFFFFFFFFull) return -6;
    const uint64_t bytes = commandWords * 4 + listEntries * 8 + objectCapacity * sizeof(void*);
    void* block = ::operator new(static_cast<size_t>(bytes), std::align_val_t(128), std::nothrow);
    if (!block) return -6;
    commandAreaSize_ = static_cast<uint32_t>(commandWords * 4);
    listTableSize_ = static_cast<uint32_t>(listEntries * 8);
    block_ = static_cast<uint32_t*>(block);
    // The three areas lie in one allocation in this order: command words, list table, object
    // table. Only block_ is ever freed; the other pointers lead into it.
    listStart_ =
        reinterpret_cast<CommandListEntry*>(reinterpret_cast<char*>(block) + commandAreaSize_);
    objects_ = reinterpret_cast<const void**>(reinterpret_cast<char*>(listStart_) + listTableSize_);
    objectCapacity_ = static_cast<uint32_t>(objectCapacity);
    Reset();
    return 0;
}

void CommandArena::Free() {
    // Memory from the aligned form of operator new must go back through the delete with the same
    // alignment.
    if (block_) ::operator delete(block_, std::align_val_t(128));
    commandAreaSize_ = listTableSize_ = 0;
    block_ = write_ = nullptr;
    listStart_ = listWrite_ = nullptr;
    objects_ = nullptr;
    objectCapacity_ = 0;
    Reset();
}

// Makes the arena ready for new recording in the same memory. Only positions, counters and flags
// change: old words stay until they are overwritten, and the objects in the table are not touched.
// Pointers handed out earlier must no longer be used.
void CommandArena::Reset() {
    write_ = block_;
    listWrite_ = listStart_;
    objectCount_ = 0;
    dropped_ = refused_ = 0;
    reported_ = false;
    listOpen_ = droppingList_ = false;
    constantData_ = nullptr;
    constantVectors_ = 0;
}

void CommandArena::Report(const char* what) {
    // Limits the output to one message between two resets, whatever the cause; the callers keep
    // their own counts, so later failures still show there.
    if (reported_) return;
    reported_ = true;
    DebugPrint(0,
               "Afx::CommandArena: render command dropped (%s); further drops this frame are only "
               "counted\n",
               what);
}

void CommandArena::FinishConstantData() {
    // A float-constant command promised more vectors than were written: the rest stays zero,
    // and the next command goes behind the whole data area.
    constantData_ = nullptr;
    constantVectors_ = 0;
}

// Moves the write position over n words, all or nothing, without writing them and without the list
// checks of ReserveCommand. The caller must have them filled with valid commands if the stream is
// to be walked.
uint32_t CommandArena::Advance(uint32_t n) {
    const uint32_t room = static_cast<uint32_t>(block_ + commandAreaSize_ / 4 - write_);
    if (n > room) {
        ++dropped_;
        Report("advance past the end of the arena");
        return 0;
    }
    write_ += n;
    return n;
}

uint32_t CommandArena::AdvanceLists(uint32_t n) {
    const uint32_t room = GetListCapacity() - GetListCount();
    if (n > room) {
        ++dropped_;
        Report("advance past the end of the list table");
        return 0;
    }
    listWrite_ += n;
    return n;
}

// The alignment is in bytes and must be a power of two for the mask to work. From address 0x104
// with 16 the target is 0x110, and three no-ops fill the gap.
void CommandArena::AlignWrite(uint32_t align) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(write_);
    const uintptr_t aligned = (p + align - 1) & ~uintptr_t(align - 1);
    uint32_t* target = reinterpret_cast<uint32_t*>(aligned);
    if (target > block_ + commandAreaSize_ / 4) {
        ++dropped_;
        Report("alignment past the end of the arena");
        return;
    }
    // The skipped words become one-word no-ops so the stream can always be walked.
    while (write_ < target) *write_++ = kNopWord;
}

void CommandArena::BeginList(uint32_t key) {
    FinishConstantData();
    const bool listRoom = listWrite_ < listStart_ + GetListCapacity();
    // A list needs at least the word that EndList will write, so a full command area refuses the
    // list even when the table has room.
    const bool endRoom = write_ < block_ + commandAreaSize_ / 4;
    if (!block_ || !listRoom || !endRoom) {
        listOpen_ = false;
        // Remembers that this list failed, so its commands are counted as dropped for lack of room
        // and not refused as commands outside a list.
        droppingList_ = true;
        ++dropped_;
        Report(listRoom ? "no room for a list" : "list table full");
        return;
    }
    // A word offset and not a pointer, so that Append can move the list by adding its base.
    listWrite_->wordOffset = static_cast<uint32_t>(write_ - block_);
    listWrite_->sortKey = key;
    ++listWrite_;
    listOpen_ = true;
    droppingList_ = false;
}

void CommandArena::EndList() {
    FinishConstantData();
    if (listOpen_) *write_++ = kCommandEndWord;  // room for it was kept by every reservation
    listOpen_ = false;
    droppingList_ = false;
}

// The gate through which every command gets its space. It ends pending constant data, then checks
// size, list state and room before it moves the write position. Null means that nothing was
// recorded and the failure has been counted. On success the caller must fill all the words and
// give the header the same size, or the stream can't be walked.
uint32_t* CommandArena::ReserveCommand(uint32_t words, uint32_t objects) {
    FinishConstantData();
    if (words > kMaxCommandWords) {
        RefuseCommand("command larger than the size field");
        return nullptr;
    }
    if (droppingList_) {
        ++dropped_;
        return nullptr;
    }
    if (!listOpen_) {
        // Refused counts commands that were not valid as asked; dropped counts those that found no
        // room.
        RefuseCommand("command outside a list");
        return nullptr;
    }
    const uint64_t room = static_cast<uint64_t>(block_ + commandAreaSize_ / 4 - write_);
    // The extra word is kept for EndList. With 10 words left a command of 9 fits and one of 10
    // does not. Room for the objects is checked here too, before any word is handed out.
    if (uint64_t(words) + 1 > room || objects > objectCapacity_ - objectCount_) {
        ++dropped_;
        Report("arena full");
        return nullptr;
    }
    uint32_t* p = write_;
    write_ += words;
    return p;
}

// Returns the index plus one, so 0 can stand for no object: the first object stored answers 1. A
// null takes no table entry, and the same object stored twice takes two.
uint32_t CommandArena::PutObject(const void* object) {
    if (!object) return 0;
    objects_[objectCount_++] = object;  // room was checked by ReserveCommand
    return objectCount_;
}

void CommandArena::RefuseCommand(const char* why) {
    ++refused_;
    Report(why);
}

// Takes back a command group whose later part failed, using the position and object count saved
// before it. It only moves backwards; values ahead of the current ones are ignored. No list may
// have begun since the mark, because the list table is not taken back.
void CommandArena::Rewind(uint32_t* p, uint32_t objectCount) {
    if (p >= block_ && p <= write_) write_ = p;
    if (objectCount <= objectCount_) objectCount_ = objectCount;
}

// Must follow the reservation of the command that holds the area, since ReserveCommand clears any
// pending area.
void CommandArena::ExpectConstantData(uint32_t* data, uint32_t vectors) {
    constantData_ = data;
    constantVectors_ = vectors;
}

uint32_t CommandArena::TakeConstantData(uint32_t vectors, uint32_t** out) {
    // Gives out no more than was promised. With 4 vectors expected, a first request for 3 gets 3
    // and a second for 3 gets 1; after that the answer is 0.
    const uint32_t n = vectors < constantVectors_ ? vectors : constantVectors_;
    *out = constantData_;
    if (n) {
        // A vector is four words.
        constantData_ += n * 4;
        constantVectors_ -= n;
    }
    return n;
}

// Tells whether the range lies wholly in the words written so far. The pointer must also sit on a
// word boundary, because draws store their distance to the data in whole words.
bool CommandArena::Contains(const void* p, uint64_t bytes) const {
    const auto* b = reinterpret_cast<const char*>(block_);
    const auto* e = reinterpret_cast<const char*>(write_);
    const auto* q = static_cast<const char*>(p);
    if (!b || q < b || q > e || (reinterpret_cast<uintptr_t>(q) & 3)) return false;
    // Comparing with the distance that remains avoids forming q + bytes, which could run past the
    // address range for a large size.
    return bytes <= static_cast<uint64_t>(e - q);
}

// Hides data in the stream as a command of its own, so a walk steps over it by its size. The
// returned memory is not initialised, and an alignment that is below 4 or not a power of two is
// treated as 4.
void* CommandArena::AllocInline(uint32_t bytes, uint32_t align) {
    if (align < 4 || (align & (align - 1))) align = 4;
    const uintptr_t p = reinterpret_cast<uintptr_t>(write_);
    // The data starts at the first aligned address behind the header. At 0x100 with 20 bytes and
    // alignment 16, it starts at 0x110: one header word, 3 words of padding and 5 of data make a
    // command of 9 words.
    const uintptr_t d = (p + 4 + align - 1) & ~uintptr_t(align - 1);
    const uint64_t pad = (d - p - 4) / 4;
    const uint64_t n = (uint64_t(bytes) + 3) / 4 + pad;
    if (n + 1 > kMaxCommandWords) {
        RefuseCommand("inline block larger than the size field");
        return nullptr;
    }
    uint32_t* h = ReserveCommand(static_cast<uint32_t>(n + 1), 0);
    if (!h) return nullptr;
    h[0] = CommandHeader(CommandOp::kInline, static_cast<uint32_t>(n + 1));
    return reinterpret_cast<void*>(d);
}

// Copies the other arena's words, lists and objects behind those here and leaves the other as it
// was. Every check comes before the first copy, so a failure changes only the counters. An empty
// arena counts as a success.
bool CommandArena::Append(const CommandArena& other) {
    const uint32_t words = other.GetWordCount();
    const uint32_t lists = other.GetListCount();
    if (words == 0 || lists == 0) return true;
    // An open list has no end word yet, so its copy would run on into whatever is recorded next.
    if (other.listOpen_) {
        RefuseCommand("appended arena has an open list");
        return false;
    }
    const uint64_t room = static_cast<uint64_t>(block_ + commandAreaSize_ / 4 - write_);
    // One word more is needed when this arena has a list open itself, to keep the room for its end
    // word.
    if (uint64_t(words) + (listOpen_ ? 1 : 0) > room ||
        lists > GetListCapacity() - GetListCount() ||
        other.objectCount_ > objectCapacity_ - objectCount_) {
        dropped_ += lists;
        Report("appended arena does not fit");
        return false;
    }
    const uint32_t base = GetWordCount();
    const uint32_t objectBase = objectCount_;
    uint32_t* dst = write_;
    std::memcpy(dst, other.block_, size_t(words) * 4);
    for (uint32_t i = 0; i < lists; ++i) {
        // If 100 words were here before, a list that began at word 20 now begins at word 120.
        // Offsets inside the commands need no such change: they are relative to the command and
        // move along with it.
        listWrite_[i].wordOffset = other.listStart_[i].wordOffset + base;
        listWrite_[i].sortKey = other.listStart_[i].sortKey;
    }
    if (other.objectCount_)
        std::memcpy(objects_ + objectCount_, other.objects_, other.objectCount_ * sizeof(void*));
    write_ += words;
    listWrite_ += lists;
    objectCount_ += other.objectCount_;
    dropped_ += other.dropped_;
    refused_ += other.refused_;
    // With no objects here before, or none added, the copied indexes are already right and the
    // walk can be skipped.
    if (objectBase == 0 || other.objectCount_ == 0) return true;
    // Object operands index the other arena's table: move them behind the objects already here.
    for (uint32_t* p = dst; p < dst + words;) {
        const uint32_t h = *p;
        // The end word is compared whole before anything is decoded, since it closes a list and is
        // stepped over as a single word.
        if (h == kCommandEndWord) {
            ++p;
            continue;
        }
        const uint32_t op = CommandOpcode(h), size = CommandSize(h);
        // Without a valid opcode and size the start of the next command can't be found, so the
        // walk ends here and never leaves the copied words.
        if (op >= CommandOp::kCount || size == 0 || size > dst + words - p) break;
        // Walks the mask bit by bit with i as the word number. With 5 objects here before, index 2
        // becomes 7, while 0 stays 0 and keeps its meaning of no object.
        for (uint32_t mask = CommandObjectOperands(op), i = 0; mask; mask >>= 1, ++i)
            if ((mask & 1) && i < size && p[i] != 0) p[i] += objectBase;
        p += size;
    }
    return true;
}

// Orders the list table by ascending key. Only the entries move, so offsets and pointers into the
// command words stay valid. Keys 2, 1, 2 become 1, 2, 2 with the two equal lists in the order they
// were recorded.
void CommandArena::Sort() {
    const uint32_t n = GetListCount();
    // Also keeps n - 1 below from wrapping when there are no lists.
    if (n < 2) return;
    CommandListEntry* scratch = new (std::nothrow) CommandListEntry[n];
    if (!scratch) return;  // the lists stay in recording order
    CommandListEntry* a = listStart_;
    // Top-down merge sort over [lo, hi]; the right element is taken only when the left key is
    // greater, so lists with equal keys keep their recording order.
    struct Sorter {
        CommandListEntry* a;
        CommandListEntry* s;
        void Run(uint32_t lo, uint32_t hi) {
            if (lo >= hi) return;
            const uint32_t mid = lo + (hi - lo) / 2;
            Run(lo, mid);
            Run(mid + 1, hi);
            uint32_t i = lo, j = mid + 1, k = lo;
            while (i <= mid && j <= hi) s[k++] = a[i].sortKey > a[j].sortKey ? a[j++] : a[i++];
            while (i <= mid) s[k++] = a[i++];
            while (j <= hi) s[k++] = a[j++];
            std::memcpy(a + lo, s + lo, size_t(hi - lo + 1) * sizeof(CommandListEntry));
        }
    } sorter{a, scratch};
    sorter.Run(0, n - 1);
    delete[] scratch;
}

// ---------------------------------------------------------------------------------------------
// CommandBuffer

CommandBuffer::~CommandBuffer() {
    Term();
}

int CommandBuffer::Init() {
    // A repeated Init reuses the memory and only sets the key back to 0.
    if (!key_) key_ = new (std::nothrow) uint32_t;
    if (!key_) return -6;
    *key_ = 0;
    return 0;
}

void CommandBuffer::Term() {
    delete key_;
    // Cleared so that a second Term, such as the destructor's after an explicit one, finds nothing
    // to delete.
    key_ = nullptr;
}

// Returns 0 even when the arena has no room for the list: that is counted in the arena, and the
// commands that follow are dropped there. Only a missing arena gives an error.
int CommandBuffer::Begin(uint32_t key) {
    if (!arena_) return -3;
    if (key_) *key_ = key;
    arena_->BeginList(key);
    return 0;
}

int CommandBuffer::End() {
    if (!arena_) return -3;
    arena_->EndList();
    return 0;
}

// Splits the recording into a new list under GetSortKey(). Sort keeps lists with equal keys in
// order, so parts that share a key still play in sequence. An arena must be set.
void CommandBuffer::Restart() {
    arena_->EndList();
    arena_->BeginList(GetSortKey());
}

void* CommandBuffer::AllocInline(uint32_t bytes, uint32_t align) {
    return arena_ ? arena_->AllocInline(bytes, align) : nullptr;
}

// Records the callback's index and returns the space for its payload, which the caller must fill.
// A payload of 10 bytes takes 3 words, so the command has 5. Null can mean a failure, but also a
// payload of 0 bytes, for which the command is recorded all the same.
void* CommandBuffer::AddCallback(uint32_t index, uint32_t bytes) {
    if (!CheckIndex(index, kCommandCallbackCount, "callback index out of range")) return nullptr;
    const uint64_t size = (uint64_t(bytes) + 3) / 4 + 2;
    if (size > kMaxCommandWords) {
        arena_->RefuseCommand("callback payload larger than the size field");
        return nullptr;
    }
    uint32_t* c = arena_->ReserveCommand(static_cast<uint32_t>(size), 0);
    if (!c) return nullptr;
    c[0] = CommandHeader(CommandOp::kCallback, static_cast<uint32_t>(size));
    c[1] = index;
    return size > 2 ? c + 2 : nullptr;
}

// Measures from the write position, where the header of the next command will lie, so data already
// recorded gives a negative number: -8 for a block that starts 8 words back. It must therefore be
// called directly before the command is reserved. Being relative, the result survives the copy
// made by Append.
int32_t CommandBuffer::GetWordOffset(const void* p) const {
    if (!p) return 0;
    return static_cast<int32_t>(
        (static_cast<const char*>(p) - reinterpret_cast<const char*>(arena_->GetWritePointer())) /
        4);
}

bool CommandBuffer::CheckIndex(uint32_t index, uint32_t limit, const char* what) {
    if (index < limit) return true;
    arena_->RefuseCommand(what);
    return false;
}

void CommandBuffer::Simple(uint32_t opcode, uint32_t a) {
    if (uint32_t* c = arena_->ReserveCommand(2, 0)) {
        c[0] = CommandHeader(opcode, 2);
        c[1] = a;
    }
}

void CommandBuffer::Simple2(uint32_t opcode, uint32_t a, uint32_t b) {
    if (uint32_t* c = arena_->ReserveCommand(3, 0)) {
        c[0] = CommandHeader(opcode, 3);
        c[1] = a;
        c[2] = b;
    }
}

void CommandBuffer::Simple3(uint32_t opcode, uint32_t a, uint32_t b, uint32_t c3) {
    if (uint32_t* c = arena_->ReserveCommand(4, 0)) {
        c[0] = CommandHeader(opcode, 4);
        c[1] = a;
        c[2] = b;
        c[3] = c3;
    }
}

void CommandBuffer::SetRenderTarget(uint32_t index, Resource* surface) {
    if (!CheckIndex(index, kCommandTargetCount, "render target index out of range")) return;
    // A null surface is recorded too, as index 0; the setters built on WithResource record nothing
    // for null.
    if (uint32_t* c = arena_->ReserveCommand(3, 1)) {
        c[0] = CommandHeader(CommandOp::kSetRenderTarget, 3);
        c[1] = index;
        c[2] = arena_->PutObject(surface);
        // Taken only once the command has its space, so a dropped command leaves the reference
        // count alone. The reference covers the time between recording and playback.
        if (surface) surface->AddRef();
    }
}

void CommandBuffer::SetDepthStencil(Resource* surface) {
    if (uint32_t* c = arena_->ReserveCommand(2, 1)) {
        c[0] = CommandHeader(CommandOp::kSetDepthStencil, 2);
        c[1] = arena_->PutObject(surface);
        if (surface) surface->AddRef();
    }
}

void CommandBuffer::AddMarker() {
    if (uint32_t* c = arena_->ReserveCommand(1, 0)) c[0] = CommandHeader(CommandOp::kMarker, 1);
}

void CommandBuffer::RestoreBackBuffer() {
    if (uint32_t* c = arena_->ReserveCommand(1, 0))
        c[0] = CommandHeader(CommandOp::kRestoreBackBuffer, 1);
}

void CommandBuffer::Clear(uint32_t flags, const float rgba[4], float z, uint32_t stencil) {
    if (uint32_t* c = arena_->ReserveCommand(8, 0)) {
        c[0] = CommandHeader(CommandOp::kClear, 8);
        c[1] = flags;
        // Floats travel as their bit patterns, because the stream consists of integer words.
        for (int i = 0; i < 4; ++i) c[2 + i] = FloatBits(rgba[i]);
        c[6] = FloatBits(z);
        c[7] = stencil;
    }
}

void CommandBuffer::ClearARGB(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    const float k = 1.0f / 255.0f;
    // Reorders the packed colour to red, green, blue, alpha and scales each byte to the range 0 to
    // 1: 0x80FF0000 becomes 1, 0, 0 and about 0.502.
    const float rgba[4] = {float((argb >> 16) & 0xFF) * k, float((argb >> 8) & 0xFF) * k,
                           float(argb & 0xFF) * k, float(argb >> 24) * k};
    Clear(flags, rgba, z, stencil);
}

void CommandBuffer::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float minZ,
                                float maxZ) {
    if (uint32_t* c = arena_->ReserveCommand(5, 0)) {
        c[0] = CommandHeader(CommandOp::kSetViewport, 5);
        // Two values share a word, so each is cut to 16 bits; the mask stops a larger y from
        // spilling into x. A size of 1280 by 720 is stored as 0x050002D0.
        c[1] = x << 16 | (y & 0xFFFF);
        c[2] = width << 16 | (height & 0xFFFF);
        c[3] = FloatBits(minZ);
        c[4] = FloatBits(maxZ);
    }
}

void CommandBuffer::SetColorWriteEnable(uint32_t mask, uint32_t index) {
    if (CheckIndex(index, kCommandTargetCount, "colour-write target out of range"))
        Simple2(CommandOp::kColorWriteEnable, index, mask);
}

void CommandBuffer::SetZEnable(uint32_t value) {
    Simple(CommandOp::kZEnable, value);
}
void CommandBuffer::SetZWriteEnable(uint32_t value) {
    Simple(CommandOp::kZWriteEnable, value);
}
void CommandBuffer::SetZFunc(uint32_t value) {
    Simple(CommandOp::kZFunc, value);
}
void CommandBuffer::SetAlphaTestEnable(uint32_t value) {
    Simple(CommandOp::kAlphaTestEnable, value);
}
void CommandBuffer::SetAlphaFunc(uint32_t func, uint32_t ref) {
    Simple2(CommandOp::kAlphaFunc, func, ref);
}
void CommandBuffer::SetStencilEnable(uint32_t value) {
    Simple(CommandOp::kStencilEnable, value);
}
void CommandBuffer::SetStencilFunc(uint32_t func, uint32_t ref, uint32_t mask) {
    Simple3(CommandOp::kStencilFunc, func, ref, mask);
}
void CommandBuffer::SetStencilWriteMask(uint32_t value) {
    Simple(CommandOp::kStencilWriteMask, value);
}
void CommandBuffer::SetStencilOp(uint32_t fail, uint32_t zfail, uint32_t pass) {
    Simple3(CommandOp::kStencilOp, fail, zfail, pass);
}
void CommandBuffer::SetFillMode(uint32_t value) {
    Simple(CommandOp::kFillMode, value);
}
void CommandBuffer::SetCullMode(uint32_t value) {
    Simple(CommandOp::kCullMode, value);
}
void CommandBuffer::SetDepthBias(float bias, float slope) {
    Simple2(CommandOp::kDepthBias, FloatBits(bias), FloatBits(slope));
}

void CommandBuffer::SetBlendState(uint32_t slot, uint32_t packed) {
    if (CheckIndex(slot, kCommandTargetCount, "blend slot out of range"))
        Simple2(CommandOp::kBlendState, slot, packed);
}

void CommandBuffer::SetSamplerParam(uint32_t sampler, uint32_t which, uint32_t value) {
    // Packs the sampler and the parameter's number into one word, leaving the next word whole for
    // the value: sampler 3 with parameter 2 gives 0x203.
    if (CheckIndex(sampler, kCommandSamplerCount, "sampler out of range"))
        Simple2(CommandOp::kSamplerParam, sampler | (which & 0xFF) << 8, value);
}

void CommandBuffer::SetSamplerAddress(uint32_t sampler, uint32_t packed) {
    if (CheckIndex(sampler, kCommandSamplerCount, "sampler out of range"))
        Simple2(CommandOp::kSamplerAddress, sampler, packed);
}

void CommandBuffer::SetSamplerFilter(uint32_t sampler, uint32_t packed) {
    if (CheckIndex(sampler, kCommandSamplerCount, "sampler out of range"))
        Simple2(CommandOp::kSamplerFilter, sampler, packed);
}

void CommandBuffer::SetSamplerMaxAnisotropy(uint32_t sampler, uint32_t value) {
    if (CheckIndex(sampler, kCommandSamplerCount, "sampler out of range"))
        Simple2(CommandOp::kSamplerMaxAnisotropy, sampler, value);
}

void CommandBuffer::SetAlphaToCoverage(uint32_t enable) {
    Simple(CommandOp::kAlphaToCoverage, enable);
}

void CommandBuffer::DrawPrimitive(uint32_t type, uint32_t count, uint32_t start) {
    Simple3(CommandOp::kDrawPrimitive, type, count, start);
}

// Takes start before count, as Direct3D 9 does, while the stream holds count first. Both are plain
// integers, so a mix-up between the two forms compiles without a warning.
void CommandBuffer::DrawPrimitiveD3DOrder(uint32_t type, uint32_t start, uint32_t count) {
    DrawPrimitive(type, count, start);
}

void CommandBuffer::DrawIndexedPrimitive(uint32_t type, uint32_t count, uint32_t baseVertex,
                                         uint32_t vertexCount, uint32_t startIndex) {
    if (uint32_t* c = arena_->ReserveCommand(6, 0)) {
        c[0] = CommandHeader(CommandOp::kDrawIndexedPrimitive, 6);
        c[1] = type;
        c[2] = count;
        c[3] = baseVertex;
        c[4] = vertexCount;
        c[5] = startIndex;
    }
}

// Follows the argument order of Direct3D 9. The unnamed parameter, its lowest vertex index, is not
// recorded.
void CommandBuffer::DrawIndexedPrimitiveD3DOrder(uint32_t type, uint32_t baseVertex, uint32_t,
                                                 uint32_t vertexCount, uint32_t startIndex,
                                                 uint32_t count) {
    DrawIndexedPrimitive(type, count, baseVertex, vertexCount, startIndex);
}

// For vertices that are already in this arena's stream, such as a block from AllocInline; the
// command stores only their distance. Memory from elsewhere is refused, because it could not be
// reached by such an offset. A null pointer is recorded as offset 0.
void CommandBuffer::DrawPrimitiveUP(uint32_t type, uint32_t count, const void* vertexData,
                                    uint32_t stride) {
    if (vertexData && !arena_->Contains(vertexData, InlineVertexCount(type, count) * stride)) {
        arena_->RefuseCommand("vertex data outside the command stream");
        return;
    }
    const int32_t offset = GetWordOffset(vertexData);
    if (uint32_t* c = arena_->ReserveCommand(5, 0)) {
        c[0] = CommandHeader(CommandOp::kDrawPrimitiveUP, 5);
        c[1] = type;
        c[2] = count;
        c[3] = stride;
        c[4] = static_cast<uint32_t>(offset);
    }
}

// Copies the caller's vertices into the stream, so the caller's memory may be reused on return. An
// unknown primitive type, a count or stride that gives no bytes, or a null pointer records nothing
// and isn't counted.
void CommandBuffer::DrawPrimitiveUPInline(uint32_t type, uint32_t count, const void* vertexData,
                                          uint32_t stride) {
    const uint64_t bytes = InlineVertexCount(type, count) * stride;
    if (bytes == 0 || !vertexData) return;
    // Checked before the size is narrowed to 32 bits for AllocInline, which then makes the exact
    // check with header and padding.
    if (bytes > uint64_t(kMaxCommandWords) * 4) {
        arena_->RefuseCommand("inline vertices larger than the size field");
        return;
    }
    // Saved so that the vertices can be taken back if the draw itself finds no room; otherwise
    // they would fill the arena with no command using them.
    uint32_t* mark = arena_->GetWritePointer();
    const uint32_t objects = arena_->GetObjectCount();
    void* block = arena_->AllocInline(static_cast<uint32_t>(bytes), 16);
    if (!block) return;
    std::memcpy(block, vertexData, static_cast<size_t>(bytes));
    const int32_t offset = GetWordOffset(block);
    if (uint32_t* c = arena_->ReserveCommand(5, 0)) {
        c[0] = CommandHeader(CommandOp::kDrawPrimitiveUP, 5);
        c[1] = type;
        c[2] = count;
        c[3] = stride;
        c[4] = static_cast<uint32_t>(offset);
    } else {
        arena_->Rewind(mark, objects);
    }
}

void CommandBuffer::DrawIndexedPrimitiveUP(uint32_t type, uint32_t count, const void* vertexData,
                                           uint32_t stride, uint32_t vertexCount,
                                           const void* indexData) {
    // Indices count as two bytes each, with their number derived from the primitive type and
    // count. Two triangles of a list need 6 indices, so 12 bytes must lie in the stream.
    if ((vertexData && !arena_->Contains(vertexData, uint64_t(vertexCount) * stride)) ||
        (indexData && !arena_->Contains(indexData, InlineVertexCount(type, count) * 2))) {
        arena_->RefuseCommand("vertex or index data outside the command stream");
        return;
    }
    const int32_t indexOffset = GetWordOffset(indexData);
    const int32_t vertexOffset = GetWordOffset(vertexData);
    if (uint32_t* c = arena_->ReserveCommand(7, 0)) {
        c[0] = CommandHeader(CommandOp::kDrawIndexedPrimitiveUP, 7);
        c[1] = type;
        c[2] = count;
        c[3] = stride;
        c[4] = vertexCount;
        c[5] = static_cast<uint32_t>(indexOffset);
        c[6] = static_cast<uint32_t>(vertexOffset);
    }
}

// Copies vertices and indices into the stream ahead of the draw, so the two blocks and the command
// must all fit or none stays. The unnamed parameters are ignored; one of them is the index format
// in Direct3D 9's order, so callers must pass 16-bit indices.
void CommandBuffer::DrawIndexedPrimitiveUPInline(uint32_t type, uint32_t, uint32_t vertexCount,
                                                 uint32_t count, const void* indexData, uint32_t,
                                                 const void* vertexData, uint32_t stride) {
    const uint64_t indices = InlineVertexCount(type, count);
    const uint64_t vertexBytes = uint64_t(vertexCount) * stride;
    if (indices == 0 || !indexData || !vertexData) return;
    if (vertexBytes > uint64_t(kMaxCommandWords) * 4 ||
        indices * 2 > uint64_t(kMaxCommandWords) * 4) {
        arena_->RefuseCommand("inline vertices larger than the size field");
        return;
    }
    uint32_t* mark = arena_->GetWritePointer();
    const uint32_t objects = arena_->GetObjectCount();
    void* vblock = arena_->AllocInline(static_cast<uint32_t>(vertexBytes), 16);
    if (!vblock) return;
    std::memcpy(vblock, vertexData, static_cast<size_t>(vertexBytes));
    void* iblock = arena_->AllocInline(static_cast<uint32_t>(indices * 2), 16);
    if (!iblock) {
        arena_->Rewind(mark, objects);
        return;
    }
    std::memcpy(iblock, indexData, static_cast<size_t>(indices * 2));
    // Both offsets are measured after both blocks are in place. Taken any earlier, the vertex
    // offset would miss the words of the index block and point too far ahead.
    const int32_t indexOffset = GetWordOffset(iblock);
    const int32_t vertexOffset = GetWordOffset(vblock);
    if (uint32_t* c = arena_->ReserveCommand(7, 0)) {
        c[0] = CommandHeader(CommandOp::kDrawIndexedPrimitiveUP, 7);
        c[1] = type;
        c[2] = count;
        c[3] = stride;
        c[4] = vertexCount;
        c[5] = static_cast<uint32_t>(indexOffset);
        c[6] = static_cast<uint32_t>(vertexOffset);
    } else {
        arena_->Rewind(mark, objects);
    }
}

// Shared by the setters that name a single counted resource. Null records nothing, so the previous
// binding stays in force; the reference is taken only when the command has its space.
void CommandBuffer::WithResource(uint32_t opcode, Resource* res) {
    if (!res) return;
    if (uint32_t* c = arena_->ReserveCommand(2, 1)) {
        c[0] = CommandHeader(opcode, 2);
        c[1] = arena_->PutObject(res);
        res->AddRef();
    }
}

void CommandBuffer::SetStreamSource(Resource* buffer, uint32_t offset, uint32_t stride) {
    if (!buffer) return;
    if (uint32_t* c = arena_->ReserveCommand(4, 1)) {
        c[0] = CommandHeader(CommandOp::kSetStreamSource, 4);
        c[1] = offset;
        c[2] = stride;
        c[3] = arena_->PutObject(buffer);
        buffer->AddRef();
    }
}

void CommandBuffer::SetIndices(Resource* buffer) {
    WithResource(CommandOp::kSetIndices, buffer);
}
void CommandBuffer::SetVertexDeclaration(Resource* decl) {
    WithResource(CommandOp::kSetVertexDeclaration, decl);
}
void CommandBuffer::SetVertexShader(Resource* shader) {
    WithResource(CommandOp::kSetVertexShader, shader);
}
void CommandBuffer::SetPixelShader(Resource* shader) {
    WithResource(CommandOp::kSetPixelShader, shader);
}

// Writes vectors of four floats behind the header, aligned to 16 bytes. With null data it leaves a
// zeroed area that WriteConstantData fills in afterwards.
void CommandBuffer::ConstantF(uint32_t opcode, uint32_t start, const float* data, uint32_t count) {
    if (count > 0xFFFF || start > 0xFFFF) {
        arena_->RefuseCommand("constant range out of the operand's range");
        return;
    }
    // Header and two operands, then padding up to the next 16-byte boundary, then the vectors.
    const uintptr_t p = reinterpret_cast<uintptr_t>(arena_->GetWritePointer());
    // At address 0x100 the vectors start at 0x110, after 3 command words and 1 of padding; at
    // 0x104 they also start at 0x110, with no padding. Two vectors from 0x100 make a command of 12
    // words.
    const uintptr_t d = (p + 12 + 15) & ~uintptr_t(15);
    const uint64_t size = (d - p) / 4 + uint64_t(count) * 4;
    if (size > kMaxCommandWords) {
        arena_->RefuseCommand("constant block larger than the size field");
        return;
    }
    uint32_t* c = arena_->ReserveCommand(static_cast<uint32_t>(size), 0);
    if (!c) return;
    c[0] = CommandHeader(opcode, static_cast<uint32_t>(size));
    // Count in the low half and first register in the high half, which is why both were limited to
    // 16 bits above.
    c[1] = count | start << 16;
    // The distance from the header to the vectors varies with the padding, so the command carries
    // it.
    c[2] = static_cast<uint32_t>((d - p) / 4);
    for (uint32_t* w = c + 3; w < reinterpret_cast<uint32_t*>(d); ++w) *w = kNopWord;
    uint32_t* dataWords = reinterpret_cast<uint32_t*>(d);
    if (data) {
        std::memcpy(dataWords, data, size_t(count) * 16);
    } else {
        // Vectors that the caller never delivers then play as zeros and not as leftovers from
        // earlier recording.
        std::memset(dataWords, 0, size_t(count) * 16);
        arena_->ExpectConstantData(dataWords, count);
    }
}

void CommandBuffer::ConstantB(uint32_t opcode, uint32_t start, const int32_t* data,
                              uint32_t count) {
    if (count > 0xFFFF || start > 0xFFFF || uint64_t(count) + 3 > kMaxCommandWords) {
        arena_->RefuseCommand("constant block larger than the size field");
        return;
    }
    if (uint32_t* c = arena_->ReserveCommand(count + 3, 0)) {
        c[0] = CommandHeader(opcode, count + 3);
        c[1] = count | start << 16;
        // Each value takes one word and needs no padding, so the data follows the operands at a
        // fixed distance of 3.
        c[2] = 3;
        if (data)
            std::memcpy(c + 3, data, size_t(count) * 4);
        else
            std::memset(c + 3, 0, size_t(count) * 4);
    }
}

void CommandBuffer::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    // Null is ignored here because ConstantF would take it as a promise of data still to come.
    if (data) ConstantF(CommandOp::kVertexShaderConstantF, start, data, count);
}
void CommandBuffer::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    if (data) ConstantF(CommandOp::kPixelShaderConstantF, start, data, count);
}
void CommandBuffer::SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
    if (data) ConstantB(CommandOp::kVertexShaderConstantB, start, data, count);
}
void CommandBuffer::SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
    if (data) ConstantB(CommandOp::kPixelShaderConstantB, start, data, count);
}

// Reserves the constants first and lets WriteConstantData deliver them in pieces. All pieces must
// come before the next command or list change, which closes the area. Returns count on success and
// 0 on failure.
uint32_t CommandBuffer::BeginVertexShaderConstantF(uint32_t start, uint32_t count) {
    const uint32_t droppedBefore = arena_->GetDroppedCount() + arena_->GetRefusedCount();
    ConstantF(CommandOp::kVertexShaderConstantF, start, nullptr, count);
    // ConstantF reports nothing back, so a failure is recognised by a change in the arena's
    // counters; both are added because it can be either dropped or refused.
    return arena_->GetDroppedCount() + arena_->GetRefusedCount() == droppedBefore ? count : 0;
}

void CommandBuffer::WriteConstantData(const float* data, uint32_t count) {
    uint32_t* out = nullptr;
    const uint32_t n = arena_->TakeConstantData(count, &out);
    // With null data the vectors are still used up and keep their zeros, so later pieces land in
    // their proper places.
    if (n && data) std::memcpy(out, data, size_t(n) * 16);
}

void CommandBuffer::SetTexture(uint32_t stage, Resource* texture) {
    if (!CheckIndex(stage, kCommandSamplerCount, "texture stage out of range")) return;
    if (uint32_t* c = arena_->ReserveCommand(3, 1)) {
        c[0] = CommandHeader(CommandOp::kSetTexture, 3);
        c[1] = stage;
        c[2] = arena_->PutObject(texture);
        if (texture) texture->AddRef();
    }
}

void CommandBuffer::SetClipPlaneEnable(uint32_t mask) {
    Simple(CommandOp::kClipPlaneEnable, mask);
}

void CommandBuffer::SetClipPlane(uint32_t index, const float plane[4]) {
    if (uint32_t* c = arena_->ReserveCommand(6, 0)) {
        c[0] = CommandHeader(CommandOp::kClipPlane, 6);
        c[1] = index;
        for (int i = 0; i < 4; ++i) c[2 + i] = FloatBits(plane[i]);
    }
}

void CommandBuffer::StretchRect(D3D9::Surface* src, const CommandRect* srcRect, D3D9::Surface* dst,
                                const CommandRect* dstRect, uint32_t filter) {
    // The rectangles are copied in front of the command: the caller's may be gone by the time
    // the frame is played on the rendering thread.
    uint32_t* mark = arena_->GetWritePointer();
    const uint32_t objects = arena_->GetObjectCount();
    CommandRect* rects = nullptr;
    if (srcRect || dstRect) {
        // One block holds both rectangles even if only one was given; the unused half is not
        // written, and nothing refers to it.
        rects = static_cast<CommandRect*>(arena_->AllocInline(2 * sizeof(CommandRect), 4));
        if (!rects) return;
        if (srcRect) rects[0] = *srcRect;
        if (dstRect) rects[1] = *dstRect;
    }
    // An offset of 0 means no rectangle. A real one can't be 0, since the block lies before the
    // command and its offset is negative.
    const int32_t srcOffset = srcRect ? GetWordOffset(&rects[0]) : 0;
    const int32_t dstOffset = dstRect ? GetWordOffset(&rects[1]) : 0;
    // Asks for two object entries at once, so both PutObject calls below have their room.
    if (uint32_t* c = arena_->ReserveCommand(6, 2)) {
        c[0] = CommandHeader(CommandOp::kStretchRect, 6);
        c[1] = arena_->PutObject(src);
        c[2] = static_cast<uint32_t>(srcOffset);
        c[3] = arena_->PutObject(dst);
        c[4] = static_cast<uint32_t>(dstOffset);
        c[5] = filter;
    } else {
        arena_->Rewind(mark, objects);
    }
}

// The variants for bare Direct3D objects store the pointer without taking a reference, unlike
// SetRenderTarget. Whoever records them must keep the object alive until the stream has been
// played.
void CommandBuffer::SetRenderTargetSurface(uint32_t index, D3D9::Surface* surface) {
    if (!CheckIndex(index, kCommandTargetCount, "render target index out of range")) return;
    if (uint32_t* c = arena_->ReserveCommand(3, 1)) {
        c[0] = CommandHeader(CommandOp::kSetRenderTargetSurface, 3);
        c[1] = index;
        c[2] = arena_->PutObject(surface);
    }
}

void CommandBuffer::SetDepthStencilSurface(D3D9::Surface* surface) {
    if (uint32_t* c = arena_->ReserveCommand(2, 1)) {
        c[0] = CommandHeader(CommandOp::kSetDepthStencilSurface, 2);
        c[1] = arena_->PutObject(surface);
    }
}

void CommandBuffer::SetStreamSourceBuffer(D3D9::VertexBuffer* buffer, uint32_t offset,
                                          uint32_t stride) {
    // A null buffer is recorded as index 0 here, whereas SetStreamSource skips the command.
    if (uint32_t* c = arena_->ReserveCommand(4, 1)) {
        c[0] = CommandHeader(CommandOp::kSetStreamSourceBuffer, 4);
        c[1] = offset;
        c[2] = stride;
        c[3] = arena_->PutObject(buffer);
    }
}

void CommandBuffer::SetIndexBuffer(D3D9::IndexBuffer* buffer) {
    if (uint32_t* c = arena_->ReserveCommand(2, 1)) {
        c[0] = CommandHeader(CommandOp::kSetIndexBuffer, 2);
        c[1] = arena_->PutObject(buffer);
    }
}

void CommandBuffer::SetVertexDeclarationObject(D3D9::VertexDeclaration* decl) {
    if (uint32_t* c = arena_->ReserveCommand(2, 1)) {
        c[0] = CommandHeader(CommandOp::kSetVertexDeclarationObject, 2);
        c[1] = arena_->PutObject(decl);
    }
}

void CommandBuffer::SetVertexShaderObject(D3D9::VertexShader* shader, uint32_t extra) {
    if (uint32_t* c = arena_->ReserveCommand(3, 1)) {
        c[0] = CommandHeader(CommandOp::kSetVertexShaderObject, 3);
        c[1] = arena_->PutObject(shader);
        // Passed through as it is; only word 1 is an object index, so Append leaves this word
        // alone.
        c[2] = extra;
    }
}

void CommandBuffer::SetPixelShaderObject(D3D9::PixelShader* shader, uint32_t extra) {
    if (uint32_t* c = arena_->ReserveCommand(3, 1)) {
        c[0] = CommandHeader(CommandOp::kSetPixelShaderObject, 3);
        c[1] = arena_->PutObject(shader);
        c[2] = extra;
    }
}

void CommandBuffer::SetTextureObject(uint32_t stage, D3D9::Texture* texture) {
    if (!CheckIndex(stage, kCommandSamplerCount, "texture stage out of range")) return;
    if (uint32_t* c = arena_->ReserveCommand(3, 1)) {
        c[0] = CommandHeader(CommandOp::kSetTextureObject, 3);
        c[1] = stage;
        c[2] = arena_->PutObject(texture);
    }
}

}  // namespace Prelk::Afx
