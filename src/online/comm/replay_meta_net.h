// The network form of a replay's meta info, as online peers exchange it with the replays they
// offer: 70 bytes in a packet buffer. The format byte and the three settings, the year (16 bits
// big-endian), month, day, hour and minute, then each player: three 32-bit and two 16-bit values
// big-endian, the six bytes, and the eight user-id bytes as stored, without a length. The
// per-player bytes are not sent.
#pragma once

#include <cstdint>

#include "data/save/replay_info.h"
#include "online/comm/packet_buffer.h"

namespace Prelk::Game {

inline constexpr int32_t kReplayMetaPacketPlayerBytes = 3 * 4 + 2 * 2 + 6 + 8;
inline constexpr int32_t kReplayMetaPacketBytes = 1 + 3 + 2 + 4 + 2 * kReplayMetaPacketPlayerBytes;
static_assert(kReplayMetaPacketPlayerBytes == 30 && kReplayMetaPacketBytes == 70);

void PutReplayMetaInfo(Comsys::PacketBuffer& packet, const ReplayDataMetaInfo& meta);
// Fills the fields the network form carries; a user id read from a peer is not marked as set.
void GetReplayMetaInfo(Comsys::PacketBuffer& packet, ReplayDataMetaInfo* meta);

}  // namespace Prelk::Game
