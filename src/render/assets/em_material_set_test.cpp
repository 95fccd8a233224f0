// Material sets: both header forms, the checks that refuse a malformed library, the "White"
// fallback, writing and reading back, variants, order keys, the table limits, override records,
// the developer reload and the default set.
#include "render/assets/em_material_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "render/assets/em_binder_pool.h"
#include "render/assets/em_material_test_support.h"
#include "engine/em_file_helpers.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Eva {
namespace {

using Testing::kProgramDif;
using Testing::kProgramMixed;
using Testing::kProgramPlain;
using Testing::kProgramShadow;
using Testing::kProgramWhite;

// Overwrites four bytes in place and does not grow the string, so at + 4 must lie within it.
void Put32(std::string* s, std::size_t at, uint32_t v) {
    std::memcpy(s->data() + at, &v, 4);
}
void Put16(std::string* s, std::size_t at, uint16_t v) {
    std::memcpy(s->data() + at, &v, 2);
}

// The same library with the 12-byte header: the table follows the header directly.
std::string ShortHeader(const std::string& library) {
    // Drops bytes 12 to 15, the table offset of the long form. The record offsets need no change
    // because they count from the table, not from the start of the library.
    std::string out = library.substr(0, 12);
    Put16(&out, 6, 12);
    return out + library.substr(16);
}

int32_t IntParameter(const EmMaterial* m, const char* name) {
    // A value no test expects, so a read that writes nothing shows up as a mismatch.
    int32_t v = -12345;
    m->GetParams().GetParameter(EmShaderConstants::FindParameter(name), &v, kEmValueInteger);
    return v;
}

// The tests rely on the base fixture for the view, the Library builder and a shader table that has
// the five programs named above.
class MaterialSetTest : public Testing::MaterialTest {
protected:
    // Body becomes slot 0 and Hair slot 1. 0x180 does not fit a byte, and -0.25 is a fraction that
    // is read back as an integer, so both show how values are converted.
    std::string TwoMaterials() {
        return Library({{"material", "Body", "Dif"},
                        {"material_param", "MatDifR", "50"},
                        {"material_flag", "AlphaTest", "0x180"},
                        {"material", "Hair", "Mixed"},
                        {"material_flag", "AlphaBlend"},
                        {"material_flag", "AlphaBlendType", "1"},
                        {"material_param", "RimCoeff", "-0.25"}});
    }
};

TEST_F(MaterialSetTest, BothHeaderFormsGiveTheSameMaterials) {
    const std::string longForm = TwoMaterials();
    const std::string shortForm = ShortHeader(longForm);
    // Both strings are declared outside the loop because a set uses its bytes in place; they must
    // outlive the set made in each turn.
    for (const std::string* bytes : {&longForm, &shortForm}) {
        std::unique_ptr<EmMaterialSet> set(EmMaterialSet::Load(bytes->data(), bytes->size()));
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->GetMaterialCount(), 2u);
        EXPECT_EQ(set->FindMaterial("hair"), 1);  // letter case ignored
        EXPECT_EQ(set->FindMaterial("Tail"), -1);
        const EmMaterial* body = set->GetMaterial(0);
        EXPECT_EQ(body->GetProgramIndex(), kProgramDif);
        EXPECT_EQ(IntParameter(body, "MatDifR"), 50);
        EXPECT_TRUE(body->flags.Has(EmMaterialFlags::kAlphaTest));
        EXPECT_EQ(body->flags.alphaTestRef, 0x80);  // the low byte
        const EmMaterial* hair = set->GetMaterial(1);
        EXPECT_EQ(hair->flags.flags, EmMaterialFlags::kAlphaBlend);
        EXPECT_EQ(hair->flags.alphaBlendType, 1);
        // The fraction -0.25 reads as -25 when asked for as an integer.
        EXPECT_EQ(IntParameter(hair, "RimCoeff"), -25);
        EXPECT_NE(set->GetHandle(), kEmInvalidHandle);
        // The top eight bits of a handle name the table it came from, so set and material handles
        // can be told apart.
        EXPECT_EQ(set->GetHandle() >> 24, kEmMaterialSetTableIdentity);
        EXPECT_EQ(body->GetHandle() >> 24, kEmMaterialTableIdentity);
    }
}

// Each case spoils one field of a good library so that a different check has to catch it. The set
// is filled before each try, which shows that a refusal also removes the earlier content.
TEST_F(MaterialSetTest, AMalformedLibraryIsRefusedWhole) {
    const std::string good = TwoMaterials();
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    {
        std::string b = good;
        // A nonzero word at 8 is refused only in the 16-byte form, where the table offset follows
        // it.
        Put32(&b, 8, 1);
        cases.push_back({"word at 8 of a 16-byte header", b});
    }
    {
        std::string b = good;
        // The table would start exactly at the end, leaving 0 bytes where the count word needs 4.
        Put32(&b, 12, static_cast<uint32_t>(good.size()));
        cases.push_back({"table past the end", b});
    }
    {
        std::string b = good;
        // The count sits at the start of the table. 500 offsets need 2000 bytes after the count
        // word, more than there are.
        Put16(&b, 16, 500);
        cases.push_back({"more offsets than bytes", b});
    }
    {
        std::string b = good;
        // 16 + 8 is the second record's offset: table at 16, count word of 4, one offset of 4.
        // Offsets count from the table, so the record would start 16 bytes past the end.
        Put32(&b, 16 + 8, static_cast<uint32_t>(good.size()));
        cases.push_back({"record past the end", b});
    }
    {
        std::string b = good;
        // The first record lies at 16 + 12, behind the count word and two offsets, and its
        // parameter count is at 64 within it. Forty parameters run beyond the data.
        Put16(&b, 16 + 12 + 64, 40);
        cases.push_back({"parameters past the end", b});
    }
    // The missing byte belongs to the last record, whose content then no longer fits although
    // header, table and offsets are intact.
    cases.push_back({"cut short", good.substr(0, good.size() - 1)});
    // Ten bytes are fewer than the shortest header, so this fails before any field is read.
    cases.push_back({"header only", good.substr(0, 10)});
    for (const Case& c : cases) {
        std::unique_ptr<EmMaterialSet> set(EmMaterialSet::Create());
        // Makes the set non-empty first; otherwise the count of 0 and the invalid handle below
        // would prove nothing.
        ASSERT_EQ(set->Parse(good.data(), good.size()), 0);
        EXPECT_FALSE(EmMaterialSet::Check(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(set->Parse(c.bytes.data(), c.bytes.size()), -1) << c.what;
        EXPECT_EQ(set->GetMaterialCount(), 0u) << c.what;
        EXPECT_EQ(set->GetHandle(), kEmInvalidHandle) << c.what;
        EXPECT_EQ(EmMaterialSet::Load(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
    }
    std::unique_ptr<EmMaterialSet> empty(EmMaterialSet::Create());
    // Null data means an empty set and gives 0, not the -1 of a malformed library.
    EXPECT_EQ(empty->Parse(nullptr, 0), 0);
}

// The fallback keeps the record's name and replaces only the program. Flags and parameters of the
// record are left out, since they were meant for the program that is absent.
TEST_F(MaterialSetTest, AnUnknownProgramDrawsWhiteWithoutTheRecordsParameters) {
    const std::string bytes = Library({{"material", "Ghost", "Missing"},
                                       {"material_param", "MatDifR", "10"},
                                       {"material_flag", "AlphaBlend"}});
    std::unique_ptr<EmMaterialSet> set(EmMaterialSet::Load(bytes.data(), bytes.size()));
    ASSERT_NE(set, nullptr);
    const EmMaterial* ghost = set->GetMaterial(0);
    EXPECT_STREQ(ghost->GetName(), "Ghost");
    EXPECT_STREQ(ghost->GetProgramName(), "White");
    EXPECT_EQ(ghost->GetProgramIndex(), kProgramWhite);
    EXPECT_EQ(ghost->flags.flags, 0);
    // No binder was made, which shows that MatDifR was not applied, rather than applied with some
    // other value.
    EXPECT_EQ(ghost->GetParams().CountBinders(), 0);

    // Without "White" either: the set's result is the lookup's error and Load gives nothing.
    EmShaderTable::GetInstance()->Clear();
    // Parse is called directly because Load would delete the set on an error, and the slot left
    // behind is to be looked at.
    std::unique_ptr<EmMaterialSet> kept(EmMaterialSet::Create());
    EXPECT_EQ(kept->Parse(bytes.data(), bytes.size()), -2);
    // The slot exists even though both lookups failed; its material simply has no program.
    EXPECT_EQ(kept->GetMaterial(0)->GetProgramIndex(), -1);
    EXPECT_EQ(EmMaterialSet::Load(bytes.data(), bytes.size()), nullptr);
}

// Covers three programs, plain flags, flags with values, and integer and fractional parameters.
// The two sets are compared with each other, then a few values with the source lines, in case both
// sets were wrong alike.
TEST_F(MaterialSetTest, WriteThenParseGivesTheSameSet) {
    const std::string bytes =
        Library({{"material", "Skin", "Mixed"},
                 {"material_param", "MatDifG", "30"},
                 {"material_param", "RimPower", "2.5"},
                 {"material_flag", "BackFace"},
                 {"material_flag", "TwoSidedRender"},
                 {"material_flag", "AlphaTest", "77"},
                 {"material_flag", "AlphaBlend"},
                 {"material_flag", "AlphaBlendType", "2"},
                 {"material_flag", "Glare"},
                 {"material_flag", "TextureFilter1", "3"},
                 {"material_flag", "AnimationChannel", "0x10003"},
                 {"material", "Cloth", "Plain"},
                 {"material_flag", "ZWriteMask"},
                 {"material_flag", "AlphaSortMask"},
                 {"material", "Edge", "Shadow"},
                 {"material_param", "MatDifB", "5"}});
    std::unique_ptr<EmMaterialSet> first(EmMaterialSet::Load(bytes.data(), bytes.size()));
    ASSERT_NE(first, nullptr);
    const std::string written = first->Write();
    EXPECT_EQ(written.substr(0, 4), "#EMM");
    // The low byte of the header length: Write uses the 16-byte form.
    EXPECT_EQ(written[6], 16);
    std::unique_ptr<EmMaterialSet> second(EmMaterialSet::Load(written.data(), written.size()));
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->GetMaterialCount(), first->GetMaterialCount());
    for (int32_t m = 0; m < 3; ++m) {
        const EmMaterial* a = first->GetMaterial(m);
        const EmMaterial* b = second->GetMaterial(m);
        EXPECT_STREQ(a->GetName(), b->GetName());
        EXPECT_EQ(a->GetProgramIndex(), b->GetProgramIndex());
        // Compares the flag values as raw bytes, so a flag added to the struct later is covered
        // without a change here.
        EXPECT_EQ(std::memcmp(&a->flags, &b->flags, sizeof a->flags), 0) << m;
        for (int32_t p = 0; p < kEmParameterCount; ++p) {
            // Both start at 0, so a parameter absent from both materials compares equal; the
            // return values must agree as well.
            float fa = 0, fb = 0;
            EXPECT_EQ(a->GetParams().GetParameter(p, &fa, kEmValueFloat),
                      b->GetParams().GetParameter(p, &fb, kEmValueFloat));
            EXPECT_EQ(fa, fb) << m << " " << p;
        }
    }
    EXPECT_EQ(IntParameter(second->GetMaterial(0), "MatDifG"), 30);
    EXPECT_EQ(IntParameter(second->GetMaterial(2), "MatDifB"), 5);
    // Writing the set that was read back gives the same bytes, so nothing drifts over repeated
    // saves.
    EXPECT_EQ(second->Write(), written);
}

TEST_F(MaterialSetTest, VariantsAreMadeOncePerProgram) {
    const std::string bytes = TwoMaterials();
    std::unique_ptr<EmMaterialSet> set(EmMaterialSet::Load(bytes.data(), bytes.size()));
    ASSERT_NE(set, nullptr);
    // This pointer may be kept through the test because SelectVariant adds variants within a slot
    // but never adds slots.
    const EmMaterialSlot* slot = set->GetSlot(0);
    EXPECT_EQ(set->SelectVariant(0, kProgramShadow), 0);
    EXPECT_EQ(slot->GetVariantCount(), 2);
    EXPECT_EQ(set->GetMaterial(0)->GetProgramIndex(), kProgramShadow);
    EXPECT_STREQ(set->GetMaterial(0)->GetName(), "Body");
    // The new variant takes over the slot's material index along with its name.
    EXPECT_EQ(set->GetMaterial(0)->GetIndex(), 0);
    // A second request for the same program finds the existing variant, so the count stays at 2.
    EXPECT_EQ(set->SelectVariant(0, kProgramShadow), 0);
    EXPECT_EQ(set->SelectVariant(0, kProgramDif), 0);  // back to the parsed one
    EXPECT_EQ(slot->GetVariantCount(), 2);
    EXPECT_EQ(set->GetMaterial(0), slot->GetVariant(0));
    EXPECT_NE(set->SelectVariant(0, 99), 0);  // no such program: the current one stays
    EXPECT_EQ(set->GetMaterial(0), slot->GetVariant(0));
    EXPECT_EQ(slot->GetVariantCount(), 2);
    // There are two slots, so slot 7 is outside the set and gives -1 before any program is looked
    // at.
    EXPECT_EQ(set->SelectVariant(7, kProgramPlain), -1);

    // A copy by name goes to the slot's variant for the copied material's program.
    std::unique_ptr<EmMaterialSet> other(EmMaterialSet::Load(bytes.data(), bytes.size()));
    const int32_t v = 77;
    // Parameter 0 is the one read back as MatDifR below. The change is made in another set, so
    // only the name links the two materials.
    other->GetMaterial(0)->GetParams().SetParameter(0, &v, kEmValueInteger);
    other->GetMaterial(0)->flags.SetBlur(1);
    // The slot is already on the Dif variant here, so the copy goes into the existing variant 0.
    // The blur flag travels with the parameters.
    set->CopyParametersByName(*other->GetMaterial(0));
    EXPECT_EQ(set->GetMaterial(0)->GetProgramIndex(), kProgramDif);
    EXPECT_EQ(IntParameter(set->GetMaterial(0), "MatDifR"), 77);
    EXPECT_TRUE(set->GetMaterial(0)->flags.Has(EmMaterialFlags::kBlur));
}

TEST_F(MaterialSetTest, OrderKeysPackProgramSlotAndSetHandle) {
    const std::string bytes = TwoMaterials();
    std::unique_ptr<EmMaterialSet> set(EmMaterialSet::Load(bytes.data(), bytes.size()));
    // Only the low 7 bits of the handle enter the key; its table identity in the top byte does
    // not.
    const uint32_t h = set->GetHandle() & 0x7F;
    EXPECT_EQ(set->MakeOrderKey(1), kProgramMixed | 1u << 6 | h << 13);
    // A slot outside the set has key 0.
    EXPECT_EQ(set->MakeOrderKey(5), 0u);

    // Program 63, slot 127 and a set handle ending in 127 would give 0xFFFFF: that is 0.
    EmShaderTable* programs = EmShaderTable::GetInstance();
    // Fills the table up to 64 programs so that index 63, the highest the 6-bit field can hold,
    // exists.
    while (programs->GetProgramCount() < 64)
        ASSERT_EQ(programs->AddProgram(("P" + std::to_string(programs->GetProgramCount()) +
                                        " V_VS P_PS")
                                           .c_str()),
                  0);
    std::vector<std::vector<std::string>> lines;
    // 128 materials make slot 127, which fills the 7-bit slot field.
    for (int32_t i = 0; i < 128; ++i) lines.push_back({"material", "M" + std::to_string(i), "Plain"});
    const std::string many = Library(lines);
    std::vector<std::unique_ptr<EmMaterialSet>> sets;
    EmMaterialSet* last = nullptr;
    // Loads sets until one has a handle ending in 127. All of them are kept alive, as a freed
    // handle could be given out again and the search might not advance.
    for (int32_t i = 0; i < 128 && (last == nullptr || (last->GetHandle() & 0x7F) != 0x7F); ++i) {
        sets.emplace_back(EmMaterialSet::Load(many.data(), many.size()));
        last = sets.back().get();
    }
    ASSERT_EQ(last->GetHandle() & 0x7F, 0x7Fu);
    ASSERT_EQ(last->SelectVariant(127, 63), 0);
    // 63 + 127 x 64 + 127 x 8192 = 1048575, which is 0xFFFFF and therefore turned into 0.
    EXPECT_EQ(last->MakeOrderKey(127), 0u);
    // The neighbouring slot still has its parsed program, so its key is not the excluded value and
    // stays as packed.
    EXPECT_EQ(last->MakeOrderKey(126),
              static_cast<uint32_t>(kProgramPlain) | 126u << 6 | 0x7Fu << 13);
}

// Running out of table entries is not an error: materials and sets past the limit are still made
// and only lack a handle. The material table is filled first, then the table of sets.
TEST_F(MaterialSetTest, FullTablesGiveNoHandleInsteadOfAWritePastThem) {
    std::unique_ptr<EmMaterialSet> set(EmMaterialSet::Create());
    const uint32_t room =
        EmMaterialTable::GetCapacity() - EmGetMaterialTable()->GetUsedCount();
    // The same name can be added again and again, since AddMaterial does not look for duplicates.
    for (uint32_t i = 0; i < room; ++i) ASSERT_EQ(set->AddMaterial("M", "Plain"), 0);
    EXPECT_NE(set->GetMaterial(static_cast<int32_t>(room) - 1)->GetHandle(), kEmInvalidHandle);
    // One more than the table holds: the call still gives 0, and only the handle is invalid.
    EXPECT_EQ(set->AddMaterial("Over", "Plain"), 0);
    EXPECT_EQ(set->GetMaterial(static_cast<int32_t>(room))->GetHandle(), kEmInvalidHandle);
    // Deleting the set must give back every material handle, or the table would still be full for
    // the sets loaded next.
    set.reset();
    EXPECT_LT(EmGetMaterialTable()->GetUsedCount(), 8u);

    const std::string bytes = Library({{"material", "A", "Plain"}});
    std::vector<std::unique_ptr<EmMaterialSet>> sets;
    // Ends only if each Load takes an entry, which the sets kept in the vector hold until the test
    // is over.
    while (EmGetMaterialSetTable()->GetUsedCount() < EmMaterialSetTable::GetCapacity())
        sets.emplace_back(EmMaterialSet::Load(bytes.data(), bytes.size()));
    std::unique_ptr<EmMaterialSet> over(EmMaterialSet::Load(bytes.data(), bytes.size()));
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->GetHandle(), kEmInvalidHandle);
    // The low 7 bits of the invalid handle are all set, so the key carries 127 in the handle
    // field; slot 0 adds nothing.
    EXPECT_EQ(over->MakeOrderKey(0), static_cast<uint32_t>(kProgramPlain) | 0x7Fu << 13);
}

TEST_F(MaterialSetTest, OverrideRecordsComeFromMaterialAnimationsOnly) {
    const std::string bytes = TwoMaterials();
    std::unique_ptr<EmMaterialSet> set(EmMaterialSet::Load(bytes.data(), bytes.size()));
    // Two zeroed records; only the second gets a mask, so slot 0 stays without overrides for the
    // last check.
    std::vector<uint8_t> output(2 * kEmMaterialOverrideSize, 0);
    const uint32_t mask = 0x21;  // value 0 and value 5
    std::memcpy(output.data() + kEmMaterialOverrideSize, &mask, 4);
    const float v0[4] = {0.1f, 0.2f, 0.3f, 0.4f}, v5[4] = {5, 6, 7, 8};
    std::memcpy(output.data() + kEmMaterialOverrideSize + 16, v0, 16);
    // Values start at byte 16 of the record and take 16 bytes each, so value 5 is at 16 + 5 x 16 =
    // 96.
    std::memcpy(output.data() + kEmMaterialOverrideSize + 16 + 5 * 16, v5, 16);
    // Kind 1 is not a material animation: the call gives 0 and copies nothing.
    EXPECT_EQ(set->SetOverrideRecords(1, output.data(), output.size()), 0);
    EXPECT_EQ(set->SetOverrideRecords(3, output.data(), output.size()), 1);
    EmShaderGlobals* sg = View()->GetShaderGlobals();
    set->LoadOverrideRecord(View(), 1);
    EXPECT_EQ(sg->materialColors[0].y, 0.2f);
    EXPECT_EQ(sg->materialColors[1].x, 1.0f);  // not overridden: ones
    EXPECT_EQ(sg->materialColors[5].w, 8.0f);
    EXPECT_EQ(sg->materialColors[4].x, 0.0f);  // not overridden: zeros
    // A marker that a load of any real slot would overwrite. It survives the load of slot 2, which
    // lies beyond the two materials.
    sg->materialColors[0].x = 9.0f;
    set->LoadOverrideRecord(View(), 2);  // beyond the set: nothing
    EXPECT_EQ(sg->materialColors[0].x, 9.0f);
    // Record 0 has an empty mask, yet the marker is replaced by 1. A load sets all eight colours,
    // so nothing of the slot drawn before carries over.
    set->LoadOverrideRecord(View(), 0);
    EXPECT_EQ(sg->materialColors[0].x, 1.0f);
}

// The edited library has one record that applies and two that must be skipped: Nobody has no slot,
// and Hair asks for a program the table lacks. BODY matches Body because letter case is ignored.
TEST_F(MaterialSetTest, ReloadRefreshesMatchingVariantsOnly) {
    const std::string bytes = TwoMaterials();
    std::unique_ptr<EmMaterialSet> set(EmMaterialSet::Load(bytes.data(), bytes.size()));
    const std::string edited = Library({{"material", "BODY", "Shadow"},
                                        {"material_flag", "ZWriteMask"},
                                        {"material_param", "MatDifR", "20"},
                                        {"material", "Nobody", "Dif"},
                                        {"material_flag", "Blur"},
                                        {"material", "Hair", "Missing"},
                                        {"material_flag", "Blur"}});
    ::Prelk::Testing::TempDir dir;
    const std::string path = (dir.Path() / "edited.emm").string();
    ASSERT_TRUE(EmWriteWholeFile(edited.data(), static_cast<uint32_t>(edited.size()),
                                 path.c_str()));
    ASSERT_EQ(set->ReloadFromFile(path.c_str()), 0);
    EXPECT_EQ(set->GetMaterialCount(), 2u);
    const EmMaterial* body = set->GetMaterial(0);
    // Reloading moved the slot from Dif to Shadow, adding that variant to it.
    EXPECT_EQ(body->GetProgramIndex(), kProgramShadow);
    EXPECT_EQ(body->flags.flags, EmMaterialFlags::kZWriteMask);  // cleared first
    EXPECT_EQ(IntParameter(body, "MatDifR"), 20);
    // The parsed Dif variant keeps its own flags; only the variant for the record's program is
    // renewed.
    EXPECT_EQ(set->GetSlot(0)->GetVariant(0)->flags.flags, EmMaterialFlags::kAlphaTest);
    // Hair keeps its blend flag and gets no Blur, since its record was skipped as a whole.
    EXPECT_EQ(set->GetMaterial(1)->flags.flags, EmMaterialFlags::kAlphaBlend);

    EXPECT_EQ(set->ReloadFromFile((dir.Path() / "absent.emm").string().c_str()), -1);
    // After the 16-byte header and the count word, 30 bytes leave 10, enough for two offsets where
    // three records need three.
    const std::string bad = edited.substr(0, 30);
    ASSERT_TRUE(EmWriteWholeFile(bad.data(), static_cast<uint32_t>(bad.size()), path.c_str()));
    EXPECT_EQ(set->ReloadFromFile(path.c_str()), -1);
    // Write's file is a library that reads back.
    ASSERT_TRUE(set->WriteFile(path.c_str()));
    EXPECT_EQ(set->ReloadFromFile(path.c_str()), 0);
}

TEST_F(MaterialSetTest, TheDefaultSetHasOneMaterialPerProgram) {
    // Needs a process without a default set at this point, which is why the test clears its own at
    // the end.
    EXPECT_EQ(EmMaterialSet::GetDefaultSet(), nullptr);
    ASSERT_EQ(EmMaterialSet::BuildDefaultSet(EmShaderTable::GetInstance()), 0);
    const EmMaterialSet* set = EmMaterialSet::GetDefaultSet();
    ASSERT_NE(set, nullptr);
    // One for each of the five programs the fixture provides.
    EXPECT_EQ(set->GetMaterialCount(), 5u);
    // Materials are added in program order, so the slot found by name equals the program index.
    EXPECT_EQ(set->FindMaterial("Mixed"), kProgramMixed);
    EXPECT_STREQ(set->GetShaderName(kProgramMixed), "Mixed");
    EXPECT_EQ(set->GetMaterial(kProgramMixed)->GetProgramIndex(), kProgramMixed);
    EXPECT_NE(set->GetHandle(), kEmInvalidHandle);
    EmMaterialSet::ClearDefaultSet();
    EXPECT_EQ(EmMaterialSet::GetDefaultSet(), nullptr);
}

TEST_F(MaterialSetTest, SetsAreBuiltAndFreedOnTwoThreadsAtOnce) {
    // The resource thread builds fighters' and stages' materials while the game thread makes
    // and drops its own: the tables and the binder pool lock themselves.
    const std::string bytes = TwoMaterials();
    // Taken before either thread starts, as the level the pool has to return to.
    const uint32_t binders = EmBinderPool::GetInstance()->GetUsedCount();
    // Each turn loads a set, adds a variant to it and drops it, so tables and pool see allocation
    // and release from both threads. The library bytes are shared but only read.
    auto work = [&] {
        for (int i = 0; i < 100; ++i) {
            std::unique_ptr<EmMaterialSet> set(EmMaterialSet::Load(bytes.data(), bytes.size()));
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(set->SelectVariant(1, kProgramShadow), 0);
        }
    };
    std::thread loader(work);
    // Runs the same work on this thread while the loader is busy, which makes the two overlap.
    work();
    loader.join();
    // Compared after the join, as the loader could still hold binders before it. An equal count
    // means that every set gave all of its binders back.
    EXPECT_EQ(EmBinderPool::GetInstance()->GetUsedCount(), binders);
}

// TakeDirective gives 1 for a line it used, 0 for a line that is not its concern, without an error
// text, and -1 with a text for a line it rejects.
TEST_F(MaterialSetTest, SourceLinesThatCannotCompileSayWhy) {
    const struct {
        std::vector<std::string> words;
        int32_t taken;
        const char* error;
    } cases[] = {
        {{"node", "A"}, 0, ""},
        {{"material_flag", "AlphaBlend"}, -1, "material_flag before any material"},
        {{"material", "OnlyName"}, -1, "bad material"},
        {{"material", std::string(33, 'n'), "Plain"}, -1, "bad material"},
    };
    for (const auto& c : cases) {
        // A new source for each case, so that no earlier material is there when the flag line
        // comes.
        EmMaterialSource source;
        std::string error;
        EXPECT_EQ(source.TakeDirective(c.words, &error), c.taken) << c.words[0];
        EXPECT_EQ(error, c.error);
    }
    EmMaterialSource source;
    std::string error;
    // Flags and parameters need a material before them; with one in place, the lines below get as
    // far as the check of their own words.
    ASSERT_EQ(source.TakeDirective({"material", "A", "Plain"}, &error), 1);
    const struct {
        std::vector<std::string> words;
        const char* error;
    } bad[] = {
        {{"material_flag", "Sparkle"}, "unknown render flag"},
        {{"material_flag", "AlphaTest", "x"}, "bad flag value"},
        {{"material_param", "MatDifX", "1"}, "unknown material parameter"},
        {{"material_param", "MatDifR", "lots"}, "bad parameter value"},
        {{"material_param", "MatDifR"}, "bad material_param"},
    };
    // The same source takes all the bad lines in turn, so a rejected line must not stop the next
    // from being checked and reported with its own text.
    for (const auto& c : bad) {
        EXPECT_EQ(source.TakeDirective(c.words, &error), -1) << c.words[1];
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace Prelk::Eva
