// Sprite resources polled on the main thread, the bound-file parse and the sprite factory.
#include "ui/sprite/sprite_resources.h"

#include <cstring>
#include <new>
#include <string>

#include "engine/em_file.h"
#include "engine/em_file_loader.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_bundle.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_layout.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Sprite {

namespace {

// The flags texture lists of sprite packages are built with.
constexpr uint32_t kSpriteTextureFlags = 3;

// Turns files or memory blocks into sprite layouts, texture lists and bound pairs of both, and
// creates nodes and players from them. A path constructor only starts a read; the queries poll it
// and parse the bytes once it is complete, while a memory constructor parses at once. The outcome
// is kept as either a result or an invalid mark, so a parse is not repeated. Because const queries
// do this work without a lock, they belong on one thread. The factory takes its pair from a bind
// resource when it is constructed.
Eva::EmFileRequest* Request(const char* path) {
    return path != nullptr && path[0] != '\0' ? Eva::EmRequestRead(path, kSpriteFileFlags)
                                              : nullptr;
}

// Takes the pointer by reference and clears it, so a second call, such as the destructor's after a
// poll, does nothing.
void ReleaseRequest(Eva::EmFileRequest*& request) {
    if (request != nullptr) request->Release();
    request = nullptr;
}

// A null request is not a failure here: resources built from memory have none, and a refused path
// is already marked invalid.
bool Failed(Eva::EmFileRequest* request) {
    return request != nullptr &&
           (request->GetState() == Eva::kEmFileStateFailed || request->GetError() != 0);
}

// A read that completed with an error does not count, so its bytes are not parsed and Failed
// reports it instead.
bool Complete(Eva::EmFileRequest* request) {
    return request != nullptr && request->GetState() == Eva::kEmFileStateComplete &&
           request->GetError() == 0;
}

}  // namespace

// ---- SpriteResource ----

SpriteResource::SpriteResource(const char* path) : request_(Request(path)) {
    // A path that cannot even be requested is a failure now, not a wait for ever.
    if (request_ == nullptr) invalid_ = true;
}

// Keeps pointing into the caller's block, which must therefore outlive this resource and whatever
// reads its layout.
SpriteResource::SpriteResource(const void* data, size_t size) {
    Accept(data, size);
}

SpriteResource::~SpriteResource() {
    ReleaseRequest(request_);
}

void SpriteResource::Accept(const void* data, size_t size) const {
    // The layout is checked once here; nodes and players then read it in place.
    std::string reason;
    if (data != nullptr && Eva::EmSpriteLayout::Check(data, size, &reason) != nullptr)
        data_ = data;
    else
        invalid_ = true;
}

// Unlike the texture resource, this one holds on to its request after parsing, because data_
// points into the request's buffer.
void SpriteResource::Poll() const {
    if (data_ != nullptr || invalid_ || !Complete(request_)) return;
    // The size is a signed int. A value of -1 cast straight to size_t would become a huge length,
    // so anything not positive is passed as 0.
    const int size = request_->GetSize();
    Accept(request_->GetData(), size > 0 ? static_cast<size_t>(size) : 0);
}

const void* SpriteResource::GetData() const {
    Poll();
    return data_;
}

bool SpriteResource::IsReady() const {
    Poll();
    return (request_ == nullptr || request_->GetState() == Eva::kEmFileStateComplete) &&
           data_ != nullptr;
}

bool SpriteResource::IsError() const {
    Poll();
    return invalid_ || Failed(request_);
}

// FromChecked can be used because data_ is set only after Check has accepted the block. The result
// is null while loading and after a failure.
const Eva::EmSpriteLayout* SpriteResource::GetLayout() const {
    const void* data = GetData();
    return data != nullptr ? Eva::EmSpriteLayout::FromChecked(data) : nullptr;
}

// ---- TextureResource ----

TextureResource::TextureResource(const char* path) : request_(Request(path)) {
    if (request_ == nullptr) invalid_ = true;
}

TextureResource::TextureResource(const void* data, size_t size) {
    Build(data, size);
}

TextureResource::~TextureResource() {
    ReleaseRequest(request_);
    if (list_ != nullptr) list_->Destroy();
    list_ = nullptr;
}

void TextureResource::Build(const void* data, size_t size) const {
    int32_t error = 0;
    list_ = data != nullptr
                ? Eva::EmTextureList::CreateFromEmbKeep(data, size, kSpriteTextureFlags, &error)
                : nullptr;
    // A bundle that does not parse is a failure the owner sees, not a load that never ends.
    if (list_ == nullptr) invalid_ = true;
}

void TextureResource::Poll() const {
    if (list_ != nullptr || invalid_ || !Complete(request_)) return;
    const int size = request_->GetSize();
    Build(request_->GetData(), size > 0 ? static_cast<size_t>(size) : 0);
    // With the request gone, later calls rest on list_ and invalid_ alone, which is why IsReady
    // does not look at the request state.
    ReleaseRequest(request_);
}

Eva::EmTextureList* TextureResource::GetTextureList() const {
    Poll();
    return list_;
}

bool TextureResource::IsReady() const {
    Poll();
    return list_ != nullptr;
}

bool TextureResource::IsError() const {
    Poll();
    return invalid_ || Failed(request_);
}

// ---- BindResource ----

BindResource::BindResource(const char* path) : request_(Request(path)) {
    if (request_ == nullptr) invalid_ = true;
}

BindResource::BindResource(const void* data, size_t size) {
    Parse(data, size);
}

BindResource::~BindResource() {
    // The layout points into the request's buffer: the resources go first.
    pair_ = ResourcePair{};
    ReleaseRequest(request_);
}

// Returns the first entry, in bundle order, whose name contains the text anywhere, not just at its
// end. With the names "a.ems" and "a.tex.emb", ".tex.emb" gives 1. Null input, an unreadable
// bundle, one without names and no match all give -1.
int32_t BindResource::FindEntry(const void* bundle, size_t size, const char* text) {
    if (bundle == nullptr || text == nullptr) return -1;
    Eva::EmBundleView view;
    if (!view.Open(bundle, size) || !view.HasNames()) return -1;
    for (uint32_t i = 0; i < view.GetCount(); ++i) {
        const char* name = view.GetName(i);
        if (name != nullptr && std::strstr(name, text) != nullptr) return static_cast<int32_t>(i);
    }
    return -1;
}

void BindResource::Parse(const void* data, size_t size) const {
    // Once only: the pair is never rebuilt under its holders.
    if (parsed_ || pair_.sprite || pair_.texture) return;
    // Set before the checks, so that a bundle which fails them is not parsed again at the next
    // poll.
    parsed_ = true;
    Eva::EmBundleView view;
    if (data == nullptr || !view.Open(data, size) || !view.CheckEntries(true)) {
        invalid_ = true;
        return;
    }
    const uint8_t* entry = nullptr;
    uint32_t entrySize = 0;
    const int32_t textures = FindEntry(data, size, ".tex.emb");
    if (textures < 0 || !view.GetEntry(static_cast<uint32_t>(textures), &entry, &entrySize) ||
        entry == nullptr) {
        invalid_ = true;
        return;
    }
    pair_.texture = TextureResourceHandle(new (std::nothrow) TextureResource(entry, entrySize));
    const int32_t layout = FindEntry(data, size, ".ems");
    // A missing layout leaves the texture half of the pair in place, so GetResources can return a
    // pair while IsError is true.
    if (layout < 0 || !view.GetEntry(static_cast<uint32_t>(layout), &entry, &entrySize) ||
        entry == nullptr) {
        invalid_ = true;
        return;
    }
    pair_.sprite = SpriteResourceHandle(new (std::nothrow) SpriteResource(entry, entrySize));
    // The nothrow allocations give an empty handle when memory runs out; this turns that into an
    // error the owner can see.
    if (!pair_.sprite || !pair_.texture) invalid_ = true;
}

void BindResource::Poll() const {
    if (parsed_ || invalid_ || !Complete(request_)) return;
    const int size = request_->GetSize();
    Parse(request_->GetData(), size > 0 ? static_cast<size_t>(size) : 0);
}

// The pointer refers to a member, so it is valid only as long as this resource. Holders must test
// each half before using it.
const ResourcePair* BindResource::GetResources() const {
    Poll();
    return pair_.sprite || pair_.texture ? &pair_ : nullptr;
}

bool BindResource::IsReady() const {
    Poll();
    return (request_ == nullptr || request_->GetState() == Eva::kEmFileStateComplete) &&
           pair_.sprite && pair_.texture && pair_.sprite->IsReady() && pair_.texture->IsReady();
}

bool BindResource::IsError() const {
    Poll();
    return invalid_ || Failed(request_) || (pair_.sprite && pair_.sprite->IsError()) ||
           (pair_.texture && pair_.texture->IsError());
}

// ---- Factory ----

Factory::Factory(std::shared_ptr<IBindResource> bind) : bind_(std::move(bind)) {
    // Reads bind_ because bind has been moved from. The pair is fetched only here, so the bind
    // resource should have finished loading before a factory is made from it. Holding bind_ also
    // keeps alive the buffer the layout is read from.
    if (const ResourcePair* pair = bind_ ? bind_->GetResources() : nullptr) {
        sprites_ = pair->sprite;
        textures_ = pair->texture;
    }
}

bool Factory::IsReady() const {
    return sprites_ && textures_ && sprites_->IsReady() && textures_->IsReady();
}

bool Factory::IsError() const {
    return (bind_ && bind_->IsError()) || (sprites_ && sprites_->IsError()) ||
           (textures_ && textures_->IsError());
}

const Eva::EmSpriteLayout* Factory::GetLayout() const {
    if (!sprites_ || !sprites_->IsReady() || sprites_->IsError()) return nullptr;
    const void* data = sprites_->GetData();
    return data != nullptr ? Eva::EmSpriteLayout::FromChecked(data) : nullptr;
}

Eva::EmTextureList* Factory::GetTextures() const {
    return textures_ ? textures_->GetTextureList() : nullptr;
}

NodeHandle Factory::CreateNode(const char* name) const {
    const Eva::EmSpriteLayout* layout = GetLayout();
    Eva::EmTextureList* textures = GetTextures();
    if (name == nullptr || layout == nullptr || textures == nullptr) return {};
    return MakeNodeHandle(Eva::CreateSpriteNodeByName(layout, name, textures));
}

// Creates the child at a zero-based index below the named node. Index 0 takes firstChild and index
// 2 follows nextSibling twice. Offset 0 ends the chain, so an index past the last child gives an
// empty handle, as do a negative index and an unknown name.
NodeHandle Factory::CreateIndexedNode(const char* name, int32_t index) const {
    const Eva::EmSpriteLayout* layout = GetLayout();
    Eva::EmTextureList* textures = GetTextures();
    if (name == nullptr || index < 0 || layout == nullptr || textures == nullptr) return {};
    const int32_t number = Eva::EmSpriteLayout::FindNode(layout, name);
    if (number < 0) return {};
    uint32_t offset = layout->NodeAt(layout->NodeOffset(number)).firstChild;
    for (int32_t i = 0; i < index && offset != 0; ++i) offset = layout->NodeAt(offset).nextSibling;
    if (offset == 0) return {};
    const int32_t child = static_cast<int32_t>(layout->NodeAt(offset).number);
    return MakeNodeHandle(Eva::CreateSpriteNode(layout, child, textures));
}

PlayerHandle Factory::CreatePlayer(const char* action) const {
    const Eva::EmSpriteLayout* layout = GetLayout();
    Eva::EmTextureList* textures = GetTextures();
    if (action == nullptr || layout == nullptr || textures == nullptr) return {};
    return MakePlayerHandle(Eva::CreateSpriteActionPlayerByName(layout, action, textures));
}

}  // namespace Prelk::Game::Sprite
