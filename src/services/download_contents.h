// Content registries: which optional content of each fighter exists (costume groups, extra
// character, colour packs), held once as enabled (set 0) and once as data present (set 1), and
// the two text parsers (pack manifest, content list).
#pragma once

#include <bitset>
#include <cstdint>

namespace Prelk::CsSys {

constexpr int32_t kContentFighterCount = 44;
constexpr int32_t kContentBitCount = 528;
constexpr int32_t kCostumeGroupCount = 8;
constexpr int32_t kExtraCharacterOffset = 308;  // shares its bits with costume group 7
constexpr int32_t kColorPackOffset = 352;
constexpr int32_t kColorPackCount = 4;

constexpr int32_t kRegistryNotStarted = 0;
constexpr int32_t kRegistryBusy = 1;
constexpr int32_t kRegistryReady = 2;

struct ManifestRecord {
    static constexpr int kMaxEntries = 10;
    static constexpr int kEntryBytes = 64;
    int32_t version = 0;
    int32_t index = 0;
    int32_t priority = 0;
    char paths[kMaxEntries][kEntryBytes] = {};
    char archives[kMaxEntries][kEntryBytes] = {};
    int32_t pathCount = 0;
    int32_t archiveCount = 0;
};

class IDownloadContents {
public:
    virtual void Release() = 0;
    virtual ~IDownloadContents() = default;
    virtual void Start() = 0;
    virtual void Update() = 0;
    virtual int32_t GetState() = 0;
    virtual void ClearAll() = 0;
    virtual int32_t IsCostumeAvailable(int32_t set, int32_t fighter, int32_t group) = 0;
    virtual int32_t IsCharacterAvailable(int32_t set, int32_t fighter) = 0;
    virtual int32_t IsColorPackAvailable(int32_t set, int32_t fighter, int32_t pack) = 0;
    virtual int32_t Reserved0(int32_t) { return 1; }
    virtual int32_t Reserved1(int32_t, int32_t) { return 0; }
    virtual int32_t Reserved2(int32_t) { return 0; }
    virtual bool ParseManifest(ManifestRecord* record, const char* text, int32_t length) = 0;
    virtual void Reserved3(int32_t) {}
    virtual void Reserved4(int32_t) {}
    virtual bool ParseContentList(const char* text, int32_t length) = 0;
    virtual bool SetCostume(int32_t set, int32_t fighter, int32_t group, int32_t value) = 0;
    virtual bool SetCharacter(int32_t set, int32_t fighter, int32_t value) = 0;
    virtual bool SetColorPack(int32_t set, int32_t fighter, int32_t pack, int32_t value) = 0;
    virtual void Reserved5() {}
    virtual void Reserved6() {}
};

// The download registry: on this platform every pack counts as present once started.
class DownloadContents : public IDownloadContents {
public:
    static DownloadContents* Create();
    void Release() override;
    void Start() override;
    void Update() override {}
    int32_t GetState() override { return state_; }
    void ClearAll() override;
    int32_t IsCostumeAvailable(int32_t set, int32_t fighter, int32_t group) override;
    int32_t IsCharacterAvailable(int32_t set, int32_t fighter) override;
    int32_t IsColorPackAvailable(int32_t set, int32_t fighter, int32_t pack) override;
    bool ParseManifest(ManifestRecord* record, const char* text, int32_t length) override;
    bool ParseContentList(const char* text, int32_t length) override;
    bool SetCostume(int32_t set, int32_t fighter, int32_t group, int32_t value) override;
    bool SetCharacter(int32_t set, int32_t fighter, int32_t value) override;
    bool SetColorPack(int32_t set, int32_t fighter, int32_t pack, int32_t value) override;

protected:
    int32_t Available(int32_t set, int32_t bit);
    bool SetBit(int32_t set, int32_t bit, int32_t value);
    int32_t state_ = kRegistryNotStarted;
    std::bitset<kContentBitCount> sets_[2];
};

// The registry of content on disk: ready from construction, holds nothing on this platform.
class OfflineContents_Win32 final : public DownloadContents {
public:
    static OfflineContents_Win32* Create();
    OfflineContents_Win32() { state_ = kRegistryReady; }
    void Start() override {}
};

}  // namespace Prelk::CsSys
