// The whole game over the built sample data with the device's call log on, through a device
// loss: a frame of the attract demo's battle, held still by the platform's pause, shows every
// triangle list of both fighters' skinned models drawn with its palette from VS 104, its
// samplers and textures and the constants the handlers set; the device then asks for a reset,
// the platform takes the application through its lost and reset steps, and the frame recorded
// after the reset decodes the same and plays the same on the device (only the remade render
// targets have new names). Once with the frames played on the main thread, once on the
// rendering thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/whole_game_test_support.h"
#include "battle/base/unit.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/fighter/body/fighter_rig.h"
#include "battle/system/battle_system.h"
#include "platform/afx_device.h"
#include "platform/debug_print.h"
#include "render/assets/em_model_instance.h"
#include "render/assets/em_model_resource.h"
#include "render/core/em_render_state_test_support.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk {
namespace {

using Lines = std::vector<std::string>;

// What the device holds when a skinned list is drawn: the draw, the palette upload that came
// with it, and every state and constant set so far in the played frame, each by its slot.
struct SkinnedDraw {
    std::string draw;
    std::string palette;                       // "VsFloat 104 <registers>:" and the values
    std::map<std::string, std::string> state;  // "SamplerAddress 1" -> its latest line

    std::string Held(const std::string& slot) const {
        const auto at = state.find(slot);
        return at != state.end() ? at->second : "";
    }
    bool operator==(const SkinnedDraw&) const = default;
};

// The slot a decoded line sets: the command with its register or stage for constants, samplers
// and textures, the command alone for the rest.
std::string SlotOf(const std::string& line) {
    const std::size_t space = line.find(' ');
    const std::string name = line.substr(0, space);
    static const char* const kIndexed[] = {"VsFloat",       "PsFloat",           "VsBool",
                                           "PsBool",        "Texture",           "SamplerAddress",
                                           "SamplerFilter", "SamplerAnisotropy", "StreamSource"};
    for (const char* indexed : kIndexed) {
        if (name != indexed || space == std::string::npos) continue;
        const std::size_t next = line.find(' ', space + 1);
        return line.substr(0, next);
    }
    return name;
}

// Every indexed draw of the played frame that uploads a palette from VS 104 since the draw
// before it, with the device's state at that draw.
std::vector<SkinnedDraw> SkinnedDraws(const Lines& decoded) {
    std::vector<SkinnedDraw> draws;
    std::map<std::string, std::string> state;
    std::string palette;
    for (const std::string& line : Testing::SortedByKey(decoded)) {
        if (line.rfind("key ", 0) == 0) continue;
        if (line.rfind("DrawIndexedPrimitive ", 0) == 0) {
            if (!palette.empty()) draws.push_back({line, palette, state});
            palette.clear();
            continue;
        }
        if (line.rfind("Draw", 0) == 0) {
            palette.clear();
            continue;
        }
        if (line.rfind("VsFloat 104 ", 0) == 0) palette = line;
        state[SlotOf(line)] = line;
    }
    return draws;
}

// A decoded call with the serial numbers of its surfaces and textures ("surf12", "tex3") left
// out.
std::string WithoutSerials(const std::string& call) {
    std::string out;
    for (size_t i = 0; i < call.size();) {
        const bool wordStart = i == 0 || !std::isalnum(static_cast<unsigned char>(call[i - 1]));
        size_t name = 0;
        for (const char* prefix : {"surf", "tex"})
            if (wordStart && call.compare(i, std::strlen(prefix), prefix) == 0)
                name = std::strlen(prefix);
        size_t end = i + name;
        while (name != 0 && end < call.size() &&
               std::isdigit(static_cast<unsigned char>(call[end])))
            ++end;
        const bool serial =
            name != 0 && end > i + name &&
            (end == call.size() || !std::isalnum(static_cast<unsigned char>(call[end])));
        if (serial) {
            out.append(call, i, name);
            i = end;
        } else {
            out.push_back(call[i++]);
        }
    }
    return out;
}

// The device calls of a played frame, the serial names of surfaces and textures left out: a
// reset makes the render targets anew.
Lines PlayedCalls(const std::vector<D3D9::CallRecord>& records) {
    Lines out;
    for (const D3D9::CallRecord& r : records) out.push_back(WithoutSerials(D3D9::DecodeCall(r)));
    return out;
}

bool HasDraws(const std::vector<D3D9::CallRecord>& records) {
    return std::any_of(records.begin(), records.end(), [](const D3D9::CallRecord& r) {
        return r.call == D3D9::Call::DrawIndexedPrimitive;
    });
}

// One triangle list of the fighters' skinned model as its draw must show it.
struct ExpectedList {
    std::string material;
    std::string palette;  // "VsFloat 104 <3 x bones>:"
    std::string draw;
    Lines samplers;      // the address of each sampler record, with a texture bound
    std::string scales;  // VS 47 and 48: the records' texture scales, 1 for the rest
};

std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

std::vector<ExpectedList> ListsOf(const Eva::EmModelResource& model) {
    // The device's address modes by the record's nibble: wrap, mirror, clamp.
    static constexpr uint32_t kAddress[3] = {1, 2, 3};
    std::vector<ExpectedList> lists;
    for (int32_t m = 0; m < model.GetMeshCount(); ++m) {
        const Eva::EmSubmeshView sub = model.GetMesh(m).Variant(0).Submesh(0);
        for (int32_t l = 0; l < sub.ListCount(); ++l) {
            const Eva::EmTriangleListView list = sub.List(l);
            ExpectedList e;
            e.material = list.Material();
            e.palette = "VsFloat 104 " + std::to_string(3 * list.PaletteSize()) + ":";
            e.draw = "DrawIndexedPrimitive 4 " + std::to_string(list.IndexCount() / 3) + " 0 " +
                     std::to_string(sub.VertexCount()) + " 0";
            float scales[8] = {1, 1, 1, 1, 1, 1, 1, 1};
            if (list.SamplerBlock() < sub.SamplerBlockCount()) {
                const uint8_t* block = sub.SamplerBlock(list.SamplerBlock());
                const int32_t count = std::min<int32_t>(Eva::EmReadU16(block), 4);
                for (int32_t i = 0; i < count; ++i) {
                    const uint8_t* record =
                        block + 4 + Eva::kEmSamplerEntrySize * static_cast<uint32_t>(i);
                    const uint32_t u = kAddress[std::min(record[2] >> 4, 2)];
                    const uint32_t v = kAddress[std::min(record[2] & 0xF, 2)];
                    char address[64];
                    std::snprintf(address, sizeof address, "SamplerAddress %d 0x%08X", i,
                                  0x10000u | v << 8 | u);
                    e.samplers.push_back(address);
                    std::memcpy(&scales[2 * i], record + 4, 8);
                }
            }
            e.scales = "VsFloat 47 2:";
            for (float s : scales) e.scales += " " + Number(s);
            lists.push_back(e);
        }
    }
    return lists;
}

// What one run of the demo through a device loss saw.
struct LossRun {
    int32_t result = -1;
    bool done = false;
    int32_t phase = 0;                // how far the run came (the phases in order)
    Lines before, after;              // the still frame before the loss and the one after it
    Lines playedBefore, playedAfter;  // their calls as the device played them
    std::vector<D3D9::CallRecord> resetCalls;
    std::vector<ExpectedList> expected;
    std::vector<std::string> lossLog;  // the debug lines printed from the loss to the reset
};

// The parameter: whether the rendering thread plays the frames.
class RenderDeviceLossGameTest : public Testing::WholeGameTest,
                                 public ::testing::WithParamInterface<bool> {
protected:
    // Takes slot 0's debug prints from the loss until the reset.
    Afx::LogBuffer lossLog_{64};

    // Runs the attract demo with the device's call log on; once both fighters draw in its
    // battle, pauses it, takes a still frame, loses the device and takes the frame after the
    // reset, then lets the demo run to its end.
    LossRun RunWithDeviceLoss() {
        D3D9::ResetTestMachine();
        D3D9::TestMachine().callLog = true;
        enum class Phase { kSeek, kSettle, kLose, kReset, kPlayAfter, kDone };
        Phase phase = Phase::kSeek;
        LossRun run;
        Lines previous;
        int32_t waited = 0;
        Afx::LogBuffer* previousLog = nullptr;
        const auto onFrame = [&](Afx::System& platform, uint64_t) {
            D3D9::Device* device = Afx::Device::GetInstance().GetD3DDevice();
            // The calls the device played since the frame before.
            const std::vector<D3D9::CallRecord> records =
                device != nullptr ? device->Log().Take() : std::vector<D3D9::CallRecord>{};
            if (phase == Phase::kDone) return;
            if (phase != Phase::kSeek && ++waited > 600) {
                // Something never came: let the demo run on and report what is missing.
                platform.Pause(0);
                phase = Phase::kDone;
                return;
            }
            Afx::CommandArena* merged = Testing::MergedFrame(platform);
            const Lines decoded = merged != nullptr ? Eva::Testing::DecodeArena(*merged) : Lines{};
            switch (phase) {
                case Phase::kSeek: {
                    if (Testing::CurrentRootScene() != "DemoBattle" ||
                        std::find(decoded.begin(), decoded.end(), "StencilEnable 1") ==
                            decoded.end())
                        return;
                    const Eva::EmModel* model = Testing::FirstFighterModel();
                    if (model == nullptr) return;
                    run.expected = ListsOf(*model->GetResource());
                    // Held still from here: a paused game keeps drawing its last state.
                    platform.Pause(1);
                    phase = Phase::kSettle;
                    return;
                }
                case Phase::kSettle:
                    // Two frames alike: the pause holds.
                    if (platform.IsPaused() && !decoded.empty() && decoded == previous) {
                        run.before = decoded;
                        phase = Phase::kLose;
                    }
                    previous = decoded;
                    return;
                case Phase::kLose:
                    if (!HasDraws(records)) return;
                    run.playedBefore = PlayedCalls(records);
                    previousLog = Afx::GetLogBuffer(0);
                    Afx::SetLogBuffer(0, &lossLog_);
                    // The device is lost and may be reset: the platform resets it before the
                    // next frame, between the application's lost and reset steps.
                    device->SetCooperativeLevel(D3D9::kErrDeviceNotReset);
                    phase = Phase::kReset;
                    return;
                case Phase::kReset:
                    Afx::SetLogBuffer(0, previousLog);
                    for (size_t i = 0; i < lossLog_.GetCount(); ++i)
                        run.lossLog.push_back(lossLog_.GetLine(i));
                    run.resetCalls = records;
                    run.after = decoded;
                    phase = Phase::kPlayAfter;
                    return;
                case Phase::kPlayAfter:
                    // The frame right after a reset is not shown; a later one plays.
                    if (!HasDraws(records)) return;
                    run.playedAfter = PlayedCalls(records);
                    platform.Pause(0);
                    phase = Phase::kDone;
                    run.done = true;
                    return;
                case Phase::kDone:
                    return;
            }
        };
        run.result = RunGame({"-runsuite", "demo"}, Testing::kDemoSuiteFrames, onFrame);
        run.phase = static_cast<int32_t>(phase);
        return run;
    }
};

TEST_P(RenderDeviceLossGameTest, TheDemoBattlesFrameAfterADeviceLossDecodesAndPlaysTheSame) {
    if (GetParam())
        home_.Write("Documents/TARSIL/XKOVRAIVII/config.ini", "[SYSTEM]\r\nRenderingThread=ON\r\n");
    const LossRun run = RunWithDeviceLoss();
    EXPECT_EQ(run.result, 0) << "the demo suite";
    ASSERT_TRUE(run.done) << "the demo's battle did not hold still through the loss (phase "
                          << run.phase << ")";

    // Before the loss: every list of the model, drawn by both fighters, with its palette,
    // its samplers' addresses and textures, and the handlers' constants (the texture scales
    // of VS 47, the material colours of VS 65 and PS 61 to 63).
    const std::vector<SkinnedDraw> draws = SkinnedDraws(run.before);
    ASSERT_FALSE(run.expected.empty());
    for (const ExpectedList& list : run.expected) {
        SCOPED_TRACE(list.material);
        int32_t drawn = 0;
        for (const SkinnedDraw& d : draws) {
            if (d.draw != list.draw || d.palette.rfind(list.palette, 0) != 0) continue;
            if (d.Held("StreamSource 0").rfind("StreamSource 0 48 ", 0) != 0) continue;
            bool samplers = true;
            for (size_t i = 0; i < list.samplers.size(); ++i) {
                const std::string stage = std::to_string(i);
                samplers = samplers && d.Held("SamplerAddress " + stage) == list.samplers[i] &&
                           !d.Held("Texture " + stage).empty();
            }
            if (!samplers || d.Held("VsFloat 47") != list.scales) continue;
            bool handlers = true;
            for (const char* reg : {"VsFloat 65", "PsFloat 61", "PsFloat 62", "PsFloat 63"})
                handlers = handlers && !d.Held(reg).empty();
            if (handlers) ++drawn;
        }
        EXPECT_GE(drawn, 2) << list.palette << " then " << list.draw << " with "
                            << list.samplers.size() << " samplers and " << list.scales;
    }

    // The loss: one reset, accepted, after which the renderer made its render targets
    // again.
    int32_t resets = 0;
    int32_t remadeTargets = 0;
    for (const D3D9::CallRecord& r : run.resetCalls) {
        if (r.call == D3D9::Call::Reset) {
            ++resets;
            EXPECT_EQ(r.result, D3D9::kOk);
        }
        remadeTargets += resets > 0 && r.call == D3D9::Call::CreateTexture;
    }
    EXPECT_EQ(resets, 1);
    EXPECT_GT(remadeTargets, 0);
    // The loss is logged with what the render pools held: the fighters' buffers at least.
    int32_t lossLines = 0;
    for (const std::string& line : run.lossLog) {
        unsigned vertexBuffers = 0, vertexBytes = 0, indexBuffers = 0, indexBytes = 0;
        if (std::sscanf(line.c_str(),
                        "EmRenderSystem: device lost holding %u vertex buffers (%u bytes), %u "
                        "index buffers (%u bytes)",
                        &vertexBuffers, &vertexBytes, &indexBuffers, &indexBytes) != 4)
            continue;
        ++lossLines;
        EXPECT_GT(vertexBuffers, 0u) << line;
        EXPECT_GT(vertexBytes, 0u) << line;
        EXPECT_GE(indexBuffers, run.expected.size()) << line;
        EXPECT_GT(indexBytes, 0u) << line;
    }
    EXPECT_EQ(lossLines, 1);

    // After it: the same skinned draws with the same states and constants, the same frame,
    // and the same calls played on the device.
    EXPECT_TRUE(SkinnedDraws(run.after) == draws);
    EXPECT_TRUE(run.after == run.before) << "the frame after the reset decodes otherwise";
    ASSERT_FALSE(run.playedBefore.empty());
    EXPECT_EQ(run.playedAfter.size(), run.playedBefore.size());
    size_t differ = 0;
    while (differ < run.playedAfter.size() && differ < run.playedBefore.size() &&
           run.playedAfter[differ] == run.playedBefore[differ])
        ++differ;
    EXPECT_EQ(differ, run.playedBefore.size())
        << "played call " << differ << ": "
        << (differ < run.playedBefore.size() ? run.playedBefore[differ] : "") << " became "
        << (differ < run.playedAfter.size() ? run.playedAfter[differ] : "");
}

INSTANTIATE_TEST_SUITE_P(RenderingThread, RenderDeviceLossGameTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("On") : std::string("Off");
                         });

}  // namespace
}  // namespace Prelk
