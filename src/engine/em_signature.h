// Asset signatures: the fighters' action and command files load only when they carry a valid
// RSA signature (RSASSA-PKCS1-v1_5 with SHA-1) from the asset sign list, copies of them in other
// data folders never load, and the user-title set-up file must match its detached signature.
// Paths are compared the way the file system resolves them: letter case, '/' against '\', empty
// and "." components do not matter, so no spelling of a path escapes the rules.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Prelk::Eva {

class EmFile;

// One line of the sign list: asset path ; second field (kept, unused) ; hexadecimal signature.
struct EmAssetSignRecord {
    std::string path;
    std::string field;
    std::string signature;
};

// The sign list file, found through the normal search.
inline constexpr char kEmAssetSignListName[] = "signature";
inline constexpr char kEmAssetSignListPrefix[] = "Asset sign list version: ";
inline constexpr char kEmAssetSignListVersion[] = "2026121318450000000000000000001";
// The version line without its line end: the prefix and the 31 digits.
inline constexpr std::size_t kEmAssetSignListHeaderLength = 56;
static_assert(sizeof(kEmAssetSignListPrefix) - 1 + sizeof(kEmAssetSignListVersion) - 1 ==
              kEmAssetSignListHeaderLength);
inline constexpr char kEmAssetSignListLineEnd[] = "\r\n";
// The first field of the closing line; its second is the number of records.
inline constexpr char kEmAssetSignListEnd[] = "End of asset sign list";

// The user-title set-up file and its detached signature.
inline constexpr char kEmUserTitleFolder[] = "dlc\\04_rd2\\ui\\user_title\\";
inline constexpr char kEmUserTitleSetupName[] = "setup.dat";
inline constexpr char kEmUserTitleSignatureName[] = "signature";

// What a bad sign list shows before the program ends, and the exit code it ends with.
inline constexpr char16_t kEmAssetSignListErrorText[] = u"Asset signed with incompatible key";
inline constexpr char16_t kEmAssetSignListErrorCaption[] = u"Error";
inline constexpr int kEmAssetSignListExitCode = 3;

// The asset public key setting: EmSetAssetPublicKey, else this environment variable, else the
// key built into the program. Its value is the hexadecimal DER of an X.509 public key.
inline constexpr char kEmAssetPublicKeyVariable[] = "PRELK_ASSET_PUBLIC_KEY";
extern const char kEmBuiltInAssetPublicKey[];

class EmAssetSignList {
public:
    // The records in file order (empty before the list is loaded).
    static const std::vector<EmAssetSignRecord>& Records();
    static bool IsLoaded();
    // Tests: install records as if loaded, or forget the list so the next open reads it again.
    // Only while no other thread opens files.
    static void SetForTesting(std::vector<EmAssetSignRecord> records);
    static void ResetForTesting();
};

// Loads the sign list once per process, whichever thread asks first; the others wait for it. A
// missing, unreadable or mismatching list ends the program through the fatal-error path.
void EmLoadAssetSignList();

// Parses a sign-list text: false when its version line does not match or when the list is cut
// short. A list ends with one closing line, "<kEmAssetSignListEnd>;<number of records>", and
// nothing after it; without it (a list cut at a line end), with a last line lacking its line
// end (a list cut inside a line) or with the wrong count, the whole list is refused, so no file
// whose record was cut off is ever judged by the part that remains. Other lines with fewer than
// three fields are skipped.
bool EmParseAssetSignList(const std::string& text, std::vector<EmAssetSignRecord>* out);
// The text of a sign list holding the records.
std::string EmFormatAssetSignList(const std::vector<EmAssetSignRecord>& records);

// The form in which paths are compared (lower case, backslashes, no empty or "." components,
// ".." applied).
std::string EmCanonicalAssetPath(const std::string& path);
bool EmIsRefusedAssetPath(const std::string& path);
bool EmIsMustBeSignedAssetPath(const std::string& path);
bool EmIsUserTitleSetupPath(const std::string& path);
// The generated lists, in their original spelling.
const std::vector<std::string>& EmRefusedAssetPaths();
const std::vector<std::string>& EmMustBeSignedAssetPaths();

// The key in use (see kEmAssetPublicKeyVariable); null or empty clears the override.
void EmSetAssetPublicKey(const char* hexDer);
std::string EmGetAssetPublicKey();

// Whether the hexadecimal signature is a valid signature of the bytes under the hexadecimal
// public key; any decoding failure answers false.
bool EmVerifyAssetBytes(const std::string& publicKeyHex, const std::string& signatureHex,
                        const void* data, std::size_t size);

// The rules applied at the end of every open, to the path the file system finally opened. A
// refusal puts its reason in `why` (when given): a path never loaded, a file the sign list has
// no signature for, or a signature that does not match the key in use.
bool EmAssetRulesAccept(EmFile* file, const char* resolvedPath, std::string* why = nullptr);

}  // namespace Prelk::Eva
