// Records, merges, sorts and plays one frame of 10,000 render commands on the graphics-device
// stand-in (its call log switched off, so the figure is the command path's own cost).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_device_resource.h"
#include "shim/d3d9/d3d9_device.h"

namespace {

using namespace Prelk;

// Ties a raw D3D9 object to the engine's resource interface. It adds no reference of its own: the
// destructor's Release gives back the one the Create call returned, so the creator must not
// release the object as well.
template <typename T>
struct Wrapped : Afx::Resource {
    Wrapped(int32_t kind, T* object) : Afx::Resource(kind), object(object) {}
    ~Wrapped() override { object->Release(); }
    void* GetD3DObject() override { return object; }
    T* object;
};

constexpr int kArenas = 4;
constexpr int kListsPerArena = 25;
constexpr int kCommandsPerList = 100;  // 10,000 in all

void BM_RecordSortExecuteFrame(benchmark::State& state) {
    D3D9::ResetTestMachine();
    Afx::Device device;
    device.Init(Afx::DeviceDesc{});
    Afx::DisplaySettings s;
    s.fullScreen = 0;
    s.width = 1280;
    s.height = 720;
    s.targetFrameRate = 0.0f;
    device.SetDisplaySettings(s);
    device.CreateDevice();
    D3D9::Device& raw = *device.GetD3DDevice();
    // The log can only be switched off here, since the raw device is fetched after CreateDevice.
    raw.Log().SetEnabled(false);

    std::vector<Afx::Resource*> textures;
    for (int i = 0; i < 8; ++i) {
        D3D9::Texture* t;
        raw.CreateTexture(64, 64, 1, 0, D3D9::kFmtA8R8G8B8, D3D9::kPoolManaged, &t);
        auto* r = new Wrapped<D3D9::Texture>(Afx::Resource::kTexture, t);
        device.AddResource(r);
        textures.push_back(r);
    }
    D3D9::VertexBuffer* vb;
    raw.CreateVertexBuffer(4096, 0, 0, D3D9::kPoolManaged, &vb);
    auto* vbRes = new Wrapped<D3D9::VertexBuffer>(Afx::Resource::kVertexBuffer, vb);
    device.AddResource(vbRes);

    Afx::CommandArena arenas[kArenas];
    Afx::CommandBuffer writers[kArenas];
    for (int a = 0; a < kArenas; ++a) {
        // Room for 64 lists, of which a frame uses 25.
        arenas[a].Init(64 * 1024, 64);
        writers[a].Init();
        writers[a].SetArena(&arenas[a]);
    }
    Afx::CommandArena merged;
    // Sized as the sum of the four arenas, so four full ones would still fit.
    merged.Init(kArenas * 64 * 1024, kArenas * 64);
    static_assert(kArenas * kListsPerArena * kCommandsPerList == 10000);
    const float constants[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};

    int64_t commands = 0;
    for (auto _ : state) {
        int written = 0;
        for (int a = 0; a < kArenas; ++a) {
            Afx::CommandBuffer& w = writers[a];
            for (int l = 0; l < kListsPerArena; ++l) {
                // The keys come out of order, so the sort has real work: arena 0 starts with 0,
                // 14, 28, 11. Within one arena the 25 keys differ, but 100 lists share 31 possible
                // keys, so equal keys do occur between arenas.
                w.Begin(static_cast<uint32_t>((l * 7919 + a) % 31));
                for (int c = 0; c < kCommandsPerList; ++c) {
                    // 100 commands make 12 full rounds of eight plus four more, so cases 0 to 3
                    // run 13 times per list and the others 12 times, which gives 24 draws per
                    // list.
                    switch (c % 8) {
                        case 0:
                            w.SetZEnable(c & 1);
                            break;
                        case 1:
                            // The state word changes every second round: c = 1 and 9 give
                            // 0x01220122, c = 17 and 25 give 0x01220132.
                            w.SetBlendState(0, 0x01220122u + (c & 16));
                            break;
                        case 2:
                            w.SetTexture(c % 4, textures[c % 8]);
                            break;
                        case 3:
                            w.SetSamplerFilter(c % 4, 0x01000000u);
                            break;
                        case 4:
                            // Four registers of four floats, exactly the 16 values in the array.
                            w.SetVertexShaderConstantF(0, constants, 4);
                            break;
                        case 5:
                            w.SetStreamSource(vbRes, 0, 32);
                            break;
                        case 6:
                            w.DrawPrimitive(D3D9::kPrimTriangleList, 2, 0);
                            break;
                        default:
                            // One triangle of three 12-byte vertices takes the nine floats of tri.
                            w.DrawPrimitiveUPInline(D3D9::kPrimTriangleList, 1, tri, 12);
                            break;
                    }
                    ++written;
                }
                w.End();
            }
        }
        for (int a = 0; a < kArenas; ++a) {
            merged.Append(arenas[a]);
            // Emptied once its lists are handed over, or the next frame would record on top of
            // this one.
            arenas[a].Reset();
        }
        // Checked before the sort and the playback, so a truncated frame is never timed as a full
        // one. Leaving by break still reaches the Term call below.
        if (merged.IsOverflowed() || merged.GetRefusedCount() != 0) {
            state.SkipWithError("the frame did not fit its arenas");
            break;
        }
        merged.Sort();
        device.ExecuteFrame(&merged, true);
        // Added only after playback, so a frame that failed the check does not count towards the
        // rate.
        commands += written;
    }
    state.SetItemsProcessed(commands);
    state.counters["commands_per_frame"] = kArenas * kListsPerArena * kCommandsPerList;
    device.Term();
}
BENCHMARK(BM_RecordSortExecuteFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
