// Generates an asset signing key pair as hexadecimal DER texts (PKCS #8 private key, X.509
// public key). Keep the private key out of the repository.
//   asset_keygen <private-key-out> <public-key-out>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>

#include "engine/em_signature_writer.h"

namespace {

bool WriteText(const char* path, const std::string& text, bool secret) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text << '\n';
    out.close();
    if (!out) return false;
    if (secret) chmod(path, 0600);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: asset_keygen <private-key-out> <public-key-out>\n");
        return 2;
    }
    const Prelk::Eva::EmAssetKeyPair pair = Prelk::Eva::EmGenerateAssetKeyPair();
    if (!WriteText(argv[1], pair.privateKeyHex, true) || !WriteText(argv[2], pair.publicKeyHex, false)) {
        std::fprintf(stderr, "asset_keygen: cannot write the keys\n");
        return 1;
    }
    return 0;
}
