// Loaders, movie definitions and views, images, fonts and text conversion of the UI kit.
#include "shim/gfx/gfx_kit.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>

#include "shim/d3d9/d3d9_device.h"
#include "shim/d3d9/d3d9_objects.h"
#include "shim/d3d9/d3dx_texture.h"
#include "shim/gfx/font_face.h"
#include "shim/gfx/gfx_script.h"
#include "shim/gfx/script_memo.h"

namespace Prelk::GFxKit {

// ---- text ----

std::u16string Utf8ToUtf16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 || (c >> 4) == 14 || (c >> 3) == 30) {
            n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
            if (i + n <= s.size()) {
                cp = c & (0x7F >> n);
                bool ok = true;
                for (size_t k = 1; k < n; ++k) {
                    const auto cc = static_cast<unsigned char>(s[i + k]);
                    if ((cc >> 6) != 2) ok = false;
                    cp = cp << 6 | (cc & 0x3F);
                }
                const uint32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
                if (!ok || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
                    cp = 0xFFFD;
                    n = 1;
                }
            } else {
                n = 1;
            }
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | cp >> 6));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | cp >> 12));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | cp >> 18));
            out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// ---- values ----

namespace {

void AppendValueText(const KitValue& v, size_t maxBytes, std::string* out) {
    if (out->size() > maxBytes) return;
    switch (v.type) {
        case KitValue::kBoolean:
            *out += v.boolean ? "true" : "false";
            break;
        case KitValue::kNumber: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.14g", v.number);
            *out += buf;
            break;
        }
        case KitValue::kString:
            // Only what can still show: a long string is not copied whole to be cut.
            *out += '"';
            out->append(v.text, 0, maxBytes - std::min(maxBytes, out->size()) + 1);
            *out += '"';
            break;
        case KitValue::kWString:
            *out += "L\"";
            *out += Utf16ToUtf8(v.wide.substr(0, maxBytes - std::min(maxBytes, out->size()) + 1));
            *out += '"';
            break;
        case KitValue::kNull:
            *out += "null";
            break;
        case KitValue::kArray:
            *out += '[';
            for (size_t i = 0; i < v.elements.size() && out->size() <= maxBytes; ++i) {
                if (i != 0) *out += ", ";
                AppendValueText(v.elements[i], maxBytes, out);
            }
            *out += ']';
            break;
        case KitValue::kObject:
            *out += '{';
            for (size_t i = 0; i < v.members.size() && out->size() <= maxBytes; ++i) {
                if (i != 0) *out += ", ";
                out->append(v.members[i].name, 0, maxBytes);
                *out += ": ";
                AppendValueText(v.members[i].value, maxBytes, out);
            }
            *out += '}';
            break;
        default:
            *out += "undefined";
            break;
    }
}

}  // namespace

std::string KitValueText(const KitValue& value, size_t maxBytes) {
    std::string text;
    AppendValueText(value, maxBytes, &text);
    if (text.size() > maxBytes) {
        text.resize(maxBytes);
        text += "...";
    }
    return text;
}

// ---- log ----

void Log::LogMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogMessageVarg(0, format, args);
    va_end(args);
}

// ---- images ----

ImageResource::ImageResource(std::string dds, uint32_t width, uint32_t height)
    : dds_(std::move(dds)), width_(width), height_(height) {}

ImageResource::~ImageResource() {
    if (own_ != nullptr) own_->Release();
    if (replaced_ != nullptr) replaced_->Release();
}

D3D9::Texture* ImageResource::AcquireTexture(D3D9::Device* device) {
    std::lock_guard<std::mutex> hold(lock_);
    if (replaced_ != nullptr) return replaced_;
    if (own_ == nullptr && device != nullptr && !dds_.empty()) {
        D3D9::Texture* t = nullptr;
        if (D3D9::CreateTextureFromFileInMemoryEx(
                device, dds_.data(), static_cast<uint32_t>(dds_.size()), D3D9::kDefaultNonPow2,
                D3D9::kDefaultNonPow2, 1, 0, D3D9::kFmtUnknown, D3D9::kPoolManaged,
                D3D9::kFilterNone, D3D9::kFilterNone, 0, &t) == D3D9::kOk)
            own_ = t;
        else
            dds_.clear();  // not tried again
    }
    return own_;
}

void ImageResource::ReplaceTexture(D3D9::Texture* texture) {
    std::lock_guard<std::mutex> hold(lock_);
    if (texture != nullptr) texture->AddRef();
    if (replaced_ != nullptr) replaced_->Release();
    replaced_ = texture;
}

std::shared_ptr<ImageResource> ImageCreator::CreateImage(const std::string& bytes) const {
    D3D9::DdsHeader header{};
    if (!D3D9::ReadDdsHeader(bytes.data(), bytes.size(), &header)) return nullptr;
    if (D3D9::DdsFormat(header) == D3D9::kFmtUnknown || header.width == 0 || header.height == 0)
        return nullptr;
    return std::make_shared<ImageResource>(bytes, header.width, header.height);
}

// ---- fonts ----

FontSheet::~FontSheet() {
    if (texture_ != nullptr) texture_->Release();
}

D3D9::Texture* FontSheet::AcquireTexture(D3D9::Device* device) {
    std::lock_guard<std::mutex> hold(lock_);
    if (texture_ != nullptr || device == nullptr) return texture_;
    const uint32_t rows = (desc_.count + desc_.columns - 1) / desc_.columns;
    const uint32_t w = desc_.columns * desc_.cell;
    const uint32_t h = rows * desc_.cell;
    D3D9::Texture* t = nullptr;
    if (device->CreateTexture(w, h, 1, 0, D3D9::kFmtA8R8G8B8, D3D9::kPoolManaged, &t) !=
            D3D9::kOk ||
        t == nullptr)
        return nullptr;
    // Each glyph is drawn as a box one pixel inside its cell: the sheet of a stand-in font.
    D3D9::LockedRect r;
    if (t->LockRect(0, 0, &r) == D3D9::kOk && r.bits != nullptr) {
        for (uint32_t y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.bits) +
                                                    static_cast<size_t>(y) * r.pitch);
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t cx = x % desc_.cell, cy = y % desc_.cell;
                const bool inside = cx > 0 && cy > 0 && cx + 1 < desc_.cell && cy + 1 < desc_.cell;
                row[x] = inside ? 0xFFFFFFFFu : 0x00FFFFFFu;
            }
        }
        t->UnlockRect(0, 0);
    }
    texture_ = t;
    return texture_;
}

std::shared_ptr<FontFace> FontSheet::GetFace(uint32_t style, uint32_t* synthesize) {
    std::lock_guard<std::mutex> hold(lock_);
    style &= 3;
    // The style's own file, else the nearest one that loads: bold italic falls back to bold,
    // then italic, then regular; what the chosen face lacks is synthesized.
    const uint32_t order[4][4] = {{kFontRegular, kFontRegular, kFontRegular, kFontRegular},
                                  {kFontBold, kFontRegular, kFontRegular, kFontRegular},
                                  {kFontItalic, kFontRegular, kFontRegular, kFontRegular},
                                  {kFontBoldItalic, kFontBold, kFontItalic, kFontRegular}};
    for (uint32_t candidate : order[style]) {
        const std::string& file = desc_.files[candidate];
        if (file.empty()) continue;
        if (!tried_[candidate]) {
            tried_[candidate] = true;
            std::string error;
            faces_[candidate] = FontFace::Open(file, opener_.get(), &error);
            if (!faces_[candidate] && log_)
                log_->LogMessage("Font \"%s\": its file %s is not used: %s", desc_.name.c_str(),
                                 file.c_str(), error.c_str());
        }
        if (faces_[candidate]) {
            if (synthesize != nullptr) *synthesize = style & ~candidate;
            return faces_[candidate];
        }
    }
    return nullptr;
}

void FontLib::AddFontsFrom(const std::shared_ptr<MovieDef>& def) {
    if (def) defs_.push_back(def);
}

std::shared_ptr<FontSheet> FontLib::Find(const std::string& name) const {
    for (const auto& def : defs_)
        if (std::shared_ptr<FontSheet> s = def->GetFontSheet(name)) return s;
    return nullptr;
}

// ---- definitions ----

namespace {

// A movie whose set-up failed is not made at all: said on the standard error whatever the
// game's log keeps, so that a screen without its movie says why (the limits' stop, or the
// script's own error with its line and Lua's message).
void SaySetUpFailed(const std::string& url, const std::string& error, bool stopped) {
    std::fprintf(stderr, "movie %s: set-up %s: %s\n", url.c_str(), stopped ? "stopped" : "failed",
                 error.c_str());
    std::fflush(stderr);
}

// What set-up runs declared, by script and limits. A set-up run sees nothing but its script
// (without a view no external call or trace is made, and its libraries read no clock and no
// file), so the same script under the same limits declares the same again: a screen that makes
// its movies anew each time it opens runs each script once per view, not once more for its
// definition. Only set-ups that succeeded are kept, a bounded number of them. (A script that
// declared from math.random would repeat its first draw.)
struct KnownDeclarations {
    std::string script;
    std::pair<uint64_t, std::chrono::milliseconds> limits;
    float width = 0, height = 0, frameRate = 0;
    std::vector<FontDesc> fonts;
    std::map<std::string, uint32_t> exports;
};

ScriptMemo<KnownDeclarations>& Declarations() {
    static ScriptMemo<KnownDeclarations> memo(64, 4u << 20);
    return memo;
}

}  // namespace

bool MovieDef::TakeKnownDeclarations() {
    const auto limits = ScriptHost::CurrentLimits();
    return Declarations().Find(
        [&](const KnownDeclarations& k) { return k.limits == limits && k.script == script_; },
        [this](const KnownDeclarations& k) {
            width_ = k.width;
            height_ = k.height;
            frameRate_ = k.frameRate;
            fonts_ = k.fonts;
            declaredExports_ = k.exports;
        });
}

void MovieDef::RememberDeclarations() const {
    Declarations().Add({script_, ScriptHost::CurrentLimits(), width_, height_, frameRate_, fonts_,
                        declaredExports_},
                       script_.size());
}

std::shared_ptr<MovieDef> MovieDef::Create(const std::string& url, std::string script,
                                           const LoaderStates& states) {
    if (script.size() > kMaxScriptBytes) return nullptr;
    std::shared_ptr<MovieDef> def(new MovieDef);
    def->url_ = url;
    def->script_ = std::move(script);
    def->states_ = states;
    // The set-up run reads the declarations (stage, exports, fonts); each view runs it anew.
    if (!def->TakeKnownDeclarations()) {
        ScriptHost host(def.get(), nullptr);
        std::string error;
        if (!host.Run(url, def->script_, &error)) {
            if (states.log)
                states.log->LogMessage("Movie %s failed: %s", url.c_str(), error.c_str());
            SaySetUpFailed(url, error, host.WasStopped());
            return nullptr;
        }
        def->RememberDeclarations();
    }
    // Font files are read later, when a text first needs them, through what this opener reads now.
    std::shared_ptr<FileOpener> opener = states.opener;
    if (opener) {
        if (std::shared_ptr<FileOpener> bound = opener->BindCurrent()) opener = std::move(bound);
    }
    for (const FontDesc& f : def->fonts_)
        def->sheets_[f.name] = std::make_shared<FontSheet>(f, opener, states.log);
    return def;
}

std::shared_ptr<FontSheet> MovieDef::GetFontSheet(const std::string& name) {
    auto it = sheets_.find(name);
    return it == sheets_.end() ? nullptr : it->second;
}

std::shared_ptr<ImageResource> MovieDef::GetImage(const std::string& name) {
    const ExportedResource* r = GetResource(name);
    return r != nullptr ? r->image : nullptr;
}

const ExportedResource* MovieDef::GetResource(const std::string& name) {
    if (name.empty()) return nullptr;
    auto it = resources_.find(name);
    if (it != resources_.end()) return &it->second;
    auto declared = declaredExports_.find(name);
    ExportedResource r;
    r.typeCode = declared != declaredExports_.end() ? declared->second : ImageResource::kTypeImage;
    if (r.typeCode == ImageResource::kTypeImage) {
        // Images come from the image loader when one is installed, else from the file opener.
        const std::string url = "img://" + name;
        if (states_.imageLoader) r.image = states_.imageLoader->LoadImage(url);
        if (!r.image && states_.opener && states_.imageCreator) {
            std::string bytes;
            if (states_.opener->OpenFile(url, &bytes)) r.image = states_.imageCreator->CreateImage(bytes);
        }
        if (!r.image) {
            if (states_.log)
                states_.log->LogMessage("Failed to load user image \"%s\"", url.c_str());
            if (declared == declaredExports_.end()) {
                // Unknown names are remembered as missing so a display does not retry each frame.
                if (resources_.size() < 1024) resources_[name] = r;
                return nullptr;
            }
        }
    }
    if (resources_.size() >= 1024) return nullptr;
    return &(resources_[name] = r);
}

// ---- views ----

MovieView::~MovieView() {
    SayRepeatCount();
}

std::unique_ptr<MovieView> MovieView::Create(const std::shared_ptr<MovieDef>& def,
                                             const MemoryParams&) {
    if (!def) return nullptr;
    std::unique_ptr<MovieView> view(new MovieView);
    view->def_ = def;
    view->script_ = std::make_unique<ScriptHost>(def.get(), view.get());
    std::string error;
    if (!view->script_->Run(def->GetUrl(), def->GetScript(), &error)) {
        if (def->GetStates().log)
            def->GetStates().log->LogMessage("Movie %s failed: %s", def->GetUrl().c_str(),
                                             error.c_str());
        SaySetUpFailed(def->GetUrl(), error, view->script_->WasStopped());
        return nullptr;
    }
    return view;
}

void MovieView::AddLog(CallLogEntry entry) {
    if (entry.name.size() > kCallLogTextBytes) {
        entry.name.resize(kCallLogTextBytes);
        entry.name += "...";
    }
    size_t bytes = entry.name.size() + sizeof entry;
    for (const std::string& arg : entry.args) bytes += arg.size() + sizeof arg;
    // A movie that logs without end keeps its latest entries: when either bound would be
    // passed, the oldest go until half of each is left.
    if (log_.size() >= kCallLogEntries || logBytes_ + bytes > kCallLogBytes) {
        size_t drop = 0;
        size_t left = logBytes_;
        while (drop < log_.size() &&
               (log_.size() - drop > kCallLogEntries / 2 || left > kCallLogBytes / 2)) {
            left -= logEntryBytes_[drop];
            ++drop;
        }
        log_.erase(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(drop));
        logEntryBytes_.erase(logEntryBytes_.begin(),
                             logEntryBytes_.begin() + static_cast<std::ptrdiff_t>(drop));
        logBytes_ = left;
    }
    log_.push_back(std::move(entry));
    logEntryBytes_.push_back(bytes);
    logBytes_ += bytes;
}

bool MovieView::Invoke(const char* path, KitValue* result, const KitValue* args, uint32_t count) {
    if (path == nullptr) return false;
    CallLogEntry entry;
    entry.kind = CallLogEntry::kInvoke;
    entry.name = path;
    for (uint32_t i = 0; i < count; ++i)
        entry.args.push_back(KitValueText(args[i], kCallLogTextBytes));
    AddLog(std::move(entry));
    std::string error;
    const bool ok = script_->Invoke(path, result, args, count, &error);
    if (!ok && !error.empty()) ReportError(path, "Invoke " + std::string(path), error);
    return ok;
}

bool MovieView::SetVariable(const char* path, const KitValue& value, int32_t) {
    return script_->SetVariable(path, value);
}

bool MovieView::GetVariable(KitValue* out, const char* path) {
    return script_->GetVariable(path, out);
}

void MovieView::Advance(float seconds, uint32_t catchUp) {
    if (!(seconds > 0)) return;
    pending_ += static_cast<double>(seconds) * def_->GetFrameRate();
    // Whole frames only; a long stall runs at most catchUp + 1 frames and forgets the rest. The
    // count is capped before it becomes an integer: an endless stall (an infinite frame time)
    // has no whole number of frames.
    const double whole = pending_ + 1e-6 < 1 ? 0 : std::min(pending_ + 1e-6, catchUp + 2.0);
    uint32_t frames = static_cast<uint32_t>(whole);
    if (frames > catchUp + 1) {
        frames = catchUp + 1;
        pending_ = frames;
    }
    pending_ -= frames;
    if (pending_ < 0) pending_ = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        std::string error;
        ++framesRun_;
        if (!script_->StepFrame(&error) && !error.empty()) ReportError("onFrame", "onFrame", error);
    }
}

void MovieView::HandleEvent(EventType type, uint32_t keyCode, char16_t character) {
    std::string error;
    bool ok = true;
    if (type == kEventKeyDown || type == kEventKeyUp)
        ok = script_->SendKey(type == kEventKeyDown ? "down" : "up", keyCode, &error);
    else if (type == kEventChar)
        ok = script_->SendChar(character, &error);
    if (!ok && !error.empty()) ReportError("event", "event", error);
}

void MovieView::ReportError(const char* entryName, const std::string& call,
                            const std::string& error) {
    AddLog(CallLogEntry{CallLogEntry::kError, entryName, {error}});
    if (def_->GetStates().log)
        def_->GetStates().log->LogMessage("Movie %s: %s failed: %s", def_->GetUrl().c_str(),
                                          call.c_str(), error.c_str());
    const bool stopped = script_->WasStopped();
    if (repeated_.count > 0 && repeated_.call == call && repeated_.error == error &&
        repeated_.stopped == stopped) {
        ++repeated_.count;
        return;
    }
    SayRepeatCount();
    repeated_ = {call, error, stopped, 1};
    // A call the limits stopped is the kit's own news, said on the standard error whatever the
    // game's log keeps; once per call of the movie, as a movie that spins in every frame is
    // stopped in every frame. A script's own error is said as it comes: the game keeps no log
    // of the kit's where a person would look. A function the movie does not have is no error
    // of its script: the game calls some that only some movies define.
    if (stopped && (stopsSaid_.size() >= kCallLogEntries || !stopsSaid_.insert(call).second))
        return;
    if (!stopped && error == kNoFunction) return;
    std::fprintf(stderr, "movie %s: %s %s: %s\n", def_->GetUrl().c_str(), call.c_str(),
                 stopped ? "stopped" : "failed", error.c_str());
    std::fflush(stderr);
}

void MovieView::SayRepeatCount() {
    if (repeated_.count > 1) {
        std::fprintf(stderr, "movie %s: %s %s %u times in a row: %s\n", def_->GetUrl().c_str(),
                     repeated_.call.c_str(), repeated_.stopped ? "stopped" : "failed",
                     repeated_.count, repeated_.error.c_str());
        std::fflush(stderr);
    }
    repeated_.count = 0;
}

std::shared_ptr<DisplaySnapshot> MovieView::TakeSnapshot() {
    auto snap = std::make_shared<DisplaySnapshot>();
    snap->stageWidth = def_->GetWidth();
    snap->stageHeight = def_->GetHeight();
    snap->backgroundAlpha = backgroundAlpha_;
    snap->viewport = viewport_;
    script_->Snapshot(snap.get());
    return snap;
}

// ---- loader ----

std::shared_ptr<MovieDef> Loader::CreateMovie(const std::string& url, uint32_t) {
    ++loads_;
    std::string bytes;
    if (!states.opener || !states.opener->OpenFile(url, &bytes)) {
        if (states.log) states.log->LogMessage("Loader failed to open \"%s\"", url.c_str());
        return nullptr;
    }
    LoaderStates kept = states;
    if (std::shared_ptr<FileOpener> bound = states.opener->BindCurrent()) kept.opener = bound;
    return MovieDef::Create(url, std::move(bytes), kept);
}

}  // namespace Prelk::GFxKit
