// Fuzzes the content registry's two text parsers (pack manifest, content list) on the same
// input: a manifest never holds more than its ten paths and archives, each field ends inside
// its 64 bytes, and a content list only sets bits of fighters, groups and packs that exist.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "services/download_contents.h"
#include "services/platform_host.h"

namespace {

using Prelk::CsSys::DownloadContents;
using Prelk::CsSys::ManifestRecord;

// Any three capital letters name a fighter; "RND" is the random marker.
class Host final : public Prelk::CsSys::IPlatformHost {
public:
    int32_t FindFighterByCode(const std::string& code) override {
        if (code == "RND") return -2;
        if (code.size() != 3) return -1;
        int32_t value = 0;
        for (char c : code) {
            if (c < 'A' || c > 'Z') return -1;
            value = value * 26 + (c - 'A');
        }
        return value % Prelk::CsSys::kContentFighterCount;
    }
};

bool Terminated(const char (&field)[ManifestRecord::kEntryBytes]) {
    return std::memchr(field, '\0', sizeof field) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Host host;
    Prelk::CsSys::SetPlatformHost(&host);
    if (size > 0x10000) return 0;
    const auto* text = reinterpret_cast<const char*>(data);
    const auto length = static_cast<int32_t>(size);

    DownloadContents* registry = DownloadContents::Create();
    ManifestRecord record;
    registry->ParseManifest(&record, text, length);
    if (record.pathCount < 0 || record.pathCount > ManifestRecord::kMaxEntries ||
        record.archiveCount < 0 || record.archiveCount > ManifestRecord::kMaxEntries) {
        std::abort();
    }
    for (int i = 0; i < ManifestRecord::kMaxEntries; ++i) {
        if (!Terminated(record.paths[i]) || !Terminated(record.archives[i])) std::abort();
    }

    registry->ParseContentList(text, length);
    // Indices outside the tables answer 0 whatever the list set.
    if (registry->IsCostumeAvailable(1, Prelk::CsSys::kContentFighterCount, 0) != 0 ||
        registry->IsCostumeAvailable(1, 0, Prelk::CsSys::kCostumeGroupCount) != 0 ||
        registry->IsColorPackAvailable(1, -2, 0) != 0 ||
        registry->IsColorPackAvailable(1, 0, Prelk::CsSys::kColorPackCount) != 0) {
        std::abort();
    }
    registry->Release();
    return 0;
}
