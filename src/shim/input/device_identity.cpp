// Plug-and-play device query stand-in.
#include "shim/input/device_identity.h"

namespace Prelk::WinInput {
namespace {

// Answers device queries from one process-wide list that tests fill. A query is counted, then
// checked against the forced failure, the namespace and the class, and gets an enumerator with its
// own copy of the list, so entities added later do not appear in a running scan.
struct Registry {
    std::vector<WmiObject> entities;
    bool fails = false;
    int queries = 0;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

std::optional<std::u16string> WmiObject::GetString(std::u16string_view name) const {
    if (name == u"DeviceID") return deviceId;
    return std::nullopt;
}

int32_t WmiEnumerator::Next(int32_t, uint32_t count, std::vector<WmiObject>* out) {
    if (out == nullptr || count == 0) return kWbemErrFailed;
    uint32_t given = 0;
    while (given < count && next_ < objects_.size()) {
        out->push_back(objects_[next_++]);
        ++given;
    }
    // With 3 objects and a count of 2, the calls give 2 with kWbemOk, then 1 with kWbemFalse. With
    // exactly 2 objects, the end shows only on the second call.
    return given == count ? kWbemOk : kWbemFalse;
}

int32_t WmiQueryInstances(std::u16string_view nameSpace, std::u16string_view className,
                          std::unique_ptr<WmiEnumerator>* out) {
    if (out == nullptr) return kWbemErrFailed;
    out->reset();
    Registry& r = TheRegistry();
    // Counted before the checks, so refused queries count too.
    ++r.queries;
    if (r.fails) return kWbemErrFailed;
    if (nameSpace != kWmiCimV2Namespace) return kWbemErrInvalidNamespace;
    if (className != kWmiPnpEntityClass) return kWbemErrInvalidClass;
    *out = std::make_unique<WmiEnumerator>(r.entities);
    return kWbemOk;
}

void WmiAddPnpEntity(std::u16string deviceId) {
    TheRegistry().entities.push_back(WmiObject{std::move(deviceId)});
}

void WmiAddPnpEntityWithoutId() {
    TheRegistry().entities.push_back(WmiObject{});
}

void WmiSetFails(bool fails) {
    TheRegistry().fails = fails;
}

int WmiQueryCount() {
    return TheRegistry().queries;
}

void WmiReset() {
    TheRegistry() = Registry{};
}

}  // namespace Prelk::WinInput
