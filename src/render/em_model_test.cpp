// Least-form models and material sets: the signature, and counts that must fit the bytes.
#include "render/em_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace Prelk::Eva {
namespace {

// The extra bytes are given apart from count and recordSize, so a case can make the header claim
// more than the file holds. The signature must have at least four characters.
std::string MakeFile(const char* signature, uint32_t count, uint32_t recordSize, size_t extra) {
    EmLeastHeader header{};
    std::memcpy(header.signature, signature, 4);
    header.version = 1;
    header.count = count;
    header.recordSize = recordSize;
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(extra, '\0');
    return bytes;
}

TEST(EmModelTest, AcceptsOnlyItsOwnSignatureWithRecordsInside) {
    struct Case {
        std::string bytes;
        bool model;
        bool material;
    };
    // In the first row 2 * 8 = 16 record bytes fill the extra space exactly; the third row needs
    // 24 and has 16.
    const Case cases[] = {
        {MakeFile("#EMO", 2, 8, 16), true, false},
        {MakeFile("#EMM", 0, 0, 0), false, true},
        {MakeFile("#EMO", 3, 8, 16), false, false},  // records past the end
        {MakeFile("#EMO", 0xffffffffu, 0xffffffffu, 0), false, false},
        {MakeFile("#EMO", 0, 0, 0).substr(0, 15), false, false},  // header cut short
        {MakeFile("#EMA", 0, 0, 0), false, false},
    };
    for (const Case& c : cases) {
        // Both loaders get the same bytes, so a file that one accepts must also be refused by the
        // other.
        std::unique_ptr<EmModel> model(EmModel::Create(c.bytes.data(), c.bytes.size(), 7));
        std::unique_ptr<EmMaterialSet> set(EmMaterialSet::Load(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(model != nullptr, c.model);
        EXPECT_EQ(set != nullptr, c.material);
        if (model) {
            // A fixed 2 works because the first row is the only one that yields a model.
            EXPECT_EQ(model->GetPartCount(), 2u);
            EXPECT_EQ(model->GetParameter(), 7);
        }
    }
    // The size of 100 would pass the length check, so the null pointer alone has to cause the
    // refusal.
    EXPECT_EQ(EmModel::Create(nullptr, 100, 0), nullptr);
}

}  // namespace
}  // namespace Prelk::Eva
