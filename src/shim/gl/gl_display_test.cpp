// The real window under SDL's offscreen video: game windows get SDL windows, SDL's window and key
// events arrive as the messages the window procedure handles, and a device reset to a new size
// keeps the textures it had.
#include "shim/gl/gl_display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shim/d3d9/d3d9_device.h"
#include "shim/gl/gl_device.h"
#include "shim/gl/gl_keys.h"
#include "shim/win/imm.h"
#include "shim/win/native_windows.h"
#include "shim/win/window.h"

namespace Prelk::Gl {
namespace {

// One message as the window procedure received it. The parameters are kept with the number so that
// tests can check packed values as well as the order of arrival.
struct Seen {
    uint32_t message;
    Win::WPARAM wParam;
    Win::LPARAM lParam;
};
// At namespace scope because Procedure is registered as a plain function pointer and has no test
// object to reach. SetUp empties it, and tests with several steps empty it again between them.
std::vector<Seen> seen;

// Records first and decides afterwards, so a message the procedure swallows is still in the list.
Win::LRESULT Procedure(Win::WindowHandle window, uint32_t message, Win::WPARAM wParam,
                       Win::LPARAM lParam) {
    seen.push_back({message, wParam, lParam});
    // Win32's default answer to WM_CLOSE destroys the window. Returning here keeps window_ alive,
    // which the close test checks with IsWindow.
    if (message == Win::WM_CLOSE) return 0;  // the test decides, not the default
    return Win::DefWindowProcW(window, message, wParam, lParam);
}

class GlDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        Win::WindowTest::Reset();
        D3D9::ResetTestMachine();
        seen.clear();
        DisplayOptions options;
        options.offscreen = true;
        std::string why;
        ASSERT_TRUE(InstallDisplay(options, &why)) << "no GL 3.3 core context here: " << why;
        Win::WindowClassEx wc;
        wc.size = sizeof(wc);
        wc.procedure = &Procedure;
        wc.className = u"GlDisplayTest";
        ASSERT_NE(Win::RegisterClassExW(&wc), 0);
        // The size passed is the outer one: two borders across, and two borders plus the caption
        // down, are added so that the client area is exactly 320 x 240.
        window_ = Win::CreateWindowExW(0, u"GlDisplayTest", u"test", Win::WS_OVERLAPPEDWINDOW, 0,
                                       0, 320 + 2 * Win::kBorderWidth,
                                       240 + Win::kCaptionHeight + 2 * Win::kBorderWidth,
                                       nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        Win::ShowWindow(window_, Win::SW_SHOW);
        sdl_ = FindSdlWindow(reinterpret_cast<uintptr_t>(window_));
        ASSERT_NE(sdl_, nullptr);
        // Creating and showing the window may leave messages of their own. They are drained and
        // forgotten here, so each test's list starts empty.
        Pump();
        seen.clear();
    }

    // window_ is still null when SetUp stopped early. The window goes before the display, because
    // the SDL window behind it depends on SDL's video still running.
    void TearDown() override {
        if (window_ != nullptr) Win::DestroyWindow(window_);
        UninstallDisplay();
        Win::WindowTest::Reset();
    }

    // Lets the queue take SDL's events and dispatches what arrived.
    void Pump() {
        // PM_REMOVE takes each message off the queue, and the loop ends once none is left. There
        // is no TranslateMessage here, so pumping does not itself turn key messages into
        // characters.
        Win::Msg msg;
        while (Win::PeekMessageW(&msg, nullptr, 0, 0, Win::PM_REMOVE) != 0) {
            if (msg.message == Win::WM_QUIT) break;
            Win::DispatchMessageW(&msg);
        }
    }

    // Queues an event as if SDL had raised it for the test's window; nothing reaches the procedure
    // until Pump runs. For a size change, a is the width and b the height. SDL_PushEvent returns 1
    // when the event was queued, 0 when a filter dropped it and a negative value on error.
    void PushWindowEvent(uint8_t event, int32_t a = 0, int32_t b = 0) {
        SDL_Event e;
        std::memset(&e, 0, sizeof(e));
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(sdl_);
        e.window.event = event;
        e.window.data1 = a;
        e.window.data2 = b;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    // The message numbers alone, in order of arrival, so a test can compare a whole sequence at
    // once; an extra or missing message fails it.
    std::vector<uint32_t> Messages() const {
        std::vector<uint32_t> m;
        for (const Seen& s : seen) m.push_back(s.message);
        return m;
    }

    Win::WindowHandle window_ = nullptr;
    // Looked up once in SetUp and not owned by the test. It is good for as long as window_ exists.
    SDL_Window* sdl_ = nullptr;
};

TEST_F(GlDisplayTest, GameWindowIsARealWindowOfTheClientSize) {
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl_, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    // Again an outer size, for a client area of 640 x 480. SWP_NOMOVE makes the two zeros before
    // it count for nothing.
    Win::SetWindowPos(window_, nullptr, 0, 0, 640 + 2 * Win::kBorderWidth,
                      480 + Win::kCaptionHeight + 2 * Win::kBorderWidth, Win::SWP_NOMOVE);
    SDL_GetWindowSize(sdl_, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // The game's own resize coming back as an event is no user resize.
    Pump();
    // The list was last emptied in SetUp, so this also covers messages SetWindowPos might send
    // directly, not just those from the queue.
    EXPECT_EQ(Messages(), std::vector<uint32_t>{});
}

// The offscreen driver lists no modes of its own: the adapter's usual list stands, and the desktop's
// size (1024 x 768 there) is one of its modes, in size order.
TEST_F(GlDisplayTest, TheDesktopSizeIsAModeOfTheList) {
    const D3D9::Machine& machine = D3D9::TestMachine();
    ASSERT_GT(machine.desktop.width, 0u);
    bool listed = false;
    for (size_t i = 0; i < machine.modes.size(); ++i) {
        const D3D9::DisplayMode& m = machine.modes[i];
        listed = listed || (m.width == machine.desktop.width && m.height == machine.desktop.height);
        // Each mode is compared with the one before it, by width and then by height. 800 x 600
        // before 1024 x 768 passes on width; 1024 x 768 before 1024 x 600 fails, since 768 <= 600
        // is false. Equal sizes may stand side by side.
        if (i > 0) {
            const D3D9::DisplayMode& p = machine.modes[i - 1];
            EXPECT_TRUE(p.width < m.width || (p.width == m.width && p.height <= m.height))
                << "mode " << i << " out of order";
        }
    }
    EXPECT_TRUE(listed) << machine.desktop.width << " x " << machine.desktop.height;
    EXPECT_GE(machine.modes.size(), 6u) << "the usual list is kept";
}

TEST_F(GlDisplayTest, CloseButtonBecomesWmClose) {
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    Pump();
    EXPECT_EQ(Messages(), std::vector<uint32_t>{Win::WM_CLOSE});
    EXPECT_EQ(Win::IsWindow(window_), 1) << "the procedure decided to keep it";
}

TEST_F(GlDisplayTest, UserResizeIsOneSizeMoveLoop) {
    // Only the event is made; SDL's own window stays at 320 x 240. The 800 x 600 found below must
    // therefore come from the event's data.
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    Pump();
    // An ASSERT, because the lines below index seen[1] and need all three messages to be there.
    ASSERT_EQ(Messages(), (std::vector<uint32_t>{Win::WM_ENTERSIZEMOVE, Win::WM_SIZE,
                                                 Win::WM_EXITSIZEMOVE}));
    EXPECT_EQ(seen[1].wParam, Win::SIZE_RESTORED);
    // WM_SIZE packs the client height into the high word and the width into the low word: 600 *
    // 65536 + 800 = 39322400.
    EXPECT_EQ(seen[1].lParam, (600 << 16) | 800);
    Win::Rect client;
    Win::GetClientRect(window_, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
}

// All four events are queued before one Pump, so their order in the queue is tested too. Other
// messages may come in between; the checks ask only for the first message, the order of the two
// sizes and the final foreground window.
TEST_F(GlDisplayTest, MinimiseFocusAndRestoreArriveAsTheirMessages) {
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    const std::vector<uint32_t> m = Messages();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.front(), Win::WM_ACTIVATE);
    EXPECT_EQ(seen.front().wParam, Win::WA_INACTIVE);
    bool minimised = false, restored = false;
    for (const Seen& s : seen) {
        if (s.message == Win::WM_SIZE && s.wParam == Win::SIZE_MINIMIZED) minimised = true;
        // A restored size counts only after a minimised one, so an early SIZE_RESTORED cannot
        // satisfy the test.
        if (s.message == Win::WM_SIZE && s.wParam == Win::SIZE_RESTORED && minimised)
            restored = true;
    }
    EXPECT_TRUE(minimised);
    EXPECT_TRUE(restored);
    EXPECT_EQ(Win::GetForegroundWindow(), window_);
}

// Calls KeyMessageOf directly, without queue or procedure. In a key message's lParam, bit 29 says
// that Alt is held and bit 30 that the key was already down before this message.
TEST_F(GlDisplayTest, KeysBecomeKeyMessagesWithTheirWordBits) {
    struct Case {
        SDL_Keycode key;
        uint16_t mod;
        bool down, repeat;
        uint32_t message;
        Win::WPARAM vk;
        bool alt, before;
    };
    // A key going up was down before, so its row expects bit 30 set, as the repeats do. F10 is a
    // system key even without Alt: WM_SYSKEYDOWN with bit 29 clear.
    const Case cases[] = {
        {SDLK_a, 0, true, false, Win::WM_KEYDOWN, 'A', false, false},
        {SDLK_a, 0, true, true, Win::WM_KEYDOWN, 'A', false, true},
        {SDLK_a, 0, false, false, Win::WM_KEYUP, 'A', false, true},
        {SDLK_RETURN, KMOD_LALT, true, false, Win::WM_SYSKEYDOWN, Win::VK_RETURN, true, false},
        {SDLK_RETURN, KMOD_LALT, true, true, Win::WM_SYSKEYDOWN, Win::VK_RETURN, true, true},
        {SDLK_F10, 0, true, false, Win::WM_SYSKEYDOWN, Win::VK_F10, false, false},
        {SDLK_LEFT, 0, true, false, Win::WM_KEYDOWN, 0x25, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        // Each row passes the same scan code, so the expected message and virtual key have to
        // follow from the key code and modifiers.
        const KeyMessage m =
            KeyMessageOf(c.key, SDL_SCANCODE_A, c.mod, c.down, c.repeat);
        EXPECT_EQ(m.message, c.message);
        EXPECT_EQ(m.wParam, c.vk);
        const uint32_t word = static_cast<uint32_t>(m.lParam);
        EXPECT_EQ((word >> 29) & 1, c.alt ? 1u : 0u);
        EXPECT_EQ((word >> 30) & 1, c.before ? 1u : 0u);
    }
    // Message number 0 means that the key makes no key message.
    EXPECT_EQ(KeyMessageOf(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 0, true, false).message, 0u);
}

// What the window got as characters: WM_CHAR's units in order.
std::u16string CharsSeen() {
    // WM_CHAR carries one UTF-16 unit, so a character past U+FFFF appears here as two units from
    // two messages.
    std::u16string units;
    for (const Seen& s : seen)
        if (s.message == Win::WM_CHAR) units.push_back(static_cast<char16_t>(s.wParam));
    return units;
}

TEST_F(GlDisplayTest, TextEventsBecomeUtf16Characters) {
    // The typed bytes are UTF-8. U+1F94A less 0x10000 is 0xF94A; its upper ten bits, 0x3E, give
    // D83E and its lower ten, 0x14A, give DD4A. In the malformed rows each bad byte becomes one
    // U+FFFD: two for the cut sequence, three for the encoded surrogate.
    struct Case {
        const char* what;
        std::string typed;
        std::u16string units;
    } const cases[] = {
        {"a name with a character past U+FFFF", "Zo\xC3\xAB \xF0\x9F\xA5\x8A",
         u"Zo\u00EB \xD83E\xDD4A"},
        {"a cut sequence", "a\xE3\x81", u"a\uFFFD\uFFFD"},
        {"a stray continuation and an overlong form", "\x80\xC0\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        SDL_Event e;
        std::memset(&e, 0, sizeof(e));
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(sdl_);
        // Copies no terminator; the zeroed event supplies it. A new case must stay shorter than
        // SDL's text field; the longest here is 9 bytes.
        std::memcpy(e.text.text, c.typed.data(), c.typed.size());
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        Pump();
        EXPECT_EQ(CharsSeen(), c.units);
    }
}

TEST_F(GlDisplayTest, KeysMakeOnlyControlCharactersUnderTheDisplay) {
    // Letters, digits and space come from the text events; backspace and return stay keys that
    // type their control character.
    const struct {
        Win::WPARAM key;
        std::u16string chars;
    } cases[] = {{'A', u""}, {'7', u""}, {Win::VK_SPACE, u""}, {Win::VK_BACK, u"\b"},
                 {Win::VK_RETURN, u"\r"}};
    for (const auto& c : cases) {
        seen.clear();
        // Built by hand and given to TranslateMessage alone. The key-down itself is not
        // dispatched; Pump delivers just what the translation put in the queue.
        Win::Msg msg{window_, Win::WM_KEYDOWN, c.key, 1, 0};
        Win::TranslateMessage(&msg);
        Pump();
        EXPECT_EQ(CharsSeen(), c.chars) << c.key;
    }
}

TEST_F(GlDisplayTest, EditingShowsACompositionThatTheTextCommits) {
    // Pumps after each event, so every step's messages can be checked by themselves. Copying at
    // most one byte less than the field into a zeroed event keeps the text terminated.
    auto push = [&](uint32_t type, const char* text) {
        SDL_Event e;
        std::memset(&e, 0, sizeof(e));
        e.type = type;
        if (type == SDL_TEXTEDITING) {
            e.edit.windowID = SDL_GetWindowID(sdl_);
            std::strncpy(e.edit.text, text, sizeof e.edit.text - 1);
        } else {
            e.text.windowID = SDL_GetWindowID(sdl_);
            std::strncpy(e.text.text, text, sizeof e.text.text - 1);
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        Pump();
    };
    // Reads one of the context's strings by its GCS_ value. The call returns a length in bytes, so
    // it is halved to get units: 2 bytes make one. Zero or a negative error code gives an empty
    // string.
    auto composition = [&](uint32_t which) {
        Win::InputContext context = Win::ImmGetContext(window_);
        char16_t buffer[16] = {};
        const int32_t bytes = Win::ImmGetCompositionStringW(context, which, buffer, sizeof buffer);
        return std::u16string(buffer, bytes > 0 ? bytes / 2 : 0);
    };
    push(SDL_TEXTEDITING, "\xE3\x81\x8B");  // "か"
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{Win::WM_IME_STARTCOMPOSITION, Win::WM_IME_COMPOSITION}));
    EXPECT_EQ(seen.back().lParam, static_cast<Win::LPARAM>(Win::GCS_COMPSTR));
    EXPECT_EQ(composition(Win::GCS_COMPSTR), u"\u304B");
    seen.clear();
    push(SDL_TEXTINPUT, "\xE5\x8A\x9B");  // "力", the chosen word
    // With a composition open, committed text arrives as its result and then the end message. The
    // result can still be read after the end.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{Win::WM_IME_COMPOSITION, Win::WM_IME_ENDCOMPOSITION}));
    EXPECT_EQ(seen.front().lParam, static_cast<Win::LPARAM>(Win::GCS_RESULTSTR));
    EXPECT_EQ(composition(Win::GCS_RESULTSTR), u"\u529B");
    // The same text must not come as WM_CHAR as well, or a text field handling both would take the
    // word twice.
    EXPECT_EQ(CharsSeen(), u"");
    // A composition given up: shown empty, then ended with no result; later text is typed.
    seen.clear();
    push(SDL_TEXTEDITING, "x");
    push(SDL_TEXTEDITING, "");
    EXPECT_FALSE(Win::ImmIsComposing(window_));
    EXPECT_EQ(Messages().back(), Win::WM_IME_ENDCOMPOSITION);
    EXPECT_EQ(composition(Win::GCS_COMPSTR), u"");
    seen.clear();
    // No composition is open now, so the same kind of event takes the plain WM_CHAR path.
    push(SDL_TEXTINPUT, "y");
    EXPECT_EQ(CharsSeen(), u"y");
}

TEST_F(GlDisplayTest, ResetToANewSizeKeepsTheTextures) {
    D3D9::Direct3D* d3d = D3D9::Direct3DCreate9(D3D9::kSdkVersion);
    ASSERT_NE(d3d, nullptr);
    D3D9::PresentParameters params;
    params.backBufferWidth = 320;
    params.backBufferHeight = 240;
    params.windowed = true;
    // Presents without waiting for a vertical refresh.
    params.presentationInterval = D3D9::kPresentIntervalImmediate;
    D3D9::Device* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3D9::kDevTypeHal, reinterpret_cast<uintptr_t>(window_), 0,
                                &params, &device),
              D3D9::kOk);
    D3D9::Texture* texture = nullptr;
    // In Direct3D 9 managed textures survive a Reset, while those in the default pool must be
    // released before it. The pool chosen here is what entitles the test to keep the texture.
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3D9::kFmtA8R8G8B8, D3D9::kPoolManaged, &texture),
              D3D9::kOk);
    D3D9::LockedRect r;
    ASSERT_EQ(texture->LockRect(0, 0, &r), D3D9::kOk);
    // All four texels are alike, so neither filtering nor the sampling position can change the
    // colour drawn.
    for (int i = 0; i < 4; ++i) static_cast<uint32_t*>(r.bits)[i] = 0xFF00FF00u;  // green
    texture->UnlockRect(0, 0);
    // Draws and presents one frame filled with the texture. Shaders and declaration are made anew
    // in each call and unbound and released at its end, so the texture is the one resource carried
    // across the Reset.
    auto drawTexture = [&] {
        const char* vs =
            "// V\n#version 330 core\nlayout(location = 0) in vec4 iPosition;\n"
            "void main() { gl_Position = vec4(iPosition.xy, 0.5, 1.0); }\n";
        const char* ps =
            "// P\n#version 330 core\nuniform sampler2D s0;\nlayout(location = 0) out vec4 oC0;\n"
            "void main() { oC0 = texture(s0, vec2(0.5)); }\n";
        D3D9::VertexShader* v = nullptr;
        D3D9::PixelShader* p = nullptr;
        D3D9::VertexDeclaration* decl = nullptr;
        const D3D9::VertexElement elements[] = {{0, 0, D3D9::kDeclFloat3, 0, 0, 0},
                                                D3D9::kDeclEnd};
        device->CreateVertexShader(vs, uint32_t(std::strlen(vs)), &v);
        device->CreatePixelShader(ps, uint32_t(std::strlen(ps)), &p);
        device->CreateVertexDeclaration(elements, &decl);
        device->SetVertexShader(v);
        device->SetPixelShader(p);
        device->SetVertexDeclaration(decl);
        device->SetTexture(0, texture);
        device->SetRenderState(D3D9::kRsCullMode, 1);
        // Four corners of three floats each, hence the stride of 12 bytes; a fan of 2 triangles
        // uses all four. They run from -1 to 1 in clip space and so cover the whole viewport. The
        // vertex shader replaces z with 0.5.
        const float quad[12] = {-1, 1, 0, 1, 1, 0, 1, -1, 0, -1, -1, 0};
        device->BeginScene();
        device->DrawPrimitiveUP(D3D9::kPrimTriangleFan, 2, quad, 12);
        device->EndScene();
        EXPECT_EQ(device->Present(nullptr, nullptr, 0, nullptr), D3D9::kOk);
        device->SetTexture(0, nullptr);
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        device->SetVertexDeclaration(nullptr);
        v->Release();
        p->Release();
        decl->Release();
    };
    drawTexture();
    params.backBufferWidth = 640;
    params.backBufferHeight = 480;
    ASSERT_EQ(device->Reset(&params), D3D9::kOk);
    drawTexture();
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(ReadBackBuffer(*device, &w, &h, &rgba));
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);
    // Four bytes a pixel, row by row: (240 * 640 + 320) * 4 = 615680 is the offset of the centre
    // pixel's red byte, with green and blue after it.
    const uint8_t* centre = &rgba[(size_t(h / 2) * w + w / 2) * 4];
    EXPECT_EQ(centre[0], 0);
    EXPECT_EQ(centre[1], 255) << "the texture made before the reset still draws";
    EXPECT_EQ(centre[2], 0);
    EXPECT_EQ(GetDeviceReport(*device).glErrors, 0u);
    texture->Release();
    device->Release();
    d3d->Release();
}

// Screenshot frames count from the clock's start (the first battle's, in the game): none is due
// before it, frame N is the N-th present after it, and a second start does not move the count.
TEST(ScreenshotClockTest, FramesCountFromTheFirstStartOfTheClock) {
    D3D9::ResetTestMachine();
    DisplayOptions options;
    options.offscreen = true;
    // No window or device is made: the test passes present counts to TakeScreenshotsDue itself, in
    // the place of a presenting device.
    options.screenshots = {{1, "one.png", ""}, {3, "three.png", ""}};
    std::string why;
    ASSERT_TRUE(InstallDisplay(options, &why)) << "no GL 3.3 core context here: " << why;
    // Joins the paths due at one present; an empty string means none. Taking a screenshot removes
    // it from the list, so each path can turn up once.
    const auto due = [](uint64_t presented) {
        std::vector<Screenshot> shots;
        TakeScreenshotsDue(presented, &shots);
        std::string names;
        for (const Screenshot& s : shots) names += s.path;
        return names;
    };
    for (uint64_t presented = 1; presented <= 4; ++presented)
        EXPECT_EQ(due(presented), "") << "present " << presented << " before the clock";
    // Four presents have passed, so present 5 is frame 1 and present 7 is frame 3. Had the second
    // start moved the count, 7 would be frame 1 again and three.png would come at 9.
    StartScreenshotClock();
    EXPECT_EQ(due(5), "one.png");
    EXPECT_EQ(due(6), "");
    StartScreenshotClock();
    EXPECT_EQ(due(7), "three.png");
    EXPECT_EQ(due(8), "");
    UninstallDisplay();
}

// A screenshot naming a scene counts from that scene's first start, whatever the battle clock
// does; a later start of the same scene, or another scene's start, does not move its count.
TEST(ScreenshotClockTest, SceneFramesCountFromTheSceneFirstStart) {
    D3D9::ResetTestMachine();
    DisplayOptions options;
    options.offscreen = true;
    // Three counts run side by side. Title starts after present 2, so its frame 2 is present 4;
    // the battle clock starts after 3, giving present 5; MainMenu starts after 5, so its frame 1
    // is present 6.
    options.screenshots = {{2, "title.png", "Title"}, {1, "menu.png", "MainMenu"},
                           {2, "battle.png", ""}};
    std::string why;
    ASSERT_TRUE(InstallDisplay(options, &why)) << "no GL 3.3 core context here: " << why;
    const auto due = [](uint64_t presented) {
        std::vector<Screenshot> shots;
        TakeScreenshotsDue(presented, &shots);
        std::string names;
        for (const Screenshot& s : shots) names += s.path;
        return names;
    };
    EXPECT_EQ(due(1), "");
    // No screenshot names this scene, so its start must set none of the counts going.
    NoteSceneStarted("Logo");
    EXPECT_EQ(due(2), "");
    NoteSceneStarted("Title");
    EXPECT_EQ(due(3), "");
    StartScreenshotClock();
    // If this repeated start restarted the count, title.png would slip from present 4 to 5.
    NoteSceneStarted("Title");
    EXPECT_EQ(due(4), "title.png");
    EXPECT_EQ(due(5), "battle.png");
    NoteSceneStarted("MainMenu");
    EXPECT_EQ(due(6), "menu.png");
    EXPECT_EQ(due(7), "");
    UninstallDisplay();
}

// A next-frame request (the test harness's screenshot) is due at the very next present, before
// any clock starts; without a display it is refused with a reason and nothing waits.
TEST(ScreenshotClockTest, NextFrameRequestIsDueAtTheNextPresentOnly) {
    D3D9::ResetTestMachine();
    std::string why;
    EXPECT_FALSE(RequestNextFrameScreenshot("none.png", &why));
    EXPECT_NE(why.find("headless"), std::string::npos) << why;
    DisplayOptions options;
    options.offscreen = true;
    // Its clock is not started in this test, so battle.png must stay out of every result below.
    options.screenshots = {{1, "battle.png", ""}};
    ASSERT_TRUE(InstallDisplay(options, &why)) << "no GL 3.3 core context here: " << why;
    const auto due = [](uint64_t presented) {
        std::vector<Screenshot> shots;
        TakeScreenshotsDue(presented, &shots);
        std::string names;
        // The frame is joined in too: a next-frame request comes back with the present count it
        // was taken at, here 2.
        for (const Screenshot& s : shots) names += s.path + "@" + std::to_string(s.frame) + " ";
        return names;
    };
    EXPECT_EQ(due(1), "");
    ASSERT_TRUE(RequestNextFrameScreenshot("a.png", &why));
    // A second request before the present does not replace the first; both are due together, in
    // the order they were asked for.
    ASSERT_TRUE(RequestNextFrameScreenshot("b.png", &why));
    EXPECT_EQ(due(2), "a.png@2 b.png@2 ");
    EXPECT_EQ(due(3), "");
    UninstallDisplay();
    // Uninstalling brings the refusal back, even though requests were accepted while the display
    // was there.
    EXPECT_FALSE(RequestNextFrameScreenshot("after.png", &why));
}

}  // namespace
}  // namespace Prelk::Gl
