// The shader tables (vertex and pixel shaders by name, shader programs with their constant sets)
// and the vertex-format table of the 36 fixed vertex layouts, with the four public program and
// layout ids drawing code uses through the render view.
#pragma once

#include <cstdint>
#include <vector>

namespace Prelk::Afx {
class Shader;
class VertexDeclaration;
}  // namespace Prelk::Afx

namespace Prelk::Eva {

class EmRenderView;

// A registry that is started with the engine and released at its end.
class EmEngineTable {
public:
    void Initialize() { initialized_ = true; }
    void Release() { initialized_ = false; }
    bool IsInitialized() const { return initialized_; }

private:
    bool initialized_ = false;
};

// Component numbers of EmVertexFormat::GetElementOffset.
inline constexpr uint32_t kEmComponentPosition = 0;
inline constexpr uint32_t kEmComponentBlendWeight = 1;
inline constexpr uint32_t kEmComponentBlendIndices = 2;
inline constexpr uint32_t kEmComponentNormal = 3;
inline constexpr uint32_t kEmComponentTexCoord = 4;
inline constexpr uint32_t kEmComponentTangent = 5;
inline constexpr uint32_t kEmComponentBinormal = 6;
inline constexpr uint32_t kEmComponentColor = 7;
inline constexpr uint32_t kEmNoElement = 0xFFFF;

// Layout mask bits.
inline constexpr uint32_t kEmVertexPosition = 0x001;
inline constexpr uint32_t kEmVertexNormal = 0x002;
inline constexpr uint32_t kEmVertexTexCoord0 = 0x004;
inline constexpr uint32_t kEmVertexTexCoord1 = 0x008;
inline constexpr uint32_t kEmVertexColor0 = 0x040;
inline constexpr uint32_t kEmVertexTangent = 0x080;
inline constexpr uint32_t kEmVertexBlend = 0x200;
inline constexpr uint32_t kEmVertexColor1 = 0x400;

inline constexpr int32_t kEmVertexFormatCount = 36;

// One element of a layout: the device usage, usage index, type and byte offset (stream 0).
struct EmVertexElementDesc {
    uint8_t usage;
    uint8_t usageIndex;
    uint8_t type;
    uint8_t offset;
};
// The layout table the vertex formats are made from (index order).
struct EmVertexLayout {
    uint32_t mask;
    uint32_t count;
    EmVertexElementDesc elements[8];
};
const EmVertexLayout& EmGetVertexLayout(int32_t index);

// A vertex layout with its device declaration.
class EmVertexFormat {
public:
    // The byte offset of the layout's first element of that component; kEmNoElement when none.
    uint32_t GetElementOffset(uint32_t component) const;
    uint32_t GetMask() const { return mask_; }
    int32_t GetIndex() const { return index_; }
    Afx::VertexDeclaration* GetDeclaration() const { return declaration_; }

private:
    friend class EmVertexFormatTable;
    Afx::VertexDeclaration* declaration_ = nullptr;
    uint32_t mask_ = 0;
    int32_t index_ = -1;
};

class EmVertexFormatTable : public EmEngineTable {
public:
    static EmVertexFormatTable* GetInstance();
    // Makes every layout's device declaration in index order; the first one the device refuses
    // ends it with -1 (the layouts before it stay).
    int32_t Initialize();
    // Records the layout's declaration on the view's render state; an index outside the table
    // records nothing.
    void Apply(EmRenderView* view, int32_t index) const;
    void Release();
    int32_t GetCount() const { return static_cast<int32_t>(formats_.size()); }
    const EmVertexFormat* GetFormat(int32_t index) const;

private:
    std::vector<EmVertexFormat> formats_;
};

// A named shader of a shader table with its device shader (made from the byte code when the
// shader is added; the table holds its one reference).
struct EmShaderEntry {
    char name[32] = {};
    Afx::Shader* shader = nullptr;
};

// The vertex and pixel shader tables: shaders by name, in insertion order.
class EmShaderEntryTable : public EmEngineTable {
public:
    EmShaderEntryTable(const EmShaderEntryTable&) = delete;
    EmShaderEntryTable& operator=(const EmShaderEntryTable&) = delete;

    // Adds the built-in shaders in table order. A built-in vertex shader the device refuses ends
    // the vertex list there; a refused built-in pixel shader is left out and the list goes on.
    void Initialize();
    // Makes the device shader from the byte code and adds it; its name is the file name up to its
    // first '.'. 0, or -1 when the device refuses the shader (or there is no device).
    int32_t AddShader(const void* code, uint32_t size, const char* fileName);
    // An "#EMB" bundle: every entry in order; -1 for another magic or a malformed bundle, else the
    // first failing entry's error. A bundle that fails adds no shader.
    int32_t LoadBundle(const void* bundle, uint32_t size);
    // The first entry with that name (32 characters, case-sensitive); -2 when none.
    int32_t FindIndex(const char* name) const;
    int32_t GetCount() const { return static_cast<int32_t>(shaders_.size()); }
    const EmShaderEntry* GetEntry(int32_t index) const;
    // Records the shader on the view's render state; an index outside the table records nothing.
    void Apply(EmRenderView* view, int32_t index) const;
    // Lets every device shader go (freed by the device once no recorded command holds it).
    void Clear();
    void Release() {
        Clear();
        EmEngineTable::Release();
    }

protected:
    explicit EmShaderEntryTable(bool pixel) : pixel_(pixel) {}
    ~EmShaderEntryTable() = default;

private:
    bool pixel_;
    std::vector<EmShaderEntry> shaders_;
};

class EmVertexShaderTable : public EmShaderEntryTable {
public:
    EmVertexShaderTable() : EmShaderEntryTable(false) {}
    static EmVertexShaderTable* GetInstance();
};
class EmPixelShaderTable : public EmShaderEntryTable {
public:
    EmPixelShaderTable() : EmShaderEntryTable(true) {}
    static EmPixelShaderTable* GetInstance();
};

// The constant set of a program: word 0 global matrices, word 1 global values, words 2-3 vertex
// material constants, words 4-5 pixel material constants; bit n is word n / 32, bit n % 32.
inline constexpr uint32_t kEmProgramParamWords = 6;
struct EmProgramParams {
    uint32_t words[kEmProgramParamWords] = {};
    bool Has(uint32_t category, uint32_t bit) const;
};

// A shader program: a named pair of one vertex and one pixel shader and the constants it reads.
struct EmShaderProgram {
    char name[32] = {};
    int32_t index = -1;
    int32_t vertexShader = -1;
    int32_t pixelShader = -1;
    Afx::Shader* vertexShaderObject = nullptr;  // held by the vertex shader table
    Afx::Shader* pixelShaderObject = nullptr;   // held by the pixel shader table
    EmProgramParams params;

    // Records both shaders on the view's render state.
    void Apply(EmRenderView* view) const;
};

// Results of a definition line.
inline constexpr int32_t kEmProgramMissingToken = -2;
inline constexpr int32_t kEmProgramBadParameter = -3;
// A definition line is read through a buffer of this size: what lies beyond is cut.
inline constexpr uint32_t kEmDefinitionLineBuffer = 512;
inline constexpr int32_t kEmBuiltInPrograms = 57;

class EmShaderTable : public EmEngineTable {
public:
    static EmShaderTable* GetInstance();
    // Adds the built-in programs; a line that does not parse is left out.
    void Initialize();
    // Parses "name vertexShader pixelShader [/MtxP|/GblP|/VsP|/PsP names...]" and appends the
    // program: 0; -2 for a missing token, the lookup error for a shader the tables do not hold,
    // -3 for a constant name its category does not hold or one before any category.
    int32_t AddProgram(const char* line);
    // fromTable != 0: the definitions container (line count at byte 12, at byte 16 the offset of
    // the table of line offsets); stops at the first error. Otherwise text lines.
    int32_t LoadDefinitions(const void* data, uint32_t size, int32_t fromTable);
    // Ignoring case; -2 when none.
    int32_t FindIndex(const char* name) const;
    // The program's name; null for an index outside the table.
    const char* GetName(int32_t index) const;
    // FindIndex, then the program's index and constant set; the FindIndex error otherwise.
    int32_t GetProgramParams(int32_t* outIndex, EmProgramParams* outParams, const char* name) const;
    const EmShaderProgram* GetProgram(int32_t index) const;
    // Records the program's shaders; an index outside the table records nothing.
    void Apply(EmRenderView* view, int32_t index) const;
    int32_t GetProgramCount() const { return programCount_; }
    void SetProgramCount(int32_t count) { programCount_ = count; }
    // The program drawn for a triangle list without a material while an override material set
    // is in force ("VdotN_W").
    int32_t GetDefaultProgram() const { return defaultProgram_; }
    void Clear() {
        programs_.clear();
        programs_.shrink_to_fit();
        programCount_ = 0;
    }
    void Release() {
        Clear();
        EmEngineTable::Release();
    }

private:
    std::vector<EmShaderProgram> programs_;
    int32_t programCount_ = 0;
    int32_t defaultProgram_ = 4;
};

// The public ids 0-3 of EmRenderView::UseShader, UseVertexFormat and GetVertexStride: white on
// positions, colour, decal, decal with colour.
inline constexpr int32_t kEmPublicIdCount = 4;
inline constexpr int32_t kEmPublicPrograms[kEmPublicIdCount] = {5, 48, 50, 52};
inline constexpr int32_t kEmPublicFormats[kEmPublicIdCount] = {0, 1, 2, 4};
inline constexpr uint32_t kEmPublicStrides[kEmPublicIdCount] = {12, 16, 20, 24};

// The shader name map: program names to program indices.
void EmShaderNameMapBuild();
void EmShaderNameMapClear();
// -1 when the name is not mapped.
int32_t EmShaderNameMapFind(const char* name);

}  // namespace Prelk::Eva
