// The sprite draw list: pooled entries in a circular list between two sentinels, the collection
// of visible players into the renderer's draw queue, the stable sorts and the batched flush.
#include "ui/sprite/sprite_draw_list.h"

#include <cstring>
#include <new>

#include "render/assets/em_texture.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Eva {

namespace {

constexpr uint32_t kTriangleStrip = 5;

// The state before the first draw of a pass and after a callback draw: nothing is assumed but
// an unbound texture, so the next draw sets every state except a null texture.
EmSpriteDrawState UnknownState() {
    EmSpriteDrawState s;
    s.texture = nullptr;
    s.blend = 0xFFFFFFFFu;
    s.shader = 0xFFFF;
    s.addressU = s.addressV = 0xFF;
    s.minFilter = s.magFilter = s.mipFilter = 0xFF;
    s.targetMask = 0xFFFFFFFFu;
    return s;
}

// The state already on the view is passed as prev, so a setter runs only for a group that differs.
// Addresses and filters go as whole groups because their setters take all values at once: a change
// in addressV alone sends addressU again. If prev did not describe what the view really holds, a
// needed setter would be skipped.
void ApplyChanges(EmRenderView* view, const EmSpriteDrawState& s, const EmSpriteDrawState& prev) {
    EmRenderState* state = view->GetRenderState();
    if (prev.texture != s.texture)
        state->SetTexture(0, s.texture != nullptr ? s.texture->GetDeviceTexture() : nullptr);
    if (prev.addressU != s.addressU || prev.addressV != s.addressV)
        state->SetSamplerAddress(0, s.addressU, s.addressV);
    if (prev.minFilter != s.minFilter || prev.magFilter != s.magFilter ||
        prev.mipFilter != s.mipFilter)
        state->SetSamplerFilter(0, s.minFilter, s.magFilter, s.mipFilter, 1);
    if (prev.blend != s.blend) state->SetBlendState(0, s.blend);
    if (prev.targetMask != s.targetMask) state->SetColorWriteMaskAt(s.targetMask, 1);
    if (prev.shader != s.shader) EmShaderTable::GetInstance()->Apply(view, s.shader);
}

// Null has two sources: the player has no callback bound, or the renderer answers null for its
// index. The flush treats both alike and lets such a player join a strip.
IEmSpriteActionCallback* BoundCallback(EmSpriteRenderer* renderer, EmSpriteActionPlayer* p) {
    return p->IsCallbackBound() ? renderer->GetCallback(p->GetCallbackParams()->index) : nullptr;
}

// Players in [first, last) as one strip; nothing when the frame's stream has no room.
void DrawStrip(EmRenderView* view, EmSpriteActionPlayer* const* first, uint32_t quads) {
    // The block is sized exactly, so this count must agree with what the loop writes. For 3 quads
    // it is 6 * 3 - 2 = 16, and the loop writes 4 + 6 + 6.
    const uint32_t vertices = EmSpriteStripVertices(quads);
    EmRenderState* state = view->GetRenderState();
    auto* out = static_cast<EmSpriteVertex*>(
        state->AllocCommandData(vertices * static_cast<uint32_t>(sizeof(EmSpriteVertex)), 4));
    if (out == nullptr) return;
    EmSpriteVertex* w = out;
    for (uint32_t q = 0; q < quads; ++q) {
        const EmSpriteVertex* v = first[q]->GetVertices();
        if (q > 0) {
            // Joins two quads by repeating the last vertex written and the next first one. Quads v
            // and u give v0 v1 v2 v3 v3 u0 u0 u1 u2 u3: 10 vertices and 8 triangles, of which the
            // four across the join have a repeated corner and cover no area. Two extra vertices
            // also keep each quad at an even index (0, 6, 12), so its triangles keep their
            // winding. The q > 0 test keeps w[-1] inside the block.
            w[0] = w[-1];
            w[1] = v[0];
            w += 2;
        }
        std::memcpy(static_cast<void*>(w), v, 4 * sizeof(EmSpriteVertex));
        w += 4;
    }
    state->DrawPrimitiveUP(kTriangleStrip, EmSpriteStripPrimitives(quads), out,
                           sizeof(EmSpriteVertex));
}

// Bottom-up merge: runs of 1, 2, 4 and so on are merged in pairs from one array into the other,
// and the arrays swap roles after each pass. Scratch must have room for n pointers.
template <typename Key>
void MergeSort(EmSpriteActionPlayer** players, EmSpriteActionPlayer** scratch, uint32_t n,
               Key key, bool largestFirst) {
    EmSpriteActionPlayer** from = players;
    EmSpriteActionPlayer** to = scratch;
    for (uint32_t width = 1; width < n; width *= 2) {
        for (uint32_t lo = 0; lo < n; lo += 2 * width) {
            // Both bounds are clamped to n for the short last pair. With n = 5, width = 2 and lo =
            // 4, mid and hi are both 5: the right run is empty and the lone player is copied
            // across, which it must be because the next pass reads the other array.
            const uint32_t mid = lo + width < n ? lo + width : n;
            const uint32_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            uint32_t a = lo, b = mid, out = lo;
            // The right run wins only when strictly before: ties keep their order.
            while (a < mid && b < hi) {
                const bool right = largestFirst ? key(from[b]) > key(from[a])
                                                : key(from[b]) < key(from[a]);
                to[out++] = right ? from[b++] : from[a++];
            }
            while (a < mid) to[out++] = from[a++];
            while (b < hi) to[out++] = from[b++];
        }
        EmSpriteActionPlayer** t = from;
        from = to;
        to = t;
    }
    // After an odd number of passes the result lies in scratch. Five players take widths 1, 2 and
    // 4, three passes, so they are copied back; three players take two passes and are already in
    // place.
    if (from != players) std::memcpy(players, from, n * sizeof(*players));
}

}  // namespace

// Layer 0x6 with mask 0x2 matches by sharing, but not by lying inside, since 0x4 is outside the
// mask, nor by equality. Layer 0 shares a bit with no mask, yet lies inside every mask.
bool EmSpriteLayerMatches(uint32_t layer, uint32_t mask, int32_t mode) {
    switch (mode) {
        case kEmSpriteLayerShares:
            return (layer & mask) != 0;
        case kEmSpriteLayerInside:
            return (layer & ~mask) == 0;
        case kEmSpriteLayerEquals:
            return layer == mask;
        // kEmSpriteLayerEvery ends here, and so does any unknown mode: both select all entries
        // whatever the mask.
        default:
            return true;
    }
}

void EmSpriteSortPlayers(EmSpriteActionPlayer** players, EmSpriteActionPlayer** scratch,
                         uint32_t count, int32_t sortKind) {
    if (players == nullptr || scratch == nullptr || count < 2) return;
    switch (sortKind) {
        case kEmSpriteSortDepthLargest:
        case kEmSpriteSortDepthSmallest:
            MergeSort(
                players, scratch, count,
                [](const EmSpriteActionPlayer* p) { return p->GetDepthKey(); },
                sortKind == kEmSpriteSortDepthLargest);
            break;
        // The address serves as a key just to bring players of one texture together, which lets
        // the flush build longer runs. Which texture comes first depends on where the textures lie
        // in memory, so no drawing order may be built on this kind.
        case kEmSpriteSortTexture:
            MergeSort(
                players, scratch, count,
                [](const EmSpriteActionPlayer* p) {
                    return reinterpret_cast<uintptr_t>(p->GetDrawState()->texture);
                },
                true);
            break;
        default:
            break;
    }
}

void EmSpriteFlushPlayers(EmRenderView* view, EmSpriteActionPlayer* const* players,
                          uint32_t count) {
    EmSpriteRenderer* renderer = EmSpriteRenderer::GetInstance();
    if (view == nullptr || !renderer->IsInitialized()) return;
    const uint32_t programs = static_cast<uint32_t>(EmShaderTable::GetInstance()->GetProgramCount());
    renderer->BeginSprite(view);
    EmSpriteDrawState previous = UnknownState();
    for (uint32_t i = 0; i < count;) {
        EmSpriteActionPlayer* p = players[i];
        const EmSpriteDrawState& s = *p->GetDrawState();
        // A program the table lacks draws nothing.
        if (s.shader >= programs) {
            ++i;
            continue;
        }
        if (IEmSpriteActionCallback* callback = BoundCallback(renderer, p)) {
            // The player's state goes on before OnBeginDraw, so whatever the callback sets there
            // stays in force for the quad.
            ApplyChanges(view, s, previous);
            callback->OnBeginDraw(p, view);
            renderer->DrawQuad(p->GetVertices(), view);
            callback->OnEndDraw(p, view);
            // The callback may have changed any state.
            previous = UnknownState();
            ++i;
            continue;
        }
        // The run grows over direct neighbours alone, so queue order is kept. States A A B A give
        // three strips, not two; bringing equal states together is the sort's work.
        uint32_t end = i + 1;
        while (end < count && BoundCallback(renderer, players[end]) == nullptr &&
               *players[end]->GetDrawState() == s)
            ++end;
        ApplyChanges(view, s, previous);
        DrawStrip(view, players + i, end - i);
        // This holds even when DrawStrip found no room and drew nothing, since ApplyChanges has
        // already set the state.
        previous = s;
        i = end;
    }
    renderer->EndSprite(view);
}

IEmSpriteDrawList* CreateSpriteDrawList() {
    return new (std::nothrow) Game::Sprite::DrawList();
}

}  // namespace Prelk::Eva

namespace Prelk::Game::Sprite {

using Eva::EmSpriteDrawEntry;
using Eva::EmSpriteRenderer;

void ReleasePooled::operator()(Eva::EmSpriteNode* node) const {
    // A pool rebuilt since the node was made no longer holds it.
    if (node != nullptr && EmSpriteRenderer::GetInstance()->GetNodePool().IsInUse(node))
        node->Release();
}

void ReleasePooled::operator()(Eva::EmSpriteActionPlayer* player) const {
    if (player != nullptr && EmSpriteRenderer::GetInstance()->GetPlayerPool().IsInUse(player))
        player->Release();
}

// A list is not pooled: its Release deletes it, so no pool is asked first.
void ReleasePooled::operator()(Eva::IEmSpriteDrawList* list) const {
    if (list != nullptr) list->Release();
}

// The handle takes over the node. Make one handle per node and copy that, since two made
// separately would each try to release it.
NodeHandle MakeNodeHandle(Eva::EmSpriteNode* node) {
    if (node == nullptr) return {};
    return NodeHandle(node, ReleasePooled{});
}

PlayerHandle MakePlayerHandle(Eva::EmSpriteActionPlayer* player) {
    if (player == nullptr) return {};
    return PlayerHandle(player, ReleasePooled{});
}

// The downcast holds because CreateSpriteDrawList builds a DrawList and nothing else; it must
// change along with that function.
dtl::shared_ptr<DrawList> CreateDrawList() {
    auto* list = static_cast<DrawList*>(Eva::CreateSpriteDrawList());
    if (list == nullptr) return {};
    return dtl::shared_ptr<DrawList>(list, ReleasePooled{});
}

// A failure may be ignored here: head_ stays null, Ready answers false and Add tries again.
DrawList::DrawList() {
    AcquireSentinels();
}

DrawList::~DrawList() {
    if (Ready()) {
        auto& pool = EmSpriteRenderer::GetInstance()->GetEntryPool();
        // The entries go before the sentinels, because Unlink writes to both neighbours and at the
        // ends of the list these are head_ and tail_.
        RemoveLayer(0, Eva::kEmSpriteLayerEvery);
        pool.Delete(head_);
        pool.Delete(tail_);
    }
    head_ = tail_ = nullptr;
}

// The list must have come from new, and the pointer is dead afterwards.
void DrawList::Release() {
    delete this;
}

// The queries are const but must be able to drop stale entries too, hence the const_cast below.
// The reset happens on the next call that gets here, so GetCount still gives the old number until
// then.
bool DrawList::Ready() const {
    if (head_ == nullptr) return false;
    if (generation_ == EmSpriteRenderer::GetInstance()->GetPoolGeneration()) return true;
    // The renderer rebuilt its pools: the entries went with them. Forget them untouched.
    auto* self = const_cast<DrawList*>(this);
    self->head_ = self->tail_ = nullptr;
    self->count_ = 0;
    // Resetting a handle may run ReleasePooled, which asks the current pool before it touches the
    // node.
    for (NodeHandle& hold : self->holds_) hold.reset();
    return false;
}

bool DrawList::AcquireSentinels() {
    EmSpriteRenderer* renderer = EmSpriteRenderer::GetInstance();
    if (!renderer->IsInitialized()) return false;
    auto& pool = renderer->GetEntryPool();
    EmSpriteDrawEntry* head = pool.New();
    // Both sentinels or neither: if the pool has a single entry left, it is taken as head and
    // given back below.
    EmSpriteDrawEntry* tail = head != nullptr ? pool.New() : nullptr;
    if (tail == nullptr) {
        pool.Delete(head);
        return false;
    }
    // An empty list is the two sentinels pointing at each other. An entry between them therefore
    // has two real neighbours, and neither insertion nor removal needs a null check.
    head->next = tail;
    head->previous = tail;
    tail->next = head;
    tail->previous = head;
    head_ = head;
    tail_ = tail;
    generation_ = renderer->GetPoolGeneration();
    count_ = 0;
    // There is one slot per position in the pool, not per entry of this list, because other lists
    // draw on the same pool and an entry may come from any position. Sizing it here spares Add
    // from growing it.
    holds_.assign(pool.GetCapacity(), NodeHandle());
    return true;
}

// The entry must be a linked one and never a sentinel. Its position is read before the pool takes
// it back.
void DrawList::Unlink(EmSpriteDrawEntry* entry) {
    entry->previous->next = entry->next;
    entry->next->previous = entry->previous;
    auto& pool = EmSpriteRenderer::GetInstance()->GetEntryPool();
    const int64_t position = pool.GetPosition(entry);
    NodeHandle hold;
    // Moving the handle out also empties the slot. The raw-pointer Add does not write slots, so a
    // handle left here would keep the old node alive under a later entry at the same position.
    if (position >= 0 && static_cast<uint64_t>(position) < holds_.size())
        hold = std::move(holds_[static_cast<size_t>(position)]);
    pool.Delete(entry);
    --count_;
    // The node goes back last, once nothing of the list points at it.
    hold.reset();
}

template <typename F>
void DrawList::ForEach(uint32_t mask, int32_t mode, F&& f) const {
    if (!Ready()) return;
    for (EmSpriteDrawEntry* e = head_->next; e != tail_;) {
        // Read before f runs, because f may unlink e and give it back to the pool. f must not
        // remove the entry after e.
        EmSpriteDrawEntry* next = e->next;
        if (Eva::EmSpriteLayerMatches(e->layer, mask, mode)) f(e);
        e = next;
    }
}

// This overload stores the bare pointer, so the caller must keep the node alive while it is
// listed.
bool DrawList::Add(Eva::EmSpriteNode* node, uint32_t layer, uint32_t flags, float delayFrames) {
    if (node == nullptr) return false;
    if (!Ready() && !AcquireSentinels()) return false;
    // Uniqueness is judged over all layers and by the flags of this call: a node listed on layer 1
    // is refused for layer 2 with the flag, and accepted without it.
    if ((flags & Eva::kEmSpriteEntryUnique) != 0 && Contains(node)) return false;
    EmSpriteDrawEntry* entry = EmSpriteRenderer::GetInstance()->GetEntryPool().New();
    // An exhausted pool adds nothing: the caller learns it from the answer.
    if (entry == nullptr) return false;
    entry->layer = layer;
    entry->node = node;
    entry->flags = flags;
    entry->time = 0;
    entry->delay = Eva::EmSpriteToFixed(delayFrames);
    // New entries go in before the tail, so the list keeps the order of adding, which is also the
    // drawing order when nothing is sorted.
    entry->next = tail_;
    entry->previous = tail_->previous;
    // The old last entry is reached through tail_->previous, so it must be linked before the next
    // line overwrites that pointer.
    tail_->previous->next = entry;
    tail_->previous = entry;
    ++count_;
    return true;
}

bool DrawList::Add(const NodeHandle& node, uint32_t layer, uint32_t flags, float delayFrames) {
    if (!Add(node.get(), layer, flags, delayFrames)) return false;
    // The entry just added is the last one, so this relies on the other overload appending. The
    // slot is looked up after that call because it may have sized holds_ anew.
    const int64_t position = EmSpriteRenderer::GetInstance()->GetEntryPool().GetPosition(
        tail_->previous);
    if (position >= 0 && static_cast<uint64_t>(position) < holds_.size())
        holds_[static_cast<size_t>(position)] = node;
    return true;
}

void DrawList::RemoveLayer(uint32_t mask, int32_t mode) {
    ForEach(mask, mode, [this](EmSpriteDrawEntry* e) { Unlink(e); });
}

void DrawList::Remove(const Eva::EmSpriteNode* node) {
    if (node == nullptr) return;
    ForEach(0, Eva::kEmSpriteLayerEvery, [this, node](EmSpriteDrawEntry* e) {
        // A node listed twice loses both entries. Unlink may release the node itself, but later
        // rounds compare its address without reading it.
        if (e->node == node) Unlink(e);
    });
}

// The entry's own time is left alone, so a start delay that has run out is not waited for again.
void DrawList::Restart(uint32_t mask, int32_t mode) {
    ForEach(mask, mode, [](EmSpriteDrawEntry* e) { e->node->Restart(); });
}

void DrawList::Update(uint32_t mask, int32_t mode) {
    const int32_t step = EmSpriteRenderer::GetInstance()->GetFrameStepFixed();
    ForEach(mask, mode, [this, step](EmSpriteDrawEntry* e) {
        // This test comes before the update, so a one-shot that finishes during one Update stays
        // listed until the next and can still be rendered in between.
        if ((e->flags & Eva::kEmSpriteEntryOneShot) != 0 && e->node->IsFinished()) {
            Unlink(e);
        } else if (e->time < e->delay) {
            // With a delay of 10 frames and a step of one frame, updates 1 to 10 only raise the
            // time and the eleventh is the first to reach the node. Render tests time >= delay, so
            // the node is already drawn after the tenth, in its starting pose.
            e->time += step;
        } else {
            e->node->Update();
        }
    });
}

// Walks the tree depth first, a parent before its children. The recursion goes one level deeper
// per generation, while siblings are taken by the loop.
void DrawList::Collect(Eva::EmSpriteNode* node, Eva::EmSpriteDrawQueue& queue, bool siblings) {
    for (; node != nullptr; node = siblings ? node->GetNextSibling() : nullptr) {
        // Hiding a node leaves out its own player alone; its children are still visited below.
        if ((node->GetFlags() & Eva::kEmSpriteHidden) == 0) {
            Eva::EmSpriteActionPlayer* player = node->GetPlayer();
            if (player != nullptr && player->HasVisibleQuad()) {
                // A full queue stops the collection; what is left is counted, not drawn.
                if (queue.count < queue.capacity)
                    queue.players[queue.count++] = player;
                else
                    ++dropped_;
            }
        }
        if (node->GetChildCount() > 0) Collect(node->GetChild(0), queue, true);
    }
}

void DrawList::Render(Eva::EmRenderView* view, uint32_t mask, int32_t mode, int32_t sortKind) {
    // Cleared before the early return, so a Render without a queue reports zero and not the
    // figures of the previous one.
    drawn_ = dropped_ = 0;
    EmSpriteRenderer* renderer = EmSpriteRenderer::GetInstance();
    Eva::EmSpriteDrawQueue& queue = renderer->GetDrawQueue();
    if (queue.players == nullptr) return;
    // The queue belongs to the renderer, not to this list, so it is emptied before use and again
    // at the end.
    queue.count = 0;
    ForEach(mask, mode, [this, &queue](EmSpriteDrawEntry* e) {
        // The entry's own tree: the root and its descendants, not the root's siblings.
        if (e->time >= e->delay) Collect(e->node, queue, false);
    });
    // Counts what was collected, which includes players the flush then skips for lack of a
    // program.
    drawn_ = queue.count;
    Eva::EmSpriteSortPlayers(queue.players, queue.scratch, queue.count, sortKind);
    if (queue.count > 0) Eva::EmSpriteFlushPlayers(view, queue.players, queue.count);
    queue.count = 0;
}

void DrawList::SetShaderByName(const char* name, int32_t kind, uint32_t mask, int32_t mode) {
    ForEach(mask, mode, [=](EmSpriteDrawEntry* e) { e->node->SetShaderByName(name, kind); });
}

void DrawList::SetShader(int32_t index, int32_t kind, uint32_t mask, int32_t mode) {
    ForEach(mask, mode, [=](EmSpriteDrawEntry* e) { e->node->SetShader(index, kind); });
}

// Name must be a method of both DrawList and EmSpriteNode. The value goes unchanged to each
// matching node, including those whose start delay is still running, since ForEach looks at the
// layer alone.
#define PRELK_DRAW_LIST_FORWARD(Name, Type)                                  \
    void DrawList::Name(Type value, uint32_t mask, int32_t mode) {           \
        ForEach(mask, mode, [=](EmSpriteDrawEntry* e) { e->node->Name(value); }); \
    }
PRELK_DRAW_LIST_FORWARD(AdvanceFixed, int32_t)
PRELK_DRAW_LIST_FORWARD(AdvanceFrames, int16_t)
PRELK_DRAW_LIST_FORWARD(AdvanceFraction, float)
PRELK_DRAW_LIST_FORWARD(AdvanceFloat, float)
PRELK_DRAW_LIST_FORWARD(SetFrameFixed, int32_t)
PRELK_DRAW_LIST_FORWARD(SetFrameFrames, int16_t)
PRELK_DRAW_LIST_FORWARD(SetFrameFraction, float)
PRELK_DRAW_LIST_FORWARD(SetFrameFloat, float)
PRELK_DRAW_LIST_FORWARD(SetSpeedFixed, int32_t)
PRELK_DRAW_LIST_FORWARD(SetSpeedFrames, int16_t)
PRELK_DRAW_LIST_FORWARD(SetDuration, int16_t)
PRELK_DRAW_LIST_FORWARD(SetSpeedFloat, float)
#undef PRELK_DRAW_LIST_FORWARD

bool DrawList::IsFinished(uint32_t mask, int32_t mode) const {
    // Starting from true makes an empty selection count as finished, as does a list without
    // sentinels. One unfinished node turns it false for good.
    bool finished = true;
    ForEach(mask, mode, [&finished](EmSpriteDrawEntry* e) {
        if (!e->node->IsFinished()) finished = false;
    });
    return finished;
}

void DrawList::SetFlag(uint32_t bits, bool on, uint32_t mask, int32_t mode) {
    ForEach(mask, mode, [=](EmSpriteDrawEntry* e) { e->node->SetFlag(bits, on); });
}

bool DrawList::Contains(const Eva::EmSpriteNode* node) const {
    bool found = false;
    // Null is answered before Ready runs, so after a pool rebuild such a call does not yet drop
    // the old entries.
    if (node == nullptr) return false;
    ForEach(0, Eva::kEmSpriteLayerEvery, [&](EmSpriteDrawEntry* e) {
        if (e->node == node) found = true;
    });
    return found;
}

}  // namespace Prelk::Game::Sprite
