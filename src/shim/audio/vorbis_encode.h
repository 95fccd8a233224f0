// Encodes interleaved float samples as one Ogg Vorbis stream with libvorbisenc, for the tools
// that make the sample data's waves and for tests that need a Vorbis wave. The same samples and
// quality always give the same bytes (the stream's serial number is fixed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::AudioKit {

// `samples` holds frames x channels values in -1..1; quality is libvorbisenc's (-0.1..1).
// Empty (and *error says why) when the encoder refuses.
std::vector<uint8_t> EncodeVorbis(const std::vector<float>& samples, int32_t channels,
                                  int32_t rate, float quality, std::string* error);

}  // namespace Prelk::AudioKit
