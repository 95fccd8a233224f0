// Models and material sets made from "#EMO" and "#EMM" files. Least form: a file is checked
// for its signature and a header whose counts fit the bytes; the objects remember their counts
// only (no meshes or shader parameters yet). Both are safe to create from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Prelk::Eva {

// The header both files start with (little-endian). The least form has no records after it.
struct EmLeastHeader {
    char signature[4];    // "#EMO" or "#EMM"
    uint32_t version;     // 1
    uint32_t count;       // parts (models) or materials (material sets)
    uint32_t recordSize;  // bytes per record after the header
};
static_assert(sizeof(EmLeastHeader) == 16);

inline constexpr char kEmModelSignature[4] = {'#', 'E', 'M', 'O'};
inline constexpr char kEmMaterialSignature[4] = {'#', 'E', 'M', 'M'};
inline constexpr char kEmAnimationSignature[4] = {'#', 'E', 'M', 'A'};

// Whether `bytes` start with a header of that signature whose records fit in `size`.
bool EmCheckLeastFile(const void* bytes, std::size_t size, const char (&signature)[4]);

class EmModel {
public:
    // Null when the bytes are not a model.
    static EmModel* Create(const void* bytes, std::size_t size, int32_t parameter);
    uint32_t GetPartCount() const { return partCount_; }
    int32_t GetParameter() const { return parameter_; }

private:
    EmModel(uint32_t partCount, int32_t parameter) : partCount_(partCount), parameter_(parameter) {}
    uint32_t partCount_;
    int32_t parameter_;
};

class EmMaterialSet {
public:
    // Null when the bytes are not a material set.
    static EmMaterialSet* Load(const void* bytes, std::size_t size);
    uint32_t GetMaterialCount() const { return materialCount_; }

private:
    explicit EmMaterialSet(uint32_t count) : materialCount_(count) {}
    uint32_t materialCount_;
};

}  // namespace Prelk::Eva
