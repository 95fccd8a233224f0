// Keeps the floating-point precision setting across code that may change it (media graph
// building). x86-64 code computes in SSE registers and has no x87 precision field to guard, so
// the guard keeps its shape (the saved word) and restores nothing.
#pragma once

#include <cstdint>

namespace Prelk::Movie {

class FpuPrecisionGuard {
public:
    FpuPrecisionGuard() = default;
    ~FpuPrecisionGuard() = default;
    FpuPrecisionGuard(const FpuPrecisionGuard&) = delete;
    FpuPrecisionGuard& operator=(const FpuPrecisionGuard&) = delete;
    uint32_t GetSavedWord() const { return saved_; }

private:
    uint32_t saved_ = 0;
};

}  // namespace Prelk::Movie
