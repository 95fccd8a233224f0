// Tagged records and the record container.
#include "data/save/serial_object.h"

#include <cstring>

namespace Prelk::Game {

SerialObjectHeader::SerialObjectHeader(const char* tag, uint32_t size, uint16_t major,
                                       uint16_t minor)
    : size_(size), major_(major), minor_(minor) {
    for (int i = 0; tag != nullptr && i < 3 && tag[i] != '\0'; ++i) tag_[i] = tag[i];
}

int SerialObjectHeader::Serialize(Cmn::Serializer& writer) const {
    return writer.WriteBlob(tag_, 4) && writer.WriteU32(size_) && writer.WriteU16(major_) &&
                   writer.WriteU16(minor_)
               ? 1
               : 0;
}

int SerialObjectHeader::Deserialize(Cmn::Deserializer& reader) {
    const uint8_t* blob = nullptr;
    uint32_t length = 0;
    if (reader.ReadBlob(&blob, &length) == 0) return 0;
    std::memset(tag_, 0, sizeof tag_);
    for (uint32_t i = 0; i < 3 && i < length && blob[i] != 0; ++i)
        tag_[i] = static_cast<char>(blob[i]);
    return reader.ReadU32(&size_) && reader.ReadU16(&major_) && reader.ReadU16(&minor_) ? 1 : 0;
}

void SerialObjectContainer::Register(SerialObject* object) {
    if (object == nullptr) return;
    records_.emplace(object->GetHeader().GetTag(), object);
}

uint32_t SerialObjectContainer::GetPayloadSize() const {
    uint32_t total = 0;
    for (const auto& [tag, object] : records_)
        total += object->GetHeader().GetSize() + kSerialHeaderBytes;
    for (const Foreign& f : foreign_) total += f.header.GetSize() + kSerialHeaderBytes;
    return total;
}

namespace {
// The skip from `used` bytes into an area to its end, when it is a 32-bit step.
bool AreaRest(uint32_t declared, int32_t used, int32_t* delta) {
    const int64_t rest = static_cast<int64_t>(declared) - used;
    if (rest > INT32_MAX || rest < INT32_MIN) return false;
    *delta = static_cast<int32_t>(rest);
    return true;
}
}  // namespace

int SerialObjectContainer::Serialize(Cmn::Serializer& writer) const {
    if (writer.WriteU32(static_cast<uint32_t>(records_.size() + foreign_.size())) == 0) return 0;
    for (const auto& [tag, object] : records_) {
        const SerialObjectHeader& header = object->GetHeader();
        if (writer.Write(header) == 0) return 0;
        const int32_t start = writer.GetPosition();
        if (writer.Write(*object) == 0) return 0;
        int32_t delta = 0;
        // An object that wrote past its area is cut back to it: the next record overwrites it.
        if (!AreaRest(header.GetSize(), writer.GetPosition() - start, &delta) ||
            writer.Skip(delta) == 0)
            return 0;
    }
    for (const Foreign& f : foreign_) {
        if (writer.Write(f.header) == 0) return 0;
        if (writer.WriteBytes(f.payload.data(), static_cast<int32_t>(f.payload.size())) == 0)
            return 0;
    }
    return 1;
}

int SerialObjectContainer::Deserialize(Cmn::Deserializer& reader) {
    uint32_t count = 0;
    if (reader.ReadU32(&count) == 0) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        SerialObjectHeader header;
        if (reader.Read(header) == 0) return 0;
        const auto found = records_.find(header.GetTag());
        if (found == records_.end()) {
            // Bytes that are not there are never allocated for.
            if (header.GetSize() > static_cast<uint32_t>(reader.GetRemaining())) return 0;
            Foreign f{header, std::vector<uint8_t>(header.GetSize())};
            if (reader.ReadBytes(f.payload.data(), static_cast<int32_t>(f.payload.size())) == 0)
                return 0;
            foreign_.push_back(std::move(f));
            continue;
        }
        SerialObject* object = found->second;
        object->SetLoadedHeader(header);
        const int32_t start = reader.GetPosition();
        object->Clear();
        if (reader.Read(*object) != 0) {
            object->SetLoaded(1);
        } else {
            object->Clear();
        }
        // Stepped over by the size the image states, whatever this program declares.
        int32_t delta = 0;
        if (!AreaRest(header.GetSize(), reader.GetPosition() - start, &delta) ||
            reader.Skip(delta) == 0)
            return 0;
    }
    return 1;
}

void SerialObjectContainer::ClearRecords() {
    for (auto& [tag, object] : records_) object->Clear();
    foreign_.clear();
}

}  // namespace Prelk::Game
