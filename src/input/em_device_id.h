// Device-name helpers: the identifier part of a raw-input device name (the characters after its
// first '#', in practice the vendor and product part of the hardware id), with which a keyboard
// and a mouse behind one wireless receiver are recognised.
#pragma once

namespace Prelk::Eva {

// Copies up to 17 characters that follow the first '#' of the name into `out` (further '#' are
// skipped), without terminating it: the caller hands in a zero-filled buffer of at least 18
// characters. True when the name holds a '#'; an empty name copies nothing.
bool EmExtractDeviceId(const char16_t* name, char16_t* out);
// 1 when the identifier part of the name equals `id` exactly (letter case counts), else 0.
int EmIsDeviceId(const char16_t* name, const char16_t* id);

}  // namespace Prelk::Eva
