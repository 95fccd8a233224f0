// The readable text that cue sheets and their waves are written in (tools/cue_sheet_make.md):
// cues, AISAC maps, and waves made at build time (synthesized effects, espeak-ng speech,
// synthesized music, silence). cue_sheet_make, stage_pack and hud_sound_pack read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shim/audio/cue_sheet_format.h"

namespace Prelk::SoundTools {

struct CueSheetTextOptions {
    std::string where;       // the text's name in messages
    std::string workFolder;  // for espeak-ng's temporary files
};

// The sheet the text describes: its name (from a "name" line, else empty), its cues and its
// waves as "#WAV" blocks. False (and *error names the line) when a line does not read or a
// wave cannot be made. A cue of length "auto" takes its wave's length.
bool ReadCueSheetText(const std::string& text, const CueSheetTextOptions& options,
                      AudioKit::CueSheetImage* sheet, std::string* error);

// A wave block of mono or interleaved stereo float samples at `rate`: 16-bit PCM, or Ogg Vorbis
// at `quality` when quality is given (>= -0.1). `loop` makes the whole wave its loop region.
std::vector<uint8_t> MakeWaveBlock(const std::vector<float>& samples, uint16_t channels,
                                   uint32_t rate, bool loop, float quality, std::string* error);

}  // namespace Prelk::SoundTools
