// The load-time check of the fighters' animation files (body, face, camera, demos): a file the
// fighter takes only once the whole of it reads as an animation file whose keys are numbers. A
// camera clip with a key that is no number would put the camera, and with it the fighters'
// room to move, out of every space where a blow can land.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Prelk::Game::Chara {

// True when the bytes are an "#EMA" file of a known version whose records, bones, groups and
// keys lie inside the file (as the engine reads them) and whose every key is finite; false with
// the reason otherwise. A skeletal file must bind to an animation player and read in record
// form; one without a skeleton (the camera clips) binds, and its clips' values at their first
// and last frames are numbers.
bool CheckAnimationFile(const uint8_t* bytes, std::size_t size, std::string* error);

}  // namespace Prelk::Game::Chara
