// Shader tables: bundles of named shaders and the program definitions.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "engine/em_bytes.h"
#include "platform/afx_device.h"
#include "platform/afx_gpu_resource.h"
#include "render/core/em_bundle.h"
#include "render/core/em_render_system.h"

namespace Prelk::Eva {

namespace {

// The definitions container: the line count at byte 12, at byte 16 the offset of the table of
// line offsets.
constexpr uint32_t kDefinitionsCountOffset = 12;
constexpr uint32_t kDefinitionsTableOffset = 16;
constexpr uint32_t kDefinitionsHeaderSize = 20;

// The length of a NUL-terminated text inside [p, end); -1 when unterminated.
int64_t TextLength(const uint8_t* p, const uint8_t* end) {
    const void* zero = std::memchr(p, 0, static_cast<size_t>(end - p));
    return zero == nullptr ? -1 : static_cast<const uint8_t*>(zero) - p;
}

bool EqualIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = *a >= 'A' && *a <= 'Z' ? *a + 32 : *a;
        const int cb = *b >= 'A' && *b <= 'Z' ? *b + 32 : *b;
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

std::map<std::string, int32_t>& NameMap() {
    static std::map<std::string, int32_t> map;
    return map;
}

}  // namespace

int32_t EmShaderEntryTable::AddShader(const void* code, uint32_t size, const char* fileName) {
    if (code == nullptr || fileName == nullptr) return -1;
    EmShaderEntry entry;
    Afx::Device::ScopedLock lock;
    const int result = pixel_ ? Afx::CreatePixelShader(code, size, &entry.shader)
                              : Afx::CreateVertexShader(code, size, &entry.shader);
    if (result != 0 || entry.shader == nullptr) return -1;
    const char* dot = std::strchr(fileName, '.');
    const size_t length =
        dot != nullptr ? static_cast<size_t>(dot - fileName) : std::strlen(fileName);
    std::memcpy(entry.name, fileName, std::min<size_t>(length, sizeof entry.name));
    shaders_.push_back(entry);
    return 0;
}

void EmShaderEntryTable::Clear() {
    for (EmShaderEntry& entry : shaders_) {
        if (entry.shader != nullptr) entry.shader->Release();
    }
    shaders_.clear();
    shaders_.shrink_to_fit();
}

int32_t EmShaderEntryTable::LoadBundle(const void* bundle, uint32_t size) {
    EmBundleView view;
    // The whole bundle first, names included: a faulty one adds no shader at all.
    if (!view.Open(bundle, size) || !view.CheckEntries(true)) return -1;
    const size_t before = shaders_.size();
    shaders_.reserve(before + view.GetCount());
    for (uint32_t i = 0; i < view.GetCount(); ++i) {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        const char* name = view.GetName(i);
        int32_t result = -1;
        if (view.GetEntry(i, &data, &length) && name != nullptr)
            result = AddShader(data, length, name);
        if (result != 0) {
            // A shader the device refuses fails the whole bundle: the ones already made go too.
            for (size_t k = before; k < shaders_.size(); ++k)
                if (shaders_[k].shader != nullptr) shaders_[k].shader->Release();
            shaders_.resize(before);
            return result;
        }
    }
    return 0;
}

int32_t EmShaderEntryTable::FindIndex(const char* name) const {
    if (name == nullptr) return -2;
    for (size_t i = 0; i < shaders_.size(); ++i) {
        if (std::strncmp(shaders_[i].name, name, sizeof shaders_[i].name) == 0)
            return static_cast<int32_t>(i);
    }
    return -2;
}

const EmShaderEntry* EmShaderEntryTable::GetEntry(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return &shaders_[static_cast<size_t>(index)];
}

int32_t EmShaderTable::AddProgram(const char* line) {
    if (line == nullptr) return -2;
    std::vector<std::string> tokens;
    std::string token;
    for (const char* p = line;; ++p) {
        if (*p == '\0' || *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            if (!token.empty()) tokens.push_back(token);
            token.clear();
            if (*p == '\0') break;
        } else {
            token += *p;
        }
    }
    if (tokens.size() < 3) return -2;
    const int32_t vs = EmVertexShaderTable::GetInstance()->FindIndex(tokens[1].c_str());
    if (vs < 0) return vs;
    const int32_t ps = EmPixelShaderTable::GetInstance()->FindIndex(tokens[2].c_str());
    if (ps < 0) return ps;
    EmShaderProgram program;
    std::strncpy(program.name, tokens[0].c_str(), sizeof program.name - 1);
    program.index = static_cast<int32_t>(programs_.size());
    program.vertexShader = vs;
    program.pixelShader = ps;
    programs_.push_back(program);
    programCount_ = static_cast<int32_t>(programs_.size());
    return 0;
}

int32_t EmShaderTable::LoadDefinitions(const void* data, uint32_t size, int32_t fromTable) {
    const auto* base = static_cast<const uint8_t*>(data);
    if (base == nullptr) return -1;
    const uint8_t* end = base + size;
    if (fromTable == 0) {
        std::string text(reinterpret_cast<const char*>(base), size);
        size_t start = 0;
        while (start < text.size()) {
            size_t stop = text.find('\n', start);
            if (stop == std::string::npos) stop = text.size();
            const std::string line = text.substr(start, std::min<size_t>(stop - start, 512));
            start = stop + 1;
            const int32_t result = AddProgram(line.c_str());
            if (result != 0) return result;
        }
        return 0;
    }
    // A shader bundle is no definitions container, and a container whose table or lines leave
    // the file is refused before any program is added.
    if (size < kDefinitionsHeaderSize || EmIsBundle(base, size)) return -1;
    const uint32_t count = EmReadLe32(base + kDefinitionsCountOffset);
    const uint32_t table = EmReadLe32(base + kDefinitionsTableOffset);
    if (table > size || count > (size - table) / 4) return -1;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = EmReadLe32(base + table + 4 * i);
        if (offset >= size || TextLength(base + offset, end) < 0) return -1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = EmReadLe32(base + table + 4 * i);
        const int32_t result = AddProgram(reinterpret_cast<const char*>(base + offset));
        if (result != 0) return result;
    }
    return 0;
}

int32_t EmShaderTable::FindIndex(const char* name) const {
    if (name == nullptr) return -2;
    for (const EmShaderProgram& p : programs_) {
        if (EqualIgnoringCase(p.name, name)) return p.index;
    }
    return -2;
}

const EmShaderProgram* EmShaderTable::GetProgram(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(programs_.size())) return nullptr;
    return &programs_[static_cast<size_t>(index)];
}

void EmShaderNameMapBuild() {
    EmShaderTable* table = EmShaderTable::GetInstance();
    for (int32_t i = 0;; ++i) {
        const EmShaderProgram* program = table->GetProgram(i);
        if (program == nullptr) break;
        NameMap()[program->name] = i;
    }
}

void EmShaderNameMapClear() {
    NameMap().clear();
}

int32_t EmShaderNameMapFind(const char* name) {
    auto it = NameMap().find(name != nullptr ? name : "");
    return it == NameMap().end() ? -1 : it->second;
}

}  // namespace Prelk::Eva
