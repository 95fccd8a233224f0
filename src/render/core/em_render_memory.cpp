#include "render/core/em_render_memory.h"

#include <atomic>

namespace Prelk::Eva {
namespace {

// Set once when the pools are first made (any thread), read by whoever logs the statistics.
std::atomic<const IEmRenderPoolStatistics*> g_poolStatistics{nullptr};

}  // namespace

void EmSetRenderPoolStatistics(const IEmRenderPoolStatistics* statistics) {
    g_poolStatistics.store(statistics, std::memory_order_release);
}

EmRenderMemoryStatistics EmGetRenderMemoryStatistics() {
    const IEmRenderPoolStatistics* statistics = g_poolStatistics.load(std::memory_order_acquire);
    return statistics != nullptr ? statistics->GetPoolStatistics() : EmRenderMemoryStatistics{};
}

}  // namespace Prelk::Eva
