// The edition values of two network-menu pages as the save data keeps them: four values of a
// page (`EditionParamList`, written inside the progress data) and one value with a record of
// its own in the second save image (`VrimParamList`, tag given by its owner). Each value is
// stored as its low byte and read back sign-extended. The network menu gives them their
// meaning; the progress data only keeps them.
#pragma once

#include <array>
#include <cstdint>

#include "data/save/serial_object.h"

namespace Prelk::GameEvents::Network::Menu {

class EditionParamList final : public Cmn::ISerializable {
public:
    static constexpr int kValues = 4;
    static constexpr int32_t kDefault = 2;

    // The four low bytes.
    int Serialize(Cmn::Serializer& writer) const override;
    // A short read fails and leaves the values read so far.
    int Deserialize(Cmn::Deserializer& reader) override;
    void Reset() { values.fill(kDefault); }
    bool operator==(const EditionParamList& other) const { return values == other.values; }

    std::array<int32_t, kValues> values{kDefault, kDefault, kDefault, kDefault};
};

class VrimParamList final : public Game::SerialObject {
public:
    static constexpr int32_t kDefault = 3;

    explicit VrimParamList(const char* tag) : SerialObject(tag, 1, 1, 2) {}
    int Serialize(Cmn::Serializer& writer) const override;
    int Deserialize(Cmn::Deserializer& reader) override;
    void Reset() override { value = kDefault; }

    int32_t value = kDefault;
};

}  // namespace Prelk::GameEvents::Network::Menu
