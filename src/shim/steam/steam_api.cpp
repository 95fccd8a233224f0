// The Steam stand-in's start-up, callbacks, warning hook and overlay position.
#include "shim/steam/steam_api.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>

#include "shim/steam/gamepad_text_overlay.h"
#include "shim/steam/steam_internal.h"
#include "shim/steam/steam_test_api.h"

namespace Prelk::Steam {

namespace {

struct Queued {
    int32_t id = 0;
    std::vector<unsigned char> payload;
};

struct Registration {
    CallbackBase* callback = nullptr;
    int32_t id = 0;
};

struct Client {
    std::optional<bool> forcedInit;
    bool initialized = false;
    int32_t initCount = 0;
    int32_t shutdownCount = 0;
    int32_t runCallbacksCount = 0;
    std::vector<Registration> registrations;
    std::deque<Queued> queue;
    WarningMessageHook warningHook = nullptr;
    int32_t overlayPosition = -1;
};

Client& TheClient() {
    static Client* client = new Client;  // callback objects may unregister during exit
    return *client;
}

bool InitFromEnvironment() {
    const char* value = std::getenv("PRELK_STEAM_INIT");
    if (value == nullptr) return true;
    return std::strcmp(value, "fail") != 0 && std::strcmp(value, "0") != 0;
}

ISteamClient theSteamClient;
ISteamUtils theSteamUtils;

}  // namespace

bool SteamAPI_Init() {
    Client& c = TheClient();
    ++c.initCount;
    c.initialized = c.forcedInit.has_value() ? *c.forcedInit : InitFromEnvironment();
    if (c.initialized) Internal::StartRemoteStorage();
    return c.initialized;
}

void SteamAPI_Shutdown() {
    Client& c = TheClient();
    ++c.shutdownCount;
    c.initialized = false;
    c.queue.clear();
    c.warningHook = nullptr;
}

void SteamAPI_RunCallbacks() {
    Client& c = TheClient();
    ++c.runCallbacksCount;
    if (!c.initialized) return;
    // The gamepad entry reads the pads first: what it posts now is delivered in this pump.
    GamepadTextOverlay::Get().Step();
    // Callbacks posted while delivering wait for the next pump.
    std::deque<Queued> batch;
    batch.swap(c.queue);
    for (const Queued& q : batch) {
        // A copy: a callback may register or unregister others.
        std::vector<Registration> targets = c.registrations;
        for (const Registration& r : targets) {
            if (r.id != q.id) continue;
            const bool stillRegistered =
                std::any_of(c.registrations.begin(), c.registrations.end(),
                            [&](const Registration& x) { return x.callback == r.callback; });
            if (stillRegistered) r.callback->Run(q.payload.data(), q.payload.size());
        }
    }
}

void SteamAPI_RegisterCallback(CallbackBase* callback, int32_t callbackId) {
    if (callback == nullptr) return;
    TheClient().registrations.push_back(Registration{callback, callbackId});
}

void SteamAPI_UnregisterCallback(CallbackBase* callback) {
    auto& r = TheClient().registrations;
    r.erase(std::remove_if(r.begin(), r.end(),
                           [&](const Registration& x) { return x.callback == callback; }),
            r.end());
}

void ISteamClient::SetWarningMessageHook(WarningMessageHook hook) {
    TheClient().warningHook = hook;
}

void ISteamUtils::SetOverlayNotificationPosition(int32_t position) {
    TheClient().overlayPosition = position;
}

ISteamClient* SteamClient() {
    return TheClient().initialized ? &theSteamClient : nullptr;
}
ISteamUtils* SteamUtils() {
    return TheClient().initialized ? &theSteamUtils : nullptr;
}

namespace SteamTest {

void SetInitResult(std::optional<bool> result) {
    TheClient().forcedInit = result;
}
bool IsInitialized() {
    return TheClient().initialized;
}
int32_t GetInitCount() {
    return TheClient().initCount;
}
int32_t GetShutdownCount() {
    return TheClient().shutdownCount;
}
int32_t GetRunCallbacksCount() {
    return TheClient().runCallbacksCount;
}

void PostCallback(int32_t callbackId, const void* data, size_t size) {
    Queued q;
    q.id = callbackId;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (bytes != nullptr) q.payload.assign(bytes, bytes + size);
    TheClient().queue.push_back(std::move(q));
}

void EmitWarning(int32_t severity, const char* text) {
    if (TheClient().warningHook != nullptr) TheClient().warningHook(severity, text);
}

WarningMessageHook GetWarningMessageHook() {
    return TheClient().warningHook;
}
int32_t GetOverlayNotificationPosition() {
    return TheClient().overlayPosition;
}

void Reset() {
    Client& c = TheClient();
    c = Client{};
    ResetServices();
}

}  // namespace SteamTest

}  // namespace Prelk::Steam
