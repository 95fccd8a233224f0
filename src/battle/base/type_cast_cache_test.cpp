// The remembered cast gives what dynamic_cast gives: across base offsets, virtual bases, failed
// casts, const objects and more dynamic types than it keeps.
#include "battle/base/type_cast_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Prelk::Game::Battle {
namespace {

struct Root {
    virtual ~Root() = default;
    int root = 0;
};
struct Left {
    virtual ~Left() = default;
    int left = 1;
};
struct Right {
    virtual ~Right() = default;
    double right = 2.0;
};
struct Shared : virtual Root {
    int shared = 3;
};
// Right sits after Root and Left: casting to it moves the pointer.
struct Multiple : Root, Left, Right {};
struct Diamond : Shared, Left, Right {};
struct OnlyRoot : Root {};
template <int N>
struct Many : Root, Right {
    int many = N;
};

TEST(TypeCastCacheTest, GivesWhatDynamicCastGives) {
    std::vector<std::unique_ptr<Root>> objects;
    objects.push_back(std::make_unique<Multiple>());
    objects.push_back(std::make_unique<OnlyRoot>());
    objects.push_back(std::make_unique<Diamond>());
    // More dynamic types than the cache keeps, so entries are replaced and found again.
    objects.push_back(std::make_unique<Many<1>>());
    objects.push_back(std::make_unique<Many<2>>());
    objects.push_back(std::make_unique<Many<3>>());
    objects.push_back(std::make_unique<Many<4>>());
    objects.push_back(std::make_unique<Multiple>());  // a second object of a type already seen
    for (int round = 0; round < 3; ++round) {
        for (const auto& object : objects) {
            Root* root = object.get();
            const Root* constant = root;
            EXPECT_EQ(CachedCast<Right>(root), dynamic_cast<Right*>(root));
            EXPECT_EQ(CachedCast<Left>(root), dynamic_cast<Left*>(root));
            EXPECT_EQ(CachedCast<const Shared>(constant), dynamic_cast<const Shared*>(constant));
            EXPECT_EQ(CachedCast<Multiple>(root), dynamic_cast<Multiple*>(root));
        }
    }
    // From an interface in the middle of the object back to the others.
    Multiple multiple;
    Left* left = &multiple;
    EXPECT_EQ(CachedCast<Right>(left), static_cast<Right*>(&multiple));
    EXPECT_EQ(CachedCast<Right>(left), static_cast<Right*>(&multiple));
    EXPECT_EQ(CachedCast<Root>(left), static_cast<Root*>(&multiple));
    Root* none = nullptr;
    EXPECT_EQ(CachedCast<Right>(none), nullptr);
}

}  // namespace
}  // namespace Prelk::Game::Battle
