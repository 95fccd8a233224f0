// Test support: the render system's frame arena on a graphics-device stand-in whose call log is
// on, and the recorded frame played by the platform and read back as decoded device calls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/afx_device.h"
#include "platform/afx_device_graphics.h"
#include "platform/afx_device_test_support.h"
#include "render/core/em_render_system.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk::Eva::Testing {

class PlayedFrameTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWords = 0x50000;
    static constexpr uint32_t kLists = 3072;

    void SetUp() override {
        ASSERT_EQ(Afx::Testing::StartStandInDevice(Device(), /*callLog=*/true), 0);
        System()->Initialize(kWords, kLists, 0);
    }
    void TearDown() override {
        graphics_.FreeMergedArena();  // its lists' references go while the device is there
        System()->Finalize();
        State()->SetSortKeyParts(0, 0, 0, 0);
        Device().Term();
        D3D9::ResetTestMachine();
    }
    static Afx::Device& Device() { return Afx::Device::GetInstance(); }
    static EmRenderSystem* System() { return EmRenderSystem::GetInstance(); }
    static EmRenderView* View() { return System()->GetRenderView(); }
    static EmRenderState* State() { return View()->GetRenderState(); }

    // Hands the closed frame to the platform, which merges, sorts and plays it; the device
    // calls between the scene's begin and end. The arena is empty afterwards.
    std::vector<std::string> PlayFrame() {
        std::vector<std::string> played;
        EXPECT_TRUE(graphics_.MergeArenas({System()->GetCommandArena()}));
        D3D9::Device* raw = Device().GetD3DDevice();
        raw->Log().Clear();
        graphics_.ExecuteFrame(true);
        for (const std::string& line : D3D9::DecodeCallLog(raw->Log())) {
            if (line == "BeginScene") continue;
            if (line == "EndScene") break;
            played.push_back(line);
        }
        return played;
    }

    Afx::DeviceFrameGraphics graphics_{Device()};
};

}  // namespace Prelk::Eva::Testing
