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

SerialObject* SerialObjectContainer::Find(const char* tag) const {
    if (tag == nullptr) return nullptr;
    const auto found = records_.find(tag);
    return found != records_.end() ? found->second : nullptr;
}

uint32_t SerialObjectContainer::GetPayloadSize() const {
    uint32_t total = 0;
    for (const auto& [tag, object] : records_)
        total += object->GetHeader().GetSize() + kSerialHeaderBytes;
    for (const Foreign& f : foreign_) total += f.header.GetSize() + kSerialHeaderBytes;
    return total;
}

int SerialObjectContainer::Serialize(Cmn::Serializer& writer) const {
    if (writer.WriteU32(static_cast<uint32_t>(records_.size() + foreign_.size())) == 0) return 0;
    for (const auto& [tag, object] : records_) {
        const SerialObjectHeader& header = object->GetHeader();
        if (writer.Write(header) == 0) return 0;
        const uint32_t declared = header.GetSize();
        if (declared > static_cast<uint32_t>(writer.GetRemaining())) return 0;
        // The record writes into a writer of its own area, so a record that would spill into
        // the next one fails the whole write instead of being overwritten by it. Bytes it leaves
        // unwritten are zero (attaching zero-fills).
        Cmn::Serializer area;
        if (declared > 0)
            area.Attach(writer.GetBuffer() + writer.GetPosition(), static_cast<int32_t>(declared));
        if (area.Write(*object) == 0 || writer.Skip(static_cast<int32_t>(declared)) == 0)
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
        // Bytes that are not there are never allocated for nor stepped over.
        const uint32_t stored = header.GetSize();
        if (stored > static_cast<uint32_t>(reader.GetRemaining())) return 0;
        const auto found = records_.find(header.GetTag());
        if (found == records_.end()) {
            Foreign f{header, std::vector<uint8_t>(stored)};
            if (reader.ReadBytes(f.payload.data(), static_cast<int32_t>(f.payload.size())) == 0)
                return 0;
            foreign_.push_back(std::move(f));
            continue;
        }
        SerialObject* object = found->second;
        object->SetLoadedHeader(header);
        // The record reads from a reader of its stored area: one that reads past it fails alone
        // and the next record is still found where the stored size puts it.
        Cmn::Deserializer area;
        if (stored > 0)
            area.Attach(reader.GetBuffer() + reader.GetPosition(), static_cast<int32_t>(stored));
        object->Clear();
        if (area.Read(*object) != 0) {
            object->SetLoaded(1);
        } else {
            object->Clear();
        }
        if (reader.Skip(static_cast<int32_t>(stored)) == 0) return 0;
    }
    return 1;
}

void SerialObjectContainer::ClearRecords() {
    for (auto& [tag, object] : records_) object->Clear();
    foreign_.clear();
}

}  // namespace Prelk::Game
