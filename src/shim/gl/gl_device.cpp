// The OpenGL backend of the graphics-device stand-in.
#include "shim/gl/gl_device.h"

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "shim/d3d9/d3d9_device.h"
#include "shim/gl/gl_display.h"
#include "shim/gl/gl_formats.h"
#include "shim/gl/gl_pass_profile.h"
#include "shim/gl/gl_png.h"

namespace Prelk::Gl {

namespace {

// Carries out a Direct3D 9 style device's calls with OpenGL. Texture, buffer and shader contents
// are queued or read from the device's objects and become GL objects when a draw, clear or copy
// first needs them. One lock guards the tables that loading threads share, and the device's GL
// calls run under a lease that passes the context between threads. A draw picks its program, binds
// the targets, then sets states, textures, constants and vertices, mostly where they differ from
// what was last set. Names of destroyed objects wait in lists until a thread holding the context
// deletes them.
std::mutex& OverlayLock() {
    static std::mutex lock;
    return lock;
}
// The one overlay callback of the process, made at first use. The caller must hold OverlayLock for
// as long as it uses the reference, since SetPresentOverlay may replace the function from another
// thread; an empty function means no overlay.
PresentOverlay& OverlayFunction() {
    static PresentOverlay overlay;
    return overlay;
}

using namespace D3D9;

// Render states the backend reads that the stand-in's header does not name.
constexpr uint32_t kRsFogEnable = 28;
constexpr uint32_t kRsFogColor = 34;
constexpr uint32_t kRsFogStart = 36;
constexpr uint32_t kRsFogEnd = 37;
constexpr uint32_t kRsBlendFactor = 193;
// Attribute locations the vertex set-up turns on and off. Each is one bit in the 32-bit masks kept
// for them, so this may not grow past 32, and GL 3.3 promises no more than 16 locations.
constexpr uint32_t kAttributeSlots = 16;

// Keeps the GL driver's modules loaded for the rest of the process once a context has loaded
// them. SDL unloads the GL library when its video ends, and a driver unloaded that way leaves
// its own small allocations behind with no code to name them: the leak check then reports
// them against an unknown module, where no suppression can reach. Kept loaded, they carry the
// driver's module name (scripts/lsan.supp), and a second context skips reloading the driver.
void PinDriverModules() {
    // The first call does the work for the whole process, so it must come after a context has been
    // created; called earlier, it would find no driver loaded and later calls would do nothing.
    static std::once_flag pinned;
    std::call_once(pinned, [] {
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void*) -> int {
                const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
                const bool driver = name.find("_dri.so") != std::string_view::npos ||
                                    name.find("libgallium") != std::string_view::npos ||
                                    name.find("libGLX_mesa") != std::string_view::npos ||
                                    name.find("libEGL_mesa") != std::string_view::npos ||
                                    name.find("libglapi") != std::string_view::npos;
                // RTLD_NOLOAD makes dlopen find the module without loading anything new, and
                // RTLD_NODELETE marks it as staying in memory. The handle is dropped on purpose:
                // the mark outlives it.
                if (driver) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                // Zero lets the walk go on to the next module; a driver is usually made of
                // several.
                return 0;
            },
            nullptr);
    });
}

// Render and sampler states are stored as 32-bit words even where they mean a float. Copying the
// bytes reads the word as one without breaking the aliasing rules: 0x3F800000 gives 1.0.
float FloatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Splits a packed colour with alpha in the top byte into red, green, blue, alpha from 0 to 1, the
// order GL takes. For example 0x80FF0000 gives {1, 0, 0, 0.502}.
std::array<float, 4> ColorOf(uint32_t argb) {
    return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
            float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
}

// The name a shader text gives itself on its first line ("// Name"), for messages.
std::string ShaderName(const std::vector<uint8_t>& text) {
    std::string name;
    if (text.size() > 3 && text[0] == '/' && text[1] == '/') {
        // Spaces before the name are dropped and those inside it kept, so "//  Sky pass" gives
        // "Sky pass". The 64-character cap keeps a long first line from flooding the messages.
        for (size_t i = 2; i < text.size() && text[i] != '\n' && name.size() < 64; ++i)
            if (text[i] != ' ' || !name.empty()) name += static_cast<char>(text[i]);
    }
    return name.empty() ? std::string("(unnamed)") : name;
}

// A written texture level waiting for a thread with the context. It owns its bytes, so the
// texture's memory may change again before the upload.
struct PendingLevel {
    uint32_t face = 0;
    uint32_t level = 0;
    std::vector<uint8_t> bytes;
};

// What GL holds for one texture or stand-alone surface, keyed by the object's address. Other
// threads may add to it or drop it, so it is read and changed under resourcesLock_.
struct TextureRecord {
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    // A multisampled surface: its samples, and the single-sample texture it is resolved into
    // wherever it is read (present, copies, read-back).
    GLsizei samples = 0;
    GLuint resolve = 0;
    // Set once `name` has been generated. A record can exist before that, because a loading
    // thread's write creates it with nothing but pending levels.
    bool made = false;
    bool refused = false;
    // A render target of a float format (level 0 of a plain texture or a surface).
    bool floatTarget = false;
    // Holds at most one entry for a face and level, since a newer write takes the place of the
    // older bytes.
    std::vector<PendingLevel> pending;
};

bool IsFloatType(uint32_t type) {
    return type == GL_FLOAT || type == GL_HALF_FLOAT;
}

// A written byte range of a buffer, with its own copy of the bytes, waiting for its upload.
struct PendingRange {
    uint32_t offset = 0;
    std::vector<uint8_t> bytes;
};

// The GL side of one vertex or index buffer. The pending ranges must be uploaded in the order they
// were written, because ranges may overlap and the last write has to win.
struct BufferRecord {
    GLuint name = 0;
    bool made = false;
    std::vector<PendingRange> pending;
};

// The forms a program text is compiled in: the pixel programs carry the alpha test and the fog,
// which the device does after the program, only where they are on. A program that may discard
// its pixel loses the rasterizer's depth test before shading (which spares the shading of every
// pixel a nearer one already hides), and the rasterizer works out both sides of a branch for
// every pixel, so a fog that is off would still be paid for.
using ProgramForm = uint32_t;
constexpr ProgramForm kFormPlain = 0;
constexpr ProgramForm kFormAlphaTested = 1;
constexpr ProgramForm kFormFogged = 2;
// One slot for each combination of the two form bits: 0 plain, 1 alpha tested, 2 fogged, 3 both. A
// further bit would double this, and the arrays in ShaderRecord with it.
constexpr uint32_t kForms = 4;

// The lines the sample data's pixel prelude tests for each part of a form.
std::string FormDefines(ProgramForm form) {
    std::string lines;
    if ((form & kFormAlphaTested) != 0) lines += "#define PRELK_ALPHA_TEST\n";
    if ((form & kFormFogged) != 0) lines += "#define PRELK_FOG\n";
    return lines;
}

// The text with `lines` after its #version line (a directive must follow it), or first when it
// has none.
std::string WithLinesAfterVersion(const char* text, size_t size, const std::string& lines) {
    std::string out(text, size);
    if (lines.empty()) return out;
    size_t at = 0;
    // Looks at the start of each line, so a comment line ahead of the directive does no harm. For
    // "#version 330\nvoid main" the directive's line ends at offset 13, and the defines go in
    // there.
    for (size_t pos = 0; pos < out.size();) {
        const size_t end = out.find('\n', pos);
        const size_t next = end == std::string::npos ? out.size() : end + 1;
        if (out.compare(pos, 8, "#version") == 0) {
            at = next;
            break;
        }
        pos = next;
    }
    // When the insertion point is the end of a text without a final newline, one is added first;
    // otherwise the first define would be glued onto the last line.
    if (at == out.size() && (out.empty() || out.back() != '\n')) out += '\n', ++at;
    out.insert(at, lines);
    return out;
}

// The compiled objects of one shader, one slot per form. A vertex shader only ever fills the plain
// slot, while a pixel shader fills those its draws ask for.
struct ShaderRecord {
    std::array<GLuint, kForms> name{};
    std::array<bool, kForms> made{};
    // A form that did not compile fails the shader: it is named once, and its draws are skipped.
    bool failed = false;
};

// Atomic because texture refusals are counted on whichever thread asks for a texture, and the
// report is read without taking the context.
struct Counters {
    std::atomic<uint64_t> failedPrograms{0};
    std::atomic<uint64_t> skippedDraws{0};
    std::atomic<uint64_t> refusedTextures{0};
    std::atomic<uint64_t> glErrors{0};
    std::atomic<uint64_t> draws{0};
    std::atomic<uint64_t> clears{0};
    std::atomic<uint64_t> skippedClears{0};
    std::atomic<uint64_t> constantUploads{0};
    std::atomic<uint64_t> constantBytes{0};
};

// The binding points of the register buffers, for the programs that read their float
// registers from a uniform block (the sample data's preludes do); a program of plain uniform
// arrays gets them uploaded as its own uniforms.
constexpr GLuint kVsRegisterBinding = 0;
constexpr GLuint kPsRegisterBinding = 1;

// A linked program together with the values last given to its own uniforms. GL keeps uniform
// values per program, so these caches must live here and not with the device's shared state. A
// location of -1 means the program does not use that uniform.
struct ProgramRecord {
    GLuint name = 0;
    bool failed = false;
    GLint vc = -1, vb = -1, pc = -1, pb = -1;
    bool vcBlock = false, pcBlock = false;
    GLint alphaFunc = -1, alphaRef = -1, fog = -1, fogColor = -1, halfPixel = -1;
    // The viewport size its half-pixel uniform was last set for.
    uint32_t halfPixelWidth = 0, halfPixelHeight = 0;
    // The device's constants generation this program last took. It starts at the largest value,
    // which no early generation equals, so a new program gets its constants at its first draw.
    uint64_t constantsSeen = ~uint64_t(0);
    // What its own uniforms were last set to: a uniform set again to its value would still make
    // the driver take the program's uniforms anew at the next draw.
    std::array<int32_t, D3D9::kMaxConstantsB> vbSet{}, pbSet{};
    bool boolsSet = false;
    // The starting values of these caches are ones no state yields: the function is 1 to 8 by the
    // alpha test's rules, the reference and the first fog and colour components lie between 0 and
    // 1. The first comparison therefore differs and the uniform is set.
    GLint alphaFuncSet = -1;
    float alphaRefSet = -1.0f;
    std::array<float, 4> fogSet{-1.0f, 0.0f, 0.0f, 0.0f}, fogColorSet{-1.0f, 0.0f, 0.0f, 0.0f};
};

// The float registers of one stage as the device last wrote them into its register buffer.
struct RegisterFile {
    GLuint buffer = 0;
    GLuint binding = 0;
    uint32_t count = 0;
    std::vector<std::array<float, 4>> written;
    // False until the first write: the buffer's storage is created without contents, so comparing
    // with `written` would mean nothing before that.
    bool valid = false;
};

// Which thread holds the context; others wait for it to be let go.
class ContextLease {
public:
    // Must run before the first Acquire, and with the context current on no thread, since Acquire
    // makes it current on whichever thread asks.
    void Set(SDL_Window* window, SDL_GLContext context) {
        window_ = window;
        context_ = context;
    }
    void Acquire() {
        // Reading the owner without the lock is enough here: only this thread stores its own id,
        // so a match can only mean it already holds the lease. Nested calls then just count,
        // without a costly context switch.
        if (owner_.load() == std::this_thread::get_id()) {
            ++depth_;
            return;
        }
        lock_.lock();
        // A failure is reported but the lease is still held, so that the matching Release stays
        // balanced.
        if (SDL_GL_MakeCurrent(window_, context_) != 0)
            std::fprintf(stderr, "GL device: the context cannot be taken: %s\n", SDL_GetError());
        owner_.store(std::this_thread::get_id());
        depth_ = 1;
    }
    // Only the outermost release lets the context go. It must run on the thread that acquired, as
    // both the mutex and the current context belong to that thread.
    void Release() {
        if (--depth_ > 0) return;
        // Let go, so that the next thread to draw or present can take the context.
        SDL_GL_MakeCurrent(window_, nullptr);
        // The owner is cleared before the unlock. After it, another thread might already have
        // stored its id, which this store would wipe out.
        owner_.store(std::thread::id());
        lock_.unlock();
    }
    bool Held() const { return owner_.load() == std::this_thread::get_id(); }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::mutex lock_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0;
};

// Holds the context for a scope, so early returns release it too. Leases nest freely on one
// thread, which lets a device call made inside a scene take its own.
class Lease {
public:
    explicit Lease(ContextLease& lease) : lease_(lease) { lease_.Acquire(); }
    ~Lease() { lease_.Release(); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

private:
    ContextLease& lease_;
};

#ifndef NDEBUG
// Debug builds hear of every GL error (and warning) as the driver words it, at the call.
void APIENTRY DebugMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* text,
                           const void*) {
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
    std::fprintf(stderr, "GL %s: %s\n", type == GL_DEBUG_TYPE_ERROR ? "error" : "note", text);
}
#endif

// The memory-information extensions' queries (not in the core headers' names we use).
constexpr GLenum kGpuMemoryAvailableNvx = 0x9049;
constexpr GLenum kTextureFreeMemoryAti = 0x87FC;

// A driver string, bounded; empty when the driver gives none.
std::string DriverString(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    if (text == nullptr) return {};
    // The length is cut at 256 characters, so an overlong string from the driver cannot grow the
    // adapter's description without limit.
    return std::string(text, strnlen(text, 256));
}

// The backend behind one device. Public calls take the lease first where they touch GL; private
// helpers expect the caller to hold it. Several helpers take resourcesLock_ themselves, and that
// mutex is not recursive, so none of them may be called with it held.
class GlDevice final : public Backend {
public:
    explicit GlDevice(const PresentParameters& params) : params_(params) {}
    ~GlDevice() override { Shut(); }

    // Finds or makes a window, creates the context and the GL objects that live as long as the
    // device, then takes up the back buffer. When it fails early, the destructor still cleans up
    // the window made here.
    Result Attach(Device& device) override {
        window_ = FindSdlWindow(params_.deviceWindow);
        if (window_ == nullptr) {
            // No game window (tests, the fuzz target): a hidden window of our own carries it.
            ownWindow_ = SDL_CreateWindow("device", 0, 0,
                                          static_cast<int>(std::max(1u, params_.backBufferWidth)),
                                          static_cast<int>(std::max(1u, params_.backBufferHeight)),
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            window_ = ownWindow_;
        }
        if (window_ == nullptr) {
            std::fprintf(stderr, "GL device: no window: %s\n", SDL_GetError());
            return kErrNotAvailable;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (context_ == nullptr) {
            std::fprintf(stderr, "GL device: no GL 3.3 core context: %s\n", SDL_GetError());
            return kErrNotAvailable;
        }
        PinDriverModules();
        // Creation made it current here; from now on the lease hands it around.
        SDL_GL_MakeCurrent(window_, nullptr);
        lease_.Set(window_, context_);
        Lease hold(lease_);
#ifndef NDEBUG
        if (epoxy_has_gl_extension("GL_KHR_debug")) {
            glEnable(GL_DEBUG_OUTPUT);
            glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
            glDebugMessageCallback(&DebugMessage, nullptr);
        }
#endif
        // SDL's offscreen video shows its windows nowhere: what Present would copy into one is
        // memory no one reads.
        const char* video = SDL_GetCurrentVideoDriver();
        windowUnseen_ = video != nullptr && std::strcmp(video, "offscreen") == 0;
        if (const char* path = std::getenv("PRELK_GL_PASS_PROFILE"); path != nullptr && *path) {
            profilePath_ = path;
            profile_ = std::make_unique<PassProfile>(&ReadProfileClocks);
        }
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
        s3tc_ = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
        adapter_ = DriverString(GL_VENDOR);
        const std::string renderer = DriverString(GL_RENDERER);
        // The space goes in only when both parts exist, so a driver giving just one of the strings
        // yields no stray blank.
        if (!adapter_.empty() && !renderer.empty()) adapter_ += ' ';
        adapter_ += renderer;
        memoryNvx_ = epoxy_has_gl_extension("GL_NVX_gpu_memory_info");
        memoryAti_ = epoxy_has_gl_extension("GL_ATI_meminfo");
        // The core profile draws nothing without a vertex array object. One is bound here and
        // stays bound; the vertex set-up changes its attributes from draw to draw.
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glGenFramebuffers(1, &drawFbo_);
        glGenFramebuffers(1, &readFbo_);
        glGenFramebuffers(1, &copyFbo_);
        glGenBuffers(1, &streamVertices_);
        glGenBuffers(1, &streamIndices_);
        MakeRegisterFile(vsRegisters_, kVsRegisterBinding, kMaxVertexConstantsF);
        MakeRegisterFile(psRegisters_, kPsRegisterBinding, kMaxPixelConstantsF);
        glGenSamplers(kMaxSamplers, samplers_.data());
        // Sampler objects stay bound to their units for good and override the filter and address
        // settings of whatever texture is bound there. Later changes go to the sampler, so one
        // texture can be read differently in two units.
        for (uint32_t i = 0; i < kMaxSamplers; ++i) glBindSampler(i, samplers_[i]);
        // Front faces wind clockwise on the device's screen; the frames are kept top row first,
        // where that winding reads as counter-clockwise to GL.
        glFrontFace(GL_CCW);
        // Rows are handed over without padding. With GL's default alignment of 4, a row of five
        // one-byte texels would be read as eight bytes, and each following row would start too far
        // along.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        ApplyPresentParameters(device);
        CheckErrors("Attach");
        return kOk;
    }

    // Nothing is freed here; the destructor does that through Shut.
    void Detach(Device&) override {}

    std::string DescribeAdapter() const override { return adapter_; }

    uint64_t AvailableTextureMemory() override {
        // Zero stands for "not known": neither extension is there, or the driver gave nothing
        // above zero.
        if (!memoryNvx_ && !memoryAti_) return 0;
        Lease hold(lease_);
        // Both extensions answer in KiB.
        GLint kib[4] = {};
        // Four values are reserved because one of the two queries writes four; the first is the
        // one used. An answer of 2048 becomes 2097152 bytes.
        if (memoryNvx_)
            glGetIntegerv(kGpuMemoryAvailableNvx, kib);
        else
            glGetIntegerv(kTextureFreeMemoryAti, kib);
        return kib[0] > 0 ? static_cast<uint64_t>(kib[0]) * 1024u : 0;
    }

    // Takes the new parameters, then drops what was remembered of states and contents, so the next
    // draw sets its states in full and the next clear is carried out. Textures, buffers and
    // programs are kept.
    Result Reset(Device& device, const PresentParameters& params) override {
        params_ = params;
        Lease hold(lease_);
        ApplyPresentParameters(device);
        InvalidateState();
        known_.clear();
        CheckErrors("Reset");
        return kOk;
    }

    // Ends a frame: resolves the back buffer if it is multisampled, paints the overlay, copies to
    // a visible window and writes the screenshots due. The overlay comes first so that both the
    // window and the screenshots show it.
    Result Present(Device& device) override {
        Lease hold(lease_);
        ++presented_;
        // The targets of the finished frame stay readable for CheckFrameTargets while the list for
        // the next frame starts empty.
        lastFrameTargets_.swap(frameTargets_);
        frameTargets_.clear();
        GLuint back = 0;
        GLint level = 0;
        GLenum target = GL_TEXTURE_2D;
        if (Surface* bb = backBuffer_.load(); bb != nullptr && ReadableTexture(bb, &back, &level, &target)) {
            // The frame is copied into the window only where the window is seen: the copy turns
            // it over, which the rasterizer draws like a full-screen pass. Unseen, the frame stays
            // in the back buffer, where read-back and screenshots take it.
            ProfileMark("present");
            PaintOverlay(back, level, target);
            if (!windowUnseen_) CopyToWindow(back);
            // The framebuffer bindings were changed above. Marking the targets unbound also makes
            // the next BindTargets run in full, which is what enters them in the new frame's list
            // even if the same targets stay bound.
            targetsValid_ = false;
            std::vector<Screenshot> due;
            TakeScreenshotsDue(presented_, &due);
            for (const Screenshot& shot : due) WriteScreenshot(device, shot);
        }
        SDL_GL_SwapWindow(window_);
        if (profile_) {
            // Waits for the rasterizer, so work still queued is charged to this frame and not to
            // the next.
            glFinish();
            profile_->EndFrame();
        }
        CheckErrors("Present");
        return kOk;
    }

    void BeginScene(Device&) override {
        // Keeps the context on this thread until EndScene, so the draws between them only raise
        // the lease's count. EndScene must come on the same thread.
        lease_.Acquire();
        inScene_ = true;
    }

    void EndScene(Device&) override {
        // Asked before the release, since the GL error flags can be read only while the context is
        // current. Draws and copies inside a scene leave their check to this one.
        CheckErrors("EndScene");
        inScene_ = false;
        lease_.Release();
    }

    void Clear(Device& device, uint32_t rectCount, const Rect* rects, uint32_t flags,
               uint32_t color, float z, uint32_t stencil) override {
        Lease hold(lease_);
        // Binding also fills boundTargets_, which StillToClear and NoteClear below read instead of
        // asking the device again.
        if (!BindTargets(device)) return;
        const Viewport& vp = device.GetBoundViewport();
        ++report_.clears;
        const bool depthBound = device.GetBoundDepthStencil() != nullptr;
        // Depth and stencil are asked for only when a depth surface is bound. Stencil is cut to
        // eight bits, so 0x1FF counts as 0xFF both in the comparison with the known contents and
        // in GL.
        const ClearValues asked{(flags & kClearTarget) != 0, color,
                                (flags & kClearZBuffer) && depthBound, z,
                                (flags & kClearStencil) && depthBound, stencil & 0xFF};
        // What holds the clear's values everywhere already, untouched since its last whole clear
        // (a canvas cleared every frame that nothing draws into), is left as it is, whether this
        // clear reaches all of it or a part: colour, depth and stencil each on their own.
        const ClearValues values = StillToClear(asked);
        if (!values.colour && !values.depth && !values.stencil) {
            // Counted as skipped when something was asked and all of it was already there. A clear
            // that asks for nothing it could do here is not counted.
            if (asked.colour || asked.depth || asked.stencil) ++report_.skippedClears;
            return;
        }
        GLbitfield mask = 0;
        if (values.colour) {
            const auto c = ColorOf(color);
            glClearColor(c[0], c[1], c[2], c[3]);
            // GL applies the write masks to clears as well. Masks left by the last draw would hold
            // back channels the clear must reach, so they are opened for colour, depth and stencil
            // alike.
            for (uint32_t i = 0; i < kMaxRenderTargets; ++i)
                glColorMaski(i, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (values.depth) {
            glDepthMask(GL_TRUE);
            glClearDepth(z);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if (values.stencil) {
            glStencilMask(0xFF);
            glClearStencil(static_cast<GLint>(stencil & 0xFF));
            mask |= GL_STENCIL_BUFFER_BIT;
        }
        if (mask != 0) {
            glEnable(GL_SCISSOR_TEST);
            // A clear reaches the viewport, and within it the rectangles given.
            const int32_t vx0 = int32_t(vp.x), vy0 = int32_t(vp.y);
            const int32_t vx1 = vx0 + int32_t(vp.width), vy1 = vy0 + int32_t(vp.height);
            // Cuts a rectangle to the viewport and drops it when nothing is left. With a viewport
            // of 0 to 100 both ways, a rectangle from 80 to 120 clears 80 to 100.
            auto clearIn = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
                x0 = std::max(x0, vx0), y0 = std::max(y0, vy0);
                x1 = std::min(x1, vx1), y1 = std::min(y1, vy1);
                if (x1 <= x0 || y1 <= y0) return;
                glScissor(x0, y0, x1 - x0, y1 - y0);
                glClear(mask);
            };
            if (rectCount == 0) {
                clearIn(vx0, vy0, vx1, vy1);
            } else {
                for (uint32_t i = 0; i < rectCount; ++i)
                    clearIn(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
            }
            glDisable(GL_SCISSOR_TEST);
        }
        // Notes only the parts carried out; a part left out was already known to hold its value.
        // Rectangles are passed as null, because they are never taken as reaching a whole surface.
        NoteClear(device, values, rectCount == 0 ? &vp : nullptr);
        // The clear opened every write mask: the draws after it set theirs again.
        ForgetStates({kRsColorWriteEnable, kRsZWriteEnable, kRsStencilWriteMask});
        CheckErrors("Clear");
    }

    // The order matters: the program comes first, as ApplyStates writes uniforms into the current
    // one, and the targets come before ForgetBoundContents, which reads the attachments bound
    // here. A draw that lacks something is counted and skipped rather than passed to GL.
    void Draw(Device& device, const DrawCall& draw) override {
        Lease hold(lease_);
        ++report_.draws;
        ProgramRecord* program = UseProgram(device);
        const GLenum mode = PrimitiveMode(draw.primitive);
        if (program == nullptr || mode == 0 || !BindTargets(device)) {
            ++report_.skippedDraws;
            return;
        }
        // Done before the vertices are known to be usable. If the draw is then skipped, the cost
        // is at most a clear that could have been left out, whereas forgetting too late could skip
        // one that is needed.
        ForgetBoundContents(device);
        ApplyStates(device, *program);
        BindTextures(device);
        UploadConstants(device, *program);
        if (!SetUpVertices(device, draw)) {
            ++report_.skippedDraws;
            return;
        }
        const GLsizei count = static_cast<GLsizei>(draw.vertexCount);
        if (!draw.indexed) {
            // Vertices from user memory were copied to the start of the stream buffer, so they are
            // drawn from 0; bound streams are drawn from the start vertex given.
            glDrawArrays(mode, draw.vertices != nullptr ? 0 : GLint(draw.startVertex), count);
        } else {
            const bool wide = draw.indexFormat == kFmtIndex32;
            const GLenum type = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
            const size_t indexBytes = wide ? 4 : 2;
            if (draw.indices != nullptr) {
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIndices_);
                glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(count * indexBytes), draw.indices,
                             GL_STREAM_DRAW);
                // User-memory indices count from the first vertex given.
                glDrawElementsBaseVertex(mode, count, type, nullptr,
                                         -static_cast<GLint>(draw.minIndex));
            } else {
                IndexBuffer* ib = device.GetBoundIndices();
                const GLuint name = ib != nullptr ? BufferName(ib) : 0;
                if (name == 0 ||
                    uint64_t(draw.startIndex + draw.vertexCount) * indexBytes > ib->GetSize()) {
                    ++report_.skippedDraws;
                    return;
                }
                // With an element buffer bound, GL takes the pointer below as a byte offset into
                // it: start index 6 of 16-bit indices becomes offset 12.
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
                glDrawElementsBaseVertex(
                    mode, count, type,
                    reinterpret_cast<const void*>(uintptr_t(draw.startIndex) * indexBytes),
                    draw.baseVertex);
            }
        }
        // Reading the error flag after each draw can be slow, so inside a scene it is left to
        // EndScene.
        if (!inScene_) CheckErrors("Draw");
    }

    void StretchRect(Device&, Surface* src, const Rect* srcRect, Surface* dst, const Rect* dstRect,
                     uint32_t filter) override {
        Lease hold(lease_);
        GLuint from = 0, to = 0;
        GLint fromLevel = 0, toLevel = 0;
        GLenum fromTarget = GL_TEXTURE_2D, toTarget = GL_TEXTURE_2D;
        // The source is resolved if it is multisampled, since its samples cannot be read through a
        // scaling copy. The destination is looked up without a resolve first, to learn whether it
        // has samples of its own.
        if (!ReadableTexture(src, &from, &fromLevel, &fromTarget) ||
            !SurfaceTexture(dst, &to, &toLevel, &toTarget))
            return;
        // Into a multisampled surface the copy goes through its resolve (brought up to date
        // first): a blit into samples may not scale, and the samples outside the rectangle stay.
        GLuint samples = 0;
        if (toTarget == GL_TEXTURE_2D_MULTISAMPLE) {
            samples = to;
            if (!ReadableTexture(dst, &to, &toLevel, &toTarget)) return;
        }
        SurfaceDesc sd, dd;
        src->GetDesc(&sd);
        dst->GetDesc(&dd);
        const bool depth = LookUpTextureFormat(sd.format).depth;
        // Depth copies only to depth and colour only to colour; a mixed pair is dropped without a
        // message.
        if (depth != LookUpTextureFormat(dd.format).depth) return;
        const GLenum attachment = depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0;
        if (profile_)
            ProfileMark("copy " + SizeName(sd.width, sd.height) + " to " +
                        SizeName(dd.width, dd.height));
        const GLenum fromFace = fromTarget == GL_TEXTURE_CUBE_MAP
                                    ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + src->GetFace()
                                    : GL_TEXTURE_2D;
        const GLenum toFace = toTarget == GL_TEXTURE_CUBE_MAP
                                  ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + dst->GetFace()
                                  : toTarget;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, attachment, fromFace, from, fromLevel);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFbo_);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, toFace, to, toLevel);
        Attachment copied;
        copied.name = to;
        copied.level = toLevel;
        copied.face = toFace;
        // For a multisampled destination this enters the resolve, which is a plain texture and so
        // can be read back by CheckFrameTargets.
        if (!depth) NoteDrawnTarget(copied, dst);
        // The destination no longer holds the value of its last clear; left known, a following
        // clear to that value would be skipped.
        ForgetContents(copied);
        const Rect s = srcRect ? *srcRect : Rect{0, 0, int32_t(sd.width), int32_t(sd.height)};
        const Rect d = dstRect ? *dstRect : Rect{0, 0, int32_t(dd.width), int32_t(dd.height)};
        // GL cuts blits to the scissor rectangle, so a test left on would trim the copy.
        glDisable(GL_SCISSOR_TEST);
        // A copy of the same size reads every texel at its centre, where the linear filter gives
        // the texel itself: asked as nearest, the driver copies memory instead of drawing.
        const bool scaled =
            s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top;
        glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom,
                          depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_COLOR_BUFFER_BIT,
                          !depth && scaled && filter >= kTexfLinear ? GL_LINEAR : GL_NEAREST);
        if (samples != 0) {
            // The copied rectangle from the resolve into every sample of its pixels.
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, attachment, GL_TEXTURE_2D, to, 0);
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D_MULTISAMPLE,
                                   samples, 0);
            // The first blit already did any mirroring or scaling into the resolve. This one must
            // be same size and unmirrored, so the corners are put in order: a rectangle from 200
            // to 50 is copied as 50 to 200.
            const GLint x0 = std::min(d.left, d.right), x1 = std::max(d.left, d.right);
            const GLint y0 = std::min(d.top, d.bottom), y1 = std::max(d.top, d.bottom);
            glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1,
                              depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT
                                    : GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
            copied.name = samples;
            copied.face = GL_TEXTURE_2D_MULTISAMPLE;
            ForgetContents(copied);
        }
        // Both framebuffers are left without attachments. A depth attachment left behind would
        // stay on when a colour copy uses the same framebuffer next.
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
        // Only the framebuffers and the scissor test changed: the draws' states and textures
        // stay as they were.
        targetsValid_ = false;
        if (!inScene_) CheckErrors("StretchRect");
    }

    // Says whether a texture could be drawn before it is made. It uses limits read in Attach and
    // makes no GL call, so it needs no lease and may run on a loading thread.
    Result CheckTexture(uint32_t width, uint32_t height, uint32_t format, uint32_t) override {
        const TextureFormat f = LookUpTextureFormat(format);
        const char* why = nullptr;
        if (!f.known || (f.compressed && !s3tc_)) {
            why = "its format is not drawn here";
        } else if (width > uint32_t(maxTextureSize_) || height > uint32_t(maxTextureSize_)) {
            why = "it is larger than the device's largest texture";
        }
        if (why == nullptr) return kOk;
        std::lock_guard<std::mutex> hold(resourcesLock_);
        ++report_.refusedTextures;
        // insert tells whether the format is new to the set, so the message appears once per
        // format while the counter counts every refusal.
        if (refusedFormats_.insert(format).second)
            std::fprintf(stderr, "GL device: a %ux%u texture of format 0x%X is refused: %s\n",
                         width, height, format, why);
        return kErrInvalidCall;
    }

    // Queues a level's new contents without touching GL, so it may come from a thread without the
    // context. TextureName uploads the queue when the texture is next used.
    void TextureWritten(Texture& texture, uint32_t face, uint32_t level) override {
        PendingLevel p;
        p.face = face;
        p.level = level;
        // Copied before taking the lock, so a large level does not keep the drawing thread
        // waiting.
        p.bytes = texture.LevelMemory(face, level);
        std::lock_guard<std::mutex> hold(resourcesLock_);
        TextureRecord& r = textures_[&texture];
        // A newer write of the same level replaces the one not yet uploaded.
        for (PendingLevel& old : r.pending) {
            if (old.face == face && old.level == level) {
                old.bytes = std::move(p.bytes);
                return;
            }
        }
        r.pending.push_back(std::move(p));
    }

    // Queues a written range, to be uploaded by BufferName when the buffer is next drawn from.
    void BufferWritten(Buffer& buffer, uint32_t offset, uint32_t size) override {
        const auto& memory = buffer.Memory();
        // The size is compared with what is left after the offset, not as offset plus size, which
        // could wrap around. A range reaching past the end is dropped.
        if (offset > memory.size() || size > memory.size() - offset) return;
        PendingRange p;
        p.offset = offset;
        p.bytes.assign(memory.begin() + offset, memory.begin() + offset + size);
        std::lock_guard<std::mutex> hold(resourcesLock_);
        BufferRecord& r = buffers_[&buffer];
        // A write that covers the whole buffer makes the earlier ones moot.
        if (offset == 0 && size == memory.size()) r.pending.clear();
        r.pending.push_back(std::move(p));
    }

    // May run on a thread without the context, so GL names are only moved to the dead lists, which
    // FreeDead empties later. The records must go at once: they are keyed by address, and a new
    // object at the same address would otherwise inherit them.
    void ObjectDestroyed(DeviceChild& object) override {
        std::lock_guard<std::mutex> hold(resourcesLock_);
        const void* key = &object;
        if (auto it = textures_.find(key); it != textures_.end()) {
            if (it->second.name != 0) deadTextures_.push_back(it->second.name);
            if (it->second.resolve != 0) deadTextures_.push_back(it->second.resolve);
            textures_.erase(it);
        }
        if (auto it = buffers_.find(key); it != buffers_.end()) {
            if (it->second.name != 0) deadBuffers_.push_back(it->second.name);
            buffers_.erase(it);
        }
        if (auto it = shaders_.find(key); it != shaders_.end()) {
            for (const GLuint name : it->second.name)
                if (name != 0) deadShaders_.push_back(name);
            shaders_.erase(it);
            // A program is keyed by its two shaders, so each one linked from the destroyed shader
            // goes with it, in whichever form.
            for (auto p = programs_.begin(); p != programs_.end();) {
                if (p->first.vs == key || p->first.ps == key) {
                    if (p->second.name != 0) deadPrograms_.push_back(p->second.name);
                    p = programs_.erase(p);
                } else {
                    ++p;
                }
            }
        }
        // The back buffer is remembered without a reference, so its destruction has to clear the
        // pointer.
        if (backBuffer_.load() == key) backBuffer_.store(nullptr);
    }

    // `resolved`: a multisampled back buffer was resolved for this present already (and the
    // overlay painted over its resolve), which is read as it is.
    bool ReadBack(uint32_t* width, uint32_t* height, std::vector<uint8_t>* rgba,
                  bool resolved = false) {
        Lease hold(lease_);
        GLuint back = 0;
        GLint level = 0;
        GLenum target = GL_TEXTURE_2D;
        Surface* bb = backBuffer_.load();
        if (bb == nullptr || !(resolved ? SurfaceTexture(bb, &back, &level, &target)
                                        : ReadableTexture(bb, &back, &level, &target)))
            return false;
        // With `resolved` set the look-up gives the multisample texture itself, which glReadPixels
        // cannot read. Its existing resolve is taken instead, without copying the samples again,
        // as that would wipe out the overlay painted there.
        if (target == GL_TEXTURE_2D_MULTISAMPLE) back = ResolveName(bb);
        if (back == 0) return false;
        *width = backWidth_;
        *height = backHeight_;
        // Rows come top first, as the frames are kept that way, so the picture needs no turning
        // over.
        rgba->assign(size_t(backWidth_) * backHeight_ * 4, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, back, 0);
        glReadPixels(0, 0, GLsizei(backWidth_), GLsizei(backHeight_), GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba->data());
        // The back buffer shows no alpha of its own.
        for (size_t i = 3; i < rgba->size(); i += 4) (*rgba)[i] = 0xFF;
        targetsValid_ = false;
        CheckErrors("ReadBack");
        return true;
    }

    // Reads back level 0 of each made float render target and counts the values that are infinite
    // or not a number. It waits for the GPU and copies whole textures, so it is a check and not
    // for use in every frame.
    FloatTargetReport CheckFloatTargets() {
        Lease hold(lease_);
        std::vector<GLuint> names;
        {
            // The names are gathered under the lock and read after it is let go, so the slow
            // read-backs do not hold up loading threads.
            std::lock_guard<std::mutex> guard(resourcesLock_);
            for (const auto& [key, r] : textures_)
                if (r.made && r.name != 0 && r.floatTarget) names.push_back(r.name);
        }
        FloatTargetReport report;
        std::vector<float> values;
        for (const GLuint name : names) {
            // The unit after the last sampler serves as a scratch unit throughout: binding there
            // leaves the textures the draws have bound untouched.
            glActiveTexture(GL_TEXTURE0 + kMaxSamplers);
            glBindTexture(GL_TEXTURE_2D, name);
            GLint w = 0, h = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
            if (w <= 0 || h <= 0) continue;
            values.assign(size_t(w) * size_t(h) * 4, 0.0f);
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, values.data());
            ++report.targets;
            report.values += values.size();
            for (const float v : values) report.nonFinite += std::isfinite(v) ? 0 : 1;
        }
        // The cache entry of the scratch unit is reset to 0, meaning nothing is known to be bound
        // there.
        boundTextures_[kMaxSamplers] = 0;
        CheckErrors("CheckFloatTargets");
        return report;
    }

    // Reports on the colour targets of the last presented frame. It reads their contents as they
    // are now, so a target drawn into since that present shows the newer picture.
    std::vector<FrameTarget> CheckFrameTargets() {
        Lease hold(lease_);
        std::vector<FrameTarget> out;
        std::vector<float> values;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        for (const DrawnTarget& t : lastFrameTargets_) {
            // A multisampled target cannot be read as it is (its resolve is read where it is
            // shown).
            if (t.width == 0 || t.height == 0 || t.at.face == GL_TEXTURE_2D_MULTISAMPLE) continue;
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, t.at.face, t.at.name,
                                   t.at.level);
            // A target that cannot be read through a framebuffer is left out of the answer, so the
            // result may be shorter than the list.
            if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) continue;
            FrameTarget r;
            r.format = t.format;
            r.width = t.width;
            r.height = t.height;
            r.floating = IsFloatType(LookUpTextureFormat(t.format).type);
            if (r.floating) r.firstChannel.reserve(size_t(t.width) * t.height);
            // Read as floats whatever the format: fixed-point channels come back in [0, 1].
            values.assign(size_t(t.width) * t.height * 4, 0.0f);
            glReadPixels(0, 0, GLsizei(t.width), GLsizei(t.height), GL_RGBA, GL_FLOAT,
                         values.data());
            for (size_t i = 0; i < values.size(); i += 4) {
                bool lit = false;
                // Non-finite values are counted per channel, lit texels per texel. Alpha can count
                // as non-finite but not as light: (0, 0, 0, 1) is unlit, while (0, 0.1, 0, 1)
                // counts once.
                for (size_t c = 0; c < 4; ++c) {
                    const float v = values[i + c];
                    if (!std::isfinite(v)) {
                        ++r.nonFinite;
                    } else if (c < 3 && v > 0.0f) {
                        lit = true;
                    }
                }
                r.litTexels += lit ? 1 : 0;
                if (r.floating) r.firstChannel.push_back(values[i]);
            }
            out.push_back(std::move(r));
        }
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        targetsValid_ = false;
        CheckErrors("CheckFrameTargets");
        return out;
    }

    // Each counter is read on its own, so while another thread draws the numbers may be a few
    // calls apart. No context is needed.
    DeviceReport Report() const {
        DeviceReport r;
        r.failedPrograms = report_.failedPrograms.load();
        r.skippedDraws = report_.skippedDraws.load();
        r.refusedTextures = report_.refusedTextures.load();
        r.glErrors = report_.glErrors.load();
        r.draws = report_.draws.load();
        r.clears = report_.clears.load();
        r.skippedClears = report_.skippedClears.load();
        r.constantUploads = report_.constantUploads.load();
        r.constantBytes = report_.constantBytes.load();
        return r;
    }

private:
    static std::string SizeName(uint32_t width, uint32_t height) {
        return std::to_string(width) + "x" + std::to_string(height);
    }

    // Under the profile: the rasterizer finishes what was asked of it so far, which is charged
    // to the stretch that ends here.
    void ProfileMark(const std::string& next) {
        // Costs nothing without a profile. With one, the wait below makes the rasterizer run in
        // step with the calls, so timings are per stretch but the frame as a whole gets slower.
        if (!profile_) return;
        glFinish();
        profile_->Mark(next);
    }

    // Takes things down in order: the profile's table, the GL objects while the context is held,
    // then the context, and last the window it was made for. It does nothing the second time, as
    // each part is reset once gone.
    void Shut() {
        if (profile_ && !profilePath_.empty()) {
            if (FILE* f = std::fopen(profilePath_.c_str(), "w")) {
                const std::string table = profile_->Report();
                std::fwrite(table.data(), 1, table.size(), f);
                std::fclose(f);
            }
            profile_.reset();
        }
        if (context_ != nullptr) {
            {
                Lease hold(lease_);
                // Must come before the guard below: FreeDead takes the same lock, which is not
                // recursive, and would wait for itself.
                FreeDead();
                std::lock_guard<std::mutex> guard(resourcesLock_);
                for (auto& [key, r] : textures_)
                    if (r.name) glDeleteTextures(1, &r.name);
                for (auto& [key, r] : buffers_)
                    if (r.name) glDeleteBuffers(1, &r.name);
                for (auto& [key, r] : programs_)
                    if (r.name) glDeleteProgram(r.name);
                for (auto& [key, r] : shaders_)
                    for (const GLuint name : r.name)
                        if (name != 0) glDeleteShader(name);
                glDeleteSamplers(kMaxSamplers, samplers_.data());
                glDeleteBuffers(1, &streamVertices_);
                glDeleteBuffers(1, &streamIndices_);
                glDeleteBuffers(1, &vsRegisters_.buffer);
                glDeleteBuffers(1, &psRegisters_.buffer);
                glDeleteFramebuffers(1, &drawFbo_);
                glDeleteFramebuffers(1, &readFbo_);
                glDeleteFramebuffers(1, &copyFbo_);
                glDeleteVertexArrays(1, &vao_);
            }
            // Outside the lease's scope, which ends by making no context current, so the context
            // is deleted while no thread uses it.
            SDL_GL_DeleteContext(context_);
            context_ = nullptr;
        }
        if (ownWindow_ != nullptr) SDL_DestroyWindow(ownWindow_);
        ownWindow_ = nullptr;
    }

    // The frame into the window, scaled to its drawable where the sizes differ.
    void PaintOverlay(GLuint back, GLint level, GLenum target) {
        std::vector<OverlayRect> rects;
        {
            // The callback runs with the overlay lock held, so it must not call SetPresentOverlay
            // itself; that would wait for this lock forever.
            std::lock_guard<std::mutex> hold(OverlayLock());
            if (!OverlayFunction()) return;
            OverlayFunction()(static_cast<int32_t>(backWidth_), static_cast<int32_t>(backHeight_),
                              &rects);
        }
        if (rects.empty()) return;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, back, level);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_SCISSOR_TEST);
        for (const OverlayRect& r : rects) {
            if (r.w <= 0 || r.h <= 0) continue;
            // Rectangles count from the top left, and so do the stored frames, so y goes to the
            // scissor as it is. Clearing under a scissor paints a plain rectangle with no shader
            // or vertices.
            glScissor(r.x, r.y, r.w, r.h);
            glClearColor(((r.rgb >> 16) & 0xFF) / 255.0f, ((r.rgb >> 8) & 0xFF) / 255.0f,
                         (r.rgb & 0xFF) / 255.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        // The device's own state (scissor, colour mask, clear colour) is set again as it stands.
        InvalidateState();
    }

    void CopyToWindow(GLuint back) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        // The frame is attached as a plain texture at level 0 and blitted to framebuffer 0, the
        // window's own.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, back, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        // Frames are kept top row first; the window's rows count from the bottom.
        const GLint bw = static_cast<GLint>(backWidth_), bh = static_cast<GLint>(backHeight_);
        // Turning the destination's y around (from h to 0) flips the picture during the copy. At
        // equal sizes nearest keeps the texels exact; linear is used only when the window's
        // drawable differs.
        glBlitFramebuffer(0, 0, bw, bh, 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                          bw == w && bh == h ? GL_NEAREST : GL_LINEAR);
    }

    void CheckErrors(const char* call) {
        // GL may hold several error flags at once, so it is asked until none is left; a remaining
        // one would be blamed on a later call. After 64 messages errors are still counted but no
        // longer printed.
        for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
            if (++report_.glErrors <= 64)
                std::fprintf(stderr, "GL device: error 0x%04X in %s\n", e, call);
        }
    }

    // Takes the back buffer's address and size from render target 0, so it must run while the back
    // buffer is bound there. It then sets the swap interval and brings a window of the game's into
    // or out of full screen.
    void ApplyPresentParameters(Device& device) {
        Surface* back = nullptr;
        if (device.GetRenderTarget(0, &back) == kOk && back != nullptr) {
            backBuffer_.store(back);
            SurfaceDesc d;
            back->GetDesc(&d);
            backWidth_ = d.width;
            backHeight_ = d.height;
            // Gives back the reference GetRenderTarget added. The stored pointer holds none, and
            // ObjectDestroyed clears it when the surface goes.
            back->Release();
        }
        // The presentation interval: immediate shows at once, the others wait for the display.
        SDL_GL_SetSwapInterval(params_.presentationInterval == kPresentIntervalImmediate ? 0 : 1);
        // A window made here is hidden and is left alone; only a window that came from outside
        // changes its mode.
        if (ownWindow_ == nullptr && SDL_GetWindowID(window_) != 0) {
            const bool full = !params_.windowed;
            const bool isFull = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
            if (full) {
                SDL_DisplayMode mode;
                // The window's mode is read first so that its pixel format stays, and only size
                // and refresh rate are replaced. It is set before the switch to full screen, which
                // uses it.
                if (SDL_GetWindowDisplayMode(window_, &mode) == 0) {
                    mode.w = int(backWidth_);
                    mode.h = int(backHeight_);
                    mode.refresh_rate = int(params_.fullScreenRefreshRateInHz);
                    SDL_SetWindowDisplayMode(window_, &mode);
                }
                if (!isFull) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN);
            } else if (isFull) {
                SDL_SetWindowFullscreen(window_, 0);
            }
        }
    }

    // Deletes the GL names other threads have given up. Needs the context. The lists are swapped
    // out under the lock and deleted after it, so those threads wait only for the swap.
    void FreeDead() {
        std::vector<GLuint> textures, buffers, shaders, programs;
        {
            std::lock_guard<std::mutex> hold(resourcesLock_);
            textures.swap(deadTextures_);
            buffers.swap(deadBuffers_);
            shaders.swap(deadShaders_);
            programs.swap(deadPrograms_);
        }
        if (!textures.empty()) {
            // GL may hand out a deleted name again. Contents remembered under the old name would
            // then be taken for the new texture's, and a needed clear would be skipped.
            for (const GLuint name : textures) ForgetTexture(name);
            glDeleteTextures(GLsizei(textures.size()), textures.data());
            // Deleting a texture unbinds it from its units and from the bound framebuffer. The
            // caches are reset to match, or a new texture with a reused name would look bound
            // already.
            boundTextures_.fill(0);
            targetsValid_ = false;
        }
        if (!buffers.empty()) glDeleteBuffers(GLsizei(buffers.size()), buffers.data());
        for (GLuint p : programs) {
            glDeleteProgram(p);
            // Otherwise a new program given the same name would be taken for the current one and
            // glUseProgram left out.
            if (currentProgram_ == p) currentProgram_ = 0;
        }
        for (GLuint s : shaders) glDeleteShader(s);
    }

    // ---- textures and surfaces ----

    // The GL texture of a device texture, made and filled with what was written so far.
    GLuint TextureName(Texture* texture) {
        std::vector<PendingLevel> pending;
        GLuint name = 0;
        bool make = false;
        {
            std::lock_guard<std::mutex> hold(resourcesLock_);
            TextureRecord& r = textures_[texture];
            if (r.refused) return 0;
            if (!r.made) {
                glGenTextures(1, &r.name);
                r.made = true;
                r.target = texture->IsCube() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
                make = true;
            }
            name = r.name;
            // Takes the whole queue at once. A write that arrives during the upload lands in the
            // new empty queue and is uploaded at the texture's next use.
            pending.swap(r.pending);
        }
        const TextureFormat f = LookUpTextureFormat(texture->GetFormat());
        const GLenum target = texture->IsCube() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        if (!f.known || (f.compressed && !s3tc_)) {
            std::lock_guard<std::mutex> hold(resourcesLock_);
            // Remembered, so later uses return 0 at once. A texture with name 0 binds as no
            // texture, and a surface of it cannot be attached.
            textures_[texture].refused = true;
            return 0;
        }
        if (make && !texture->IsCube() && (texture->GetUsage() & kUsageRenderTarget) != 0 &&
            IsFloatType(f.type)) {
            std::lock_guard<std::mutex> hold(resourcesLock_);
            textures_[texture].floatTarget = true;
        }
        glActiveTexture(GL_TEXTURE0 + kMaxSamplers);
        glBindTexture(target, name);
        const uint32_t faces = texture->IsCube() ? 6 : 1;
        if (make) {
            glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
            // GL takes a texture as complete only if its levels up to the maximum exist. The
            // default maximum is far higher, so a texture with fewer levels would read as black
            // under a mip filter.
            glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(texture->GetLevelCount()) - 1);
            glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
            for (uint32_t face = 0; face < faces; ++face) {
                for (uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
                    const GLenum t = texture->IsCube() ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face
                                                       : GL_TEXTURE_2D;
                    const GLsizei w = GLsizei(texture->LevelWidth(level));
                    const GLsizei h = GLsizei(texture->LevelHeight(level));
                    if (f.compressed) {
                        // Compressed levels are created from zeroed blocks, since this call needs
                        // data of the exact size. Other formats get storage without contents until
                        // something is written.
                        std::vector<uint8_t> zero(UploadBytes(f, w, h, 0), 0);
                        glCompressedTexImage2D(t, GLint(level), f.internalFormat, w, h, 0,
                                               GLsizei(zero.size()), zero.data());
                    } else {
                        glTexImage2D(t, GLint(level), GLint(f.internalFormat), w, h, 0, f.format,
                                     f.type, nullptr);
                    }
                }
            }
        }
        // New bytes replace what the last clear left, so a following clear to the same value must
        // not be skipped.
        if (!pending.empty()) ForgetTexture(name);
        for (const PendingLevel& p : pending) {
            if (p.level >= texture->GetLevelCount() || p.face >= faces) continue;
            const GLenum t =
                texture->IsCube() ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + p.face : GL_TEXTURE_2D;
            const GLsizei w = GLsizei(texture->LevelWidth(p.level));
            const GLsizei h = GLsizei(texture->LevelHeight(p.level));
            const uint64_t need = UploadBytes(f, w, h, FormatBits(texture->GetFormat()));
            if (f.compressed) {
                // Levels under four texels keep a whole block in GL's layout.
                std::vector<uint8_t> bytes(need, 0);
                // Copies no more than was given and no more than fits. Where the source is shorter
                // than GL's block layout, the rest of the buffer stays zero instead of being read
                // past its end.
                std::memcpy(bytes.data(), p.bytes.data(), std::min<size_t>(need, p.bytes.size()));
                glCompressedTexSubImage2D(t, GLint(p.level), 0, 0, w, h, f.internalFormat,
                                          GLsizei(bytes.size()), bytes.data());
            } else if (p.bytes.size() >= need) {
                // Uploaded only when the bytes cover the level, because GL reads the full amount
                // whatever the vector holds.
                glTexSubImage2D(t, GLint(p.level), 0, 0, w, h, f.format, f.type, p.bytes.data());
            }
        }
        boundTextures_[kMaxSamplers] = 0;
        return name;
    }

    // A single-sample texture of a surface's size and format (a surface, or the resolve of a
    // multisampled one).
    GLuint MakeSurfaceTexture(const SurfaceDesc& d, const TextureFormat& f) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glActiveTexture(GL_TEXTURE0 + kMaxSamplers);
        glBindTexture(GL_TEXTURE_2D, name);
        // There is only level 0; without this limit the texture would count as incomplete under
        // GL's default mip filter.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(f.internalFormat), GLsizei(d.width),
                     GLsizei(d.height), 0, f.format, f.type, nullptr);
        boundTextures_[kMaxSamplers] = 0;
        return name;
    }

    // A stand-alone surface (render target, depth surface, back buffer) as a GL texture; one of
    // several samples per pixel is a multisample texture.
    GLuint SurfaceName(Surface* surface, GLsizei* samples = nullptr) {
        {
            std::lock_guard<std::mutex> hold(resourcesLock_);
            auto it = textures_.find(surface);
            if (it != textures_.end() && it->second.made) {
                if (samples != nullptr) *samples = it->second.samples;
                return it->second.name;
            }
        }
        SurfaceDesc d;
        surface->GetDesc(&d);
        const TextureFormat f = LookUpTextureFormat(d.format);
        if (!f.known || f.compressed) return 0;
        // Types 0 and 1 become ordinary textures; from 2 up the number is taken as the sample
        // count, so type 4 gives four samples per pixel.
        const GLsizei count = d.multiSampleType >= 2 ? GLsizei(d.multiSampleType) : 0;
        GLuint name = 0;
        if (count > 0) {
            glGenTextures(1, &name);
            glActiveTexture(GL_TEXTURE0 + kMaxSamplers);
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, name);
            glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, count, f.internalFormat,
                                    GLsizei(d.width), GLsizei(d.height), GL_TRUE);
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
            boundTextures_[kMaxSamplers] = 0;
        } else {
            name = MakeSurfaceTexture(d, f);
        }
        if (samples != nullptr) *samples = count;
        std::lock_guard<std::mutex> hold(resourcesLock_);
        TextureRecord& r = textures_[surface];
        r.name = name;
        r.samples = count;
        // Float targets are checked by reading them as plain textures: multisampled ones are
        // read through their resolve.
        r.floatTarget = count == 0 && IsFloatType(f.type);
        r.made = true;
        return name;
    }

    // Gives the GL texture, level and kind behind a surface: that of its texture when it is a view
    // of one, else a texture of its own. False when the format cannot be drawn. A multisampled
    // surface comes back as such, and ReadableTexture is the one to ask for reading.
    bool SurfaceTexture(Surface* surface, GLuint* name, GLint* level, GLenum* target) {
        if (Texture* container = surface->GetContainer()) {
            *name = TextureName(container);
            *level = GLint(surface->GetLevel());
            *target = container->IsCube() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        } else {
            GLsizei samples = 0;
            *name = SurfaceName(surface, &samples);
            *level = 0;
            *target = samples > 0 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
        }
        return *name != 0;
    }

    // The single-sample texture a multisampled surface is resolved into (made at its first use).
    GLuint ResolveName(Surface* surface) {
        {
            std::lock_guard<std::mutex> hold(resourcesLock_);
            auto it = textures_.find(surface);
            if (it == textures_.end()) return 0;
            if (it->second.resolve != 0) return it->second.resolve;
        }
        SurfaceDesc d;
        surface->GetDesc(&d);
        const GLuint name = MakeSurfaceTexture(d, LookUpTextureFormat(d.format));
        // Stored in the surface's record, so ObjectDestroyed queues it for deletion together with
        // the samples' texture.
        std::lock_guard<std::mutex> hold(resourcesLock_);
        textures_[surface].resolve = name;
        return name;
    }

    // A surface as a texture that can be read: a multisampled one is first resolved, its samples
    // averaged into its single-sample texture.
    bool ReadableTexture(Surface* surface, GLuint* name, GLint* level, GLenum* target) {
        if (!SurfaceTexture(surface, name, level, target)) return false;
        // A plain texture is returned as it is, at no cost; the resolve below runs on each call
        // for a multisampled one, so its contents are current.
        if (*target != GL_TEXTURE_2D_MULTISAMPLE) return true;
        const GLuint resolve = ResolveName(surface);
        if (resolve == 0) return false;
        SurfaceDesc d;
        surface->GetDesc(&d);
        const bool depth = LookUpTextureFormat(d.format).depth;
        const GLenum attachment = depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, attachment, GL_TEXTURE_2D_MULTISAMPLE, *name, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFbo_);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, resolve, 0);
        glDisable(GL_SCISSOR_TEST);
        const GLint w = GLint(d.width), h = GLint(d.height);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h,
                          depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
        // The draw framebuffer binding has changed, so the next BindTargets must not rely on what
        // it set up before. A caller that has bound targets already has to bind them again.
        targetsValid_ = false;
        *name = resolve;
        *level = 0;
        *target = GL_TEXTURE_2D;
        return true;
    }

    // ---- buffers ----

    GLuint BufferName(Buffer* buffer) {
        std::vector<PendingRange> pending;
        GLuint name = 0;
        bool make = false;
        {
            std::lock_guard<std::mutex> hold(resourcesLock_);
            BufferRecord& r = buffers_[buffer];
            if (!r.made) {
                glGenBuffers(1, &r.name);
                r.made = true;
                make = true;
            }
            name = r.name;
            pending.swap(r.pending);
        }
        // Without new writes the buffer is used as it is, and no binding changes.
        if (!make && pending.empty()) return name;
        // This binding point takes part in no draw, so an upload leaves the vertex array's element
        // buffer and the array buffer binding alone.
        glBindBuffer(GL_COPY_WRITE_BUFFER, name);
        if (make)
            glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(buffer->GetSize()), nullptr,
                         (buffer->GetUsage() & kUsageDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        for (const PendingRange& p : pending)
            glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(p.offset), GLsizeiptr(p.bytes.size()),
                            p.bytes.data());
        return name;
    }

    // ---- programs ----

    GLuint CompileShader(Shader* shader, GLenum kind, ProgramForm form) {
        {
            std::lock_guard<std::mutex> hold(resourcesLock_);
            auto it = shaders_.find(shader);
            if (it != shaders_.end() && (it->second.failed || it->second.made[form]))
                return it->second.failed ? 0 : it->second.name[form];
        }
        const std::vector<uint8_t>& text = shader->Bytecode();
        const std::string name = ShaderName(text);
        // A text handed over with its terminating zero is read without it.
        size_t size = text.size();
        while (size > 0 && text[size - 1] == 0) --size;
        if (size == 0) {
            // The driver takes no empty source without an error of its own: refused here.
            std::fprintf(stderr, "GL device: shader %s is empty; its draws are skipped\n",
                         name.c_str());
            ++report_.failedPrograms;
            std::lock_guard<std::mutex> hold(resourcesLock_);
            shaders_[shader].failed = true;
            return 0;
        }
        GLuint object = glCreateShader(kind);
        const auto* chars = reinterpret_cast<const char*>(text.data());
        // The defines change the text's line count: each one added after the version line moves
        // the lines in the driver's messages down by one.
        const std::string formed = WithLinesAfterVersion(chars, size, FormDefines(form));
        const GLchar* source = formed.c_str();
        const GLint length = GLint(formed.size());
        glShaderSource(object, 1, &source, &length);
        glCompileShader(object);
        GLint ok = GL_FALSE;
        glGetShaderiv(object, GL_COMPILE_STATUS, &ok);
        if (ok != GL_TRUE) {
            char log[1024] = {0};
            glGetShaderInfoLog(object, sizeof(log) - 1, nullptr, log);
            std::fprintf(stderr, "GL device: shader %s does not compile; its draws are skipped: %s\n",
                         name.c_str(), log);
            glDeleteShader(object);
            object = 0;
            ++report_.failedPrograms;
        }
        std::lock_guard<std::mutex> hold(resourcesLock_);
        ShaderRecord& r = shaders_[shader];
        r.made[form] = true;
        r.name[form] = object;
        // After this, look-ups for the other forms return 0 without compiling.
        if (object == 0) r.failed = true;
        return object;
    }

    ProgramRecord* UseProgram(Device& device) {
        // Runs at the start of a draw, where the context is held and nothing of this draw is bound
        // yet, so the caches it resets are filled again below.
        FreeDead();
        auto* vs = static_cast<Shader*>(device.GetBoundVertexShader());
        auto* ps = static_cast<Shader*>(device.GetBoundPixelShader());
        if (vs == nullptr || ps == nullptr) {
            if (!warnedFixedFunction_) {
                std::fprintf(stderr, "GL device: draws without a vertex and a pixel shader are "
                                     "skipped\n");
                warnedFixedFunction_ = true;
            }
            return nullptr;
        }
        // The alpha test can fail only when it is on with a comparison other than "always".
        const uint32_t alphaFunc = device.GetRenderStateValue(kRsAlphaFunc);
        ProgramForm form = kFormPlain;
        if (device.GetRenderStateValue(kRsAlphaTestEnable) != 0 && alphaFunc >= 1 && alphaFunc <= 7)
            form |= kFormAlphaTested;
        if (device.GetRenderStateValue(kRsFogEnable) != 0) form |= kFormFogged;
        // The form is part of the key, so switching alpha test or fog on makes a second program of
        // the same pair the first time and only switches programs afterwards.
        const ProgramKey key{vs, ps, form};
        ProgramRecord* record = nullptr;
        // A pair that did not link in one form is not tried again in another: it is named once.
        bool pairFailed = false;
        {
            std::lock_guard<std::mutex> hold(resourcesLock_);
            auto it = programs_.find(key);
            if (it != programs_.end()) record = &it->second;
            // The keys sort by shaders and then form, and the plain form is the smallest, so this
            // starts at the pair's first entry and stops at the next pair.
            for (auto other = programs_.lower_bound(ProgramKey{vs, ps, kFormPlain});
                 other != programs_.end() && other->first.vs == vs && other->first.ps == ps; ++other)
                pairFailed = pairFailed || other->second.failed;
        }
        if (record == nullptr) {
            // The vertex shader is the same in all forms and is compiled as plain; only the pixel
            // shader gets the defines.
            const GLuint v = pairFailed ? 0 : CompileShader(vs, GL_VERTEX_SHADER, kFormPlain);
            const GLuint p = pairFailed ? 0 : CompileShader(ps, GL_FRAGMENT_SHADER, form);
            ProgramRecord made;
            if (v == 0 || p == 0) {
                made.failed = true;
            } else {
                made.name = glCreateProgram();
                glAttachShader(made.name, v);
                glAttachShader(made.name, p);
                glLinkProgram(made.name);
                GLint ok = GL_FALSE;
                glGetProgramiv(made.name, GL_LINK_STATUS, &ok);
                if (ok != GL_TRUE) {
                    char log[1024] = {0};
                    glGetProgramInfoLog(made.name, sizeof(log) - 1, nullptr, log);
                    std::fprintf(stderr,
                                 "GL device: program %s + %s does not link; its draws are "
                                 "skipped: %s\n",
                                 ShaderName(vs->Bytecode()).c_str(),
                                 ShaderName(ps->Bytecode()).c_str(), log);
                    glDeleteProgram(made.name);
                    made.name = 0;
                    made.failed = true;
                    ++report_.failedPrograms;
                } else {
                    FindUniforms(made);
                }
            }
            std::lock_guard<std::mutex> hold(resourcesLock_);
            // A failed pair is stored too, so later draws skip it without compiling. The pointer
            // stays usable while other programs are added, because a std::map does not move its
            // entries.
            record = &(programs_[key] = made);
        }
        if (record->failed) return nullptr;
        if (currentProgram_ != record->name) {
            glUseProgram(record->name);
            currentProgram_ = record->name;
        }
        return record;
    }

    // Looks up the uniforms the backend feeds and ties the program's register blocks and samplers
    // to fixed places. It runs once after linking, and makes the program current because glUniform
    // calls act on the current one.
    void FindUniforms(ProgramRecord& r) {
        glUseProgram(r.name);
        currentProgram_ = r.name;
        r.vc = glGetUniformLocation(r.name, "vc");
        r.vb = glGetUniformLocation(r.name, "vb");
        r.pc = glGetUniformLocation(r.name, "pc");
        r.pb = glGetUniformLocation(r.name, "pb");
        const GLuint vsBlock = glGetUniformBlockIndex(r.name, "VsRegisters");
        const GLuint psBlock = glGetUniformBlockIndex(r.name, "PsRegisters");
        // A program with a register block reads the shared buffer and is marked so;
        // UploadConstants then leaves out its plain arrays.
        if (vsBlock != GL_INVALID_INDEX) {
            glUniformBlockBinding(r.name, vsBlock, kVsRegisterBinding);
            r.vcBlock = true;
        }
        if (psBlock != GL_INVALID_INDEX) {
            glUniformBlockBinding(r.name, psBlock, kPsRegisterBinding);
            r.pcBlock = true;
        }
        r.alphaFunc = glGetUniformLocation(r.name, "prelk_alphaFunc");
        r.alphaRef = glGetUniformLocation(r.name, "prelk_alphaRef");
        r.fog = glGetUniformLocation(r.name, "prelk_fog");
        r.fogColor = glGetUniformLocation(r.name, "prelk_fogColor");
        r.halfPixel = glGetUniformLocation(r.name, "prelk_halfPixel");
        for (uint32_t i = 0; i < kMaxSamplers; ++i) {
            // The sampler's name gives its unit: "s3" reads unit 3, where BindTextures puts the
            // texture of stage 3. Samplers the linker dropped have no location and are passed
            // over.
            const std::string sampler = "s" + std::to_string(i);
            const GLint at = glGetUniformLocation(r.name, sampler.c_str());
            if (at >= 0) glUniform1i(at, GLint(i));
        }
    }

    // Makes the uniform buffer of one stage, 16 bytes for each four-float register, and ties it to
    // its binding point for the life of the device.
    void MakeRegisterFile(RegisterFile& file, GLuint binding, uint32_t count) {
        glGenBuffers(1, &file.buffer);
        glBindBuffer(GL_UNIFORM_BUFFER, file.buffer);
        glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(count) * 16, nullptr, GL_DYNAMIC_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, binding, file.buffer);
        file.binding = binding;
        file.count = count;
        file.written.assign(count, {});
        file.valid = false;
    }

    // The registers that differ from what the buffer holds, written as one stretch from the
    // first to the last of them.
    void WriteRegisters(RegisterFile& file, const float* registers) {
        uint32_t first = file.count, last = 0;
        for (uint32_t i = 0; i < file.count; ++i) {
            // Compared as bytes, not as floats: a register holding NaN would never equal itself
            // and would be sent at each change of any constant.
            if (file.valid && std::memcmp(file.written[i].data(), registers + 4 * i, 16) == 0)
                continue;
            first = std::min(first, i);
            last = i;
        }
        if (first == file.count) return;
        // If only registers 3 and 7 changed, this gives 5 registers: 80 bytes written at offset
        // 48. Those between are sent again unchanged, which is cheaper than one call for each
        // register.
        const uint32_t count = last - first + 1;
        std::memcpy(file.written[first].data(), registers + 4 * first, size_t(count) * 16);
        file.valid = true;
        glBindBuffer(GL_UNIFORM_BUFFER, file.buffer);
        glBufferSubData(GL_UNIFORM_BUFFER, GLintptr(first) * 16, GLsizeiptr(count) * 16,
                        registers + 4 * first);
        ++report_.constantUploads;
        report_.constantBytes += uint64_t(count) * 16;
    }

    // Brings the registers up to the device's current generation. A program that has already seen
    // this generation returns at once, so draws without new constants cost one comparison.
    void UploadConstants(Device& device, ProgramRecord& r) {
        const uint64_t generation = device.GetConstantsGeneration();
        if (r.constantsSeen == generation) return;
        r.constantsSeen = generation;
        // The register buffers are the device's, shared by every program: what changed is
        // written once, whichever program draws next.
        if (registersSeen_ != generation && (r.vcBlock || r.pcBlock)) {
            // Both stages are written even if this program has a block for only one of them, as
            // the generation is then marked as seen for all programs.
            registersSeen_ = generation;
            WriteRegisters(vsRegisters_, device.GetVertexConstantF(0));
            WriteRegisters(psRegisters_, device.GetPixelConstantF(0));
        }
        if (!r.vcBlock && r.vc >= 0) {
            glUniform4fv(r.vc, kMaxVertexConstantsF, device.GetVertexConstantF(0));
            ++report_.constantUploads;
            report_.constantBytes += uint64_t(kMaxVertexConstantsF) * 16;
        }
        if (!r.pcBlock && r.pc >= 0) {
            glUniform4fv(r.pc, kMaxPixelConstantsF, device.GetPixelConstantF(0));
            ++report_.constantUploads;
            report_.constantBytes += uint64_t(kMaxPixelConstantsF) * 16;
        }
        // The generation also moves when only float registers change, so the booleans are compared
        // on their own: 64 bytes, sixteen 32-bit values. They are not in the blocks and always go
        // to the program itself.
        const bool vbChanged =
            !r.boolsSet || std::memcmp(r.vbSet.data(), device.GetVertexConstantB(), 64) != 0;
        const bool pbChanged =
            !r.boolsSet || std::memcmp(r.pbSet.data(), device.GetPixelConstantB(), 64) != 0;
        std::memcpy(r.vbSet.data(), device.GetVertexConstantB(), 64);
        std::memcpy(r.pbSet.data(), device.GetPixelConstantB(), 64);
        r.boolsSet = true;
        if (r.vb >= 0 && vbChanged) glUniform1iv(r.vb, kMaxConstantsB, device.GetVertexConstantB());
        if (r.pb >= 0 && pbChanged) glUniform1iv(r.pb, kMaxConstantsB, device.GetPixelConstantB());
    }

    // ---- targets ----

    // A render target or depth surface as GL attaches it.
    struct Attachment {
        GLuint name = 0;
        GLint level = 0;
        GLenum face = GL_TEXTURE_2D;
        // Whether the format has stencil bits too, which decides the attachment point. It is part
        // of the comparison in BindTargets but not of the one for known contents, where texture,
        // level and face are enough.
        bool stencil = false;
        bool operator==(const Attachment&) const = default;
    };

    // A colour target the frame being drawn clears, draws or copies into, with what its read-back
    // needs to know.
    struct DrawnTarget {
        Attachment at;
        uint32_t format = 0;
        uint32_t width = 0, height = 0;
    };

    void NoteDrawnTarget(const Attachment& a, Surface* surface) {
        // A target is listed once a frame however often it is bound. The list is short, so a plain
        // search does.
        for (const DrawnTarget& t : frameTargets_)
            if (t.at.name == a.name && t.at.level == a.level && t.at.face == a.face) return;
        SurfaceDesc d;
        surface->GetDesc(&d);
        frameTargets_.push_back({a, d.format, d.width, d.height});
    }

    Attachment Resolve(Surface* surface) {
        Attachment a;
        GLenum target = GL_TEXTURE_2D;
        // No surface, or one whose format cannot be drawn, gives an empty attachment with name 0,
        // which BindTargets treats as nothing bound.
        if (surface == nullptr || !SurfaceTexture(surface, &a.name, &a.level, &target)) return {};
        a.face = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + surface->GetFace()
                                               : target;
        SurfaceDesc d;
        surface->GetDesc(&d);
        a.stencil = LookUpTextureFormat(d.format).format == GL_DEPTH_STENCIL;
        return a;
    }

    // A stretch named by the targets it draws into: the first colour target's size (or the
    // depth's), how many colour targets, whether a depth surface is bound.
    std::string TargetsName(Device& device,
                            const std::array<Attachment, kMaxRenderTargets + 1>& want) {
        Surface* first = device.GetBoundRenderTarget(0);
        if (first == nullptr) first = device.GetBoundDepthStencil();
        SurfaceDesc d{};
        if (first != nullptr) first->GetDesc(&d);
        uint32_t colours = 0;
        for (uint32_t i = 0; i < kMaxRenderTargets; ++i) colours += want[i].name != 0 ? 1 : 0;
        std::string name = "draw " + SizeName(d.width, d.height);
        if (first != nullptr && first == backBuffer_.load()) name += " back buffer";
        if (colours > 1) name += " x" + std::to_string(colours);
        if (want[kMaxRenderTargets].name != 0) name += " +depth";
        return name;
    }

    // Compared by what GL attaches, not by the surface objects: surface views come and go, and a
    // new one may sit where an old one of another texture was.
    bool BindTargets(Device& device) {
        std::array<Attachment, kMaxRenderTargets + 1> want{};
        for (uint32_t i = 0; i < kMaxRenderTargets; ++i)
            want[i] = Resolve(device.GetBoundRenderTarget(i));
        want[kMaxRenderTargets] = Resolve(device.GetBoundDepthStencil());
        // Bound even when nothing else changed, because copies, read-backs and the present leave
        // other framebuffers bound.
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
        if (targetsValid_ && want == boundTargets_) return targetsComplete_;
        if (profile_) ProfileMark(TargetsName(device, want));
        boundTargets_ = want;
        targetsValid_ = true;
        std::array<GLenum, kMaxRenderTargets> buffers{};
        GLsizei count = 0;
        for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
            const Attachment& a = want[i];
            if (a.name != 0) NoteDrawnTarget(a, device.GetBoundRenderTarget(i));
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, a.face, a.name,
                                   a.level);
            buffers[i] = a.name != 0 ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
            // The count reaches the highest bound target. With targets 0 and 2 bound it is 3, and
            // the list reads attachment 0, none, attachment 2, so pixel output 2 still goes to
            // target 2.
            if (a.name != 0) count = GLsizei(i + 1);
        }
        // At least one entry is given: with only a depth surface bound it is GL_NONE, which turns
        // colour output off.
        glDrawBuffers(std::max<GLsizei>(count, 1), buffers.data());
        // Both points are emptied first. A surface with stencil and one without attach at
        // different points, and an old stencil attachment would otherwise stay beside the new
        // depth.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        const Attachment& depth = want[kMaxRenderTargets];
        if (depth.name != 0)
            glFramebufferTexture2D(GL_FRAMEBUFFER,
                                   depth.stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                   depth.face, depth.name, depth.level);
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status == GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE && depth.name != 0 && count > 0) {
            // A depth surface of another sample count than the colour targets': they are drawn
            // without it (its tests pass, nothing is written to it) rather than not at all.
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0,
                                   0);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
            status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        }
        // The result is kept with the targets, so further draws to a refused set are skipped
        // without asking GL again.
        targetsComplete_ = status == GL_FRAMEBUFFER_COMPLETE;
        if (!targetsComplete_ && !warnedTargets_) {
            std::fprintf(stderr,
                         "GL device: the bound render targets cannot be drawn to together "
                         "(status 0x%04X); draws to them are skipped\n",
                         status);
            warnedTargets_ = true;
        }
        return targetsComplete_;
    }

    // ---- what the targets hold after a whole clear ----

    struct ClearValues {
        bool colour;
        uint32_t argb;
        bool depth;
        float z;
        bool stencil;
        uint32_t s;
    };

    // What an attachment is known to hold everywhere: the values of its last whole clear, as
    // long as nothing drew, copied or uploaded into it since.
    struct Known {
        Attachment at;
        bool colour = false;
        uint32_t argb = 0;
        bool depth = false;
        float z = 0;
        bool stencil = false;
        uint32_t s = 0;
    };

    static bool SameAttachment(const Attachment& a, const Attachment& b) {
        return a.name == b.name && a.level == b.level && a.face == b.face;
    }

    // The pointer goes into a vector, so it holds only until the next entry is added or removed.
    Known* FindKnown(const Attachment& a) {
        for (Known& k : known_)
            if (SameAttachment(k.at, a)) return &k;
        return nullptr;
    }

    // A clear within the viewport (null: within rectangles) reaches the whole surface.
    static bool Covers(Surface* surface, const Viewport* vp) {
        if (surface == nullptr || vp == nullptr || vp->x != 0 || vp->y != 0) return false;
        SurfaceDesc d;
        surface->GetDesc(&d);
        // Only a viewport from the corner over the full size counts: 1280x720 covers a 1280x720
        // surface, 1279x720 does not.
        return vp->width >= d.width && vp->height >= d.height;
    }

    // The parts of a clear whose bound surfaces do not all hold its values already.
    ClearValues StillToClear(ClearValues v) {
        if (v.colour) {
            // Colour is left out only if each bound target is known to hold the value, as one GL
            // clear serves them all. With no colour target bound the part stays, which is
            // harmless.
            bool held = true, any = false;
            for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
                const Attachment& a = boundTargets_[i];
                if (a.name == 0) continue;
                any = true;
                const Known* k = FindKnown(a);
                held = held && k != nullptr && k->colour && k->argb == v.argb;
            }
            v.colour = !(held && any);
        }
        const Attachment& d = boundTargets_[kMaxRenderTargets];
        const Known* k = d.name != 0 ? FindKnown(d) : nullptr;
        if (v.depth && k != nullptr && k->depth && k->z == v.z) v.depth = false;
        if (v.stencil && k != nullptr && k->stencil && k->s == v.s) v.stencil = false;
        return v;
    }

    // After a clear: a surface it reached whole holds its values; one it reached in part still
    // holds one value everywhere only if that was the clear's.
    void NoteClear(Device& device, const ClearValues& v, const Viewport* vp) {
        auto note = [&](const Attachment& a, Surface* surface, bool colour) {
            if (a.name == 0) return;
            const bool whole = Covers(surface, vp);
            Known* k = FindKnown(a);
            if (k == nullptr) {
                // A surface about which nothing is known stays unknown after a partial clear,
                // since the rest may hold anything.
                if (!whole) return;
                known_.push_back(Known{});
                k = &known_.back();
                k->at = a;
            }
            if (colour && v.colour) {
                // Example: a surface known to be all black stays known after a rectangle is
                // cleared to black, but not after one is cleared to red. The value stored next
                // matters only while the flag is true.
                k->colour = whole || (k->colour && k->argb == v.argb);
                k->argb = v.argb;
            }
            if (!colour && v.depth) {
                k->depth = whole || (k->depth && k->z == v.z);
                k->z = v.z;
            }
            if (!colour && v.stencil) {
                k->stencil = whole || (k->stencil && k->s == v.s);
                k->s = v.s;
            }
        };
        for (uint32_t i = 0; i < kMaxRenderTargets; ++i)
            note(boundTargets_[i], device.GetBoundRenderTarget(i), true);
        note(boundTargets_[kMaxRenderTargets], device.GetBoundDepthStencil(), false);
    }

    // Drops one attachment's known contents after something else wrote there. Other levels and
    // faces of the same texture keep theirs; ForgetTexture drops them all.
    void ForgetContents(const Attachment& a) {
        for (size_t i = 0; i < known_.size(); ++i) {
            if (SameAttachment(known_[i].at, a)) {
                known_.erase(known_.begin() + std::ptrdiff_t(i));
                return;
            }
        }
    }

    // A draw writes the colour targets its write masks let through, and the depth surface when
    // its depth or stencil test may write there (GL writes depth only with the test on).
    void ForgetBoundContents(Device& device) {
        // Saves the state look-ups in the common case where no cleared surface is still untouched.
        if (known_.empty()) return;
        auto rs = [&](uint32_t s) { return device.GetRenderStateValue(s); };
        const uint32_t masks[4] = {rs(kRsColorWriteEnable), rs(kRsColorWriteEnable1),
                                   rs(kRsColorWriteEnable2), rs(kRsColorWriteEnable3)};
        // A target whose write mask is zero is not changed by the draw and stays known. A target
        // beyond the fourth would have no mask here and counts as written.
        for (uint32_t i = 0; i < kMaxRenderTargets; ++i)
            if (boundTargets_[i].name != 0 && (i >= 4 || (masks[i] & 0xF) != 0))
                ForgetContents(boundTargets_[i]);
        const bool depthWrites = rs(kRsZEnable) != 0 && rs(kRsZWriteEnable) != 0;
        const bool stencilWrites = rs(kRsStencilEnable) != 0 && (rs(kRsStencilWriteMask) & 0xFF) != 0;
        if (boundTargets_[kMaxRenderTargets].name != 0 && (depthWrites || stencilWrites))
            ForgetContents(boundTargets_[kMaxRenderTargets]);
    }

    void ForgetTexture(GLuint name) {
        known_.erase(std::remove_if(known_.begin(), known_.end(),
                                    [&](const Known& k) { return k.at.name == name; }),
                     known_.end());
    }

    // ---- state ----

    // The states given are set again at the next draw, whatever the device holds.
    void ForgetStates(std::initializer_list<uint32_t> states) {
        // Marks states whose GL value was changed behind the cache. One state is enough for its
        // group, since ApplyStates sets a whole group when any member has changed.
        for (uint32_t s : states) forced_.set(s);
    }

    // For use after GL state was changed in ways not tracked one by one: the next draw then sets
    // each group, sampler and bound texture again.
    void InvalidateState() {
        appliedValid_ = false;
        boundTextures_.fill(0);
        samplerValid_.fill(false);
    }

    bool Changed(const Device& device, std::initializer_list<uint32_t> states) {
        // Nothing has been applied yet, or it was invalidated: each group counts as changed.
        if (!appliedValid_) return true;
        for (uint32_t s : states)
            if (forced_.test(s) || applied_[s] != device.GetRenderStateValue(s)) return true;
        return false;
    }

    // Sets the groups of GL state that differ from the last draw. The program given must be the
    // current one, because its uniforms are written here.
    void ApplyStates(Device& device, ProgramRecord& program) {
        auto rs = [&](uint32_t s) { return device.GetRenderStateValue(s); };
        const Viewport& vp = device.GetBoundViewport();
        if (!appliedValid_ || std::memcmp(&vp, &appliedViewport_, sizeof(vp)) != 0) {
            glViewport(GLint(vp.x), GLint(vp.y), GLsizei(vp.width), GLsizei(vp.height));
            glDepthRange(vp.minZ, vp.maxZ);
            appliedViewport_ = vp;
        }
        if (Changed(device, {kRsAlphaBlendEnable, kRsSrcBlend, kRsDestBlend, kRsBlendOp,
                             kRsSeparateAlphaBlendEnable, kRsSrcBlendAlpha, kRsDestBlendAlpha,
                             kRsBlendOpAlpha, kRsBlendFactor})) {
            if (rs(kRsAlphaBlendEnable) != 0) {
                glEnable(GL_BLEND);
                const bool separate = rs(kRsSeparateAlphaBlendEnable) != 0;
                // With separate alpha off, alpha uses the colour factors and operation; GL takes
                // both sets in any case.
                glBlendFuncSeparate(
                    BlendFactor(rs(kRsSrcBlend)), BlendFactor(rs(kRsDestBlend)),
                    BlendFactor(separate ? rs(kRsSrcBlendAlpha) : rs(kRsSrcBlend)),
                    BlendFactor(separate ? rs(kRsDestBlendAlpha) : rs(kRsDestBlend)));
                glBlendEquationSeparate(
                    BlendEquation(rs(kRsBlendOp)),
                    BlendEquation(separate ? rs(kRsBlendOpAlpha) : rs(kRsBlendOp)));
                const auto c = ColorOf(rs(kRsBlendFactor));
                glBlendColor(c[0], c[1], c[2], c[3]);
            } else {
                glDisable(GL_BLEND);
            }
        }
        if (Changed(device, {kRsZEnable, kRsZWriteEnable, kRsZFunc})) {
            if (rs(kRsZEnable) != 0) {
                glEnable(GL_DEPTH_TEST);
                glDepthFunc(CompareFunction(rs(kRsZFunc)));
            } else {
                glDisable(GL_DEPTH_TEST);
            }
            // Set even with the depth test off. GL writes no depth then, but the mask also governs
            // clears, which is why Clear opens it and forces this group.
            glDepthMask(rs(kRsZWriteEnable) != 0 ? GL_TRUE : GL_FALSE);
        }
        if (Changed(device, {kRsStencilEnable, kRsStencilFail, kRsStencilZFail, kRsStencilPass,
                             kRsStencilFunc, kRsStencilRef, kRsStencilMask,
                             kRsStencilWriteMask})) {
            if (rs(kRsStencilEnable) != 0) {
                glEnable(GL_STENCIL_TEST);
                glStencilFunc(CompareFunction(rs(kRsStencilFunc)), GLint(rs(kRsStencilRef) & 0xFF),
                              rs(kRsStencilMask));
                glStencilOp(StencilOperation(rs(kRsStencilFail)),
                            StencilOperation(rs(kRsStencilZFail)),
                            StencilOperation(rs(kRsStencilPass)));
                glStencilMask(rs(kRsStencilWriteMask));
            } else {
                glDisable(GL_STENCIL_TEST);
            }
        }
        if (Changed(device, {kRsCullMode})) {
            // Cull mode 2 drops clockwise (front) faces, 3 counter-clockwise (back) ones.
            switch (rs(kRsCullMode)) {
                case 2:
                    glEnable(GL_CULL_FACE);
                    glCullFace(GL_FRONT);
                    break;
                case 3:
                    glEnable(GL_CULL_FACE);
                    glCullFace(GL_BACK);
                    break;
                default:
                    glDisable(GL_CULL_FACE);
                    break;
            }
        }
        if (Changed(device, {kRsColorWriteEnable, kRsColorWriteEnable1, kRsColorWriteEnable2,
                             kRsColorWriteEnable3})) {
            const uint32_t masks[4] = {rs(kRsColorWriteEnable), rs(kRsColorWriteEnable1),
                                       rs(kRsColorWriteEnable2), rs(kRsColorWriteEnable3)};
            for (uint32_t i = 0; i < 4; ++i)
                glColorMaski(i, masks[i] & 1, (masks[i] >> 1) & 1, (masks[i] >> 2) & 1,
                             (masks[i] >> 3) & 1);
        }
        if (Changed(device, {kRsFillMode})) {
            const uint32_t fill = rs(kRsFillMode);
            glPolygonMode(GL_FRONT_AND_BACK, fill == 1 ? GL_POINT : fill == 2 ? GL_LINE : GL_FILL);
        }
        if (Changed(device, {kRsDepthBias, kRsSlopeScaleDepthBias})) {
            const float bias = FloatOf(rs(kRsDepthBias));
            const float slope = FloatOf(rs(kRsSlopeScaleDepthBias));
            if (bias != 0.0f || slope != 0.0f) {
                glEnable(GL_POLYGON_OFFSET_FILL);
                // The device's bias is in depth units; GL's in steps of a 24-bit depth buffer.
                glPolygonOffset(slope, bias * 16777215.0f);
            } else {
                glDisable(GL_POLYGON_OFFSET_FILL);
            }
        }
        // Half a pixel of the viewport: the device's pixel centres lie on whole coordinates.
        if (program.halfPixel >= 0 &&
            (program.halfPixelWidth != vp.width || program.halfPixelHeight != vp.height)) {
            program.halfPixelWidth = vp.width;
            program.halfPixelHeight = vp.height;
            // Clip space spans two units across the viewport, so half a pixel is one divided by
            // the width: 1/1280, about 0.00078, at 1280 pixels.
            glUniform2f(program.halfPixel, vp.width != 0 ? 1.0f / float(vp.width) : 0.0f,
                        vp.height != 0 ? 1.0f / float(vp.height) : 0.0f);
        }
        // Alpha test and fog happen in the pixel program, through its uniforms (each set only
        // when its value changes).
        if (program.alphaFunc >= 0) {
            // With the test off the uniform is set to 8, "always". This matters when a text
            // ignores the form's define and tests the uniform in each form.
            const GLint func = rs(kRsAlphaTestEnable) != 0 ? GLint(rs(kRsAlphaFunc)) : 8;
            if (func != program.alphaFuncSet) glUniform1i(program.alphaFunc, func);
            program.alphaFuncSet = func;
        }
        if (program.alphaRef >= 0) {
            const float ref = float(rs(kRsAlphaRef) & 0xFF) / 255.0f;
            if (ref != program.alphaRefSet) glUniform1f(program.alphaRef, ref);
            program.alphaRefSet = ref;
        }
        if (program.fog >= 0) {
            const std::array<float, 4> fog{rs(kRsFogEnable) != 0 ? 1.0f : 0.0f,
                                           FloatOf(rs(kRsFogStart)), FloatOf(rs(kRsFogEnd)), 0.0f};
            if (fog != program.fogSet) glUniform4fv(program.fog, 1, fog.data());
            program.fogSet = fog;
        }
        if (program.fogColor >= 0) {
            const auto c = ColorOf(rs(kRsFogColor));
            const std::array<float, 4> colour{c[0], c[1], c[2], 1.0f};
            if (colour != program.fogColorSet) glUniform4fv(program.fogColor, 1, colour.data());
            program.fogColorSet = colour;
        }
        // All states are stored, including those no group reads. It must come last: stored
        // earlier, the groups after it would see no change and keep their old GL state.
        for (uint32_t s = 0; s < kRenderStateCount; ++s) applied_[s] = rs(s);
        appliedValid_ = true;
        forced_.reset();
    }

    void BindTextures(Device& device) {
        // Walks all units, including empty ones, so a texture unbound on the device is unbound in
        // GL too.
        for (uint32_t unit = 0; unit < kMaxSamplers; ++unit) {
            Object* object = device.GetBoundTexture(unit);
            GLuint name = 0;
            GLenum target = GL_TEXTURE_2D;
            bool singleLevel = false;
            if (object != nullptr) {
                auto* texture = static_cast<Texture*>(object);
                // May create or upload the texture, which moves the active unit to the scratch
                // one; the unit is therefore selected again before binding.
                name = TextureName(texture);
                target = texture->IsCube() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
                singleLevel = texture->GetLevelCount() <= 1;
            }
            if (boundTextures_[unit] != name || boundTargetKinds_[unit] != target) {
                glActiveTexture(GL_TEXTURE0 + unit);
                // A unit has separate bindings for 2D and cube textures. The old kind is emptied,
                // so two kinds are not left bound to one unit.
                if (boundTargetKinds_[unit] != target && boundTargetKinds_[unit] != 0)
                    glBindTexture(boundTargetKinds_[unit], 0);
                glBindTexture(target, name);
                boundTextures_[unit] = name;
                boundTargetKinds_[unit] = target;
            }
            if (name == 0) continue;
            std::array<uint32_t, kSamplerStateCount> states{};
            for (uint32_t s = 0; s < kSamplerStateCount; ++s)
                states[s] = device.GetSamplerStateValue(unit, s);
            // Compared as raw state words. The single-level flag is part of the check because it
            // changes the filter: a texture with mips after one without needs the sampler set anew
            // though no state changed.
            if (samplerValid_[unit] && states == samplerStates_[unit] &&
                singleLevel == samplerSingleLevel_[unit])
                continue;
            const GLuint sampler = samplers_[unit];
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(AddressMode(states[kSampAddressU])));
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(AddressMode(states[kSampAddressV])));
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(AddressMode(states[kSampAddressW])));
            // A texture of one level reads the same with the mip filter as without it; without
            // it the rasterizer need not work out a level for every pixel (the render targets
            // the passes read are all of one level).
            glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                                GLint(MinFilter(states[kSampMinFilter],
                                                singleLevel ? uint32_t(kTexfNone)
                                                            : states[kSampMipFilter])));
            glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                                GLint(MagFilter(states[kSampMagFilter])));
            glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, FloatOf(states[kSampMipMapLodBias]));
            // This state is a level number and not float bits like the bias above: a value of 2
            // keeps levels 0 and 1 from being used.
            glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(states[kSampMaxMipLevel]));
            const auto border = ColorOf(states[kSampBorderColor]);
            glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border.data());
            samplerStates_[unit] = states;
            samplerSingleLevel_[unit] = singleLevel;
            samplerValid_[unit] = true;
        }
    }

    // ---- vertices ----

    bool SetUpVertices(Device& device, const DrawCall& draw) {
        VertexDeclaration* decl = device.GetBoundDeclaration();
        // Without a declaration there is nothing to say how the vertices are laid out, so the draw
        // is skipped.
        if (decl == nullptr) return false;
        if (draw.vertices != nullptr) {
            glBindBuffer(GL_ARRAY_BUFFER, streamVertices_);
            // An indexed draw from user memory uploads numVertices vertices from minIndex on,
            // others the vertices drawn. With minIndex 10 and numVertices 4, vertices 10 to 13 are
            // copied.
            const uint32_t vertices = draw.indexed ? draw.numVertices : draw.vertexCount;
            const uint64_t bytes = uint64_t(vertices) * draw.vertexStride;
            // The product is taken in 64 bits, so it cannot wrap. Empty draws and those over 2 GiB
            // are refused before any memory is read.
            if (bytes == 0 || bytes > (uint64_t(1) << 31)) return false;
            const auto* base = static_cast<const uint8_t*>(draw.vertices);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes),
                         base + (draw.indexed ? size_t(draw.minIndex) * draw.vertexStride : 0),
                         GL_STREAM_DRAW);
        }
        uint32_t used = 0;
        for (const VertexElement& e : decl->Elements()) {
            const int32_t location = AttributeLocation(e.usage, e.usageIndex);
            const AttributeType type = LookUpAttributeType(e.type);
            // Elements with no attribute location or an unknown type are passed over, and when two
            // elements map to one location the first wins.
            if (location < 0 || !type.known || (used >> location) & 1) continue;
            GLuint buffer = 0;
            uint32_t stride = 0;
            uint64_t offset = e.offset;
            if (draw.vertices != nullptr) {
                // Vertices from user memory are a single stream, so elements of other streams are
                // treated as missing and get the default value below.
                if (e.stream != 0) continue;
                buffer = streamVertices_;
                stride = draw.vertexStride;
            } else {
                if (e.stream >= kMaxStreams) continue;
                VertexBuffer* vb = device.GetBoundStream(e.stream);
                if (vb == nullptr) continue;
                buffer = BufferName(vb);
                stride = device.GetStreamStride(e.stream);
                offset += device.GetStreamOffset(e.stream);
            }
            // GL stores the buffer bound at this moment with the attribute, so it must be bound
            // before each pointer call when streams come from different buffers.
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glVertexAttribPointer(GLuint(location), type.size, type.type,
                                  type.normalized ? GL_TRUE : GL_FALSE, GLsizei(stride),
                                  reinterpret_cast<const void*>(uintptr_t(offset)));
            used |= 1u << location;
        }
        for (uint32_t location = 0; location < kAttributeSlots; ++location) {
            const bool on = (used >> location) & 1;
            // Only attributes whose state differs from the last draw are switched, by comparing
            // this draw's bits with the earlier ones.
            if (on != ((enabledAttributes_ >> location) & 1)) {
                if (on) {
                    glEnableVertexAttribArray(location);
                } else {
                    glDisableVertexAttribArray(location);
                }
            }
            // An input the layout lacks reads as white for colours, zero with w = 1 else. The
            // value stays until a draw reads that input from an array (GL then leaves it
            // undefined), so it is set again only after such a draw.
            if (!on && ((attributeDefaultsSet_ >> location) & 1) == 0) {
                // Locations 8 and 9 are the colours here: white leaves a shader's product
                // unchanged when the mesh carries no vertex colour.
                const bool colour = location == 8 || location == 9;
                glVertexAttrib4f(location, colour ? 1.0f : 0.0f, colour ? 1.0f : 0.0f,
                                 colour ? 1.0f : 0.0f, 1.0f);
            }
        }
        enabledAttributes_ = used;
        attributeDefaultsSet_ = ~used;
        // The draw goes ahead only if attribute 0 is fed by an array; otherwise it is counted as
        // skipped.
        return (used & 1) != 0;
    }

    void WriteScreenshot(Device& device, const Screenshot& shot) {
        uint32_t w = 0, h = 0;
        std::vector<uint8_t> rgba;
        (void)device;
        // Reads the back buffer as already resolved: Present did that before painting the overlay,
        // and a new resolve would lose it. Nothing is written when no back buffer can be read.
        if (!ReadBack(&w, &h, &rgba, true)) return;
        std::string error;
        if (!WritePng(shot.path, w, h, rgba, &error)) {
            std::fprintf(stderr, "screenshot of frame %llu to %s failed: %s\n",
                         static_cast<unsigned long long>(shot.frame), shot.path.c_str(),
                         error.c_str());
        } else {
            std::fprintf(stderr, "screenshot of frame %llu written to %s\n",
                         static_cast<unsigned long long>(shot.frame), shot.path.c_str());
        }
    }

    PresentParameters params_;
    SDL_Window* window_ = nullptr;
    SDL_Window* ownWindow_ = nullptr;
    SDL_GLContext context_ = nullptr;
    ContextLease lease_;
    // Written without a lock, as scenes and draws run while their thread holds the lease.
    bool inScene_ = false;
    GLint maxTextureSize_ = 8192;
    bool windowUnseen_ = false;
    bool s3tc_ = true;
    std::string adapter_;
    bool memoryNvx_ = false;
    bool memoryAti_ = false;
    // Frames presented so far, counted from 1 at the first present; screenshots are due by this
    // number.
    uint64_t presented_ = 0;

    // Shared with the threads that load and release objects.
    std::mutex resourcesLock_;
    std::unordered_map<const void*, TextureRecord> textures_;
    std::unordered_map<const void*, BufferRecord> buffers_;
    std::unordered_map<const void*, ShaderRecord> shaders_;
    struct ProgramKey {
        const void* vs;
        const void* ps;
        ProgramForm form;
        // Shaders first and form last: UseProgram relies on this order to find all forms of a pair
        // side by side.
        bool operator<(const ProgramKey& o) const {
            return std::tie(vs, ps, form) < std::tie(o.vs, o.ps, o.form);
        }
    };
    std::map<ProgramKey, ProgramRecord> programs_;
    // GL names whose objects are gone, filled by any thread under the lock and deleted by FreeDead
    // under the lease.
    std::vector<GLuint> deadTextures_, deadBuffers_, deadShaders_, deadPrograms_;
    std::set<uint32_t> refusedFormats_;
    Counters report_;
    // Held without a reference and atomic, because the surface may be destroyed on a thread that
    // does not hold the context.
    std::atomic<Surface*> backBuffer_{nullptr};

    // The drawing thread's own.
    uint32_t backWidth_ = 0, backHeight_ = 0;
    GLuint vao_ = 0, drawFbo_ = 0, readFbo_ = 0, copyFbo_ = 0;
    GLuint streamVertices_ = 0, streamIndices_ = 0;
    RegisterFile vsRegisters_, psRegisters_;
    uint64_t registersSeen_ = ~uint64_t(0);
    std::array<GLuint, kMaxSamplers> samplers_{};
    // What is bound in each unit, with one more entry for the scratch unit used by uploads. Zero
    // means none, or not known.
    std::array<GLuint, kMaxSamplers + 1> boundTextures_{};
    std::array<GLenum, kMaxSamplers> boundTargetKinds_{};
    std::array<std::array<uint32_t, kSamplerStateCount>, kMaxSamplers> samplerStates_{};
    std::array<bool, kMaxSamplers> samplerValid_{};
    std::array<bool, kMaxSamplers> samplerSingleLevel_{};
    std::array<Attachment, kMaxRenderTargets + 1> boundTargets_{};
    // The colour targets of the frame being drawn, and of the one presented last.
    std::vector<DrawnTarget> frameTargets_, lastFrameTargets_;
    bool targetsValid_ = false;
    bool targetsComplete_ = false;
    GLuint currentProgram_ = 0;
    // The device's render states as of the last draw that reached ApplyStates, the other side of
    // the comparison in Changed.
    std::array<uint32_t, kRenderStateCount> applied_{};
    std::bitset<kRenderStateCount> forced_;
    Viewport appliedViewport_;
    bool appliedValid_ = false;
    uint32_t enabledAttributes_ = 0;
    // The inputs no array feeds whose default value is set.
    uint32_t attributeDefaultsSet_ = 0;
    bool warnedFixedFunction_ = false;
    bool warnedTargets_ = false;
    std::unique_ptr<PassProfile> profile_;
    std::string profilePath_;
    // Surfaces still holding the values of a clear. An entry must go whenever something else
    // writes into its texture, as a stale one makes a needed clear disappear.
    std::vector<Known> known_;
};

}  // namespace

namespace {
// Stays at 1, meaning no multisampling, until a probe has succeeded.
std::atomic<int32_t> probedMaxSamples{1};
}  // namespace

int32_t ProbedMaxSamples() {
    return probedMaxSamples.load();
}

// Tries out a small hidden window and context and takes them down again, telling whether the
// driver is good enough. SDL keeps the attributes set here, so windows and contexts made later ask
// for the same, which Attach relies on as it sets none itself.
bool ProbeContext(std::string* error) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window needs no depth or stencil of its own: scenes are drawn into textures, and the
    // window only receives the finished colour picture.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
#ifndef NDEBUG
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
#endif
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 16, 16,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        if (error) *error = std::string("no window for a GL context: ") + SDL_GetError();
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        if (error) *error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        return false;
    }
    PinDriverModules();
    // The version comes as ten times the major number plus the minor, so 3.3 reads as 33.
    const bool ok = epoxy_gl_version() >= 33;
    if (ok) {
        GLint any = 1, colour = 1, depth = 1;
        glGetIntegerv(GL_MAX_SAMPLES, &any);
        glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &colour);
        glGetIntegerv(GL_MAX_DEPTH_TEXTURE_SAMPLES, &depth);
        // A multisampled surface must work as a colour and as a depth texture, so the smallest
        // limit counts: 8, 8 and 4 give 4. It is never below 1.
        probedMaxSamples.store(std::max<GLint>(1, std::min({any, colour, depth})));
    }
    if (!ok && error)
        *error = std::string("the driver offers OpenGL ") +
                 reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", 3.3 core is needed";
    // The context is let go before it is deleted, and the window goes last. The driver's text
    // above had to be read earlier, while the context was still current.
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    return ok;
}

// Replaces the overlay for all devices from their next present on; an empty function turns it off.
// It waits while an overlay callback is running.
void SetPresentOverlay(PresentOverlay overlay) {
    std::lock_guard<std::mutex> hold(OverlayLock());
    OverlayFunction() = std::move(overlay);
}

// Only stores the parameters. The window, the context and everything in GL are made when the
// device attaches the backend.
std::unique_ptr<Backend> MakeDeviceBackend(const PresentParameters& params) {
    return std::make_unique<GlDevice>(params);
}

bool ReadBackBuffer(Device& device, uint32_t* width, uint32_t* height,
                    std::vector<uint8_t>* rgba) {
    // A device may run on another backend or on none; the cast then gives null and the answer is
    // false, with the outputs untouched.
    auto* gl = dynamic_cast<GlDevice*>(device.GetBackend());
    return gl != nullptr && gl->ReadBack(width, height, rgba);
}

FloatTargetReport CheckFloatTargets(Device& device) {
    // With another backend the report is the empty one, which reads the same as a device without
    // float targets.
    auto* gl = dynamic_cast<GlDevice*>(device.GetBackend());
    return gl != nullptr ? gl->CheckFloatTargets() : FloatTargetReport{};
}

std::vector<FrameTarget> CheckFrameTargets(Device& device) {
    // Returns the targets of the last presented frame, and an empty list before the first present
    // or with another backend.
    auto* gl = dynamic_cast<GlDevice*>(device.GetBackend());
    return gl != nullptr ? gl->CheckFrameTargets() : std::vector<FrameTarget>{};
}

DeviceReport GetDeviceReport(Device& device) {
    // Works without the context, so it can be called while another thread is drawing; another
    // backend gives a report with its default values.
    auto* gl = dynamic_cast<GlDevice*>(device.GetBackend());
    return gl != nullptr ? gl->Report() : DeviceReport{};
}

}  // namespace Prelk::Gl
