// The network form of the replay meta info.
#include "online/comm/replay_meta_net.h"

namespace Prelk::Game {

// The order of the calls is the format itself, and GetReplayMetaInfo repeats it. A field moved,
// added or resized here must change there and in kReplayMetaPacketBytes too.
void PutReplayMetaInfo(Comsys::PacketBuffer& packet, const ReplayDataMetaInfo& meta) {
    packet.PutU8(meta.formatVersion)
        .PutU8(meta.setting1)
        .PutU8(meta.setting2)
        .PutU8(meta.setting3)
        .PutU16(meta.year)
        .PutU8(meta.month)
        .PutU8(meta.day)
        .PutU8(meta.hour)
        .PutU8(meta.minute);
    for (const ReplayDataMetaInfo::Player& p : meta.players) {
        packet.PutU32(static_cast<uint32_t>(p.value1))
            .PutU32(static_cast<uint32_t>(p.value2))
            .PutU32(static_cast<uint32_t>(p.value3))
            .PutU16(p.short1)
            .PutU16(p.short2)
            .PutBytes(sizeof p.bytes, p.bytes)
            .PutBytes(sizeof p.userId, p.userId);
    }
}

// A null target returns before the first read, so the packet's position stays where it was.
void GetReplayMetaInfo(Comsys::PacketBuffer& packet, ReplayDataMetaInfo* meta) {
    if (meta == nullptr) return;
    packet.GetU8(&meta->formatVersion)
        .GetU8(&meta->setting1)
        .GetU8(&meta->setting2)
        .GetU8(&meta->setting3)
        .GetU16(&meta->year)
        .GetU8(&meta->month)
        .GetU8(&meta->day)
        .GetU8(&meta->hour)
        .GetU8(&meta->minute);
    for (ReplayDataMetaInfo::Player& p : meta->players) {
        // Unsigned copies, because GetU32 fills a uint32_t. They start from the player's present
        // values: a read the buffer drops leaves its variable alone, and the copy back below then
        // restores the old number.
        uint32_t values[3] = {static_cast<uint32_t>(p.value1), static_cast<uint32_t>(p.value2),
                              static_cast<uint32_t>(p.value3)};
        packet.GetU32(&values[0])
            .GetU32(&values[1])
            .GetU32(&values[2])
            .GetU16(&p.short1)
            .GetU16(&p.short2)
            .GetBytes(sizeof p.bytes, p.bytes)
            .GetBytes(sizeof p.userId, p.userId);
        // Undoes the cast made when writing: 0xFFFFFFFE becomes -2 again.
        p.value1 = static_cast<int32_t>(values[0]);
        p.value2 = static_cast<int32_t>(values[1]);
        p.value3 = static_cast<int32_t>(values[2]);
    }
}

}  // namespace Prelk::Game
