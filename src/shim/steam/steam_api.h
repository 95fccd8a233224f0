// Steam stand-in: start-up and shut-down, the callback pump with registered callback objects,
// the client's warning hook and the overlay notification position. Whether start-up succeeds is
// chosen by a test (SteamTest::SetInitResult) or, for whole-program runs, by the environment
// variable PRELK_STEAM_INIT ("fail" or "0" makes it fail). Everything runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Prelk::Steam {

// False when the client is not running.
bool SteamAPI_Init();
void SteamAPI_Shutdown();
// Delivers every queued callback to the callback objects registered for its id, in queue order.
void SteamAPI_RunCallbacks();

// A callback object: Run receives the payload of each delivered callback of its id.
class CallbackBase {
public:
    virtual ~CallbackBase() = default;
    virtual void Run(const void* data, size_t size) = 0;
};
void SteamAPI_RegisterCallback(CallbackBase* callback, int32_t callbackId);
void SteamAPI_UnregisterCallback(CallbackBase* callback);

// Binds a member function as the callback of one id; registers on construction.
template <class T, class Payload>
class Callback : public CallbackBase {
public:
    using Member = void (T::*)(const Payload*);
    Callback(T* object, Member member, int32_t callbackId) : object_(object), member_(member) {
        SteamAPI_RegisterCallback(this, callbackId);
    }
    ~Callback() override { SteamAPI_UnregisterCallback(this); }
    void Run(const void* data, size_t size) override {
        if (size >= sizeof(Payload)) (object_->*member_)(static_cast<const Payload*>(data));
    }

private:
    T* object_;
    Member member_;
};

using WarningMessageHook = void (*)(int32_t severity, const char* text);

class ISteamClient {
public:
    void SetWarningMessageHook(WarningMessageHook hook);
};

// Overlay notification corners.
constexpr int32_t kPositionTopLeft = 0;
constexpr int32_t kPositionTopRight = 1;
constexpr int32_t kPositionBottomLeft = 2;
constexpr int32_t kPositionBottomRight = 3;

class ISteamUtils {
public:
    void SetOverlayNotificationPosition(int32_t position);
    // The rest lives in steam_interfaces.cpp.
    uint32_t GetAppID();
    // False when the gamepad text input cannot be shown (no big-screen overlay).
    bool ShowGamepadTextInput(int32_t inputMode, int32_t lineMode, const char* description,
                              uint32_t maxLength, const char* existingText);
    uint32_t GetEnteredGamepadTextLength();
    bool GetEnteredGamepadTextInput(char* text, uint32_t size);
};

constexpr int32_t kGamepadTextInputModeNormal = 0;
constexpr int32_t kGamepadTextInputLineModeSingleLine = 0;

// Null while Steam is not initialised.
ISteamClient* SteamClient();
ISteamUtils* SteamUtils();

namespace SteamTest {

// Forces the next SteamAPI_Init result; nullopt goes back to the environment variable.
void SetInitResult(std::optional<bool> result);
bool IsInitialized();
int32_t GetInitCount();
int32_t GetShutdownCount();
int32_t GetRunCallbacksCount();
// Queues a callback as the client would; it is delivered at the next SteamAPI_RunCallbacks.
void PostCallback(int32_t callbackId, const void* data, size_t size);
// Makes the client emit a warning through the installed hook (nothing without a hook).
void EmitWarning(int32_t severity, const char* text);
WarningMessageHook GetWarningMessageHook();
// -1 until it is set.
int32_t GetOverlayNotificationPosition();
// Back to the state before any call (no forced result, nothing registered or queued).
void Reset();

}  // namespace SteamTest

}  // namespace Prelk::Steam
