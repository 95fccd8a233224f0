// One save image, the content of one save file: a CRC-32 over the rest of the image, the image
// header (tag, total size, version), the record container and 40,960 trailing zero bytes. The
// save storage asks it for a file's bytes before writing and hands it a file's bytes after
// reading.
#pragma once

#include <cstdint>

#include "data/save/serial_object.h"
#include "services/save_data_io.h"

namespace Prelk::Game {

inline constexpr uint32_t kSaveImageFraming = 24;
inline constexpr uint32_t kSaveImageTail = 40960;

class SaveData : public SerialObject, public CsSys::SaveDataBufferAccessor {
public:
    // The declared size of the image's own header plays no part: the written size is computed.
    SaveData(const char* tag, uint16_t major, uint16_t minor)
        : SerialObject(tag, 0, major, minor) {}

    // Ignores null; the first record registered under a tag wins.
    void Register(SerialObject* record) { container_.Register(record); }
    // The whole image in bytes, CRC word included.
    uint32_t GetImageSize() const {
        return container_.GetPayloadSize() + kSaveImageFraming + kSaveImageTail;
    }

    int Serialize(Cmn::Serializer& writer) const override;
    // Refuses a bad size, a CRC mismatch or another version before any record is read; the
    // tag found in the file is not compared.
    int Deserialize(Cmn::Deserializer& reader) override;
    // Every registered record back to its defaults, foreign records dropped.
    void Reset() override { container_.ClearRecords(); }

    // The file name is ignored: the owner routes each file to its image.
    int WriteToBuffer(const char* name, void* buffer, uint32_t size);
    int ReadFromBuffer(const char* name, const void* buffer, uint32_t size);
    bool Write(const char* name, void* buffer, uint32_t size) override {
        return WriteToBuffer(name, buffer, size) != 0;
    }
    bool Read(const char* name, const void* buffer, uint32_t size) override {
        return ReadFromBuffer(name, buffer, size) != 0;
    }

    const SerialObjectContainer& GetContainer() const { return container_; }
    SerialObjectContainer& GetContainer() { return container_; }

private:
    SerialObjectContainer container_;
};

}  // namespace Prelk::Game
