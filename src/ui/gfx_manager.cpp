// The Flash UI manager: UI system, movie creation, fonts, keys, purge, device loss and display.
#include "ui/gfx_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_system.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk::GFx {

namespace {

// Builds one process-wide UI system and hands out movies and text managers that callers own, while
// it holds weak references to them. Drawing comes in two halves: a queue call stores a snapshot
// under a fresh index, and a static device callback later takes that entry by its index and
// renders it. The halves meet in the pending maps under one lock; loader states have a lock of
// their own. Creation and queueing give empty results until Initialize has run, and PurgeMovies
// acts as the clock that empties the definition cache and ages undrawn entries.
constexpr size_t kKeyEventRecord = 1024;
constexpr uint32_t kFillSolid = 3;
// Two words of payload: the display index and the keep-viewport flag. With its header word a valid
// inline block is at least 3 words long.
constexpr uint32_t kDisplayBlockBytes = 8;

// Key codes the kit takes: letters, keypad digits, F1-F15 and a few named keys. Digits of the
// main row are not among them.
bool KitKeyCode(uintptr_t code) {
    if ((code >= 65 && code <= 90) || (code >= 96 && code <= 105) || (code >= 112 && code <= 126))
        return true;
    switch (code) {
        case 13:  // Return
        case 27:  // Escape
        case 37:  // left
        case 38:  // up
        case 39:  // right
        case 40:  // down
        case 8:   // Backspace
            return true;
        default:
            return false;
    }
}

// The slots share one opener, image creator and log. The render configuration is not set here
// because it does not exist yet; Initialize adds it afterwards.
void InstallOnSlot(UiSystem& ui, int32_t slot) {
    GFxKit::LoaderStates& s = ui.loaders[slot].states;
    s.opener = ui.defaultOpener;
    s.imageCreator = ui.imageCreator;
    s.imageLoader = nullptr;
    s.log = ui.log;
}

}  // namespace

UiSystem::UiSystem() {
    // One opener per slot, so pointing one slot at a file table leaves the tables of the other
    // slots alone.
    for (auto& o : movieOpeners) o = std::make_shared<MovieFileOpener>();
}

Manager* Manager::GetInstance() {
    static Manager instance;
    return &instance;
}

// The old system goes first, and the new one is published in ui_ as the last step, once it is
// complete. Pending displays, recorded keys and the purge count belong to the manager and carry
// over.
void Manager::Initialize(Afx::CommandBuffer* writer) {
    ui_.reset();
    auto ui = std::make_unique<UiSystem>();
    for (int32_t i = 0; i < kLoaderSlots; ++i) InstallOnSlot(*ui, i);
    Afx::Device& device = Afx::Device::GetInstance();
    D3D9::PresentParameters params;
    device.GetPresentParameters(&params);
    ui->renderer->SetDependentVideoMode(device.GetD3DDevice(), params, kVideoModeFlags);
    device.SetCommandCallback(0, &Manager::ExecuteDisplay);
    device.SetCommandCallback(1, &Manager::ExecuteTextDisplay);
    ui->renderConfig = std::make_shared<GFxKit::RenderConfig>();
    ui->renderConfig->renderer = ui->renderer;
    ui->renderConfig->flags = kRenderConfigFlags;
    for (auto& l : ui->loaders) l.states.renderConfig = ui->renderConfig;
    ui->writer = writer;
    ui_ = std::move(ui);
}

// A non-null `out` is returned on success and failure alike, so callers must test the handle,
// which stays empty when anything fails.
MovieHandle* Manager::CreateMovie(MovieHandle* out, const char* movieName,
                                  const FileTableHandle& table, const MovieCreateParams* params,
                                  int32_t slot) {
    if (out == nullptr) return nullptr;
    out->Reset();
    if (!ui_ || movieName == nullptr) return out;
    // Slots 0 to 7 pass unchanged; 8 or -1 becomes 0.
    if (slot < 0 || slot >= kLoaderSlots) slot = 0;
    // Held through the whole load, so a font set-up on another thread cannot swap this slot's
    // opener halfway.
    std::lock_guard<std::recursive_mutex> loaders(loaderLock_);
    UiSystem& ui = *ui_;
    GFxKit::Loader& loader = ui.loaders[slot];
    ui.movieOpeners[slot]->SetFileTable(table);
    loader.states.opener = ui.movieOpeners[slot];
    // Without load options the slot's image loader is left as it is, so a movie created later on
    // the same slot still gets images from the options given earlier.
    if (params != nullptr && params->loadOptions != nullptr && *params->loadOptions) {
        const std::shared_ptr<LoadOptions::Loader>& images = (*params->loadOptions)->GetLoader();
        images->renderConfig = loader.states.renderConfig;
        loader.states.imageLoader = images;
    }
    // Table "ui\a" with movie "m.gfx" gives "ui\a.m.gfx"; a null table gives ".m.gfx".
    const std::string url = (table ? table->GetName() : std::string()) + "." + movieName;
    // The lookup ignores the slot: a hit reuses the definition with the states of whichever slot
    // loaded it first. A miss inserts a null entry, which is why a failed load has to erase it
    // again.
    std::shared_ptr<GFxKit::MovieDef>& def = ui.definitions[url];
    if (!def) {
        def = loader.CreateMovie(url, 0);
        if (!def) {
            ui.definitions.erase(url);
            return out;
        }
    }
    std::unique_ptr<GFxKit::MovieView> view = GFxKit::MovieView::Create(def, GFxKit::MemoryParams{});
    if (!view) return out;
    WrapView(out, std::move(view), url);
    return out;
}

// The view is given raw pointers to the record's translator and handler, so all three live in one
// record and must not be separated.
void Manager::WrapView(MovieHandle* out, std::unique_ptr<GFxKit::MovieView> view,
                       const std::string& url) {
    auto record = std::make_shared<MovieRecord>(ui_->globalCallbacks);
    record->url = url;
    record->view = std::move(view);
    GFxKit::MovieView& v = *record->view;
    v.SetBackgroundAlpha(0.0f);
    v.SetUserData(ui_.get());
    v.SetTranslator(&record->translator);
    v.SetExternalInterface(&record->handler);
    v.SetScaleMode(0);
    v.SetAlignment(0);
    record->writer = ui_->writer;
    // The list takes a weak reference, leaving the handle as owner. This has to precede the move
    // below, which empties `record`.
    ui_->movies.push_back(record);
    out->record_ = std::move(record);
}

void Manager::SetupFonts(const FontConfigHandle* config, int32_t slot, int32_t loadOnThread) {
    std::lock_guard<std::recursive_mutex> loaders(loaderLock_);
    // Remembered even without a UI system, so GetFontConfig answers with the last configuration
    // passed in.
    fontConfig_ = config != nullptr ? *config : FontConfigHandle();
    if (!ui_) return;
    UiSystem& ui = *ui_;
    if (config == nullptr || !*config) {
        for (auto& l : ui.loaders) {
            l.states.fontMap = nullptr;
            l.states.fontLib = nullptr;
        }
        return;
    }
    if (slot < 0 || slot >= kLoaderSlots) slot = 0;
    const FontConfig& fc = **config;
    ui.fontMap = std::make_shared<GFxKit::FontMap>();
    for (const FontConfigEntry& e : fc.GetEntries())
        ui.fontMap->MapFont(e.fontName, e.mappedName, e.flags, e.scale);
    for (auto& l : ui.loaders) l.states.fontMap = ui.fontMap;
    // Slot 0's opener stands for all: it is put back on every slot at the end, replacing whatever
    // the others had. CreateMovie installs the slot's own opener again before it loads.
    std::shared_ptr<GFxKit::FileOpener> remembered = ui.loaders[0].states.opener;
    ui.fontOpener->SetFileTable(fc.GetFileTable());
    for (auto& l : ui.loaders) l.states.opener = ui.fontOpener;
    ui.fontLib = std::make_shared<GFxKit::FontLib>();
    // Font movies are loaded without a library: a definition keeps the states it was loaded
    // with, and the old library must not live on through the new one's fonts.
    for (auto& l : ui.loaders) l.states.fontLib = nullptr;
    if (const FileTableHandle& fonts = fc.GetFileTable()) {
        for (uint32_t i = 0; i < fonts->GetCount(); ++i) {
            // Goes straight to the loader and bypasses the definition cache. An entry that fails
            // to load is skipped and the rest still count.
            std::shared_ptr<GFxKit::MovieDef> def = ui.loaders[slot].CreateMovie(
                fonts->GetEntry(i).name, loadOnThread != 0 ? kLoadOnThreadFlag : 0);
            if (def) ui.fontLib->AddFontsFrom(def);
        }
    }
    // The library reaches the slots once it is filled, together with the remembered opener.
    for (auto& l : ui.loaders) {
        l.states.opener = remembered;
        l.states.fontLib = ui.fontLib;
    }
}

TextManager* Manager::CreateTextManager(TextManager* out, FontConfigHandle config, uint32_t index,
                                        const char* name) {
    if (out == nullptr) return nullptr;
    out->Reset();
    if (!ui_) return out;
    std::lock_guard<std::recursive_mutex> loaders(loaderLock_);
    UiSystem& ui = *ui_;
    std::shared_ptr<GFxKit::MovieDef> def;
    const FileTableHandle* fonts = config ? &config->GetFileTable() : nullptr;
    // A null configuration, a missing table or an index past its end leaves `def` null. The caller
    // still gets a valid text manager, just one without fonts.
    if (fonts != nullptr && *fonts && index < (*fonts)->GetCount()) {
        GFxKit::LoaderStates& states = ui.loaders[0].states;
        // Slot 0 borrows the font opener for this one load and gets its own back, whether or not
        // the load succeeded.
        std::shared_ptr<GFxKit::FileOpener> remembered = states.opener;
        ui.fontOpener->SetFileTable(*fonts);
        states.opener = ui.fontOpener;
        def = ui.loaders[0].CreateMovie((*fonts)->GetEntry(index).name, 0);
        states.opener = remembered;
    }
    auto record = std::make_shared<TextManagerRecord>();
    record->ui = &ui;
    // A placeholder size; QueueTextDisplay replaces it with the screen's.
    record->viewport.width = record->viewport.height = 1;
    record->fontMovie = def;
    record->kit = std::make_unique<GFxKit::DrawTextManager>(def);
    record->writer = ui.writer;
    record->name = name != nullptr ? name : "";
    ui.textManagers.push_back(record);
    out->record_ = std::move(record);
    return out;
}

void Manager::AddGlobalCallback(const char* name, const GlobalCallback& function) {
    if (!ui_ || name == nullptr) return;
    (*ui_->globalCallbacks)[name].Assign(function);
}

void Manager::SetFontMissingCallback(const dtl::function<void()>& function) {
    if (ui_) ui_->log->SetFontMissingCallback(function);
}

bool Manager::HasCallback(const std::string& name) const {
    return ui_ && ui_->globalCallbacks->count(name) != 0;
}

// Targets are compared by the address of the handle, not by its movie. The handle object must
// therefore stay alive and in place until it is removed; it may be empty, since key dispatch skips
// those.
void Manager::AddKeyboardMovie(const MovieHandle* handle) {
    if (!ui_ || handle == nullptr) return;
    for (const MovieHandle* h : ui_->keyTargets)
        if (h == handle) return;
    ui_->keyTargets.push_back(handle);
}

void Manager::RemoveKeyboardMovie(const MovieHandle* handle) {
    if (!ui_) return;
    auto& t = ui_->keyTargets;
    // AddKeyboardMovie refuses duplicates, so the first match is the only one.
    for (auto it = t.begin(); it != t.end(); ++it) {
        if (*it == handle) {
            t.erase(it);
            return;
        }
    }
}

void Manager::HandleKeyMessage(uint32_t message, uintptr_t wParam) {
    // Recording comes before any filtering, so messages without a UI system, a target or an
    // accepted code are kept too. At 1024 entries the oldest makes room.
    if (keyEvents_.size() >= kKeyEventRecord) keyEvents_.pop_front();
    keyEvents_.push_back(KeyEvent{message, wParam});
    if (!ui_ || ui_->keyTargets.empty()) return;
    GFxKit::EventType type;
    if (message == kKeyDownMessage || message == kKeyUpMessage) {
        if (!KitKeyCode(wParam)) return;
        type = message == kKeyDownMessage ? GFxKit::kEventKeyDown : GFxKit::kEventKeyUp;
    } else if (message == kCharMessage) {
        type = GFxKit::kEventChar;
    } else {
        return;
    }
    // A target's handler may add or remove targets: walk a copy.
    const std::vector<const MovieHandle*> targets = ui_->keyTargets;
    for (const MovieHandle* h : targets) {
        MovieRecord* r = h->GetRecord();
        if (r == nullptr || !r->view) continue;
        // Key events carry the code and a zero character, character events the reverse: a
        // character message with 233 passes code 0 and character 233.
        r->view->HandleEvent(type, static_cast<uint32_t>(type == GFxKit::kEventChar ? 0 : wParam),
                             static_cast<char16_t>(type == GFxKit::kEventChar ? wParam : 0));
    }
}

void Manager::PurgeMovies() {
    // Counts even without a UI system, because queued displays measure their age by it.
    ++purgeCount_;
    if (ui_) {
        auto& m = ui_->movies;
        m.erase(std::remove_if(m.begin(), m.end(), [](const auto& w) { return w.expired(); }),
                m.end());
        auto& t = ui_->textManagers;
        t.erase(std::remove_if(t.begin(), t.end(), [](const auto& w) { return w.expired(); }),
                t.end());
        // The next creation of any URL loads it afresh; movies already created stay alive.
        ui_->definitions.clear();
    }
    // Displays of frames that were never drawn (a discarded frame) are dropped after a while.
    std::lock_guard<std::mutex> hold(displayLock_);
    for (auto it = pending_.begin(); it != pending_.end();) {
        // A display queued at count 10 survives counts 11 to 13 and is dropped at 14.
        if (purgeCount_ - it->second.frame >= kDisplayKeepFrames)
            it = pending_.erase(it);
        else
            ++it;
    }
    for (auto it = pendingTexts_.begin(); it != pendingTexts_.end();) {
        if (purgeCount_ - it->second.frame >= kDisplayKeepFrames)
            it = pendingTexts_.erase(it);
        else
            ++it;
    }
}

void Manager::OnDeviceLost() {
    if (ui_) ui_->renderer->ResetVideoMode();
}

int32_t Manager::OnDeviceReset() {
    if (ui_) {
        Afx::Device& device = Afx::Device::GetInstance();
        D3D9::PresentParameters params;
        device.GetPresentParameters(&params);
        // The parameters are read again here because a reset may have changed them since
        // Initialize.
        ui_->renderer->SetDependentVideoMode(device.GetD3DDevice(), params, kVideoModeFlags);
        std::lock_guard<std::recursive_mutex> loaders(loaderLock_);
        for (auto& l : ui_->loaders) l.states.renderConfig = ui_->renderConfig;
    }
    return deviceResetResult_;
}

MovieHandle* Manager::FindMovie(MovieHandle* out, const GFxKit::MovieView* view) {
    if (out == nullptr) return nullptr;
    out->Reset();
    if (!ui_ || view == nullptr) return out;
    for (const auto& w : ui_->movies) {
        std::shared_ptr<MovieRecord> r = w.lock();
        if (r && r->view.get() == view) {
            // The handle shares ownership with the others, so a found movie lives at least as long
            // as this handle.
            out->record_ = std::move(r);
            break;
        }
    }
    return out;
}

uint32_t Manager::GetLiveTextManagerCount() const {
    if (!ui_) return 0;
    uint32_t n = 0;
    // Expired entries stay in the list until the next purge, so this can be lower than the list's
    // size.
    for (const auto& w : ui_->textManagers) n += w.expired() ? 0 : 1;
    return n;
}

uint32_t Manager::GetLiveMovieCount() const {
    if (!ui_) return 0;
    uint32_t n = 0;
    for (const auto& w : ui_->movies) n += w.expired() ? 0 : 1;
    return n;
}

void Manager::Shutdown() {
    if (ui_) {
        ui_->definitions.clear();
        // Empties the map itself, so anyone still sharing it sees no callbacks; resetting ui_
        // would drop just one reference.
        ui_->globalCallbacks->clear();
    }
    ui_.reset();
    fontConfig_.reset();
    keyEvents_.clear();
    std::lock_guard<std::mutex> hold(displayLock_);
    pending_.clear();
    pendingTexts_.clear();
}

GFxKit::ViewportDesc ComputeMovieViewport(int32_t left, int32_t top, int32_t width, int32_t height,
                                          int32_t aspectMode) {
    GFxKit::ViewportDesc vp;
    vp.bufferWidth = vp.width = width;
    vp.bufferHeight = vp.height = height;
    vp.left = left;
    vp.top = top;
    // Returns before the divisions below, leaving the aspect ratio and scale at their defaults.
    if (width <= 0 || height <= 0) return vp;
    const float own = static_cast<float>(width) / static_cast<float>(height);
    float target = own;
    if (aspectMode == 1)
        target = 1.3333334f;
    else if (aspectMode == 2)
        target = 1.7777778f;
    else if (aspectMode == 3)
        target = 1.6f;
    vp.aspectRatio = target / own;
    // The corrected width is rounded up first. For 1280x1024 in mode 3 the ratio is 1.6 / 1.25 =
    // 1.28, the width 1638.4 becomes 1639, and the scale is 1280 / 1639.
    vp.scale = 1280.0f / std::ceil(static_cast<float>(width) * vp.aspectRatio);
    return vp;
}

uint32_t Manager::QueueDisplay(const MovieRecord& record, int32_t keepViewport) {
    if (!ui_ || !record.view) return 0;
    PendingDisplay p;
    p.snapshot = record.view->TakeSnapshot();
    // Shared ownership keeps the renderer alive for this entry even if the UI system is replaced
    // before it is drawn.
    p.renderer = ui_->renderer;
    p.keepViewport = keepViewport;
    p.frame = purgeCount_;
    if (Afx::System* system = Afx::System::GetInstance()) {
        p.viewport = ComputeMovieViewport(system->GetScreenX(), system->GetScreenY(),
                                          system->GetScreenWidth(), system->GetScreenHeight(),
                                          system->GetAspectMode());
    }
    // A display that does not keep the movie's viewport gives it the default one.
    if (keepViewport == 0 && p.viewport.IsSet()) record.view->SetViewport(p.viewport);
    std::lock_guard<std::mutex> hold(displayLock_);
    // Both pending maps draw from this counter, so a movie and a text display queued in turn get
    // different indices. After 4294967295 it wraps to 0 and is stepped on to 1.
    if (++nextDisplay_ == 0) ++nextDisplay_;  // 0 names nothing
    pending_[nextDisplay_] = std::move(p);
    return nextDisplay_;
}

size_t Manager::GetPendingDisplayCount() const {
    std::lock_guard<std::mutex> hold(displayLock_);
    return pending_.size() + pendingTexts_.size();
}

uint32_t Manager::QueueTextDisplay(TextManagerRecord& record) {
    if (!ui_) return 0;
    PendingText p;
    p.renderer = ui_->renderer;
    p.frame = purgeCount_;
    // The view size is read here, on the main thread, for the render side to lay out with.
    if (Afx::System* system = Afx::System::GetInstance()) {
        p.viewWidth = system->GetScreenWidth();
        p.viewHeight = system->GetScreenHeight();
    }
    // Without texts the entry is still queued and gets an index, but its null snapshot makes the
    // render side draw nothing.
    if (!record.texts.empty()) {
        p.snapshot = std::make_shared<GFxKit::DisplaySnapshot>();
        p.snapshot->stageWidth = static_cast<float>(p.viewWidth);
        p.snapshot->stageHeight = static_cast<float>(p.viewHeight);
        // All texts are laid out into one quad list, so the whole manager is drawn by a single
        // Display call.
        for (const TextHandle& t : record.texts)
            if (t && t->text && record.kit) record.kit->Layout(*t->text, &p.snapshot->quads);
    }
    record.viewport = GFxKit::ViewportDesc{};
    record.viewport.bufferWidth = record.viewport.width = p.viewWidth;
    record.viewport.bufferHeight = record.viewport.height = p.viewHeight;
    record.viewportFlags = kTextViewportFlags;
    std::lock_guard<std::mutex> hold(displayLock_);
    if (++nextDisplay_ == 0) ++nextDisplay_;  // 0 names nothing
    pendingTexts_[nextDisplay_] = std::move(p);
    return nextDisplay_;
}

int Manager::ExecuteTextDisplay(const uint32_t* command) {
    const uint32_t* block = command + Afx::CommandSize(command[0]);
    if (Afx::CommandOpcode(block[0]) != Afx::CommandOp::kInline ||
        Afx::CommandSize(block[0]) < 1 + kTextDisplayBlockBytes / 4)
        return 0;
    Manager* m = GetInstance();
    PendingText p;
    {
        // The entry is moved out and erased under the lock, then drawn after its release, so the
        // main thread can go on queueing meanwhile. A replayed command finds nothing and returns.
        std::lock_guard<std::mutex> hold(m->displayLock_);
        auto it = m->pendingTexts_.find(block[1]);
        if (it == m->pendingTexts_.end()) return 0;
        p = std::move(it->second);
        m->pendingTexts_.erase(it);
    }
    // A manager without texts draws nothing at all.
    if (!p.snapshot || !p.renderer) return 0;
    GFxKit::ViewportDesc vp;
    vp.bufferWidth = vp.width = p.viewWidth;
    vp.bufferHeight = vp.height = p.viewHeight;
    D3D9::Device* device = p.renderer->GetDevice();
    if (device != nullptr) device->SetRenderState(D3D9::kRsFillMode, kFillSolid);
    p.renderer->Display(*p.snapshot, vp);
    if (device != nullptr) device->SetRenderState(D3D9::kRsFillMode, kFillSolid);
    return 0;
}

int Manager::ExecuteDisplay(const uint32_t* command) {
    // The display block is the inline block right after this command.
    const uint32_t* block = command + Afx::CommandSize(command[0]);
    if (Afx::CommandOpcode(block[0]) != Afx::CommandOp::kInline ||
        Afx::CommandSize(block[0]) < 1 + kDisplayBlockBytes / 4)
        return 0;
    const uint32_t index = block[1];
    const int32_t keep = static_cast<int32_t>(block[2]);
    Manager* m = GetInstance();
    PendingDisplay p;
    {
        std::lock_guard<std::mutex> hold(m->displayLock_);
        auto it = m->pending_.find(index);
        if (it == m->pending_.end()) return 0;
        p = std::move(it->second);
        m->pending_.erase(it);
    }
    if (!p.snapshot || !p.renderer) return 0;
    // Without a display rectangle (no window yet) the movie's own viewport is all there is.
    const bool own = (keep != 0 && p.snapshot->viewport.IsSet()) || !p.viewport.IsSet();
    // The snapshot's viewport wins when keep is set and it has one, or when no default was
    // computed at queue time. With keep set but no viewport in the snapshot, the default is used.
    const GFxKit::ViewportDesc& vp = own ? p.snapshot->viewport : p.viewport;
    D3D9::Device* device = p.renderer->GetDevice();
    // The movie is filled solid whatever mode was active before. The mode is set to solid again
    // after drawing, not restored to its earlier value.
    if (device != nullptr) device->SetRenderState(D3D9::kRsFillMode, kFillSolid);
    p.renderer->Display(*p.snapshot, vp);
    if (device != nullptr) device->SetRenderState(D3D9::kRsFillMode, kFillSolid);
    return 0;
}

}  // namespace Prelk::GFx
