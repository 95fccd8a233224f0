// Plug-and-play device query stand-in: the management-instrumentation scan of the
// "Win32_PNPEntity" objects, each with its "DeviceID" text, through which XInput devices are told
// apart from other game controllers. Tests add entities and make the query fail.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Prelk::WinInput {

constexpr int32_t kWbemOk = 0;
constexpr int32_t kWbemFalse = 1;  // fewer objects than asked: the end of the enumeration
constexpr int32_t kWbemErrFailed = static_cast<int32_t>(0x80041001);
constexpr int32_t kWbemErrInvalidNamespace = static_cast<int32_t>(0x8004100E);
constexpr int32_t kWbemErrInvalidClass = static_cast<int32_t>(0x80041010);

// The namespace and class the stand-in serves.
inline constexpr char16_t kWmiCimV2Namespace[] = u"\\\\.\\root\\cimv2";
inline constexpr char16_t kWmiPnpEntityClass[] = u"Win32_PNPEntity";

struct WmiObject {
    std::optional<std::u16string> deviceId;
    // A named text property; only "DeviceID" exists.
    std::optional<std::u16string> GetString(std::u16string_view name) const;
};

class WmiEnumerator {
public:
    explicit WmiEnumerator(std::vector<WmiObject> objects) : objects_(std::move(objects)) {}
    // Appends up to `count` objects to `out`: kWbemOk when `count` were given, kWbemFalse when
    // fewer (the enumeration is over). A zero count is refused.
    int32_t Next(int32_t timeoutMs, uint32_t count, std::vector<WmiObject>* out);

private:
    std::vector<WmiObject> objects_;
    size_t next_ = 0;
};

// Connects to the namespace and starts an enumeration of every instance of the class.
int32_t WmiQueryInstances(std::u16string_view nameSpace, std::u16string_view className,
                          std::unique_ptr<WmiEnumerator>* out);

// Test control.
void WmiAddPnpEntity(std::u16string deviceId);
void WmiAddPnpEntityWithoutId();
void WmiSetFails(bool fails);
int WmiQueryCount();
void WmiReset();

}  // namespace Prelk::WinInput
