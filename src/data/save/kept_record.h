// A record whose fields this program does not read yet: it keeps the bytes of its area as the
// image held them and writes them back unchanged, so a save made now loses nothing that the
// record's full form will read later. Its defaults are an area of zero bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "data/save/serial_object.h"

namespace Prelk::Game {

class KeptRecord : public SerialObject {
public:
    KeptRecord(const char* tag, uint32_t size, uint16_t major, uint16_t minor)
        : SerialObject(tag, size, major, minor), bytes_(size) {}

    int Serialize(Cmn::Serializer& writer) const override {
        return writer.WriteBytes(bytes_.data(), static_cast<int32_t>(bytes_.size()));
    }
    // Reads as much of the area as the image stored, up to the declared size.
    int Deserialize(Cmn::Deserializer& reader) override {
        uint32_t stored = GetLoadedHeader().GetSize();
        if (stored > bytes_.size()) stored = static_cast<uint32_t>(bytes_.size());
        return reader.ReadBytes(bytes_.data(), static_cast<int32_t>(stored));
    }
    void Reset() override { bytes_.assign(bytes_.size(), 0); }

    std::vector<uint8_t>& GetBytes() { return bytes_; }
    const std::vector<uint8_t>& GetBytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace Prelk::Game
