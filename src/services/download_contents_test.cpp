// Content registries: bit layout and ranges, the start of both registries, the manifest parser
// and the content-list parser.
#include "services/download_contents.h"

#include "services/services_test_support.h"

#include <cstring>
#include <memory>

namespace Prelk::CsSys {
namespace {

class DownloadContentsTest : public Testing::ServicesFixture {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts with an empty registry
    // that has not been started.
    std::unique_ptr<DownloadContents> r_{DownloadContents::Create()};
    bool List(const char* text) { return r_->ParseContentList(text, static_cast<int32_t>(std::strlen(text))); }
    bool Manifest(ManifestRecord* m, const char* text) {
        return r_->ParseManifest(m, text, static_cast<int32_t>(std::strlen(text)));
    }
};

// The setters work before Start, which lets the test place single bits and see how the two sets
// combine.
TEST_F(DownloadContentsTest, AvailabilityNeedsBothSetsForSetZero) {
    EXPECT_EQ(r_->GetState(), kRegistryNotStarted);
    EXPECT_TRUE(r_->SetCostume(1, 5, 2, 1));
    EXPECT_EQ(r_->IsCostumeAvailable(1, 5, 2), 1);
    // The data bit alone does not satisfy set 0; the answer changes once the enabled bit joins it
    // below.
    EXPECT_EQ(r_->IsCostumeAvailable(0, 5, 2), 0);
    EXPECT_TRUE(r_->SetCostume(0, 5, 2, 1));
    EXPECT_EQ(r_->IsCostumeAvailable(0, 5, 2), 1);
    // The extra character shares costume group 7's bit.
    EXPECT_TRUE(r_->SetCharacter(1, 9, 1));
    // Both calls reach bit 317: 9 + 308 for the character, 9 + 44 * 7 for the costume.
    EXPECT_EQ(r_->IsCostumeAvailable(1, 9, 7), 1);
    // This is bit 527, the last one, so a layout reaching any further would throw here.
    EXPECT_TRUE(r_->SetColorPack(1, 43, 3, 1));
    EXPECT_EQ(r_->IsColorPackAvailable(1, 43, 3), 1);
    EXPECT_EQ(r_->IsColorPackAvailable(1, 43, 2), 0);
    // Each triple breaks exactly one bound: set above and below, fighter above and below, group
    // above and below.
    struct Bad {
        int32_t set, fighter, index;
    } bad[] = {{2, 0, 0}, {-1, 0, 0}, {0, 44, 0}, {0, -1, 0}, {0, 0, 8}, {0, 0, -1}};
    for (const Bad& b : bad) {
        EXPECT_FALSE(r_->SetCostume(b.set, b.fighter, b.index, 1));
        EXPECT_EQ(r_->IsCostumeAvailable(b.set, b.fighter, b.index), 0);
    }
    // Pack 4 is the first past the range, although 4 is a valid costume group.
    EXPECT_FALSE(r_->SetColorPack(0, 0, 4, 1));
    r_->ClearAll();
    EXPECT_EQ(r_->IsCostumeAvailable(1, 5, 2), 0);
}

TEST_F(DownloadContentsTest, StartCountsEveryPackAndTheOfflineRegistryIsReadyEmpty) {
    r_->Start();
    EXPECT_EQ(r_->GetState(), kRegistryReady);
    EXPECT_EQ(r_->IsCostumeAvailable(0, 43, 7), 1);
    EXPECT_EQ(r_->IsColorPackAvailable(0, 0, 0), 1);
    std::unique_ptr<OfflineContents_Win32> offline(OfflineContents_Win32::Create());
    EXPECT_EQ(offline->GetState(), kRegistryReady);
    // The offline registry overrides Start with an empty body; the inherited one would set every
    // bit and make the next check fail.
    offline->Start();
    EXPECT_EQ(offline->IsCostumeAvailable(1, 0, 0), 0);
}

// The expected indexes rely on the fixture's host mapping AAA to 0, BBB to 5 and ZZZ to 43.
TEST_F(DownloadContentsTest, ContentListSetsBitsByFighterCode) {
    EXPECT_TRUE(List("COS,AAA,1\r\n"));
    EXPECT_EQ(r_->IsCostumeAvailable(0, 0, 0), 1);
    // The comment and the blank line do not count as failures, and the quotes around the code are
    // separators, not part of it.
    EXPECT_TRUE(List("// comment\r\n\r\nCOLPACKDATA,\"BBB\",0\r\n"));
    EXPECT_EQ(r_->IsColorPackAvailable(1, 5, 0), 1);
    EXPECT_EQ(r_->IsColorPackAvailable(0, 5, 0), 0);
    // All cases run on the same registry, so the bits they set add up and are checked after the
    // loop.
    struct Case {
        const char* line;
        bool ok;
    } cases[] = {
        {"COS,AAA,0", false},           {"COS,XXX,1", false},         {"COS,RND,1", false},
        {"COS,AAA", false},             {"COS,AAA,9", false},         {"COLPACKDATA,AAA,4", false},
        {"COLPACKFLAG,AAA,-1", false},  {"COS,AAA,99999999999", false}, {"UNKNOWN,AAA,1", false},
        {"EXCHARADATA,ZZZ", true},      {"EXCOSDATA,BBB,8", true},    {"EXCOSFLAG_RD2,BBB,2", true},
        {"EXCOSDATA_RD2,BBB,3", true},  {"EXCOSFLAG,AAA,4", true},    {"EXCHARAFLAG,ZZZ", true},
    };
    for (const Case& c : cases) EXPECT_EQ(List(c.line), c.ok) << c.line;
    // Set 0 needs both bits, so this holds only because EXCHARADATA and EXCHARAFLAG both named
    // ZZZ.
    EXPECT_EQ(r_->IsCharacterAvailable(0, 43), 1);
    // Number 8 in the list is group 7, the highest one allowed.
    EXPECT_EQ(r_->IsCostumeAvailable(1, 5, 7), 1);
    EXPECT_EQ(r_->IsCostumeAvailable(0, 0, 3), 1);  // EXCOSFLAG with the selection flag set
    // One failing line fails the list, but every line is still handled.
    EXPECT_FALSE(List("COS,XXX,1\r\nEXCHARADATA,BBB\r\n"));
    EXPECT_EQ(r_->IsCharacterAvailable(1, 5), 1);
    // With the comment left out no line remains, and an empty list is refused.
    EXPECT_FALSE(List("// only a comment\r\n"));
    EXPECT_FALSE(r_->ParseContentList(nullptr, 0));
}

TEST_F(DownloadContentsTest, ManifestReadsItsKeysAndChecksTheVersion) {
    ManifestRecord m;
    EXPECT_TRUE(Manifest(&m, "version = 2\r\nindex = 7\r\npriority = 3\r\n"
                             "path = \"dlc\\\\a\"\r\narchive = {\"pack.eaf\"}\r\n// note\r\n"));
    EXPECT_EQ(m.version, 2);
    EXPECT_EQ(m.index, 7);
    EXPECT_EQ(m.priority, 3);
    EXPECT_EQ(m.pathCount, 1);
    // The literal stands for two backslashes, and both are kept: the parser does not process
    // escapes.
    EXPECT_STREQ(m.paths[0], "dlc\\\\a");
    EXPECT_STREQ(m.archives[0], "pack.eaf");

    ManifestRecord v6;
    EXPECT_FALSE(Manifest(&v6, "version = 6\r\nindex = 0\r\n"));
    EXPECT_EQ(v6.index, 0);
    ManifestRecord unknown;
    // The unknown key "size" ends the parse before the index line is reached.
    EXPECT_FALSE(Manifest(&unknown, "version = 1\r\nsize = 3\r\nindex = 4\r\n"));
    EXPECT_EQ(unknown.index, 0);  // refused at once
    ManifestRecord negative;
    // The line itself is accepted; the range check after the last line refuses the negative index.
    EXPECT_FALSE(Manifest(&negative, "version = 1\r\nindex = -1\r\n"));

    std::string many = "version = 1\r\n";
    // Eleven paths, p0 to p10, are one more than the record holds; p10 is dropped and p9 takes the
    // last slot.
    for (int i = 0; i < 11; ++i) many += "path = p" + std::to_string(i) + "\r\n";
    ManifestRecord full;
    EXPECT_TRUE(Manifest(&full, many.c_str()));
    EXPECT_EQ(full.pathCount, 10);
    EXPECT_STREQ(full.paths[9], "p9");
}

}  // namespace
}  // namespace Prelk::CsSys
