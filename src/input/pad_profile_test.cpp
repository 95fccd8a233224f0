/*
 * Checks how profile text becomes a list of entries, first through whole files and then on the
 * entry and list classes alone. The fixture writes INI files below a temporary documents folder,
 * Load reads them by relative path, and the tests look at the entries through GetAt. Since loads
 * add to the same PadProfile, the order of Load calls decides both the order of entries and which
 * assignment wins. The last tests cover index ranges, moving entries within the list, and the GUID
 * and trimming helpers.
 */
#include "input/pad_profile.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/temp_dir.h"

namespace Prelk::Pad {
namespace {

class PadProfileTest : public ::testing::Test {
protected:
    // Writes a profile file below the documents folder and returns its documents-relative path.
    std::string WriteProfile(const std::string& name, const std::string& text) {
        // The file goes below "Documents/" but the returned name leaves that part out, because
        // Load itself places relative paths below the documents folder.
        home_.Write("Documents/" + name, text);
        return name;
    }

    Testing::TempDir home_;
    // Declared after home_ because it takes that folder's path; members are destroyed in reverse
    // order, so it also ends before the folder does.
    Testing::ScopedHome scoped_{home_.Path()};
};

TEST_F(PadProfileTest, SectionsBecomeEntriesWithTheirAssignments) {
    PadProfile profile;
    profile.Load(
        WriteProfile("p.ini",
                     "[PAD1]\nNAME=\"Stick  \"\nID=\nA=3\nB=POV_U\nX=-RX\nY=x\nTYPE=CUSTOM\n"
                     "[PAD2]\nNAME=Pad Two\nID={00000001-0000-0000-0000-000000000000}\n"
                     "TYPE=6\nLS_UD=RZ\n"
                     "[PAD3]\nNAME=   \nA=1\n"
                     "[PAD4]\nTYPE=5\n")
            .c_str());
    // PAD3 has only blanks for a name and PAD4 has none, so neither becomes an entry in spite of
    // A=1 and TYPE=5.
    ASSERT_EQ(profile.GetCount(), 2);
    // Every section found goes to the front: the last one read comes first.
    PadProfile::IPad* two = profile.GetAt(0);
    PadProfile::IPad* stick = profile.GetAt(1);
    EXPECT_EQ(profile.GetAt(2), nullptr);
    EXPECT_EQ(profile.GetAt(-1), nullptr);

    // The quotes are not part of the value, and the two blanks inside them are trimmed off.
    EXPECT_EQ(stick->GetName(), "Stick");
    EXPECT_EQ(stick->GetId(), "");
    EXPECT_EQ(stick->GetButton(0), 2);    // "3"
    EXPECT_EQ(stick->GetButton(1), 18);   // "POV_U"
    EXPECT_EQ(stick->GetButton(2), 29);   // "-RX"
    EXPECT_EQ(stick->GetButton(3), -1);   // lower-case "x" is no value name
    EXPECT_EQ(stick->GetButton(16), -1);  // no such key
    EXPECT_EQ(stick->GetType(), 0);

    EXPECT_EQ(two->GetName(), "Pad Two");
    EXPECT_EQ(two->GetId(), "{00000001-0000-0000-0000-000000000000}");
    EXPECT_EQ(two->GetType(), -1);  // "6" is no type name
    // LS_UD is the last key, index 15, and RZ is value 25; the loop below shows that no other key
    // was set.
    EXPECT_EQ(two->GetButton(15), 25);
    for (int k = 0; k < 15; ++k) EXPECT_EQ(two->GetButton(k), -1) << k;
}

TEST_F(PadProfileTest, ALaterFileUpdatesTheSameDeviceAndKeepsOneEntry) {
    const std::string first = WriteProfile("a.ini", "[PAD1]\nNAME=Stick\nA=1\nB=2\nTYPE=3\n");
    const std::string second =
        WriteProfile("b.ini", "[PAD5]\nNAME=Stick\nB=16\n[PAD6]\nNAME=Other\n");
    PadProfile profile;
    profile.Load(first.c_str());
    // Reading the same file again finds the entry by name and id, so the count stays at 1.
    profile.Load(first.c_str());
    EXPECT_EQ(profile.GetCount(), 1);
    profile.Load(second.c_str());
    ASSERT_EQ(profile.GetCount(), 2);
    // PAD5 first moves Stick to the front, then PAD6 puts Other before it. The section number
    // plays no part in matching: Stick came from PAD1 in the first file.
    EXPECT_EQ(profile.GetAt(0)->GetName(), "Other");
    PadProfile::IPad* stick = profile.GetAt(1);
    EXPECT_EQ(stick->GetButton(0), 0);   // kept
    // The value name "16" is stored as index 15.
    EXPECT_EQ(stick->GetButton(1), 15);  // replaced by the later file
    EXPECT_EQ(stick->GetType(), 3);
}

TEST_F(PadProfileTest, TheUserFileMissingFilesAndPathsWithoutIni) {
    WriteProfile("TARSIL/KOVRAIVII/pad.ini", "[PAD8]\nNAME=Mine\n");
    WriteProfile("notes.txt", "[PAD1]\nNAME=Ignored\n");
    PadProfile profile;
    profile.Load("missing.ini");
    // This file does exist, so it is the missing ".ini" ending that keeps it from being read.
    profile.Load("notes.txt");
    EXPECT_EQ(profile.GetCount(), 0);
    // An empty path stands for kUserProfilePath, the file written first above. Its only section is
    // PAD8, the last one that is read.
    profile.Load("");
    ASSERT_EQ(profile.GetCount(), 1);
    EXPECT_EQ(profile.GetAt(0)->GetName(), "Mine");
}

TEST(PadProfileEntryTest, SettersKeepToTheirRanges) {
    PadProfile::Impl::Pad pad("P", "");
    pad.SetButton(0, 31);
    pad.SetButton(0, 32);
    pad.SetButton(16, 1);
    pad.SetButton(-1, 1);
    // The three calls before this are each out of range and must not disturb the stored 31.
    EXPECT_EQ(pad.GetButton(0), 31);
    pad.SetType(5);
    pad.SetType(6);
    // -1 is the unset state but not an accepted argument, so a type once set cannot be cleared
    // this way.
    pad.SetType(-1);
    EXPECT_EQ(pad.GetType(), 5);
    pad.SetTypeByName(nullptr);
    pad.SetButtonByName(0, nullptr);
    EXPECT_EQ(pad.GetButton(0), 31);
}

TEST(PadProfileEntryTest, FindOrAddMovesOrAddsAtEitherEnd) {
    PadProfile::Impl impl;
    auto* a = impl.FindOrAdd("A", "", 1);
    auto* b = impl.FindOrAdd("B", "", 1);
    auto* c = impl.FindOrAdd("C\t ", "", 0);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(c->GetName(), "C");
    // The order is now C, A, B: A and B were added at the back, C at the front.
    EXPECT_EQ(impl.pads.front().get(), c);
    EXPECT_EQ(impl.FindOrAdd("A", "", 0), a);
    EXPECT_EQ(impl.pads.front().get(), a);
    // The same object is returned after each move. The list goes from C, A, B to A, C, B and then
    // to C, B, A.
    EXPECT_EQ(impl.FindOrAdd("A", "", 1), a);
    EXPECT_EQ(impl.pads.back().get(), a);
    EXPECT_EQ(impl.pads.size(), 3u);
    EXPECT_NE(impl.FindOrAdd("A", "{x}", 1), a);  // another identifier is another entry
    EXPECT_EQ(impl.FindOrAdd(" \t", "", 0), nullptr);
    EXPECT_EQ(impl.FindOrAdd("D", "", 2), nullptr);
    // Three entries plus the one with id "{x}"; the two calls that returned null added nothing.
    EXPECT_EQ(impl.pads.size(), 4u);
}

TEST(GuidTextTest, FormatsFieldsInUpperCaseHex) {
    uint8_t zero[16] = {};
    EXPECT_EQ(GuidToString(zero), "{00000000-0000-0000-0000-000000000000}");
    const uint8_t guid[16] = {0x6D, 0x04, 0x16, 0xC2, 0x00, 0x00, 0x00, 0x00,
                              0x00, 0x00, 0x50, 0x49, 0x44, 0x56, 0x49, 0x44};
    // The first four bytes 6D 04 16 C2 are read lowest first and give C216046D, while the last
    // eight are printed in stored order.
    EXPECT_EQ(GuidToString(guid), "{C216046D-0000-0000-0000-504944564944}");
    // Different bytes in each field show any swap: AB CD becomes CDAB and EF 01 becomes 01EF, but
    // FA 09 stays FA09.
    const uint8_t mixed[16] = {1, 2, 3, 4, 0xAB, 0xCD, 0xEF, 0x01, 0xfa, 9, 8, 7, 6, 5, 4, 3};
    EXPECT_EQ(GuidToString(mixed), "{04030201-CDAB-01EF-FA09-080706050403}");
    EXPECT_EQ(TrimRight("a b \t\r\n"), "a b");
    EXPECT_EQ(TrimRight("   "), "");
}

}  // namespace
}  // namespace Prelk::Pad
