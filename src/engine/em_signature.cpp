// Asset signatures: the sign list, the refused and must-be-signed lists, and verification with
// Crypto++.
#include "engine/em_signature.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "engine/em_file.h"
#include "engine/em_file_helpers.h"
#include "engine/em_file_system.h"
#include "platform/fatal_error.h"

namespace Prelk::Eva {
namespace {

// The fighter codes of the roster.
constexpr const char* kFighters[] = {
    "BEZ", "BIX", "DEQ", "DUV", "FIP", "HOV", "JOV", "KAZ", "KEZ", "KOJ", "LOJ",
    "LOQ", "LUB", "LUF", "MAV", "MIK", "MUR", "NAJ", "NOZ", "NUV", "PEJ", "PEX",
    "POQ", "QOR", "RAQ", "ROV", "RUZ", "SIV", "SUL", "TAQ", "TEV", "TOZ", "TUQ",
    "VAQ", "VEP", "VUK", "WIQ", "WOJ", "YOM", "ZEB", "ZEK", "ZIK", "ZOR", "ZUM"};

// Data roots whose balance folders hold no loadable action or command files; "" is the root of
// the data itself.
constexpr const char* kRefusedRoots[] = {
    "",          "dlc\\01_tournament", "dlc\\02_costume", "dlc\\03_character",
    "dlc\\03_character_free", "dlc\\04_rd2", "dlc\\04_costume", "patch",
    "patch_rd2", "patch_rd2_tu1",  "patch_rd2_tu2",     "patch_rd2_tu3"};
constexpr const char* kRefusedBalanceFolders[] = {"v101", "v104", "latest_rd", "latest", "rd2", "kv7"};

// A folder of signed files and which fighters it holds: every fighter but `except`, or exactly
// `only`.
struct SignedFolder {
    const char* folder;
    std::vector<const char*> except;
    std::vector<const char*> only;
};

const std::vector<SignedFolder>& SignedFolders() {
    static const std::vector<SignedFolder> folders = {
        {"dlc\\03_character_free\\battle\\regulation\\latest", {"HOV", "JOV", "KEZ", "TOZ", "ZIK"}, {}},
        {"dlc\\04_rd2\\battle\\regulation\\rd2", {}, {}},
        {"dlc\\04_rd2\\battle\\regulation\\concept", {}, {}},
        {"dlc\\04_rd2\\battle\\regulation\\kv7",
         {"DEQ", "HOV", "JOV", "KEZ", "LUB", "LUF", "MAV", "NOZ", "PEX", "QOR", "ROV", "RUZ",
          "TOZ", "TUQ", "YOM", "ZEK", "ZIK"},
         {}},
        {"patch\\battle\\regulation\\latest_rd", {"HOV", "JOV", "KEZ", "TOZ", "ZIK"}, {}},
        {"patch\\battle\\regulation\\v101",
         {},
         {"BEZ", "KOJ", "MIK", "ROV", "SIV", "SUL", "TUQ", "VAQ", "WIQ", "ZEB"}},
        {"patch\\battle\\regulation\\v104", {}, {"BEZ", "MAV", "PEX", "RAQ", "YOM", "ZEB"}},
        {"patch_rd2_tu1\\battle\\regulation\\rd2_109", {"BEZ", "NUV"}, {}},
        {"patch_rd2_tu1\\battle\\regulation\\kv7_109",
         {},
         {"DUV", "FIP", "KAZ", "MIK", "NAJ", "PEJ", "POQ", "SIV", "SUL", "TAQ", "TEV", "VAQ",
          "VEP", "WIQ", "WOJ", "ZUM"}},
        {"patch_rd2_tu1b\\battle\\regulation\\rd2_109b",
         {},
         {"BEZ", "HOV", "JOV", "LUF", "MIK", "PEX", "ROV", "SIV", "TAQ", "VUK", "WIQ", "YOM",
          "ZIK", "ZOR", "ZUM"}},
        {"patch_rd2_tu2\\battle\\regulation\\rd2_110", {}, {}},
        {"patch_rd2_tu2\\battle\\regulation\\concept", {}, {}},
        {"patch_rd2_tu2\\battle\\regulation\\kv7_110",
         {},
         {"DUV", "FIP", "KAZ", "MIK", "MUR", "PEJ", "SIV", "SUL", "WOJ", "ZEB"}},
        {"patch_rd2_tu3\\battle\\regulation\\rd2_111",
         {},
         {"BIX", "FIP", "HOV", "JOV", "KOJ", "NUV", "ROV", "SIV", "WIQ", "WOJ", "YOM", "ZEB", "ZIK"}},
        {"patch_rd2_tu3\\battle\\regulation\\concept_111", {}, {}},
        {"resource\\battle\\chara",
         {"HOV", "JOV", "KEZ", "LUB", "LUF", "NOZ", "TOZ", "ZEK", "ZIK"},
         {}},
        {"resource\\tools\\M5\\action", {}, {"TOZ", "VAQ", "ZIK"}},
    };
    return folders;
}

bool Contains(const std::vector<const char*>& list, const char* code) {
    return std::any_of(list.begin(), list.end(),
                       [code](const char* c) { return std::strcmp(c, code) == 0; });
}

void AddPair(std::vector<std::string>& out, const std::string& folder, const char* code) {
    const std::string base = folder + "\\" + code + "\\" + code;
    out.push_back(base + ".bac");
    out.push_back(base + ".bcm");
}

struct PathSets {
    std::vector<std::string> refused;
    std::vector<std::string> mustBeSigned;
    std::unordered_set<std::string> refusedKeys;
    std::unordered_set<std::string> signedKeys;
};

const PathSets& Sets() {
    static const PathSets sets = [] {
        PathSets s;
        for (const SignedFolder& f : SignedFolders()) {
            for (const char* code : kFighters) {
                const bool listed = f.only.empty() ? !Contains(f.except, code) : Contains(f.only, code);
                if (listed) AddPair(s.mustBeSigned, f.folder, code);
            }
        }
        for (const std::string& p : s.mustBeSigned) s.signedKeys.insert(EmCanonicalAssetPath(p));
        for (const char* root : kRefusedRoots) {
            for (const char* balance : kRefusedBalanceFolders) {
                std::string folder = std::string(root);
                if (!folder.empty()) folder += "\\";
                folder += std::string("battle\\regulation\\") + balance;
                for (const char* code : kFighters) {
                    std::vector<std::string> pair;
                    AddPair(pair, folder, code);
                    for (const std::string& p : pair) {
                        const std::string key = EmCanonicalAssetPath(p);
                        if (s.signedKeys.count(key) != 0) continue;
                        if (s.refusedKeys.insert(key).second) s.refused.push_back(p);
                    }
                }
            }
        }
        return s;
    }();
    return sets;
}

// The loaded list. Written once under the load lock before `loaded` is published; only read
// afterwards.
std::mutex g_loadLock;
std::atomic<bool> g_loaded{false};
std::vector<EmAssetSignRecord>* g_records = new std::vector<EmAssetSignRecord>;

std::mutex g_keyLock;
std::string g_keyOverride;

[[noreturn]] void EndWithBadSignList() {
    Afx::FatalError record;
    record.SetFatalError(kEmAssetSignListErrorText, kEmAssetSignListErrorCaption);
    record.ShowFatalError(nullptr);
    std::fflush(nullptr);
    // Other threads may be running: end without running static destructors under them.
    std::_Exit(kEmAssetSignListExitCode);
}

// The whole content of the stream, from offset 0; the stream is left at offset 0.
bool ReadWhole(IEmFileStream* stream, std::string* out) {
    const std::uint32_t size = stream->GetSize();
    out->assign(size, '\0');
    std::uint32_t done = 0;
    if (!stream->Seek(0)) return false;
    while (done < size) {
        std::uint32_t count = size - done;
        if (!stream->Read(out->data() + done, &count) || count == 0) return false;
        done += count;
    }
    return stream->Seek(0);
}

// Opens a file through the normal search, without the signature rules, and reads it.
bool ReadSearched(const char* path, std::string* out) {
    char resolved[kEmFilePathSize] = {};
    IEmFileStream* stream = EmFileOpen(path, kEmFileOpenRead, 0, resolved);
    if (stream == nullptr) return false;
    const bool ok = !stream->HasError() && ReadWhole(stream, out);
    stream->Close();
    delete stream;
    return ok;
}

bool VerifyStored(EmFile* file, const std::string& signatureHex) {
    IEmFileStream* stream = file != nullptr ? file->GetStream() : nullptr;
    if (stream == nullptr || stream->HasError()) return false;
    std::string bytes;
    if (!ReadWhole(stream, &bytes)) return false;
    return EmVerifyAssetBytes(EmGetAssetPublicKey(), signatureHex, bytes.data(), bytes.size());
}

std::string UserTitleSetupKey() {
    return EmCanonicalAssetPath(std::string(kEmUserTitleFolder) + kEmUserTitleSetupName);
}

}  // namespace

const std::vector<EmAssetSignRecord>& EmAssetSignList::Records() { return *g_records; }
bool EmAssetSignList::IsLoaded() { return g_loaded.load(std::memory_order_acquire); }

void EmAssetSignList::SetForTesting(std::vector<EmAssetSignRecord> records) {
    std::lock_guard<std::mutex> hold(g_loadLock);
    *g_records = std::move(records);
    g_loaded.store(true, std::memory_order_release);
}

void EmAssetSignList::ResetForTesting() {
    std::lock_guard<std::mutex> hold(g_loadLock);
    g_records->clear();
    g_loaded.store(false, std::memory_order_release);
}

void EmLoadAssetSignList() {
    if (g_loaded.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> hold(g_loadLock);
    if (g_loaded.load(std::memory_order_relaxed)) return;
    std::string text;
    std::vector<EmAssetSignRecord> records;
    if (!ReadSearched(kEmAssetSignListName, &text) || !EmParseAssetSignList(text, &records))
        EndWithBadSignList();
    *g_records = std::move(records);
    g_loaded.store(true, std::memory_order_release);
}

bool EmParseAssetSignList(const std::string& text, std::vector<EmAssetSignRecord>* out) {
    out->clear();
    const std::string header = std::string(kEmAssetSignListPrefix) + kEmAssetSignListVersion;
    if (text.size() < kEmAssetSignListHeaderLength ||
        text.compare(0, kEmAssetSignListHeaderLength, header) != 0)
        return false;
    std::size_t at = text.find(kEmAssetSignListLineEnd);
    if (at == std::string::npos) return false;
    at += 2;
    std::vector<EmAssetSignRecord> records;
    for (;;) {
        const std::size_t end = text.find(kEmAssetSignListLineEnd, at);
        // Cut short: no closing line, or a last line without its line end.
        if (end == std::string::npos) return false;
        const std::vector<std::string> pieces = EmTokenize(text.substr(at, end - at), ';');
        at = end + 2;
        if (pieces.size() == 2 && pieces[0] == kEmAssetSignListEnd) {
            // The closing line counts the records before it and is the last thing in the file.
            if (pieces[1] != std::to_string(records.size()) || at != text.size()) return false;
            *out = std::move(records);
            return true;
        }
        if (pieces.size() >= 3) records.push_back({pieces[0], pieces[1], pieces[2]});
    }
}

std::string EmFormatAssetSignList(const std::vector<EmAssetSignRecord>& records) {
    std::string text = std::string(kEmAssetSignListPrefix) + kEmAssetSignListVersion + "\r\n";
    for (const EmAssetSignRecord& r : records)
        text += r.path + ";" + r.field + ";" + r.signature + "\r\n";
    text += std::string(kEmAssetSignListEnd) + ";" + std::to_string(records.size()) + "\r\n";
    return text;
}

std::string EmCanonicalAssetPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : path) {
        if (c == '\\' || c == '/') {
            flush();
        } else {
            part += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    flush();
    std::string joined;
    for (const std::string& p : parts) {
        if (!joined.empty()) joined += '\\';
        joined += p;
    }
    return joined;
}

bool EmIsRefusedAssetPath(const std::string& path) {
    return Sets().refusedKeys.count(EmCanonicalAssetPath(path)) != 0;
}
bool EmIsMustBeSignedAssetPath(const std::string& path) {
    return Sets().signedKeys.count(EmCanonicalAssetPath(path)) != 0;
}
bool EmIsUserTitleSetupPath(const std::string& path) {
    return EmCanonicalAssetPath(path) == UserTitleSetupKey();
}
const std::vector<std::string>& EmRefusedAssetPaths() { return Sets().refused; }
const std::vector<std::string>& EmMustBeSignedAssetPaths() { return Sets().mustBeSigned; }

void EmSetAssetPublicKey(const char* hexDer) {
    std::lock_guard<std::mutex> hold(g_keyLock);
    g_keyOverride = hexDer != nullptr ? hexDer : "";
}

std::string EmGetAssetPublicKey() {
    {
        std::lock_guard<std::mutex> hold(g_keyLock);
        if (!g_keyOverride.empty()) return g_keyOverride;
    }
    const char* fromEnvironment = std::getenv(kEmAssetPublicKeyVariable);
    if (fromEnvironment != nullptr && fromEnvironment[0] != '\0') return fromEnvironment;
    return kEmBuiltInAssetPublicKey;
}

bool EmVerifyAssetBytes(const std::string& publicKeyHex, const std::string& signatureHex,
                        const void* data, std::size_t size) {
    using namespace CryptoPP;
    try {
        std::string der;
        StringSource(publicKeyHex, true, new HexDecoder(new StringSink(der)));
        RSASS<PKCS1v15, SHA1>::Verifier verifier;
        StringSource keySource(der, true);
        verifier.AccessKey().Load(keySource);

        std::string signature;
        StringSource(signatureHex, true, new HexDecoder(new StringSink(signature)));
        if (signature.size() < verifier.SignatureLength()) return false;

        SignatureVerificationFilter filter(verifier, nullptr,
                                           SignatureVerificationFilter::SIGNATURE_AT_BEGIN |
                                               SignatureVerificationFilter::PUT_RESULT);
        filter.Put(reinterpret_cast<const byte*>(signature.data()), verifier.SignatureLength());
        if (size > 0) filter.Put(static_cast<const byte*>(data), size);
        filter.MessageEnd();
        return filter.GetLastResult();
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

bool EmFile::VerifyAssetSignature(EmFile* file, const char* resolvedPath) {
    if (resolvedPath == nullptr) return false;
    const std::string key = EmCanonicalAssetPath(resolvedPath);
    bool answer = false;
    for (const EmAssetSignRecord& record : EmAssetSignList::Records()) {
        if (EmCanonicalAssetPath(record.path) == key) answer = VerifyStored(file, record.signature);
    }
    return answer;
}

bool EmFile::VerifyDetachedSignature(EmFile* file, const char* resolvedPath) {
    if (resolvedPath == nullptr || !EmIsUserTitleSetupPath(resolvedPath)) return false;
    std::string signature;
    const std::string signaturePath = std::string(kEmUserTitleFolder) + kEmUserTitleSignatureName;
    if (!ReadSearched(signaturePath.c_str(), &signature)) return false;
    return VerifyStored(file, signature);
}

bool EmAssetRulesAccept(EmFile* file, const char* resolvedPath, std::string* why) {
    const std::string path = resolvedPath != nullptr ? resolvedPath : "";
    const auto refuse = [why](const char* reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    // What a refused signature most often means: the data was signed with another key than the
    // one in use, which is a setting.
    static const std::string keyMismatch = std::string("its signature does not match the asset "
                                                       "public key (") +
                                           kEmAssetPublicKeyVariable +
                                           " names the key the data was signed with)";
    if (EmIsRefusedAssetPath(path)) return refuse("this path is never loaded");
    if (!EmIsMustBeSignedAssetPath(path)) {
        if (!EmIsUserTitleSetupPath(path)) return true;
        return EmFile::VerifyDetachedSignature(file, resolvedPath) || refuse(keyMismatch.c_str());
    }
    const std::string key = EmCanonicalAssetPath(path);
    bool listed = false;
    for (const EmAssetSignRecord& record : EmAssetSignList::Records())
        listed = listed || EmCanonicalAssetPath(record.path) == key;
    if (!listed) return refuse("the asset sign list holds no signature for it");
    return EmFile::VerifyAssetSignature(file, resolvedPath) || refuse(keyMismatch.c_str());
}

}  // namespace Prelk::Eva
