/*
 * Bundles made by EmWriteBundle are read back through EmBundleView, first intact and then damaged.
 * The intact ones cover access by index, lookup by name, absent entries and bundles without names.
 * The damaged ones are copies of one shared two-entry bundle, each spoiled at a fixed byte
 * position, so the cases depend on the writer's layout. A fault must either stop Open or be pinned
 * by CheckEntries to the right entry.
 */
#include "render/core/em_bundle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Prelk::Eva {
namespace {

// Overwrites four bytes in host order, which matches the format on a little-endian machine.
void Put(std::string& s, size_t at, uint32_t v) {
    std::memcpy(s.data() + at, &v, 4);
}
uint32_t Get(const std::string& s, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

// Its layout is what the damage cases rely on: entry records at 32 and 40, name offsets at 48 and
// 52, names at 56 and 66, data at 80 and 96, 112 bytes in all.
const std::string kTwo = EmWriteBundle({{"Alpha.emb", "aaaa"}, {"beta.lua", "bb"}});

TEST(EmBundleViewTest, ReadsWhatTheWriterWrote) {
    EmBundleView view;
    ASSERT_TRUE(view.Open(kTwo.data(), kTwo.size()));
    EXPECT_TRUE(view.HasVersion());
    EXPECT_TRUE(view.HasNames());
    ASSERT_EQ(view.GetCount(), 2u);
    EXPECT_TRUE(view.CheckEntries(true));
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(view.GetEntry(1, &data, &size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "bb");
    EXPECT_STREQ(view.GetName(0), "Alpha.emb");
    EXPECT_FALSE(view.GetEntry(2, &data, &size));

    // An absent entry has no data but is not an error.
    const std::string absent = EmWriteBundle({{"gone", "", false}});
    // The same view is opened again, which drops all state of the previous bundle. data still
    // points at the old bytes, so the null below shows that GetEntry wrote it.
    ASSERT_TRUE(view.Open(absent.data(), absent.size()));
    ASSERT_TRUE(view.GetEntry(0, &data, &size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(EmBundleViewTest, FindsNamesIgnoringCase) {
    EmBundleView view;
    ASSERT_TRUE(view.Open(kTwo.data(), kTwo.size()));
    EXPECT_EQ(view.Find("alpha.EMB"), 0);
    EXPECT_EQ(view.Find("BETA.lua"), 1);
    // "beta" is only a prefix of a stored name and "beta.luax" runs past one; neither counts as a
    // match.
    for (const char* missing : {"beta", "beta.luax", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(view.Find(missing), -1) << (missing != nullptr ? missing : "null");

    // Without a name table every name is unknown, while access by index still works.
    const std::string unnamed = EmWriteBundle({{"beta.lua", "bb"}}, false);
    ASSERT_TRUE(view.Open(unnamed.data(), unnamed.size()));
    EXPECT_FALSE(view.HasNames());
    EXPECT_EQ(view.Find("beta.lua"), -1);
    EXPECT_EQ(view.GetName(0), nullptr);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_TRUE(view.GetEntry(0, &data, &size));
    EXPECT_EQ(size, 2u);
}

// Each fault is found before anything is read through it.
TEST(EmBundleViewTest, RefusesWhatLiesOutsideTheBundle) {
    struct Case {
        const char* what;
        void (*spoil)(std::string&);
        bool opens;
        uint32_t badEntry;  // the entry CheckEntries names, when it opens
    };
    // Offsets 12, 24 and 28 are header fields; 32 and 40 hold the data offsets of entries 0 and 1,
    // and 36 the size of entry 0.
    const Case cases[] = {
        {"another magic", [](std::string& s) { s[1] = 'X'; }, false, 0},
        {"cut inside the header", [](std::string& s) { s.resize(20); }, false, 0},
        {"entry table past the end", [](std::string& s) { Put(s, 24, uint32_t(s.size()) - 4); },
         false, 0},
        {"count past the end", [](std::string& s) { Put(s, 12, 0x20000000u); }, false, 0},
        {"data offset past the end", [](std::string& s) { Put(s, 40, uint32_t(s.size())); }, true,
         1},
        {"size past the end", [](std::string& s) { Put(s, 36, 0xFFFFFFF0u); }, true, 0},
        {"name offset past the end",
         [](std::string& s) { Put(s, Get(s, 28) + 4, uint32_t(s.size()) + 8); }, true, 1},
        {"name without its terminator",
         [](std::string& s) {
             const uint32_t at = Get(s, Get(s, 28));
             // The first name starts at 56, so 59 bytes remain: the tables survive, but only "Alp"
             // is left of the name.
             s.resize(at + 3);  // cut inside the first name; the data goes too
             // With zero offsets both entries count as empty and pass GetEntry, leaving the
             // unterminated name as the fault that is found.
             Put(s, 32, 0);     // entries without data
             Put(s, 40, 0);
         },
         true, 0},
        {"name table past the end", [](std::string& s) { Put(s, 28, uint32_t(s.size()) - 2); },
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = kTwo;
        c.spoil(bytes);
        EmBundleView view;
        ASSERT_EQ(view.Open(bytes.data(), bytes.size()), c.opens);
        if (!c.opens) {
            EXPECT_EQ(view.GetCount(), 0u);
            continue;
        }
        // 99 is no index in a two-entry bundle, so a match below proves that CheckEntries set it.
        uint32_t bad = 99;
        EXPECT_FALSE(view.CheckEntries(true, &bad));
        EXPECT_EQ(bad, c.badEntry);
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        // Only the data faults get here; a refused entry must not have set the pointer. With a
        // name fault GetEntry still succeeds.
        if (!view.GetEntry(bad, &data, &size)) {
            EXPECT_EQ(data, nullptr);
        }
    }
}

}  // namespace
}  // namespace Prelk::Eva
