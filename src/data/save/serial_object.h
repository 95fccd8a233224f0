// Tagged records of the save data and the container that holds one image's records by tag.
// Each record owns an area of exactly its declared size after a 16-byte header and sees only
// that area: a record that writes past it fails the whole write, one that reads past its stored
// area fails alone (back to its defaults). Records whose tag nobody registered are kept byte for
// byte and written back, so an image written by a newer program survives a load and save by
// this one.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/save/serializer.h"

namespace Prelk::Game {

inline constexpr int32_t kSerialHeaderBytes = 16;

class SerialObjectHeader : public Cmn::ISerializable {
public:
    SerialObjectHeader() = default;
    // Keeps at most three characters of the tag; the rest of the four bytes are NUL.
    SerialObjectHeader(const char* tag, uint32_t size, uint16_t major, uint16_t minor);

    // A 4-byte blob with the tag, the declared size, the major and the minor version.
    int Serialize(Cmn::Serializer& writer) const override;
    int Deserialize(Cmn::Deserializer& reader) override;

    const char* GetTag() const { return tag_; }
    uint32_t GetSize() const { return size_; }
    uint16_t GetMajor() const { return major_; }
    uint16_t GetMinor() const { return minor_; }

private:
    char tag_[4] = {};
    uint32_t size_ = 0;
    uint16_t major_ = 0;
    uint16_t minor_ = 0;
};

class SerialObject : public Cmn::ISerializable {
public:
    SerialObject(const char* tag, uint32_t size, uint16_t major, uint16_t minor)
        : header_(tag, size, major, minor) {}

    int Serialize(Cmn::Serializer&) const override { return 1; }
    int Deserialize(Cmn::Deserializer&) override { return 1; }
    // Back to the defaults, not loaded.
    virtual void Clear() {
        loaded_ = 0;
        Reset();
    }
    virtual void Reset() {}

    const SerialObjectHeader& GetHeader() const { return header_; }
    // The header found in the image by the last load (all zero before one).
    const SerialObjectHeader& GetLoadedHeader() const { return loadedHeader_; }
    void SetLoadedHeader(const SerialObjectHeader& header) { loadedHeader_ = header; }
    int32_t IsLoaded() const { return loaded_; }
    void SetLoaded(int32_t loaded) { loaded_ = loaded; }

protected:
    SerialObjectHeader header_;

private:
    SerialObjectHeader loadedHeader_;
    int32_t loaded_ = 0;
};

class SerialObjectContainer : public Cmn::ISerializable {
public:
    // The first object registered under a tag stays; the container does not own it.
    void Register(SerialObject* object);
    // The object registered under the tag (null when none).
    SerialObject* Find(const char* tag) const;
    // Declared size + 16 summed over registered and foreign records (the count word excluded).
    uint32_t GetPayloadSize() const;
    int Serialize(Cmn::Serializer& writer) const override;
    int Deserialize(Cmn::Deserializer& reader) override;

    // Clears every registered record in tag order and drops the foreign records.
    void ClearRecords();
    size_t GetForeignCount() const { return foreign_.size(); }

private:
    struct Foreign {
        SerialObjectHeader header;
        std::vector<uint8_t> payload;
    };
    std::map<std::string, SerialObject*> records_;
    std::vector<Foreign> foreign_;
};

}  // namespace Prelk::Game
