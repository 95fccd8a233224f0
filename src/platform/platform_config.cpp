// The platform's configuration keys and the steps of a run.
#include "platform/platform_config.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace Prelk::Afx {

namespace {

constexpr size_t kReadBytes = 255;

constexpr const char* kRenderingThread = "SYSTEM/RenderingThread";
constexpr const char* kResolution = "DISPLAY/Resolution";
constexpr const char* kRefreshRate = "DISPLAY/RefreshRate";
constexpr const char* kFullScreen = "DISPLAY/FullScreen";
constexpr const char* kVSync = "DISPLAY/VSync";
constexpr const char* kFrameRate = "DISPLAY/FrameRate";
constexpr const char* kAspect = "DISPLAY/Aspect";
constexpr const char* kMsaa = "GRAPHICS/MSAA";
constexpr const char* kSystemSpeed = "SYSTEM/SystemSpeed";
constexpr double kSystemSpeedLow = -1.0;
constexpr double kSystemSpeedHigh = 2.0;

// The index of a text is the stored number: 1 is FIXED and 2 is SMOOTH. StoreConfigValues spells
// out the same pairs by hand, so a change of order here has to be made there too.
constexpr const char* kFrameRateTexts[] = {"VARIABLE", "FIXED", "SMOOTH"};
// Used in both directions: ApplyConfigValues turns a text into its index, and StoreConfigValues
// indexes the table with the number.
constexpr const char* kAspectTexts[] = {"AUTO", "4:3", "16:9", "16:10"};
constexpr const char* kOnOff[] = {"OFF", "ON"};

// Multisampling texts with their sample and coverage counts, in the device's mode order.
struct MsaaRow {
    const char* text;
    int32_t samples;
    int32_t coverage;
};
// The row index is also the mode number given to IsMultisampleModeAvailable, so moving a row would
// offer texts for the wrong modes. Each pair of samples and coverage occurs once, which lets
// StoreConfigValues find the text from the two counts.
constexpr MsaaRow kMsaaRows[kMultisampleModeCount] = {
    {"NONE", 1, 0}, {"2x", 2, 0},   {"4x", 4, 0},    {"8x", 8, 0},     {"16x", 16, 0},
    {"C8x", 4, 8},  {"C8xQ", 8, 8}, {"C16x", 4, 16}, {"C16xQ", 8, 16},
};

// Reads a decimal number as "%d" does (blanks, a sign, digits); out of range values saturate.
bool ScanDecimal(const char*& p, int32_t& out) {
    // Scanning goes on in a copy: when no digit follows the blanks and the sign, p and out stay as
    // they were.
    const char* q = p;
    while (std::isspace(static_cast<unsigned char>(*q))) ++q;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*q))) return false;
    long long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*q))) {
        // v stops growing once it is above 2,147,483,648, so it cannot overflow however many
        // digits follow, and the magnitude of INT_MIN still gets through. The remaining digits are
        // consumed all the same, so p ends behind the whole number. "99999999999" stops at
        // 9,999,999,999 and is then cut to INT_MAX.
        if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + (*q - '0');
        ++q;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    out = static_cast<int32_t>(v);
    p = q;
    return true;
}

// The index of text in a table, or -1.
template <size_t N>
int32_t IndexOf(const char* const (&table)[N], const char* text) {
    for (size_t i = 0; i < N; ++i) {
        // The comparison is exact: "on" is not "ON" and gives -1, which makes ApplyConfigValues
        // keep the old value.
        if (std::strcmp(table[i], text) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

void Set(ConfigStore& store, const char* name, const char* value) {
    store.SetValue(name, value);
}

}  // namespace

// Open calls this ahead of the caller's own registration and of loading the file. An empty default
// matches no text in the tables above, so such an item keeps the value the caller came with.
void RegisterConfigKeys(ConfigStore& store) {
    store.AddKey(kRenderingThread, "");
    store.AddKey(kResolution, "");
    store.AddKey(kRefreshRate, "");
    store.AddKey(kFullScreen, "");
    store.AddKey(kVSync, "");
    store.AddKey(kFrameRate, "");
    store.AddKey(kAspect, "");
    store.AddKey(kMsaa, "");
    store.AddKey("GRAPHICS/DOF", "ON");
    store.AddKey(kSystemSpeed, "");
    // -1 means no speed is set; the frame pacing runs nothing faster than 2.
    store.SetRange(kSystemSpeed, kSystemSpeedLow, kSystemSpeedHigh);
    store.AddKey("SYSTEM/SystemRank", "");
    store.AddKey("SYSTEM/MultipleKeyboards", "OFF");
}

void RegisterConfigValues(ConfigStore& store, const IDeviceCapsSource& caps) {
    // Open can return without having created the store, and RegisterValues passes it on unchecked.
    if (!store.IsOpen()) return;
    for (const char* key : {kRenderingThread, kFullScreen, kVSync}) {
        for (const char* v : kOnOff) store.AddAllowedValue(key, v);
    }
    for (const char* v : kFrameRateTexts) store.AddAllowedValue(kFrameRate, v);
    for (const char* v : kAspectTexts) store.AddAllowedValue(kAspect, v);
    for (const char* v : {"A", "B", "C", "D", "E"}) store.AddAllowedValue("SYSTEM/SystemRank", v);
    char text[64];
    for (size_t i = 0; i < caps.GetDisplayModeCount(); ++i) {
        DisplayModeEntry mode = caps.GetDisplayModeEntry(i);
        std::snprintf(text, sizeof text, "%dx%d", mode.width, mode.height);
        store.AddAllowedValue(kResolution, text);
        // The cast drops the fraction, so 59.94 becomes "59Hz". StoreConfigValues formats the rate
        // in the same way, which keeps a saved text among the allowed ones.
        std::snprintf(text, sizeof text, "%dHz", static_cast<int32_t>(mode.refreshRate));
        store.AddAllowedValue(kRefreshRate, text);
    }
    for (int32_t m = 0; m < kMultisampleModeCount; ++m) {
        if (caps.IsMultisampleModeAvailable(m)) store.AddAllowedValue(kMsaa, kMsaaRows[m].text);
    }
}

// Each item is handled on its own, and an unreadable key or an unknown table text leaves its item
// alone. The caller therefore fills values with its defaults first.
void ApplyConfigValues(const ConfigStore& store, PlatformConfigValues& values) {
    char text[kReadBytes];
    if (store.GetValue(kRenderingThread, text, sizeof text)) {
        if (int32_t i = IndexOf(kOnOff, text); i >= 0) values.renderingThread = i;
    }
    if (store.GetValue(kResolution, text, sizeof text)) {
        const char* p = text;
        int32_t n = 0;
        // "1280x720" gives 1280, then the x, then 720. With "1280" alone only the width changes.
        // Zero or negative sizes are taken over here and replaced later by FitResolution.
        if (ScanDecimal(p, n)) {
            values.width = n;
            if (*p == 'x') {
                ++p;
                if (ScanDecimal(p, n)) values.height = n;
            }
        }
    }
    if (store.GetValue(kRefreshRate, text, sizeof text)) {
        const char* p = text;
        int32_t n = 0;
        // The scan stops at the first character that is no digit, so "60Hz" gives 60 and "59.94Hz"
        // gives 59. Its result is not checked: a text without a leading number gives a rate of 0.
        ScanDecimal(p, n);
        // Widened before the sign is changed, because the magnitude of INT_MIN does not fit in 32
        // bits.
        long long magnitude = n < 0 ? -static_cast<long long>(n) : n;
        values.refreshRate = static_cast<float>(magnitude);
    }
    if (store.GetValue(kFullScreen, text, sizeof text)) {
        if (int32_t i = IndexOf(kOnOff, text); i >= 0) values.fullScreen = i;
    }
    if (store.GetValue(kVSync, text, sizeof text)) {
        // The table index doubles as the present interval: OFF is 0 and ON is 1.
        if (int32_t i = IndexOf(kOnOff, text); i >= 0) values.presentInterval = i;
    }
    if (store.GetValue(kFrameRate, text, sizeof text)) {
        if (int32_t i = IndexOf(kFrameRateTexts, text); i >= 0) values.frameRateMode = i;
    }
    if (store.GetValue(kAspect, text, sizeof text)) {
        if (int32_t i = IndexOf(kAspectTexts, text); i >= 0) values.aspect = i;
    }
    if (store.GetValue(kMsaa, text, sizeof text)) {
        for (const MsaaRow& row : kMsaaRows) {
            if (std::strcmp(row.text, text) == 0) {
                values.multisampleCount = row.samples;
                values.coverageSamples = row.coverage;
                break;
            }
        }
    }
}

// The reverse of ApplyConfigValues. Numbers outside the known choices are written as a valid text,
// so some do not come back unchanged: a present interval of 2 is stored as "ON" and read as 1.
void StoreConfigValues(const PlatformConfigValues& values, ConfigStore& store) {
    char text[64];
    Set(store, kRenderingThread, values.renderingThread != 0 ? "ON" : "OFF");
    std::snprintf(text, sizeof text, "%dx%d", values.width, values.height);
    Set(store, kResolution, text);
    std::snprintf(text, sizeof text, "%dHz", static_cast<int32_t>(values.refreshRate));
    Set(store, kRefreshRate, text);
    Set(store, kFullScreen, values.fullScreen != 0 ? "ON" : "OFF");
    Set(store, kVSync, values.presentInterval != 0 ? "ON" : "OFF");
    // Modes other than 1 and 2 are written as VARIABLE.
    Set(store, kFrameRate,
        values.frameRateMode == 1   ? "FIXED"
        : values.frameRateMode == 2 ? "SMOOTH"
                                    : "VARIABLE");
    // The range check also guards the table index; 0 needs no lookup, as it gives AUTO anyway.
    Set(store, kAspect,
        values.aspect >= 1 && values.aspect <= 3 ? kAspectTexts[values.aspect] : "AUTO");
    const char* msaa = nullptr;
    if (values.coverageSamples == 8 || values.coverageSamples == 16) {
        // Coverage modes exist with 4 and 8 samples only; other counts name the plain mode.
        for (const MsaaRow& row : kMsaaRows) {
            // 4 samples with coverage 16 give "C16x". 2 samples with coverage 8 match no row, so
            // msaa stays null and the switch below picks "2x".
            if (row.coverage == values.coverageSamples && row.samples == values.multisampleCount) {
                msaa = row.text;
            }
        }
    }
    if (msaa == nullptr) {
        switch (values.multisampleCount) {
            case 2:
                msaa = "2x";
                break;
            case 4:
                msaa = "4x";
                break;
            case 8:
                msaa = "8x";
                break;
            case 16:
                msaa = "16x";
                break;
            // Takes 0 and 1 as well as counts without a text of their own, such as 3.
            default:
                msaa = "NONE";
                break;
        }
    }
    Set(store, kMsaa, msaa);
}

void FitResolution(PlatformConfigValues& values, const IDeviceCapsSource& caps,
                   int32_t fallbackWidth, int32_t fallbackHeight) {
    bool fits = false;
    if (values.width > 0 && values.height > 0) {
        for (size_t i = 0; i < caps.GetDisplayModeCount() && !fits; ++i) {
            DisplayModeEntry mode = caps.GetDisplayModeEntry(i);
            // One mode has to be large enough in both directions, but need not be equal: 1000 x
            // 700 fits a 1280 x 720 mode, while 1280 x 1024 does not fit 1920 x 1000. Without a
            // single display mode the fallback is taken.
            fits = values.width <= mode.width && values.height <= mode.height;
        }
    }
    if (!fits) {
        values.width = fallbackWidth;
        values.height = fallbackHeight;
    }
}

int32_t PlatformConfig::Open(const char* path, const ConfigCallback& onRegisterConfig,
                             PlatformConfigValues& values) {
    // Taken before ApplyConfigValues can overwrite them, so that FitResolution can return to the
    // size the caller started with.
    fallbackWidth_ = values.width;
    fallbackHeight_ = values.height;
    // A file that cannot be opened is no error for the run: the store is not created here, and the
    // later steps check IsOpen and do nothing.
    if (!file_.Open(path)) return 0;
    if (int32_t r = store_.Create(); r != 0) return r;
    RegisterConfigKeys(store_);
    // The caller's keys are added before the load, so that they are registered when the file's
    // values arrive. A nonzero result ends Open with that code.
    if (onRegisterConfig) {
        if (int32_t r = onRegisterConfig(store_); r != 0) return r;
    }
    file_.Migrate();
    file_.Load(store_);
    // This is the first step that changes values, so every earlier return leaves them as the
    // caller passed them.
    ApplyConfigValues(store_, values);
    return 0;
}

void PlatformConfig::FitResolution(PlatformConfigValues& values,
                                   const IDeviceCapsSource& caps) const {
    if (!store_.IsOpen()) return;
    // The qualification is needed: inside the class the plain name finds this two-argument member
    // and hides the free function.
    Afx::FitResolution(values, caps, fallbackWidth_, fallbackHeight_);
}

void PlatformConfig::RegisterValues(const IDeviceCapsSource& caps) {
    RegisterConfigValues(store_, caps);
}

void PlatformConfig::SaveAtEnd(const PlatformConfigValues& values, bool storePlatformValues,
                               const ConfigCallback& onSaveConfig) {
    if (!store_.IsOpen()) return;
    // The platform's values go in before the callback runs, so a key that both set keeps the
    // callback's value. Without storePlatformValues the texts already in the store are saved
    // again.
    if (storePlatformValues) StoreConfigValues(values, store_);
    // The callback's result is dropped, so the file is saved whatever it returns.
    if (onSaveConfig) onSaveConfig(store_);
    file_.Save(store_);
}

void PlatformConfig::SaveNow(const PlatformConfigValues& values,
                             const ConfigCallback& onSaveConfig) {
    if (!store_.IsOpen()) return;
    if (onSaveConfig) onSaveConfig(store_);
    // The order is the reverse of SaveAtEnd: the platform's values are written last and win over
    // the callback's for a key that both set.
    StoreConfigValues(values, store_);
    file_.Save(store_);
}

}  // namespace Prelk::Afx
