// The Flash UI kit stand-in: loaders with installable states, movie definitions and views, the
// translator, external-interface and log interfaces the game implements, font maps and libraries,
// and a renderer that draws a movie's display list as textured quads through the graphics device.
// A movie is a Lua script run in a sandbox (see gfx_script.h); what the game calls on the kit is
// what binds, the rest is ours.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shim/d3d9/d3d9_types.h"

namespace Prelk::D3D9 {
class Device;
class Texture;
class VertexDeclaration;
class VertexShader;
class PixelShader;
}  // namespace Prelk::D3D9

namespace Prelk::GFxKit {

class MovieDef;
class MovieView;
class ScriptHost;

struct KitMember;

// A value as ActionScript holds it. Arrays and objects reach a movie's script as tables and
// come back from it as such (gfx_script.h).
struct KitValue {
    enum Type : int32_t { kUndefined, kNull, kBoolean, kNumber, kString, kWString, kObject, kArray };
    Type type = kUndefined;
    bool boolean = false;
    double number = 0.0;
    std::string text;      // kString (UTF-8)
    std::u16string wide;   // kWString
    std::vector<KitValue> elements;                          // kArray, in order
    std::vector<KitMember> members;  // kObject, by name
};

// A named member of an object value.
struct KitMember {
    std::string name;
    KitValue value;
};

// A value as the call log shows it: strings quoted (wide ones as L"..."), arrays as [a, b],
// objects as {name: value}; cut at `maxBytes` bytes with "..." after the cut.
std::string KitValueText(const KitValue& value, size_t maxBytes);

// Opens a file the kit asks for by URL; the bytes are copied out before the call returns.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    virtual bool OpenFile(const std::string& url, std::string* bytes) = 0;
    // The opener a definition keeps for the files it reads later (its images): one that goes on
    // reading what this one reads now, when this one is re-pointed for the next movie. Null:
    // this opener itself.
    virtual std::shared_ptr<FileOpener> BindCurrent() { return nullptr; }
};

// An image (a DDS picture) the kit holds by reference; its device texture is made on first draw.
// A game texture installed by ReplaceTexture takes the picture's place.
class ImageResource {
public:
    static constexpr uint32_t kTypeImage = 0x100;
    ImageResource(std::string dds, uint32_t width, uint32_t height);
    ~ImageResource();
    uint32_t GetWidth() const { return width_; }
    uint32_t GetHeight() const { return height_; }
    // The texture to draw with (made from the picture on first use); null when none can be made.
    D3D9::Texture* AcquireTexture(D3D9::Device* device);
    // Installs a texture of the game's (one reference taken; null restores the picture).
    void ReplaceTexture(D3D9::Texture* texture);

private:
    std::mutex lock_;  // display runs on the render thread, replacement on the main thread
    std::string dds_;
    uint32_t width_;
    uint32_t height_;
    D3D9::Texture* own_ = nullptr;
    D3D9::Texture* replaced_ = nullptr;
};

// Builds image resources from image files (DDS only); null for other data.
class ImageCreator {
public:
    std::shared_ptr<ImageResource> CreateImage(const std::string& bytes) const;
};

// Serves the images a movie asks for by URL ("img://NAME").
class ImageLoader {
public:
    virtual ~ImageLoader() = default;
    virtual std::shared_ptr<ImageResource> LoadImage(const std::string& url) = 0;
};

// The kit's messages. Scripts' own text is passed as a "%s" argument, never as the format.
class Log {
public:
    virtual ~Log() = default;
    virtual void LogMessageVarg(int32_t type, const char* format, va_list args) = 0;
    void LogMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// Asks the game for the text of a text-field key.
class Translator {
public:
    virtual ~Translator() = default;
    virtual uint32_t GetCaps() const { return 0; }
    // False: no translation, the key is shown.
    virtual bool Translate(const std::u16string& key, std::u16string* out, bool* html) = 0;
};

// Receives ActionScript's calls into the game; it answers through SetExternalInterfaceRetVal.
class ExternalInterface {
public:
    virtual ~ExternalInterface() = default;
    virtual void Callback(MovieView* view, const char* name, const KitValue* args,
                          uint32_t count) = 0;
};

class FontFace;
class GlyphPage;

// A font a font movie declares. With font files (engine paths of TrueType or OpenType files,
// one per style the font has) its glyphs are rendered by FreeType into the glyph cache; a style
// without a file of its own is synthesized from the regular face. Without files it is a glyph
// sheet of `count` characters from `first`, in cells of cell x cell pixels, `columns` to a row,
// that the kit draws itself (one box per glyph).
enum FontStyleIndex : uint32_t { kFontRegular = 0, kFontBold = 1, kFontItalic = 2, kFontBoldItalic = 3 };
struct FontDesc {
    std::string name;
    uint32_t first = 32;
    uint32_t count = 96;
    uint32_t columns = 16;
    uint32_t cell = 16;
    std::string files[4];  // by FontStyleIndex; empty: none
};

class FontSheet {
public:
    explicit FontSheet(FontDesc desc, std::shared_ptr<FileOpener> opener = nullptr,
                       std::shared_ptr<Log> log = nullptr)
        : desc_(std::move(desc)), opener_(std::move(opener)), log_(std::move(log)) {}
    ~FontSheet();
    const FontDesc& Desc() const { return desc_; }
    // The box sheet's texture (fonts without files).
    D3D9::Texture* AcquireTexture(D3D9::Device* device);
    bool HasFiles() const { return !desc_.files[kFontRegular].empty(); }
    // The face that draws the style (bold 1, italic 2), loaded on first use; *synthesize says
    // which of the style's parts the face lacks (to be made up when drawn). Null when the font
    // has no files or none of them loads (each failure is said once in the kit's log).
    std::shared_ptr<FontFace> GetFace(uint32_t style, uint32_t* synthesize);

private:
    std::mutex lock_;
    FontDesc desc_;
    std::shared_ptr<FileOpener> opener_;
    std::shared_ptr<Log> log_;
    D3D9::Texture* texture_ = nullptr;
    std::shared_ptr<FontFace> faces_[4];
    bool tried_[4] = {false, false, false, false};
};

struct FontMapEntry {
    std::string mapped;
    uint32_t flags = 0;
    float scale = 1.0f;
};
// A game font name may be mapped more than once: the first mapping draws, the next ones draw
// the characters it lacks, in order.
class FontMap {
public:
    void MapFont(const std::string& font, const std::string& mapped, uint32_t flags, float scale) {
        std::vector<FontMapEntry>& list = entries_[font];
        for (const FontMapEntry& e : list)
            if (e.mapped == mapped) return;
        if (list.size() < kMaxMappings) list.push_back(FontMapEntry{mapped, flags, scale});
    }
    const FontMapEntry* Find(const std::string& font) const {
        auto it = entries_.find(font);
        return it == entries_.end() || it->second.empty() ? nullptr : &it->second.front();
    }
    const std::vector<FontMapEntry>* FindAll(const std::string& font) const {
        auto it = entries_.find(font);
        return it == entries_.end() ? nullptr : &it->second;
    }
    size_t Size() const { return entries_.size(); }

private:
    static constexpr size_t kMaxMappings = 8;
    std::map<std::string, std::vector<FontMapEntry>> entries_;
};

class FontLib {
public:
    // Adds every font the definition declares; the library keeps the definition pinned.
    void AddFontsFrom(const std::shared_ptr<MovieDef>& def);
    std::shared_ptr<FontSheet> Find(const std::string& name) const;
    size_t GetDefCount() const { return defs_.size(); }

private:
    std::vector<std::shared_ptr<MovieDef>> defs_;
};

// One textured quad of a snapshot, in stage units: an image, a glyph of a glyph-cache page, or
// a glyph of `font`'s box sheet.
struct DisplayQuad {
    std::shared_ptr<ImageResource> image;
    std::shared_ptr<GlyphPage> glyphs;
    std::shared_ptr<FontSheet> font;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    uint32_t color = 0xFFFFFFFF;
};

struct ViewportDesc {
    int32_t bufferWidth = 0, bufferHeight = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    float scale = 1.0f;
    float aspectRatio = 1.0f;
    bool IsSet() const { return width > 0 && height > 0; }
};

// What one display of a movie draws, taken on the main thread: nothing in it refers back to the
// view, so the render thread may draw it while the game changes or drops the movie.
struct DisplaySnapshot {
    float stageWidth = 1280, stageHeight = 720;
    float backgroundAlpha = 0;
    ViewportDesc viewport;  // the view's own viewport when it had one
    std::vector<DisplayQuad> quads;
};

// The kit's Direct3D renderer.
class Renderer {
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    void SetDependentVideoMode(D3D9::Device* device, const D3D9::PresentParameters& params,
                               uint32_t flags);
    void ResetVideoMode();
    D3D9::Device* GetDevice() const { return device_.load(); }
    // Draws the snapshot in the viewport (stage units scaled by 1/scale, and vertically by
    // 1/(scale x aspect ratio), centred).
    void Display(const DisplaySnapshot& snapshot, const ViewportDesc& viewport);
    uint32_t GetModeSetCount() const { return modeSets_.load(); }

private:
    // The kit's own programs and vertex layout for screen-space quads, made on the device at the
    // first draw.
    bool MakePrograms(D3D9::Device* device);
    void ReleasePrograms();

    std::atomic<D3D9::Device*> device_{nullptr};
    std::atomic<uint32_t> modeSets_{0};
    D3D9::Device* programDevice_ = nullptr;
    D3D9::VertexDeclaration* declaration_ = nullptr;
    D3D9::VertexShader* vertexShader_ = nullptr;
    D3D9::PixelShader* pixelShader_ = nullptr;
};

struct RenderConfig {
    std::shared_ptr<Renderer> renderer;
    uint32_t flags = 0;
};

// Bounds of a movie's call log and of one display snapshot: a movie's script holds at most its
// memory cap, but what it logs or shows lives outside the cap.
inline constexpr size_t kCallLogEntries = 4096;
inline constexpr size_t kCallLogBytes = 1u << 20;
inline constexpr size_t kCallLogTextBytes = 1024;
inline constexpr size_t kSnapshotQuads = 16384;

// One row of a movie's call log: invokes the game made, callbacks the movie fired, traces.
struct CallLogEntry {
    enum Kind : int32_t { kInvoke, kExternal, kTrace, kError };
    Kind kind = kInvoke;
    std::string name;
    std::vector<std::string> args;  // values as text; strings quoted
};

// Exported resources of a definition: images (type 0x100) and the other kinds a script may
// export (type 0x200 sounds, 0x300 clips), which hold no image.
struct ExportedResource {
    uint32_t typeCode = 0;
    std::shared_ptr<ImageResource> image;
};

// The loader states a definition keeps for the images it loads later.
struct LoaderStates {
    std::shared_ptr<FileOpener> opener;
    std::shared_ptr<ImageLoader> imageLoader;
    std::shared_ptr<ImageCreator> imageCreator;
    std::shared_ptr<Log> log;
    std::shared_ptr<RenderConfig> renderConfig;
    std::shared_ptr<FontMap> fontMap;
    std::shared_ptr<FontLib> fontLib;
};

class MovieDef {
public:
    // Null when the script does not compile or its set-up run fails.
    static std::shared_ptr<MovieDef> Create(const std::string& url, std::string script,
                                            const LoaderStates& states);
    const std::string& GetUrl() const { return url_; }
    const std::string& GetScript() const { return script_; }
    float GetWidth() const { return width_; }
    float GetHeight() const { return height_; }
    float GetFrameRate() const { return frameRate_; }
    const LoaderStates& GetStates() const { return states_; }
    const std::vector<FontDesc>& GetFonts() const { return fonts_; }
    // The resource exported under the name; images load through the loader states on first ask.
    const ExportedResource* GetResource(const std::string& name);
    std::shared_ptr<ImageResource> GetImage(const std::string& name);
    std::shared_ptr<FontSheet> GetFontSheet(const std::string& name);

private:
    friend class ScriptHost;
    // Takes the declarations of an earlier set-up of the same script under the same limits;
    // false when there is none.
    bool TakeKnownDeclarations();
    void RememberDeclarations() const;

    std::string url_;
    std::string script_;
    LoaderStates states_;
    float width_ = 1280, height_ = 720, frameRate_ = 60;
    std::vector<FontDesc> fonts_;
    std::map<std::string, std::shared_ptr<FontSheet>> sheets_;
    std::map<std::string, uint32_t> declaredExports_;
    std::map<std::string, ExportedResource> resources_;
};

struct MemoryParams {
    uint32_t granularity = 0x2000;
    uint32_t reserve = 0x2000;
};

// Kit event types of key input.
enum EventType : int32_t { kEventKeyDown = 5, kEventKeyUp = 6, kEventChar = 13 };

class MovieView {
public:
    ~MovieView();
    // Null when the script fails to run its first frame.
    static std::unique_ptr<MovieView> Create(const std::shared_ptr<MovieDef>& def,
                                             const MemoryParams& params);

    MovieDef* GetMovieDef() const { return def_.get(); }
    bool Invoke(const char* path, KitValue* result, const KitValue* args, uint32_t count);
    bool SetVariable(const char* path, const KitValue& value, int32_t setType);
    bool GetVariable(KitValue* out, const char* path);
    void Advance(float seconds, uint32_t catchUp);
    void HandleEvent(EventType type, uint32_t keyCode, char16_t character);
    uint32_t GetFrameCount() const { return framesRun_; }

    void SetViewport(const ViewportDesc& viewport) { viewport_ = viewport; }
    const ViewportDesc& GetViewport() const { return viewport_; }
    void SetBackgroundAlpha(float alpha) { backgroundAlpha_ = alpha; }
    void SetUserData(void* data) { userData_ = data; }
    void* GetUserData() const { return userData_; }
    void SetTranslator(Translator* translator) { translator_ = translator; }
    Translator* GetTranslator() const { return translator_; }
    void SetExternalInterface(ExternalInterface* handler) { external_ = handler; }
    void SetExternalInterfaceRetVal(const KitValue& value) { retVal_ = value; }
    void SetScaleMode(int32_t mode) { scaleMode_ = mode; }
    void SetAlignment(int32_t align) { alignment_ = align; }
    int32_t GetScaleMode() const { return scaleMode_; }
    int32_t GetAlignment() const { return alignment_; }

    // The display list as it stands, for drawing later on any thread: at most
    // kSnapshotQuads quads (a movie that shows more is told once, in the kit's log).
    std::shared_ptr<DisplaySnapshot> TakeSnapshot();
    // The latest entries: at most kCallLogEntries of them and about kCallLogBytes of text, each
    // name and value cut at kCallLogTextBytes.
    const std::vector<CallLogEntry>& GetCallLog() const { return log_; }

private:
    friend class ScriptHost;
    MovieView() = default;
    void AddLog(CallLogEntry entry);
    // A failed call into the script: an error entry, a line of the kit's log naming the movie,
    // the call and why, and the same on the standard error. The same error of the same call
    // again (a handler that fails in every frame) is only counted; the count is said when
    // another error comes or the view goes.
    void ReportError(const char* entryName, const std::string& call, const std::string& error);
    // Says how often the repeated error came, when it came more than once.
    void SayRepeatCount();

    std::shared_ptr<MovieDef> def_;
    std::unique_ptr<ScriptHost> script_;
    ViewportDesc viewport_;
    float backgroundAlpha_ = 1.0f;
    void* userData_ = nullptr;
    Translator* translator_ = nullptr;
    ExternalInterface* external_ = nullptr;
    KitValue retVal_;
    int32_t scaleMode_ = 0;
    int32_t alignment_ = 0;
    double pending_ = 0.0;
    uint32_t framesRun_ = 0;
    std::vector<CallLogEntry> log_;
    std::vector<size_t> logEntryBytes_;  // what each entry of log_ holds, in bytes
    size_t logBytes_ = 0;
    std::set<std::string> stopsSaid_;  // calls whose stop was said on the standard error
    // The last error said, and how many times it came in a row.
    struct RepeatedError {
        std::string call;
        std::string error;
        bool stopped = false;
        uint32_t count = 0;
    };
    RepeatedError repeated_;
};

// A kit loader slot: the states installed on it and movie definition loading.
class Loader {
public:
    LoaderStates states;
    // Loads the definition through the installed file opener; null when it cannot be opened or
    // its script fails. Every attempt is counted.
    std::shared_ptr<MovieDef> CreateMovie(const std::string& url, uint32_t flags);
    uint32_t GetLoadCount() const { return loads_; }

private:
    uint32_t loads_ = 0;
};

// Largest log line the kit formats (the game's log truncates to its own buffer anyway).
inline constexpr size_t kLogLineBytes = 2048;
// Largest movie script the kit accepts.
inline constexpr size_t kMaxScriptBytes = 1u << 20;

// UTF-8 <-> UTF-16 (invalid sequences become U+FFFD).
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

}  // namespace Prelk::GFxKit
