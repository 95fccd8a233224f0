// Pin search on a media filter.
#pragma once

#include <cstdint>

namespace Prelk::Media {
class BaseFilter;
class Pin;
}  // namespace Prelk::Media

namespace Prelk::Movie {

// The first pin of the filter with that direction, with the reference the enumeration gave it
// (the caller releases it); every other pin taken is released. Null for a null filter or when
// no pin matches.
Media::Pin* FindPin(Media::BaseFilter* filter, int32_t direction);
Media::Pin* GetInputPin(Media::BaseFilter* filter);
Media::Pin* GetOutputPin(Media::BaseFilter* filter);

}  // namespace Prelk::Movie
