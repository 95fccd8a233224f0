/*
 * Tests the rules that decide whether an asset may be loaded: the path lists, the text form of the
 * sign list, the signature check, the choice of public key, and these together through
 * EmFile::Load. The plain tests call the functions directly on texts and bytes built in memory.
 * The fixture tests write real files and a sign list, trust the run's test key, and read the
 * outcome as "ok" or an error number. The sign list, the key override and the memory of refused
 * files outlive a single load, so a test that changes one must reset it before the next load
 * counts.
 */
#include "engine/em_signature.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/em_file.h"
#include "engine/em_file_test_support.h"
#include "engine/em_refused_files.h"
#include "engine/em_signature_writer.h"
#include "shim/win/message_box.h"

namespace Prelk::Eva {
namespace {

// One key pair per test run (generating one takes a moment); a second one stands for a key the
// program does not trust.
const EmAssetKeyPair& TestKey() {
    // The local static is built on the first call and shared afterwards, so signatures made
    // anywhere in the run match the same public key.
    static const EmAssetKeyPair pair = EmGenerateAssetKeyPair();
    return pair;
}
const EmAssetKeyPair& OtherKey() {
    static const EmAssetKeyPair pair = EmGenerateAssetKeyPair();
    return pair;
}

// Returns hexadecimal text, the form in which both the sign list and the detached signature file
// hold a signature.
std::string Sign(const std::string& bytes, const EmAssetKeyPair& key = TestKey()) {
    return EmSignAssetBytes(key.privateKeyHex, bytes.data(), bytes.size());
}

// The first line of a valid list without its line end; callers add "\r\n" themselves.
std::string Header() { return std::string(kEmAssetSignListPrefix) + kEmAssetSignListVersion; }

TEST(EmAssetLists, GeneratedFromTheRosterAndFolderRules) {
    // The exact sizes pin the generated lists: a change to the roster or the folder rules that
    // adds or drops a path fails here, even when the sample paths below still pass.
    EXPECT_EQ(EmMustBeSignedAssetPaths().size(), 950u);
    EXPECT_EQ(EmRefusedAssetPaths().size(), 6006u);
    const struct {
        const char* path;
        bool refused;
        bool mustBeSigned;
    } cases[] = {
        {"battle\\regulation\\v101\\BEZ\\BEZ.bac", true, false},
        {"patch_rd2\\battle\\regulation\\latest\\QOR\\QOR.bac", true, false},
        {"dlc\\04_costume\\battle\\regulation\\kv7\\ZUM\\ZUM.bcm", true, false},
        // Listed as signed, so taken off the refused list.
        {"patch\\battle\\regulation\\v101\\BEZ\\BEZ.bac", false, true},
        {"dlc\\04_rd2\\battle\\regulation\\kv7\\BEZ\\BEZ.bcm", false, true},
        {"resource\\tools\\M5\\action\\TOZ\\TOZ.bac", false, true},
        // A fighter the folder does not hold: refused there, not signed.
        {"patch\\battle\\regulation\\v101\\BIX\\BIX.bac", true, false},
        {"dlc\\04_rd2\\battle\\regulation\\kv7\\DEQ\\DEQ.bac", true, false},
        {"resource\\battle\\chara\\HOV\\HOV.bac", false, false},
        {"patch_rd2_tu1b\\battle\\regulation\\rd2_109b\\ZIK\\ZIK.bcm", false, true},
        {"stage\\s01\\stage.lua", false, false},
    };
    // Both predicates are asked for each path, since the lists must not overlap: no case expects
    // true twice, and a path with false twice is free of these rules.
    for (const auto& c : cases) {
        EXPECT_EQ(EmIsRefusedAssetPath(c.path), c.refused) << c.path;
        EXPECT_EQ(EmIsMustBeSignedAssetPath(c.path), c.mustBeSigned) << c.path;
    }
}

TEST(EmAssetLists, PathsCompareAsTheFileSystemResolvesThem) {
    // One listed file in five spellings: other letter case, forward slashes, a doubled separator
    // with a "." part, a folder undone by "..", and a leading ".\". A plain text comparison would
    // miss them and let the file escape its rule.
    const char* spellings[] = {
        "PATCH\\Battle\\Regulation\\V101\\bez\\bez.BAC",
        "patch/battle/regulation/v101/BEZ/BEZ.bac",
        "patch\\\\battle\\.\\regulation\\v101\\BEZ\\BEZ.bac",
        "patch\\battle\\x\\..\\regulation\\v101\\BEZ\\BEZ.bac",
        ".\\patch\\battle\\regulation\\v101\\BEZ\\BEZ.bac",
    };
    for (const char* path : spellings) EXPECT_TRUE(EmIsMustBeSignedAssetPath(path)) << path;
    EXPECT_TRUE(EmIsRefusedAssetPath("Patch_RD2\\battle\\regulation\\LATEST\\qor\\qor.bac"));
    EXPECT_TRUE(EmIsUserTitleSetupPath("DLC\\04_rd2\\UI\\user_title\\Setup.dat"));
}

TEST(EmAssetSignListText, ParsesRecordsAndEdgeCases) {
    std::vector<EmAssetSignRecord> records;
    // The closing line is this marker, a semicolon and the number of records, so the tests append
    // only the number and the line end.
    const std::string end = std::string(kEmAssetSignListEnd) + ";";
    EXPECT_TRUE(EmParseAssetSignList(
        Header() + "\r\na\\b.bac;1;ABCD\r\nonly;two\r\nc.bcm;2;EF01\r\n" + end + "2\r\n", &records));
    // The closing count of 2 matches the records kept, not the three lines between header and end,
    // so a skipped line must not be counted.
    ASSERT_EQ(records.size(), 2u);  // a line with fewer than three fields is skipped
    EXPECT_EQ(records[0].path, "a\\b.bac");
    EXPECT_EQ(records[0].field, "1");
    EXPECT_EQ(records[1].signature, "EF01");

    // The vector still holds two records from the call above, so finding it empty shows that a
    // parse replaces the old content instead of appending to it.
    EXPECT_TRUE(EmParseAssetSignList(Header() + "\r\n" + end + "0\r\n", &records));
    EXPECT_TRUE(records.empty());

    std::string otherVersion = Header();
    // Swaps the last character for a different one whatever the version ends in: '1' becomes '2',
    // anything else becomes '1'. The length stays the same, so only the version text can cause the
    // refusal.
    otherVersion.back() = otherVersion.back() == '1' ? '2' : '1';
    EXPECT_FALSE(EmParseAssetSignList(otherVersion + "\r\n" + end + "0\r\n", &records));
    EXPECT_FALSE(EmParseAssetSignList(Header().substr(0, 55), &records));
    EXPECT_FALSE(EmParseAssetSignList("", &records));

    // What the writer formats must parse back unchanged, which ties the two halves of the format
    // together.
    const std::vector<EmAssetSignRecord> written = {{"x\\y.bac", "0", "AB"}};
    EXPECT_TRUE(EmParseAssetSignList(EmFormatAssetSignList(written), &records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].path, "x\\y.bac");
}

// A list cut short anywhere, at a line end or inside a line, is refused as a whole: none of
// its records is read, so no file is judged by what happens to remain.
TEST(EmAssetSignListText, AListCutShortIsRefusedAsAWhole) {
    const std::vector<EmAssetSignRecord> written = {
        {"a\\A.bac", "0", "AB12"}, {"b\\B.bac", "0", "CD34"}, {"c\\C.bac", "0", "EF56"}};
    const std::string whole = EmFormatAssetSignList(written);
    std::vector<EmAssetSignRecord> records;
    ASSERT_TRUE(EmParseAssetSignList(whole, &records));
    ASSERT_EQ(records.size(), 3u);
    // Tries every proper prefix, from the empty text to the one lacking only the last character.
    // The vector holds three records when the loop starts, so the first pass also shows that a
    // failed parse empties it.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        EXPECT_FALSE(EmParseAssetSignList(whole.substr(0, cut), &records)) << "cut at " << cut;
        EXPECT_TRUE(records.empty()) << "cut at " << cut;
    }
    const std::string end = std::string(kEmAssetSignListEnd) + ";";
    // Each text is whole up to its closing line and spoils one thing there. The count "01" equals
    // the single record as a number but is refused all the same, so the count must be compared in
    // its written form.
    const std::pair<std::string, const char*> spoiled[] = {
        {whole + "d\\D.bac;0;AB\r\n", "a record after the closing line"},
        {whole + "\r\n", "an empty line after the closing line"},
        {Header() + "\r\na;0;AB\r\n" + end + "2\r\n", "a count above the records"},
        {Header() + "\r\na;0;AB\r\n" + end + "0\r\n", "a count below the records"},
        {Header() + "\r\na;0;AB\r\n" + end + "01\r\n", "a count not in its plain form"},
    };
    for (const auto& [text, what] : spoiled) {
        EXPECT_FALSE(EmParseAssetSignList(text, &records)) << what;
    }
}

TEST(EmAssetVerify, AcceptsOnlyTheSignedBytesUnderTheTrustedKey) {
    const std::string bytes = "action data";
    const std::string signature = Sign(bytes);
    EXPECT_TRUE(EmVerifyAssetBytes(TestKey().publicKeyHex, signature, bytes.data(), bytes.size()));
    // The changed text has the same 11 bytes of length and differs only in its last letter, so the
    // content and not the size makes the check fail.
    EXPECT_FALSE(EmVerifyAssetBytes(TestKey().publicKeyHex, signature, "action datA", 11));
    EXPECT_FALSE(EmVerifyAssetBytes(OtherKey().publicKeyHex, signature, bytes.data(), bytes.size()));
    // A signature of the wrong length and a key that does not decode must give false; an exception
    // leaving the function would fail the test.
    EXPECT_FALSE(EmVerifyAssetBytes(TestKey().publicKeyHex, "ABCD", bytes.data(), bytes.size()));
    EXPECT_FALSE(EmVerifyAssetBytes("not a key", signature, bytes.data(), bytes.size()));
}

TEST(EmAssetKeySetting, OverrideThenEnvironmentThenBuiltIn) {
    // Both outer sources are emptied first, because a variable set in the caller's shell or an
    // override from an earlier test would hide the built-in key.
    unsetenv(kEmAssetPublicKeyVariable);
    EmSetAssetPublicKey(nullptr);
    EXPECT_EQ(EmGetAssetPublicKey(), kEmBuiltInAssetPublicKey);
    EXPECT_EQ(std::string(kEmBuiltInAssetPublicKey).size(), 584u);
    // Each step adds a stronger source without removing the weaker one: the variable beats the
    // built-in key, then the override beats the variable that is still set.
    setenv(kEmAssetPublicKeyVariable, "ABCDEF", 1);
    EXPECT_EQ(EmGetAssetPublicKey(), "ABCDEF");
    EmSetAssetPublicKey("123456");
    EXPECT_EQ(EmGetAssetPublicKey(), "123456");
    // Removes the override and the variable again so that later tests do not inherit a key that
    // verifies nothing.
    EmSetAssetPublicKey(nullptr);
    unsetenv(kEmAssetPublicKeyVariable);
}

// Gives each test a file area, the test key as the trusted key and one EmFile that is used for
// repeated loads.
class EmAssetRulesTest : public Testing::FileFixture {
protected:
    void SetUp() override {
        // The base fixture goes first here and last in TearDown, so the file object lives entirely
        // inside the base's set-up.
        FileFixture::SetUp();
        EmSetAssetPublicKey(TestKey().publicKeyHex.c_str());
        file_ = EmFile::Create(nullptr, -1);
    }
    void TearDown() override {
        file_->Release();
        FileFixture::TearDown();
    }

    // Writes the sign list file and lets the next open read it.
    void WriteSignList(const std::vector<EmAssetSignRecord>& records) {
        Write(kEmAssetSignListName, EmFormatAssetSignList(records));
        EmAssetSignList::ResetForTesting();
    }

    // "ok" or the error of the load.
    std::string Load(const std::string& path) {
        // Folding result and error into one text lets a single comparison check both, and a
        // failure prints the actual code, such as "-6" where "ok" was expected.
        if (file_->Load(path.c_str(), 0, nullptr, 0)) return "ok";
        return std::to_string(file_->GetError());
    }

    // Asset paths use backslashes, but the test writes its files with forward slashes: "a\b.bac"
    // becomes "a/b.bac".
    static std::string Host(std::string path) {
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }

    // Made in SetUp and given back through Release in TearDown; tests must not release it
    // themselves.
    EmFile* file_ = nullptr;
};

TEST_F(EmAssetRulesTest, MustBeSignedFilesLoadOnlyWithAValidRecord) {
    const std::string signedPath = "patch\\battle\\regulation\\v101\\BEZ\\BEZ.bac";
    const std::string twoRecords = "patch\\battle\\regulation\\v101\\KOJ\\KOJ.bac";
    const std::string badRecord = "patch\\battle\\regulation\\v101\\MIK\\MIK.bac";
    const std::string noRecord = "patch\\battle\\regulation\\v101\\ROV\\ROV.bac";
    const std::string refused = "patch_rd2\\battle\\regulation\\latest\\QOR\\QOR.bac";
    // All five files exist on disk. A missing file also gives -6, so without them the refusals
    // below would prove nothing.
    for (const std::string& p : {signedPath, twoRecords, badRecord, noRecord, refused})
        Write(Host(p), "bytes of " + p);
    // The records cover a good signature, a good one followed by a bad one for the same path, one
    // from the other key, and a valid one for a refused path. The path in noRecord is left out on
    // purpose.
    WriteSignList({
        {signedPath, "0", Sign("bytes of " + signedPath)},
        {twoRecords, "0", Sign("bytes of " + twoRecords)},
        {twoRecords, "0", Sign("something else")},  // the last matching record decides
        {badRecord, "0", Sign("bytes of " + badRecord, OtherKey())},
        {refused, "0", Sign("bytes of " + refused)},  // refused paths never load
    });

    EXPECT_EQ(Load(signedPath), "ok");
    // Checks the bytes as well as the result, so a load that succeeds with wrong or shortened
    // content is caught.
    EXPECT_EQ(std::string(static_cast<const char*>(file_->GetData()), file_->GetSize()),
              "bytes of " + signedPath);
    EXPECT_EQ(Load(twoRecords), "-6");
    EXPECT_EQ(Load(badRecord), "-6");
    EXPECT_EQ(Load(noRecord), "-6");
    EXPECT_EQ(Load(refused), "-6");
    // The same object held a loaded file earlier, so a size of -1 shows that a refused load does
    // not leave the former content behind.
    EXPECT_EQ(file_->GetSize(), -1);
    // Another spelling of a listed path reaches the same file and the same rules.
    EXPECT_EQ(Load("PATCH\\battle\\regulation\\v101\\rov\\..\\ROV\\ROV.BAC"), "-6");
    EXPECT_EQ(Load("Patch_Rd2/battle/regulation/latest/QOR/QOR.bac"), "-6");
    EXPECT_EQ(Load("patch/battle/regulation/v101/bez/bez.bac"), "ok");
    // A file that is on neither list loads unchecked.
    Write("battle/regulation/rd2_110/BEZ/BEZ.bac", "free");
    EXPECT_EQ(Load("battle\\regulation\\rd2_110\\BEZ\\BEZ.bac"), "ok");
}

// A refusal by the rules says why, once per path, on the standard error: the error code of the
// read (-6) is also that of a missing file.
TEST_F(EmAssetRulesTest, ARefusalSaysWhyOncePerPath) {
    const std::string signedPath = "patch\\battle\\regulation\\v101\\BEZ\\BEZ.bac";
    const std::string badRecord = "patch\\battle\\regulation\\v101\\MIK\\MIK.bac";
    const std::string noRecord = "patch\\battle\\regulation\\v101\\ROV\\ROV.bac";
    const std::string refused = "patch_rd2\\battle\\regulation\\latest\\QOR\\QOR.bac";
    for (const std::string& p : {signedPath, badRecord, noRecord, refused})
        Write(Host(p), "bytes of " + p);
    WriteSignList({
        {signedPath, "0", Sign("bytes of " + signedPath)},
        {badRecord, "0", Sign("bytes of " + badRecord, OtherKey())},
        {refused, "0", Sign("bytes of " + refused)},
    });
    // Two different causes share this text: a record made with another key, and a good record
    // checked while another key is in use. The check cannot tell them apart, so the message points
    // to the key setting.
    const std::string mismatch =
        "its signature does not match the asset public key (PRELK_ASSET_PUBLIC_KEY names the key "
        "the data was signed with)";
    struct Case {
        std::string path;
        std::string key;  // the key in use
        std::string why;
    } const cases[] = {
        {badRecord, TestKey().publicKeyHex, mismatch},
        // The data is signed, but another key is in use (no key set: the built-in one).
        {signedPath, kEmBuiltInAssetPublicKey, mismatch},
        {noRecord, TestKey().publicKeyHex, "the asset sign list holds no signature for it"},
        {refused, TestKey().publicKeyHex, "this path is never loaded"},
    };
    // Each case starts with no remembered refusals and its own key, set before the capture begins,
    // so the captured text belongs to this case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EmForgetRefusedFiles();
        EmSetAssetPublicKey(c.key.c_str());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Load(c.path), "-6");
        // The second load must fail like the first but stay silent; the comparison below expects
        // exactly one line for both.
        EXPECT_EQ(Load(c.path), "-6");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "file refused: " + c.path + ": " + c.why + "\n");
    }
    EmSetAssetPublicKey(TestKey().publicKeyHex.c_str());
    // Forgets the refusals made here, so a later test in the same process can see its own message
    // for these paths.
    EmForgetRefusedFiles();
}

// An empty list is valid and differs from a missing or damaged one: it loads, holds no records,
// and so leaves a must-be-signed file without the signature it needs, although that file exists.
TEST_F(EmAssetRulesTest, AnEmptySignListRefusesEverySignedFile) {
    const std::string signedPath = "dlc\\04_rd2\\battle\\regulation\\rd2\\ZUM\\ZUM.bcm";
    Write(Host(signedPath), "commands");
    Write(kEmAssetSignListName, EmFormatAssetSignList({}));
    EmAssetSignList::ResetForTesting();
    EXPECT_EQ(Load(signedPath), "-6");
    EXPECT_TRUE(EmAssetSignList::IsLoaded());
    EXPECT_TRUE(EmAssetSignList::Records().empty());
}

TEST_F(EmAssetRulesTest, UserTitleSetupNeedsItsDetachedSignature) {
    const std::string setup = std::string(kEmUserTitleFolder) + kEmUserTitleSetupName;
    const std::string signature = std::string(kEmUserTitleFolder) + kEmUserTitleSignatureName;
    // The list is empty, so the success below can only come from the separate signature file
    // beside the setup file.
    WriteSignList({});
    Write(Host(setup), "titles");
    EXPECT_EQ(Load(setup), "-6");  // no signature file
    // The line end after the signature must be tolerated, as a text file usually ends with one.
    Write(Host(signature), Sign("titles") + "\r\n");
    EXPECT_EQ(Load(setup), "ok");
    // The setup file is unchanged and was accepted a moment ago; the new result shows that the
    // signature file is read again for each load.
    Write(Host(signature), Sign("titles", OtherKey()));
    EXPECT_EQ(Load(setup), "-6");
}

using EmAssetSignListDeathTest = EmAssetRulesTest;

// GoogleTest runs suites whose names end in DeathTest before the others. In the threadsafe style
// each EXPECT_EXIT starts the test program anew and runs this test up to that statement, so the
// exit happens in the child and the parent goes on.
TEST_F(EmAssetSignListDeathTest, ABadSignListEndsTheProgramWithItsMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // This path is on neither list, so the exit shows that a bad sign list stops even the loading
    // of a file that needs no signature.
    Write("any.bin", "x");
    Write(kEmAssetSignListName, "Asset sign list version: 0000000000000000000000000000000\r\n");
    EmAssetSignList::ResetForTesting();
    EXPECT_EXIT(Load("any.bin"), ::testing::ExitedWithCode(kEmAssetSignListExitCode),
                "Asset signed with incompatible key");
    // A missing list must end the program in the same way as a damaged one.
    std::remove(kEmAssetSignListName);
    EXPECT_EXIT(Load("any.bin"), ::testing::ExitedWithCode(kEmAssetSignListExitCode),
                "Asset signed with incompatible key");
    // A good list cut short, even right after one of its line ends.
    const std::string whole =
        EmFormatAssetSignList({{"a\\A.bac", "0", "AB12"}, {"b\\B.bac", "0", "CD34"}});
    // Keeps the header and the whole first record with its line end; only the second record and
    // the closing line are gone.
    Write(kEmAssetSignListName, whole.substr(0, whole.find("b\\B.bac")));
    EXPECT_EXIT(Load("any.bin"), ::testing::ExitedWithCode(kEmAssetSignListExitCode),
                "Asset signed with incompatible key");
}

}  // namespace
}  // namespace Prelk::Eva
