// Materials applied around a triangle list, read back from the recorded frame: sort positions
// (pass groups, blend sub-groups, depth orders, the remembered order), blending, alpha test,
// culling, depth writing, masks, the fade and texture filters, and what Restore puts back.
#include "render/assets/em_material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "render/assets/em_material_test_support.h"

namespace Prelk::Eva {
namespace {

using Testing::kProgramPlain;

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The commands of the first list whose key line starts with `key`.
std::vector<std::string> After(const std::vector<std::string>& lines, const std::string& key) {
    // rfind with position 0 is a starts-with test, so `key` may leave out trailing parts, and "key
    // 0 0 5 1" would also match a list of order 12. Only the first match counts.
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.rfind(key, 0) == 0; });
    std::vector<std::string> out;
    // An unknown key gives the same empty result as a list without commands.
    if (it == lines.end()) return out;
    for (++it; it != lines.end() && it->rfind("key ", 0) != 0; ++it) out.push_back(*it);
    return out;
}

// The commands of every list whose key line starts with `key`.
std::vector<std::string> ListsOf(const std::vector<std::string>& lines, const std::string& key) {
    std::vector<std::string> out;
    // Each key line switches collecting on or off for the commands below it. "key 0 0 5 " thus
    // joins the lists of sub-group 5 whatever their order; the space at the end keeps sub-group 50
    // out.
    bool inside = false;
    for (const std::string& l : lines) {
        if (l.rfind("key ", 0) == 0)
            inside = l.rfind(key, 0) == 0;
        else if (inside)
            out.push_back(l);
    }
    return out;
}

// Gives each test an open frame with all sort key parts 0 and a known camera. A test usually sets
// the key parts, calls Apply, reads the key or the recorded lines, and then calls Restore, which
// puts the earlier key parts back.
class MaterialApplyTest : public Testing::MaterialTest {
protected:
    void SetUp() override {
        MaterialTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // lines below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        View()->viewFlags = kEmViewFlagsDefault;
        State()->BeginFrame();
        State()->SetSortKeyParts(0, 0, 0, 0);
        // A camera looking down +z from the origin, near 1, far 101.
        EmShaderGlobals* sg = View()->GetShaderGlobals();
        EmMatrix projection;
        EmMatrixPerspectiveFovLH(projection, 0.8f, 1.0f, 1.0f, 101.0f);
        // World and view are both the identity, so the z of a list's centre is also its distance
        // from the camera.
        EmMatrix identity;
        identity.SetIdentity();
        sg->SetWorld(identity);
        sg->SetView(identity);
        sg->SetProjection(projection);
    }

    // A material of the "Plain" program with these render flag lines.
    std::unique_ptr<EmMaterial> Make(const std::vector<std::vector<std::string>>& flags) {
        auto m = std::make_unique<EmMaterial>();
        EXPECT_EQ(m->Init("M", "Plain", 0), 0);
        for (const auto& f : flags) {
            EmMaterialParameterRecord p{};
            std::memcpy(p.name, f[0].data(), f[0].size());
            p.valueType = kEmValueFloat;
            p.parameterClass = 1;
            // Base 0 takes the same spellings as the material lines, so "0x40" is 64. A flag
            // without a value gets 1, the default that EmMaterialSource uses as well.
            p.value = f.size() > 1 ? static_cast<uint32_t>(std::stoul(f[1], nullptr, 0)) : 1u;
            m->ApplyParameter(p);
        }
        return m;
    }
    // Depths are easiest to read against the near plane 1 and the far plane 101: At(51) is (51 -
    // 1) / 100, half of the range.
    static EmMaterialListInfo At(float z) {
        EmMaterialListInfo list;
        list.centre[2] = z;
        return list;
    }
};

TEST_F(MaterialApplyTest, SpecialEffectsOutsideTheSpecialPassAreNotDrawn) {
    auto blur = Make({{"Blur"}});
    View()->viewFlags &= ~kEmViewSpecialPass;
    // Values other than 0, so that the checks below can tell an untouched key from one that was
    // reset.
    State()->SetSortKeyParts(1, 2, 0, 77);
    // Counted after the key is set, because setting it can itself record a list. What is left to
    // compare is what Apply records, which must be nothing.
    const std::size_t before = Recorded().size();
    const EmMaterialListInfo list = At(10);
    EXPECT_EQ(blur->Apply(View(), &list), kEmDrawSkipped);
    const EmSortKeyParts& k = State()->GetSortKeyParts();
    EXPECT_EQ(k.layer, 1u);
    EXPECT_EQ(k.group, 2u);
    EXPECT_EQ(k.order, 77u);
    EXPECT_EQ(Recorded().size(), before);

    // In the special pass each effect takes its own pass group.
    View()->viewFlags |= kEmViewSpecialPass;
    const struct {
        const char* flag;
        uint32_t kind;
    } cases[] = {{"Blur", 3}, {"LowRez", 4}, {"LowRezSmoke", 5}, {"NoEdge", 2}, {"Shimmer", 2}};
    for (const auto& c : cases) {
        // Each kind gets a group number made from itself, so the group in the key shows which kind
        // the material chose: Blur is kind 3 and must land in 43, while NoEdge and Shimmer share
        // kind 2 and both land in 42.
        State()->SetPassGroup(c.kind, 40 + c.kind);
        auto m = Make({{c.flag}});
        State()->SetSortKeyParts(0, 0, 0, 0);
        EXPECT_EQ(m->Apply(View(), &list), kEmDrawSorted) << c.flag;
        EXPECT_EQ(State()->GetSortKeyParts().group, 40 + c.kind) << c.flag;
        m->Restore(View());
        EXPECT_EQ(State()->GetSortKeyParts().group, 0u) << c.flag;
    }
}

TEST_F(MaterialApplyTest, BlendTypesSortIntoTheirSubGroups) {
    // The type given to AlphaBlendType moves the sub-group up from 5: type 2 sorts into 7. The
    // word is what the head list of that sub-group must begin with.
    const struct {
        uint32_t type;
        uint32_t subGroup;
        const char* word;
    } cases[] = {{0, 5, "Blend 0 0x06250625"}, {1, 6, "Blend 0 0x02250225"},
                 {2, 7, "Blend 0 0x02650265"}};
    const EmMaterialListInfo list = At(51);
    for (const auto& c : cases) {
        auto m = Make({{"AlphaBlend"}, {"AlphaBlendType", std::to_string(c.type)}});
        // With the key parts at 0 the material chooses sub-group and order itself; the last part
        // of this test shows the other case.
        State()->SetSortKeyParts(0, 0, 0, 0);
        EXPECT_EQ(m->Apply(View(), &list), kEmDrawSorted);
        // A copy, not a reference: the order is needed again below, after Restore has put the
        // state's own parts back to 0.
        const EmSortKeyParts k = State()->GetSortKeyParts();
        EXPECT_EQ(k.subGroup, c.subGroup);
        m->Restore(View());
        // The sub-group's head list sets the blend word; the material's list leaves it alone.
        const std::vector<std::string> frame = Recorded();
        // The head list has order 0, so it sorts before the material lists of its sub-group and
        // its blend word is in force when they play.
        const std::string head = "key 0 0 " + std::to_string(c.subGroup) + " 0";
        ASSERT_FALSE(After(frame, head).empty());
        EXPECT_EQ(After(frame, head)[0].rfind(c.word, 0), 0u) << head;
        const std::string own = "key 0 0 " + std::to_string(c.subGroup) + " " +
                                std::to_string(k.order);
        const std::vector<std::string> listed = After(frame, own);
        EXPECT_FALSE(Has(listed, c.word));
        EXPECT_FALSE(Has(listed, "Blend 0 0x01220122"));  // depth-sorted: nothing to undo
    }
    // Inside a sub-group the caller set up, the material keeps the key and blends itself.
    auto add = Make({{"AlphaBlend"}, {"AlphaBlendType", "1"}});
    State()->SetSortKeyParts(0, 9, 3, 5);  // opens the caller's list
    // The result is 0 and not kEmDrawSorted, since the list stays under the caller's key. Apply
    // then has to record the blend word in that list, and Restore has to record the one that ends
    // it, because no head list does either.
    EXPECT_EQ(add->Apply(View(), &list), 0);
    add->Restore(View());
    const std::vector<std::string> own = After(Recorded(), "key 0 9 3 5");
    EXPECT_TRUE(Has(own, "Blend 0 0x02250225"));
    EXPECT_TRUE(Has(own, "Blend 0 0x01220122"));
}

TEST_F(MaterialApplyTest, BlendedListsDrawBackToFrontAndOpaqueOnesFrontToBack) {
    auto blend = Make({{"AlphaBlend"}});
    auto opaque = Make({});
    const EmMaterialListInfo nearList = At(11), farList = At(91);
    // The key goes back to 0 before each Apply so that one call's order can't carry into the next,
    // and the order is read before Restore removes it.
    auto orderOf = [&](EmMaterial* m, const EmMaterialListInfo& list) {
        State()->SetSortKeyParts(0, 0, 0, 0);
        m->Apply(View(), &list);
        const uint32_t order = State()->GetSortKeyParts().order;
        m->Restore(View());
        return order;
    };
    // Lower orders draw first. The blended list at 91 must therefore get a smaller order than the
    // one at 11, and the opaque lists the reverse.
    EXPECT_GT(orderOf(blend.get(), nearList), orderOf(blend.get(), farList));
    EXPECT_LT(orderOf(opaque.get(), nearList), orderOf(opaque.get(), farList));
    // Without depth sorting in the view every blended list takes order 1.
    View()->viewFlags &= ~kEmViewDepthSort;
    EXPECT_EQ(orderOf(blend.get(), nearList), 1u);
}

// The depth orders follow the projection the view holds now: the same list halfway to a far
// plane of 101 sorts behind where it sorts halfway to a far plane of 201.
TEST_F(MaterialApplyTest, ANewProjectionMovesTheDepthOrders) {
    auto opaque = Make({});
    const EmMaterialListInfo list = At(51);
    // Only the projection changes between calls; material and list stay the same, so a different
    // order can come from nothing else.
    auto orderUnder = [&](float farPlane) {
        EmMatrix projection;
        EmMatrixPerspectiveFovLH(projection, 0.8f, 1.0f, 1.0f, farPlane);
        View()->GetShaderGlobals()->SetProjection(projection);
        State()->SetSortKeyParts(0, 0, 0, 0);
        opaque->Apply(View(), &list);
        const uint32_t order = State()->GetSortKeyParts().order;
        opaque->Restore(View());
        return order;
    };
    // Depth 51 is (51 - 1) / 100 = 0.5 of the range with the far plane at 101, but (51 - 1) / 200
    // = 0.25 with it at 201, which gives the opaque list a lower order.
    const uint32_t shallow = orderUnder(101.0f);
    const uint32_t deep = orderUnder(201.0f);
    EXPECT_LT(deep, shallow) << "opaque lists go front to back: nearer the front under a far 201";
    // Going back to the first projection must give the first order again, so nothing of the 201
    // projection may linger.
    EXPECT_EQ(orderUnder(101.0f), shallow);
}

TEST_F(MaterialApplyTest, AnAlphaSortMaskListTakesTheOrderOfTheListBefore) {
    auto first = Make({});
    auto masked = Make({{"AlphaBlend"}, {"AlphaSortMask"}});
    // The two depths differ, so the masked list would not reach the remembered order by way of its
    // own depth.
    const EmMaterialListInfo a = At(30), b = At(70);
    State()->SetSortKeyParts(0, 0, 0, 0);
    first->Apply(View(), &a);
    const uint32_t remembered = State()->GetSortKeyParts().order;
    first->Restore(View());
    // The remembered order outlives Restore, although the key parts themselves are back at 0 by
    // then. The next masked list depends on that.
    EXPECT_EQ(EmMaterial::GetRememberedOrder(), remembered);
    masked->Apply(View(), &b);
    // AlphaBlend without an AlphaBlendType sorts like type 0, into sub-group 5; the mask flag
    // changes only where the order comes from.
    EXPECT_EQ(State()->GetSortKeyParts().subGroup, 5u);
    EXPECT_EQ(State()->GetSortKeyParts().order, remembered);
    masked->Restore(View());
}

TEST_F(MaterialApplyTest, AlphaTestCullingAndDepthAreSetAndPutBack) {
    const EmMaterialListInfo list = At(20);
    // One row per flag set: what Apply returns, the sub-group it picks, and lines that must be
    // recorded by Apply and then by Restore. The alpha reference 0x40 shows up in decimal, as
    // "AlphaFunc 7 64".
    struct Case {
        std::vector<std::vector<std::string>> flags;
        int32_t result;
        uint32_t subGroup;
        std::vector<std::string> applied;
        std::vector<std::string> restored;
    };
    const Case cases[] = {
        {{{"AlphaTest", "0x40"}},
         kEmDrawSorted,
         4,
         {"AlphaTest 1", "AlphaFunc 7 64"},
         {"AlphaTest 0", "AlphaFunc 8 0"}},
        {{{"BackFace"}}, kEmDrawSorted, 0, {"Cull 1"}, {"Cull 3"}},
        {{{"BackFace"}, {"TwoSidedRender"}}, kEmDrawSorted | kEmDrawTwice, 0, {"Cull 3"},
         {"Cull 3"}},
        {{{"ZWriteMask"}},
         kEmDrawSorted,
         0,
         {"ZEnable 1", "ZWrite 0", "ColorWrite 1 7"},
         {"ZWrite 1", "ColorWrite 1 15"}},
        {{{"Shimmer"}}, kEmDrawSorted, 0, {"ColorWrite 1 8"}, {"ColorWrite 1 15"}},
    };
    // Shimmer is a special effect, and without this flag its row would return kEmDrawSkipped.
    View()->viewFlags |= kEmViewSpecialPass;
    for (const Case& c : cases) {
        auto m = Make(c.flags);
        State()->SetSortKeyParts(0, 0, 0, 0);
        EXPECT_EQ(m->Apply(View(), &list), c.result) << c.flags[0][0];
        EXPECT_EQ(State()->GetSortKeyParts().subGroup, c.subGroup) << c.flags[0][0];
        // The number of lines before Restore is the cut between the two halves of the frame, so a
        // line recorded by Restore can't satisfy a check meant for Apply.
        const std::size_t applied = Recorded().size();
        m->Restore(View());
        const std::vector<std::string> frame = Recorded();
        const std::vector<std::string> before(frame.begin(), frame.begin() + applied);
        const std::vector<std::string> after(frame.begin() + applied, frame.end());
        for (const std::string& line : c.applied)
            EXPECT_TRUE(Has(before, line)) << c.flags[0][0] << ": " << line;
        for (const std::string& line : c.restored)
            EXPECT_TRUE(Has(after, line)) << c.flags[0][0] << ": " << line;
        // Restore puts the key parts back without opening a list.
        EXPECT_EQ(State()->GetSortKeyParts().subGroup, 0u);
        EXPECT_EQ(State()->GetSortKeyParts().order, 0u);
    }
}

TEST_F(MaterialApplyTest, GlareLightsTheFadeAndHoldsItsRangeBack) {
    EmShaderGlobals* sg = View()->GetShaderGlobals();
    // Both switches are on at the start, because Glare acts on the fade only when it is enabled,
    // and the range must be seen going to 0 and coming back to 1.
    sg->fadeEnable = 1;
    sg->fadeRangeEnable = 1;
    auto glare = Make({{"Glare"}, {"AlphaBlend"}});
    const EmMaterialListInfo list = At(20);
    glare->Apply(View(), &list);
    const std::vector<std::string> applied = Recorded();
    EXPECT_TRUE(Has(applied, "PsBool 3 1: 1"));  // the fade committed on
    EXPECT_TRUE(Has(applied, "ColorWrite 1 7"));
    // Apply changes the globals that the whole view shares. Leaving out Restore would keep the
    // range off for the lists that follow.
    EXPECT_EQ(sg->fadeRangeEnable, 0u);  // switched off for the glaring list
    glare->Restore(View());
    const std::vector<std::string> frame = Recorded();
    const std::vector<std::string> after(frame.begin() + applied.size(), frame.end());
    EXPECT_TRUE(Has(after, "PsBool 3 1: 0"));  // the fade colour off again
    EXPECT_EQ(sg->fadeRangeEnable, 1u);          // and the range back
    EXPECT_TRUE(Has(after, "PsBool 4 1: 0"));

    // Without the fade switch Glare changes nothing of it.
    sg->fadeEnable = 0;
    sg->fadeRangeEnable = 0;
    // The frame already holds "PsBool 3" lines from the first half, so only lines from this index
    // on are searched.
    const std::size_t start = Recorded().size();
    glare->Apply(View(), &list);
    glare->Restore(View());
    const std::vector<std::string> quiet = Recorded();
    for (std::size_t i = start; i < quiet.size(); ++i)
        EXPECT_EQ(quiet[i].rfind("PsBool 3", 0), std::string::npos) << quiet[i];
}

TEST_F(MaterialApplyTest, TextureFiltersReachOnlyTheirSamplers) {
    auto m = Make({{"TextureFilter2", "1"}, {"TextureFilter3", "9"}});
    // One bit per sampler: samplers 2 and 3 give 4 + 8 = 0xC. Samplers outside the mask must get
    // no filter command, which the loop below checks for 0 and 1.
    EXPECT_EQ(m->flags.textureFilterMask, 0xC);
    EXPECT_EQ(m->flags.textureFilters[2], 1);
    EXPECT_EQ(m->flags.textureFilters[0], 0);
    const EmMaterialListInfo list = At(20);
    m->Apply(View(), &list);
    const std::vector<std::string> frame = Recorded();
    EXPECT_TRUE(Has(frame, "SamplerFilter 2 0x01020202"));
    EXPECT_TRUE(Has(frame, "SamplerAnisotropy 2 2"));
    EXPECT_TRUE(Has(frame, "SamplerAnisotropy 3 16"));  // 9 counts as 4
    for (const std::string& line : frame) {
        EXPECT_NE(line.rfind("SamplerFilter 0", 0), 0u);
        EXPECT_NE(line.rfind("SamplerFilter 1", 0), 0u);
    }
    // The lookup ignores case, and the filter flags are numbered in sampler order from
    // kEmFlagTextureFilter0. An unknown name gives -1, which is what makes TakeDirective refuse a
    // line.
    EXPECT_EQ(EmMaterial::FindFlagName("texturefilter2"), kEmFlagTextureFilter0 + 2);
    EXPECT_EQ(EmMaterial::FindFlagName("Sparkle"), -1);
    EXPECT_STREQ(EmMaterialFlagName(kEmFlagAnimationChannel), "AnimationChannel");
}

TEST_F(MaterialApplyTest, ATwoSidedListDrawsItsBackFacesFirst) {
    // Goes the whole way from text lines through EmMaterialSource to a loaded set. DrawList picks
    // materials by their place in the text: Veil is 0 and Smoke is 1.
    const std::string bytes = Library({{"material", "Veil", "Mixed"},
                                       {"material_flag", "AlphaBlend"},
                                       {"material_flag", "BackFace"},
                                       {"material_flag", "TwoSidedRender"},
                                       {"material", "Smoke", "Plain"},
                                       {"material_flag", "LowRez"}});
    std::unique_ptr<EmMaterialSet> set(EmMaterialSet::Load(bytes.data(), bytes.size()));
    // Has to be an ASSERT, since the calls below go through the pointer.
    ASSERT_NE(set, nullptr);
    View()->viewFlags &= ~kEmViewSpecialPass;
    State()->SetSortKeyParts(0, 0, 0, 0);
    std::vector<uint32_t> culls;
    // DrawList calls this once per pass, after it has set the cull mode, so the collected modes
    // show both how many passes ran and in which order.
    auto draw = [&] {
        culls.push_back(State()->GetCullMode());
        State()->DrawPrimitive(4, 1);
    };
    const EmMaterialListInfo list = At(40);
    EXPECT_EQ(set->DrawList(View(), 0, list, kEmUploadGlobals | kEmUploadMaterial, draw),
              kEmDrawSorted | kEmDrawTwice);
    // Cull mode 2 comes first, for the back faces, then the usual mode for the front. In the other
    // order the blended front faces would be drawn before what lies behind them.
    EXPECT_EQ(culls, (std::vector<uint32_t>{2, kEmCullCounterClockwise}));
    const std::vector<std::string> veil = ListsOf(Recorded(), "key 0 0 5 ");
    EXPECT_TRUE(Has(veil, "Cull 2"));
    EXPECT_TRUE(std::any_of(veil.begin(), veil.end(), [](const std::string& l) {
        return l.rfind("VsFloat 65 1:", 0) == 0;  // the program's diffuse constant
    }));
    // Both passes must end up in lists of sub-group 5, so the second one is not sorted away from
    // the first.
    EXPECT_EQ(std::count_if(veil.begin(), veil.end(),
                            [](const std::string& l) { return l.rfind("DrawPrimitive", 0) == 0; }),
              2);
    // A list the view does not draw is left out whole.
    culls.clear();
    // Smoke is LowRez and the special pass is off, so the callback must not run at all.
    EXPECT_EQ(set->DrawList(View(), 1, list, 3, draw), kEmDrawSkipped);
    EXPECT_TRUE(culls.empty());
    // The library has two materials, so index 2 is one past the end and is reported as -1, not as
    // a skipped list.
    EXPECT_EQ(set->DrawList(View(), 2, list, 3, draw), -1);
}

TEST_F(MaterialApplyTest, AnimationChannelsGoToTheView) {
    // The value is passed on whole: the view must receive all of 0x20001, not one half of it.
    auto m = Make({{"AnimationChannel", "0x20001"}});
    const EmMaterialListInfo list = At(20);
    m->Apply(View(), &list);
    EXPECT_EQ(View()->animationChannel, 0x20001u);
    m->Restore(View());
    auto copy = Make({});
    // The copy was made without flags, so the channels it holds afterwards can only have come from
    // `m`.
    copy->CopyParametersFrom(*m);
    EXPECT_EQ(copy->flags.animationChannels, 0x20001u);
    EXPECT_EQ(copy->GetProgramIndex(), kProgramPlain);
}

}  // namespace
}  // namespace Prelk::Eva
