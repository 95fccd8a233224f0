// Material sets: parsing with its checks, variants, override records, writing, the developer
// reload and the default set.
#include "render/assets/em_material_set.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/em_bytes.h"
#include "engine/em_file_helpers.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"

namespace Prelk::Eva {
namespace {

constexpr uint16_t kHeaderShort = 12;
constexpr uint32_t kHeaderLong = 16;
// The order key with all 20 bits set, the one value MakeOrderKey never returns.
constexpr uint32_t kMaxKey = 0xFFFFFu;
constexpr uint32_t kDefaultSetCapacity = 512;
constexpr char kWhite[] = "White";

// Copies the bytes instead of casting the pointer, because nothing in the checks asks that a table
// or record start at an even offset.
uint16_t Read16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Where the material table lies, or false when the header or the table leave the data.
bool LocateTable(const uint8_t* base, std::size_t size, uint32_t* table, uint32_t* count) {
    if (base == nullptr || size < kHeaderShort) return false;
    const uint16_t headerLength = Read16(base + 6);
    uint32_t at = kHeaderShort;
    // Any length other than 12 takes the long form, not just 16. The table offset then comes from
    // byte 12, so 16 bytes must be present before it is read.
    if (headerLength != kHeaderShort) {
        if (size < kHeaderLong || EmReadLe32(base + 8) != 0) return false;
        at = EmReadLe32(base + 12);
    }
    // The at > size test has to come first: both are unsigned, so size - at would wrap to a huge
    // number for a table beyond the end.
    if (at > size || size - at < 4) return false;
    const uint32_t n = Read16(base + at);
    if ((size - at - 4) / 4 < n) return false;
    *table = at;
    *count = n;
    return true;
}

// Every record and its parameters inside the data.
bool CheckRecords(const uint8_t* base, std::size_t size, uint32_t table, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        // Added in 64 bits. In 32 bits a table at 16 and an offset of 0xFFFFFFF8 would wrap to 8
        // and pass as lying inside the data.
        const uint64_t at = uint64_t{table} + EmReadLe32(base + table + 4 + 4 * i);
        if (at > size || size - at < kEmMaterialRecordSize) return false;
        const uint64_t parameters = Read16(base + at + 64);
        // The record itself is known to fit here, so the subtraction cannot wrap. The quotient is
        // the number of whole parameters the remaining bytes hold.
        if ((size - at - kEmMaterialRecordSize) / kEmMaterialParameterSize < parameters)
            return false;
    }
    return true;
}

// Tests nothing itself: call it only with a table that LocateTable found, after CheckRecords
// passed, and with i below the count.
const uint8_t* RecordAt(const uint8_t* base, uint32_t table, uint32_t i) {
    return base + table + EmReadLe32(base + table + 4 + 4 * i);
}

std::mutex& DefaultSetLock() {
    static std::mutex lock;
    return lock;
}
// Returned by reference so that building and clearing can replace the pointer. Read or write it
// only while holding DefaultSetLock.
EmMaterialSet*& DefaultSet() {
    static EmMaterialSet* set = nullptr;
    return set;
}

}  // namespace

// This and SetCullMode exist for the DrawList template, whose header only forward-declares
// EmRenderView and so cannot reach into the render state there.
uint32_t EmMaterialSet::CullModeOf(EmRenderView* view) {
    return view->GetRenderState()->GetCullMode();
}

void EmMaterialSet::SetCullMode(EmRenderView* view, uint32_t mode) {
    view->GetRenderState()->SetCullMode(mode);
}

EmMaterialSet* EmMaterialSet::Create() {
    return new EmMaterialSet();
}

// The caller owns the result. Null data is not a failure: Parse gives 0 for it, so an empty set
// without a handle comes back.
EmMaterialSet* EmMaterialSet::Load(const void* data, std::size_t size) {
    EmMaterialSet* set = Create();
    if (set->Parse(data, size) != 0) {
        delete set;
        return nullptr;
    }
    return set;
}

EmMaterialSet::~EmMaterialSet() {
    Clear();
}

bool EmMaterialSet::Check(const void* data, std::size_t size) {
    const auto* base = static_cast<const uint8_t*>(data);
    uint32_t table = 0, count = 0;
    return LocateTable(base, size, &table, &count) && CheckRecords(base, size, table, count);
}

// Gives an owning raw pointer that is not null even when Init fails. The callers wrap it at once
// and decide by the result: AddMaterial keeps a failed material, SelectVariant drops it.
EmMaterial* EmMaterialSet::MakeVariant(const char* nameField, const char* programName,
                                       int32_t index, int32_t* result) {
    auto material = std::make_unique<EmMaterial>();
    *result = material->Init(nameField, programName, index);
    return material.release();
}

int32_t EmMaterialSet::Parse(const void* data, std::size_t size) {
    // Content from other data goes first. For the same data the clearing waits until the checks
    // are done; either way the old slots are gone when Parse ends.
    if (data != source_) Clear();
    source_ = data;
    sourceSize_ = size;
    if (data == nullptr) return 0;
    const auto* base = static_cast<const uint8_t*>(data);
    uint32_t table = 0, count = 0;
    if (!LocateTable(base, size, &table, &count) || !CheckRecords(base, size, table, count)) {
        // A refused library leaves the set empty, without source or handle, whatever it held
        // before.
        Clear();
        return -1;
    }
    // Needed when the same data is parsed again, as the Clear above was skipped then. It also
    // resets the source fields, which is why they are set once more below.
    Clear();
    source_ = data;
    sourceSize_ = size;
    slots_.reserve(count);
    int32_t remembered = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = RecordAt(base, table, i);
        // A program name may fill all 32 bytes of its field without a terminator; the 33rd byte
        // supplies it.
        char program[33] = {};
        std::memcpy(program, record + 32, 32);
        auto material = std::make_unique<EmMaterial>();
        int32_t result = material->Init(reinterpret_cast<const char*>(record), program,
                                        static_cast<int32_t>(i));
        if (result != 0) {
            // An unknown program draws plain white, without the record's parameters.
            result = material->Init(reinterpret_cast<const char*>(record), kWhite, 0);
        } else {
            material->ApplyParameters(record);
        }
        EmMaterialSlot slot;
        // Taken before the move empties the unique_ptr. The material stays where it is on the heap
        // when either vector grows, so current_ remains valid.
        slot.current_ = material.get();
        slot.variants_.push_back(std::move(material));
        slots_.push_back(std::move(slot));
        // An error does not end the loop, so slot i still belongs to record i. With several errors
        // the last one is returned.
        if (result != 0) remembered = result;
    }
    const uint32_t handle = EmGetMaterialSetTable()->Alloc();
    // A full table gives no entry. The set then works on with an invalid handle, and this is not
    // reported as an error.
    if (EmMaterialSet** entry = EmGetMaterialSetTable()->Get(handle)) *entry = this;
    handle_ = handle;
    // All masks start at 0, so LoadOverrideRecord gives the plain ones and zeros until an
    // animation writes here. Two materials take 2 x 144 = 288 bytes.
    overrides_.assign(static_cast<std::size_t>(count) * kEmMaterialOverrideSize, 0);
    return remembered;
}

// The slot is appended even when the result is an error, so a failed call still raises the
// material count.
int32_t EmMaterialSet::AddMaterial(const char* name, const char* programName) {
    char field[33] = {};
    // Longer names are cut to 32 characters; a null name becomes an empty one.
    if (name != nullptr) std::strncpy(field, name, 32);
    int32_t result = 0;
    std::unique_ptr<EmMaterial> material(
        MakeVariant(field, programName, static_cast<int32_t>(slots_.size()), &result));
    EmMaterialSlot slot;
    slot.current_ = material.get();
    slot.variants_.push_back(std::move(material));
    slots_.push_back(std::move(slot));
    return result;
}

// With duplicate names the lowest slot wins. The name may be a raw 32-byte record field without a
// terminator, since no more than 32 characters are read.
int32_t EmMaterialSet::FindMaterial(const char* name) const {
    if (name == nullptr) return -1;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const char* own = slots_[i].current_->GetName();
        bool same = true;
        for (int k = 0; k < 32 && same; ++k) {
            // Folds ASCII letters only, independent of the locale: 'H' (72) becomes 'h' (104).
            const char a = own[k] >= 'A' && own[k] <= 'Z' ? static_cast<char>(own[k] + 32) : own[k];
            const char b =
                name[k] >= 'A' && name[k] <= 'Z' ? static_cast<char>(name[k] + 32) : name[k];
            if (a != b) same = false;
            // Both names ended together here or differ; reading on would run past the end of a
            // short string.
            if (a == '\0') break;
        }
        if (same) return static_cast<int32_t>(i);
    }
    return -1;
}

EmMaterial* EmMaterialSet::GetMaterial(int32_t n) const {
    return n >= 0 && n < static_cast<int32_t>(slots_.size()) ? slots_[n].current_ : nullptr;
}

// Points into slots_, so it lasts only until a material is added or the set is parsed or cleared.
const EmMaterialSlot* EmMaterialSet::GetSlot(int32_t n) const {
    return n >= 0 && n < static_cast<int32_t>(slots_.size()) ? &slots_[n] : nullptr;
}

const char* EmMaterialSet::GetMaterialName(int32_t n) const {
    const EmMaterial* m = GetMaterial(n);
    return m != nullptr ? m->GetName() : "";
}

const char* EmMaterialSet::GetShaderName(int32_t n) const {
    const EmMaterial* m = GetMaterial(n);
    return m != nullptr ? m->GetProgramName() : "";
}

// Searches the variants by program index and makes one only when none matches. A new variant takes
// name and index from the current one but not its flags or parameters.
int32_t EmMaterialSet::SelectVariant(int32_t n, int32_t programIndex) {
    if (n < 0 || n >= static_cast<int32_t>(slots_.size())) return -1;
    EmMaterialSlot& slot = slots_[n];
    for (const auto& variant : slot.variants_) {
        if (variant->GetProgramIndex() == programIndex) {
            slot.current_ = variant.get();
            return 0;
        }
    }
    const char* programName = EmShaderTable::GetInstance()->GetName(programIndex);
    if (programName == nullptr) return -2;
    int32_t result = 0;
    std::unique_ptr<EmMaterial> variant(MakeVariant(
        slot.current_->GetName(), programName, slot.current_->GetIndex(), &result));
    // The unique_ptr deletes the failed variant on return, before current_ or the slot has been
    // touched.
    if (result != 0) return result;
    slot.current_ = variant.get();
    slot.variants_.push_back(std::move(variant));
    return 0;
}

void EmMaterialSet::ApplyShader(EmRenderView* view, int32_t slot, uint32_t passFlags) const {
    if (const EmMaterial* m = GetMaterial(slot)) m->ApplyShader(view, passFlags);
}

int32_t EmMaterialSet::SetOverrideRecords(int32_t animationKind, const void* output,
                                          std::size_t size) {
    constexpr int32_t kMaterialAnimation = 3;
    if (animationKind != kMaterialAnimation || output == nullptr) return 0;
    // Copies the smaller of the two sizes: with 288 bytes of records, an output of 144 bytes
    // renews record 0 and leaves record 1 as it was.
    std::memcpy(overrides_.data(), output, std::min(size, overrides_.size()));
    return 1;
}

void EmMaterialSet::LoadOverrideRecord(EmRenderView* view, int32_t n) const {
    if (view == nullptr || n < 0 || n >= static_cast<int32_t>(slots_.size())) return;
    // A record is a 32-bit mask at 0 and eight 16-byte values from 16, which makes 16 + 8 x 16 =
    // 144 bytes. Mask 0x21 takes value 0 from byte 16 and value 5 from byte 96.
    const uint8_t* record = overrides_.data() + static_cast<std::size_t>(n) * kEmMaterialOverrideSize;
    const uint32_t mask = EmReadLe32(record);
    EmShaderGlobals* sg = view->GetShaderGlobals();
    for (uint32_t i = 0; i < 8; ++i) {
        EmVector4& out = sg->materialColors[i];
        if ((mask >> i & 1u) != 0) {
            std::memcpy(&out.x, record + 16 + 16 * i, 16);
        } else {
            const float v = i < 4 ? 1.0f : 0.0f;
            out = {v, v, v, v};
        }
    }
}

// May be called repeatedly, as the handle is freed only while there is one. Pointers to the set's
// materials and slots are dead afterwards.
void EmMaterialSet::Clear() {
    slots_.clear();
    if (handle_ != kEmInvalidHandle) EmGetMaterialSetTable()->Free(handle_);
    handle_ = kEmInvalidHandle;
    overrides_.clear();
    overrides_.shrink_to_fit();
    source_ = nullptr;
    sourceSize_ = 0;
}

std::string EmMaterialSet::Write() const {
    const uint32_t count = static_cast<uint32_t>(slots_.size());
    std::string bytes("#EMM", 4);
    auto put16 = [&](uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
    auto put32 = [&](uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    put16(0xFFFE);
    put16(kHeaderLong);
    put32(0);
    put32(kHeaderLong);
    std::string records;
    std::vector<uint32_t> offsets;
    for (const EmMaterialSlot& slot : slots_) {
        // Taken before the record is appended, so it is the record's start. With two materials the
        // first offset is 4 + 4 x 2 = 12, which is byte 28 of the file.
        offsets.push_back(4 + 4 * count + static_cast<uint32_t>(records.size()));
        // Only the current variant is written; the slot's other variants are lost in the file.
        slot.current_->Write(&records);
    }
    put16(static_cast<uint16_t>(count));
    put16(0);
    for (uint32_t offset : offsets) put32(offset);
    bytes += records;
    return bytes;
}

bool EmMaterialSet::WriteFile(const char* path) const {
    const std::string bytes = Write();
    return EmWriteWholeFile(bytes.data(), static_cast<uint32_t>(bytes.size()), path);
}

// A refused library leaves the set as it was, unlike in Parse. The source data is not replaced
// either, so Duplicate still reads the old bytes.
int32_t EmMaterialSet::ReloadFromBytes(const void* data, std::size_t size) {
    const auto* base = static_cast<const uint8_t*>(data);
    uint32_t table = 0, count = 0;
    if (!LocateTable(base, size, &table, &count) || !CheckRecords(base, size, table, count))
        return -1;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = RecordAt(base, table, i);
        const int32_t slot = FindMaterial(reinterpret_cast<const char*>(record));
        char program[33] = {};
        std::memcpy(program, record + 32, 32);
        const int32_t programIndex = EmShaderTable::GetInstance()->FindIndex(program);
        // An unknown program is skipped here and does not fall back to "White", so the slot keeps
        // what it draws with.
        if (slot < 0 || programIndex < 0) continue;
        // This also makes the variant current, so a record with another program switches the slot
        // to it, adding the variant if needed.
        if (SelectVariant(slot, programIndex) != 0) continue;
        EmMaterial* material = slots_[slot].current_;
        material->flags.Clear();
        material->ApplyParameters(record);
    }
    return 0;
}

int32_t EmMaterialSet::ReloadFromFile(const char* path) {
    uint32_t size = 0;
    void* data = EmReadWholeFile(&size, path);
    if (data == nullptr) return -1;
    const int32_t result = ReloadFromBytes(data, size);
    EmFreeFileData(data);
    return result;
}

// Fields are masked, so keys can repeat: slot 128 looks like slot 0. Program 3, slot 1 and handle
// bits 2 give 3 + 64 + 16384 = 16451. A slot outside the set gives 0.
uint32_t EmMaterialSet::MakeOrderKey(int32_t n) const {
    const EmMaterial* m = GetMaterial(n);
    if (m == nullptr) return 0;
    const uint32_t key = (static_cast<uint32_t>(m->GetProgramIndex()) & 0x3Fu) |
                         (static_cast<uint32_t>(n) & 0x7Fu) << 6 | (handle_ & 0x7Fu) << 13;
    return key == kMaxKey ? 0 : key;
}

// Leaves the slot's current variant switched to the given material's program. A name without a
// slot or a material without a program changes nothing.
void EmMaterialSet::CopyParametersByName(const EmMaterial& material) {
    const int32_t slot = FindMaterial(material.GetName());
    if (slot < 0 || material.GetProgramIndex() < 0) return;
    if (SelectVariant(slot, material.GetProgramIndex()) != 0) return;
    slots_[slot].current_->CopyParametersFrom(material);
}

// Parses the source again, so added materials, chosen variants and later parameter changes are not
// carried over. A set without source data gives an empty copy. The caller owns it.
EmMaterialSet* EmMaterialSet::Duplicate() const {
    EmMaterialSet* copy = Create();
    copy->Parse(source_, sourceSize_);
    return copy;
}

// The lock covers only the reading of the pointer; the set itself lives until the next
// BuildDefaultSet or ClearDefaultSet.
EmMaterialSet* EmMaterialSet::GetDefaultSet() {
    std::lock_guard<std::mutex> lock(DefaultSetLock());
    return DefaultSet();
}

int32_t EmMaterialSet::BuildDefaultSet(const EmShaderTable* programs) {
    std::lock_guard<std::mutex> lock(DefaultSetLock());
    delete DefaultSet();
    EmMaterialSet* set = Create();
    DefaultSet() = set;
    // Without programs an empty default set stays installed, with no handle.
    if (programs == nullptr) return 0;
    set->slots_.reserve(kDefaultSetCapacity);
    int32_t result = 0;
    for (int32_t i = 0; i < programs->GetProgramCount(); ++i) {
        const char* name = programs->GetName(i);
        if (name == nullptr) break;
        // Materials are appended in program order, so slot i is program i. The one that fails is
        // still in the set, and the set stays installed and gets its handle.
        result = set->AddMaterial(name, name);
        if (result != 0) break;
    }
    const uint32_t handle = EmGetMaterialSetTable()->Alloc();
    if (EmMaterialSet** entry = EmGetMaterialSetTable()->Get(handle)) *entry = set;
    set->handle_ = handle;
    // Has to follow the loop, because AddMaterial does not enlarge the override records.
    set->overrides_.assign(set->slots_.size() * kEmMaterialOverrideSize, 0);
    return result;
}

void EmMaterialSet::ClearDefaultSet() {
    std::lock_guard<std::mutex> lock(DefaultSetLock());
    delete DefaultSet();
    DefaultSet() = nullptr;
}

}  // namespace Prelk::Eva
