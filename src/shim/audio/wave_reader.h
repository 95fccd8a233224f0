// Reads the frames of one wave block in order, as stereo floats (-1..1; a mono wave gives the
// same value on both sides): 16-bit PCM straight from the block, Ogg Vorbis decoded by
// libvorbisfile a little at a time as the voice plays, never the whole stream at once. The
// reader shares the block's bytes, so it outlives the sheet or archive it came from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shim/audio/wave_block.h"

namespace Prelk::AudioKit {

using WaveBytes = std::shared_ptr<const std::vector<uint8_t>>;

class WaveReader {
public:
    virtual ~WaveReader() = default;

    // Null (and *error says why) when the block's header is refused or its stream does not
    // open as the header states (a Vorbis stream of another rate, channel count or length).
    static std::unique_ptr<WaveReader> Open(WaveBytes block, std::string* error);

    const WaveInfo& GetInfo() const { return info_; }
    // The loop region's end, with 0 read as the wave's length.
    uint32_t GetLoopEnd() const { return info_.loopEnd == 0 ? info_.frames : info_.loopEnd; }

    // Up to `frames` frames into out[2 * frames]: the count read, 0 at the end of the wave, -1
    // when the data stops decoding (*error says why).
    virtual int32_t Read(float* out, int32_t frames, std::string* error) = 0;
    // The next Read starts at `frame` (below the wave's length).
    virtual bool Seek(uint32_t frame, std::string* error) = 0;

protected:
    WaveInfo info_;
};

}  // namespace Prelk::AudioKit
