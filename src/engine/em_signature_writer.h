// The signing half of the asset signatures, for the tools that sign data and for tests: key
// pairs and RSASSA-PKCS1-v1_5 SHA-1 signatures, all as hexadecimal DER texts.
#pragma once

#include <cstddef>
#include <string>

namespace Prelk::Eva {

struct EmAssetKeyPair {
    std::string privateKeyHex;  // PKCS #8
    std::string publicKeyHex;   // X.509 SubjectPublicKeyInfo
};

inline constexpr unsigned kEmAssetKeyBits = 2048;

EmAssetKeyPair EmGenerateAssetKeyPair(unsigned bits = kEmAssetKeyBits);
// The hexadecimal signature of the bytes; throws when the key does not decode.
std::string EmSignAssetBytes(const std::string& privateKeyHex, const void* data, std::size_t size);

}  // namespace Prelk::Eva
