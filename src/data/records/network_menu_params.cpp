// The network menus' edition values in the save data.
#include "data/records/network_menu_params.h"

namespace Prelk::GameEvents::Network::Menu {

namespace {
// The cast through int8_t restores the sign: 0xF9 becomes -7, where a plain widening would give
// 249. On a failed read the value is left alone.
int ReadSignedByte(Cmn::Deserializer& reader, int32_t* value) {
    uint8_t byte = 0;
    if (reader.ReadU8(&byte) == 0) return 0;
    *value = static_cast<int8_t>(byte);
    return 1;
}
}  // namespace

// Only values from -128 to 127 survive storing; 200 is written as 0xC8 and would come back as -56.
int EditionParamList::Serialize(Cmn::Serializer& writer) const {
    for (int32_t value : values)
        if (writer.WriteU8(static_cast<uint8_t>(value)) == 0) return 0;
    return 1;
}

int EditionParamList::Deserialize(Cmn::Deserializer& reader) {
    for (int32_t& value : values)
        if (ReadSignedByte(reader, &value) == 0) return 0;
    return 1;
}

int VrimParamList::Serialize(Cmn::Serializer& writer) const {
    return writer.WriteU8(static_cast<uint8_t>(value));
}

int VrimParamList::Deserialize(Cmn::Deserializer& reader) {
    return ReadSignedByte(reader, &value);
}

}  // namespace Prelk::GameEvents::Network::Menu
