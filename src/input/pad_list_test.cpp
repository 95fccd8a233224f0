// The battle pads' start frame: buttons pass from the start frame on (-1 from the start), the
// device check whatever the frame.
#include "input/pad_list.h"

#include <gtest/gtest.h>

#include "input/pad_system.h"

namespace Prelk::Pad {
namespace {

// A pad system whose every player holds the same buttons.
class HeldButtons final : public System {
public:
    HeldButtons() : System(nullptr, nullptr) {}
    uint32_t GetHold(int) override { return kButtons; }
    uint32_t GetTrigger(int) override { return kButtons; }
    uint32_t GetRawHold(int) override { return kButtons; }
    int CheckDevice(int) override { return -1; }
    uint32_t GetInputLayer() override { return kInputLayerFree; }
    static constexpr uint32_t kButtons = 0x1000;
};

TEST(PadListTest, ButtonsPassFromTheStartFrameOn) {
    HeldButtons system;
    const struct {
        int32_t startFrame;
        int32_t framesBeforeFirstButtons;
    } cases[] = {{-1, 0}, {0, 0}, {3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startFrame);
        PadList list(kInputLayerFree, &system);
        EXPECT_EQ(list.GetPadImpl(0)->GetStartFrame(), -1);  // battles keep the default
        list.GetPadImpl(0)->SetStartFrame(c.startFrame);
        for (int32_t frame = 0; frame <= 4; ++frame) {
            const uint32_t expected =
                frame >= c.framesBeforeFirstButtons ? HeldButtons::kButtons : 0;
            EXPECT_EQ(list.GetPad(0)->GetHold(), expected) << frame;
            EXPECT_EQ(list.GetPad(0)->GetTrigger(), expected) << frame;
            EXPECT_EQ(list.GetPad(0)->GetRawHold(), expected) << frame;
            // The other pad keeps -1, and the device check ignores the start frame.
            EXPECT_EQ(list.GetPad(1)->GetHold(), HeldButtons::kButtons);
            EXPECT_EQ(list.GetPad(0)->CheckDevice(), -1);
            list.CountFrame();
        }
    }
    PadList list(kInputLayerFree, &system);
    EXPECT_EQ(list.GetPadImpl(2), nullptr);
}

}  // namespace
}  // namespace Prelk::Pad
