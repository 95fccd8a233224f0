#include "app/eva_app.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "platform/debug_print.h"
#include "render/assets/em_render_pools.h"
#include "render/core/em_render_memory.h"
#include "render/core/em_render_system.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk {
namespace {

// A device loss is logged with what the render pools hold at that moment, the buffers the
// application made itself included, and the buffers come back after the reset.
TEST(EvaAppTest, ADeviceLossLogsWhatTheRenderPoolsHold) {
    ASSERT_EQ(Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), false), 0);
    Eva::EmRenderSystem::GetInstance()->Initialize(0x1000, 64, 0);
    const uint8_t bytes[36] = {};
    Eva::EmVertexBufferPool* vertices = Eva::EmVertexBufferPool::GetInstance();
    Eva::EmIndexBufferPool* indices = Eva::EmIndexBufferPool::GetInstance();
    // The pools are shared instances, so the expected text is built from this baseline plus the
    // two new buffers, not from absolute counts.
    const Eva::EmRenderMemoryStatistics before = Eva::EmGetRenderMemoryStatistics();
    // Three vertices of 12 bytes use all 36 bytes; the three indices below count as 6, two bytes
    // each.
    const uint32_t vertex = vertices->Create(bytes, 3, 12, Eva::kEmBufferDynamic);
    const uint32_t index = indices->Create(bytes, 3, 0);
    ASSERT_NE(vertex, Eva::kEmInvalidHandle);
    ASSERT_NE(index, Eva::kEmInvalidHandle);

    Afx::LogBuffer log(4);
    Afx::SetLogBuffer(0, &log);
    EvaApp app(nullptr);
    app.OnDeviceLost();
    // The log buffer is a local, so it is detached before it can go out of scope.
    Afx::SetLogBuffer(0, nullptr);
    ASSERT_EQ(log.GetCount(), 1u);
    const std::string expected =
        "EmRenderSystem: device lost holding " + std::to_string(before.vertexBuffers + 1) +
        " vertex buffers (" + std::to_string(before.vertexBytes + 36) + " bytes), " +
        std::to_string(before.indexBuffers + 1) + " index buffers (" +
        std::to_string(before.indexBytes + 6) + " bytes), " + std::to_string(before.textures) +
        " textures (" + std::to_string(before.textureBytes) + " bytes)\n";
    EXPECT_EQ(log.GetLine(0), expected);
    EXPECT_EQ(vertices->Lookup(vertex)->device, nullptr);  // the dynamic buffer went

    Eva::EmRenderSystem::GetInstance()->OnDeviceReset();
    EXPECT_NE(vertices->Lookup(vertex)->device, nullptr);
    vertices->Release(vertex);
    indices->Release(index);
    Eva::EmRenderSystem::GetInstance()->Finalize();
    Afx::Device::GetInstance().Term();
    D3D9::ResetTestMachine();
}

}  // namespace
}  // namespace Prelk
