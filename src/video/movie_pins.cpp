/*
 * Walks a filter's pin enumerator for the first pin of one direction; the two getters only fix
 * that direction.
 */
#include "video/movie_pins.h"

#include "shim/media/media_graph.h"

namespace Prelk::Movie {

Media::Pin* FindPin(Media::BaseFilter* filter, int32_t direction) {
    if (filter == nullptr) return nullptr;
    Media::EnumPins* pins = nullptr;
    if (filter->EnumPinsOf(&pins) != Media::kOk || pins == nullptr) return nullptr;
    Media::Pin* found = nullptr;
    Media::Pin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == Media::kOk) {
        int32_t own = -1;
        // A pin whose direction query fails counts as no match and is released like the rest.
        if (pin->QueryDirection(&own) == Media::kOk && own == direction) {
            found = pin;
            break;
        }
        pin->Release();
    }
    // The enumerator goes either way; the found pin lives on by its own reference.
    pins->Release();
    return found;
}

Media::Pin* GetInputPin(Media::BaseFilter* filter) {
    return FindPin(filter, Media::kPinInput);
}

Media::Pin* GetOutputPin(Media::BaseFilter* filter) {
    return FindPin(filter, Media::kPinOutput);
}

}  // namespace Prelk::Movie
