// Key pairs and signatures for the signing tools and the tests.
#include "engine/em_signature_writer.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

namespace Prelk::Eva {

// The public key is taken from the fresh private key, so the two belong together. Both are saved
// as DER and turned into hexadecimal on the way out.
EmAssetKeyPair EmGenerateAssetKeyPair(unsigned bits) {
    using namespace CryptoPP;
    AutoSeededRandomPool random;
    RSA::PrivateKey privateKey;
    privateKey.GenerateRandomWithKeySize(random, bits);
    RSA::PublicKey publicKey(privateKey);
    EmAssetKeyPair pair;
    // The encoder owns and deletes the sink, while the sink writes straight into the pair's
    // string. MessageEnd flushes what the encoder still buffers.
    HexEncoder privateOut(new StringSink(pair.privateKeyHex));
    privateKey.Save(privateOut);
    privateOut.MessageEnd();
    HexEncoder publicOut(new StringSink(pair.publicKeyHex));
    publicKey.Save(publicOut);
    publicOut.MessageEnd();
    return pair;
}

std::string EmSignAssetBytes(const std::string& privateKeyHex, const void* data, std::size_t size) {
    using namespace CryptoPP;
    AutoSeededRandomPool random;
    std::string der;
    // Passing true pumps the whole input during construction, so der is complete when this
    // statement ends.
    StringSource(privateKeyHex, true, new HexDecoder(new StringSink(der)));
    RSA::PrivateKey privateKey;
    StringSource keySource(der, true);
    privateKey.Load(keySource);
    RSASS<PKCS1v15, SHA1>::Signer signer(privateKey);
    std::string signature;
    // With the default 2048-bit key the signature has 256 bytes, hence 512 hexadecimal characters.
    StringSource(static_cast<const byte*>(data), size, true,
                 new SignerFilter(random, signer, new HexEncoder(new StringSink(signature))));
    return signature;
}

}  // namespace Prelk::Eva
