// Save images.
#include "data/save/save_data.h"

#include <climits>

#include "engine/em_crc32.h"

namespace Prelk::Game {

namespace {
// The CRC word at the start of an image, little-endian.
uint32_t StoredCrc(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}
}  // namespace

// Fills the CRC word last: a zero holds its place until everything behind it is written, then the
// writer goes back. With no records the size is 0 + 24 + 40,960 = 40,984, and the CRC runs over
// the last 40,980 bytes.
int SaveData::Serialize(Cmn::Serializer& writer) const {
    const int32_t start = writer.GetPosition();
    if (writer.WriteU32(0) == 0) return 0;
    const uint32_t size = GetImageSize();
    SerialObjectHeader image(header_.GetTag(), size, header_.GetMajor(), header_.GetMinor());
    if (writer.Write(image) == 0 || writer.Write(container_) == 0) return 0;
    // The CRC covers the trailing zero bytes too, so the image must have room for them.
    const int32_t end = writer.GetPosition();
    // Worked out in 64 bits, so a writer already beyond the declared size gives a negative tail,
    // which is refused, and not a wrapped one.
    const int64_t tail = static_cast<int64_t>(start) + size - end;
    if (tail < 0 || tail > INT32_MAX || writer.Skip(static_cast<int32_t>(tail)) == 0) return 0;
    uint8_t* base = writer.GetBuffer() + start;
    const uint32_t crc = Eva::EmCrc32(base + 4, static_cast<int>(size - 4));
    if (writer.Skip(start - writer.GetPosition()) == 0 || writer.WriteU32(crc) == 0) return 0;
    // The writer stands just after the CRC word here, so size - 4 more bytes take it to the end of
    // the image.
    return writer.Skip(static_cast<int32_t>(size) - 4);
}

int SaveData::Deserialize(Cmn::Deserializer& reader) {
    // Stays 0 on every early return below; only a fully read container sets it to 1.
    SetLoaded(0);
    const int32_t start = reader.GetPosition();
    const int32_t available = reader.GetRemaining();
    uint32_t stored = 0;
    SerialObjectHeader image;
    if (reader.ReadU32(&stored) == 0 || reader.Read(image) == 0) return 0;
    SetLoadedHeader(image);
    const uint32_t size = image.GetSize();
    // Below 5 the CRC would have no byte to cover. The available count was taken before the CRC
    // word was read, because the size includes that word.
    if (size < 5 || size > static_cast<uint32_t>(INT32_MAX) ||
        size > static_cast<uint32_t>(available))
        return 0;
    const uint8_t* base = reader.GetBuffer() + start;
    if (Eva::EmCrc32(base + 4, static_cast<int>(size - 4)) != StoredCrc(base)) return 0;
    if (image.GetMajor() != header_.GetMajor() || image.GetMinor() != header_.GetMinor()) return 0;
    if (reader.Read(container_) == 0) return 0;
    SetLoaded(1);
    return 1;
}

int SaveData::WriteToBuffer(const char*, void* buffer, uint32_t size) {
    if (size > static_cast<uint32_t>(INT32_MAX)) return 0;
    Cmn::Serializer writer;
    if (writer.Attach(static_cast<uint8_t*>(buffer), static_cast<int32_t>(size)) == 0) return 0;
    return Serialize(writer);
}

int SaveData::ReadFromBuffer(const char*, const void* buffer, uint32_t size) {
    // Runs before the size is looked at, so a refused buffer leaves the image cleared too.
    Clear();
    if (size > static_cast<uint32_t>(INT32_MAX)) return 0;
    Cmn::Deserializer reader;
    if (reader.Attach(static_cast<const uint8_t*>(buffer), static_cast<int32_t>(size)) == 0)
        return 0;
    return Deserialize(reader);
}

}  // namespace Prelk::Game
