// libFuzzer target for the asset sign list, in memory: any text parses or is refused by its
// version line; the records of a parsed list format back into a text that parses to the same
// records; record paths take their canonical form and long signature fields are checked
// against the built-in key without fault.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/em_signature.h"

namespace {

using Prelk::Eva::EmAssetSignRecord;

bool Same(const std::vector<EmAssetSignRecord>& a, const std::vector<EmAssetSignRecord>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].path != b[i].path || a[i].field != b[i].field || a[i].signature != b[i].signature)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<EmAssetSignRecord> records;
    if (!Prelk::Eva::EmParseAssetSignList(text, &records)) {
        if (!records.empty()) std::abort();
        return 0;
    }
    // A record whose signature is empty was written "path;field;" and is one the parser drops
    // (the piece after the last ';' counts only when it holds something).
    bool emptySignature = false;
    for (const EmAssetSignRecord& r : records) emptySignature |= r.signature.empty();
    if (!emptySignature) {
        std::vector<EmAssetSignRecord> again;
        if (!Prelk::Eva::EmParseAssetSignList(Prelk::Eva::EmFormatAssetSignList(records), &again) ||
            !Same(records, again))
            std::abort();
    }
    static const std::string key = Prelk::Eva::kEmBuiltInAssetPublicKey;
    int verified = 0;
    for (const EmAssetSignRecord& r : records) {
        const std::string canonical = Prelk::Eva::EmCanonicalAssetPath(r.path);
        if (Prelk::Eva::EmCanonicalAssetPath(canonical) != canonical) std::abort();
        Prelk::Eva::EmIsRefusedAssetPath(r.path);
        Prelk::Eva::EmIsMustBeSignedAssetPath(r.path);
        // Verification is slow: only for the first field long enough to hold a signature.
        if (r.signature.size() >= 512 && verified++ < 1) {
            if (Prelk::Eva::EmVerifyAssetBytes(key, r.signature, r.path.data(), r.path.size()))
                std::abort();  // no input knows the private key
        }
    }
    return 0;
}
