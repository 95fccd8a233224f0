// Pad profile files and the GUID text.
#include "input/pad_profile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/config_store.h"

namespace Prelk::Pad {

// A key's position here is the button index handed to SetButton and GetButton, so the order must
// not change without the code that uses those numbers.
const char* const PadProfile::kButtonKeys[kButtonKeyCount] = {
    "A",     "B",    "X",  "Y",  "LEFT", "RIGHT", "UP",    "DOWN",
    "START", "BACK", "LT", "RT", "LB",   "RB",    "LS_LR", "LS_UD"};

// The position is the stored value, and the spelling is matched with its case: "1" is stored as 0,
// "POV_U" as 18 and "-RX" as 29, while "x" matches nothing.
const char* const PadProfile::kValueNames[kValueCount] = {
    "1",  "2",  "3",  "4",  "5",  "6",     "7",     "8",     "9",     "10", "11",
    "12", "13", "14", "15", "16", "POV_L", "POV_R", "POV_U", "POV_D", "X",  "Y",
    "Z",  "RX", "RY", "RZ", "-X", "-Y",    "-Z",    "-RX",   "-RY",   "-RZ"};

// With "CUSTOM" at 0, each digit name stands at its own number, so "3" is type 3.
const char* const PadProfile::kTypeNames[kTypeCount] = {"CUSTOM", "1", "2", "3", "4", "5"};

std::string TrimRight(const std::string& text) {
    // The cast keeps bytes above 0x7F from reaching isspace as negative values. Text made only of
    // white space brings end to 0 and yields "".
    size_t end = text.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) --end;
    return text.substr(0, end);
}

PadProfile::Impl::Pad::Pad(std::string name, std::string id)
    : name_(std::move(name)), id_(std::move(id)) {
    // Unset has to be -1 because 0 is a real value, controller button 1.
    for (int& b : buttons_) b = -1;
}

void PadProfile::Impl::Pad::SetButton(int key, int value) {
    // An index out of range changes nothing, so the earlier assignment stays.
    if (key >= 0 && key < kButtonKeyCount && value >= 0 && value < kValueCount)
        buttons_[key] = value;
}

int PadProfile::Impl::Pad::GetButton(int key) const {
    return key >= 0 && key < kButtonKeyCount ? buttons_[key] : -1;
}

void PadProfile::Impl::Pad::SetType(int type) {
    if (type >= 0 && type < kTypeCount) type_ = type;
}

void PadProfile::Impl::Pad::SetButtonByName(int key, const char* text) {
    if (text == nullptr) return;
    // Text that matches no name, "" included, leaves the button as it was. This is how a later
    // profile can change some keys of an entry and keep the others.
    for (int v = 0; v < kValueCount; ++v) {
        if (std::strcmp(text, kValueNames[v]) == 0) {
            SetButton(key, v);
            return;
        }
    }
}

void PadProfile::Impl::Pad::SetTypeByName(const char* text) {
    if (text == nullptr) return;
    for (int t = 0; t < kTypeCount; ++t) {
        if (std::strcmp(text, kTypeNames[t]) == 0) {
            SetType(t);
            return;
        }
    }
}

PadProfile::Impl::Pad* PadProfile::Impl::FindOrAdd(const std::string& rawName,
                                                   const std::string& id, int where) {
    const std::string name = TrimRight(rawName);
    if (name.empty() || (where != 0 && where != 1)) return nullptr;
    for (auto it = pads.begin(); it != pads.end(); ++it) {
        // Two entries are the same only if both the trimmed name and the id agree; the id is
        // compared as given, without trimming.
        if ((*it)->GetName() != name || (*it)->GetId() != id) continue;
        // Ownership leaves the list before the node is erased, otherwise erase would destroy the
        // Pad. The object itself never moves, so pointers handed out earlier stay valid.
        std::unique_ptr<Pad> found = std::move(*it);
        pads.erase(it);
        Pad* pad = found.get();
        if (where == 0)
            pads.push_front(std::move(found));
        else
            pads.push_back(std::move(found));
        return pad;
    }
    auto added = std::make_unique<Pad>(name, id);
    // The plain pointer is taken before the move, which leaves added empty.
    Pad* pad = added.get();
    if (where == 0)
        pads.push_front(std::move(added));
    else
        pads.push_back(std::move(added));
    return pad;
}

PadProfile::PadProfile() : impl_(std::make_unique<Impl>()) {}
PadProfile::~PadProfile() = default;

namespace {

// Builds the store's name for a key, for example "PAD3/LS_UD" for section 3.
std::string SectionKey(int section, const char* key) {
    char name[64];
    std::snprintf(name, sizeof name, "PAD%d/%s", section, key);
    return name;
}

std::string ReadValue(const Afx::ConfigStore& store, int section, const char* key) {
    // The buffer starts zeroed, so it reads as "" if nothing is written to it.
    char value[256] = {};
    store.GetValue(SectionKey(section, key).c_str(), value, sizeof value);
    return value;
}

}  // namespace

void PadProfile::Load(const char* path) {
    if (!impl_) return;
    Afx::ConfigFile file;
    if (!file.Open(path != nullptr && path[0] != '\0' ? path : kUserProfilePath)) return;
    Afx::ConfigStore store;
    if (store.Create() != 0) return;
    // Every key that LoadValues asks for is added with an empty default before the file is loaded,
    // so a key the file lacks reads as "" and changes nothing.
    for (int s = 1; s <= kSectionCount; ++s) {
        store.AddKey(SectionKey(s, "NAME").c_str(), "");
        store.AddKey(SectionKey(s, "ID").c_str(), "");
        store.AddKey(SectionKey(s, "TYPE").c_str(), "");
        for (const char* key : kButtonKeys) store.AddKey(SectionKey(s, key).c_str(), "");
    }
    file.Load(store);
    // The lambda refers to the local store, so the values must be read before Destroy. LoadValues
    // calls it only while it runs and does not keep it.
    LoadValues([&store](int section, const char* key) { return ReadValue(store, section, key); });
    store.Destroy();
}

void PadProfile::LoadValues(const std::function<std::string(int, const char*)>& value) {
    if (!impl_) return;
    for (int s = 1; s <= kSectionCount; ++s) {
        // Each accepted section goes to the front, so PAD1 followed by PAD2 leaves PAD2 first. A
        // section whose name is empty after trimming gives null and is skipped with all its other
        // keys.
        Impl::Pad* pad = impl_->FindOrAdd(value(s, "NAME"), value(s, "ID"), 0);
        if (pad == nullptr) continue;
        pad->SetTypeByName(value(s, "TYPE").c_str());
        for (int k = 0; k < kButtonKeyCount; ++k)
            pad->SetButtonByName(k, value(s, kButtonKeys[k]).c_str());
    }
}

int PadProfile::GetCount() const {
    return impl_ ? static_cast<int>(impl_->pads.size()) : 0;
}

PadProfile::IPad* PadProfile::GetAt(int index) const {
    if (!impl_ || index < 0 || index >= GetCount()) return nullptr;
    // Walks the list from its start. The entry still belongs to the profile, and its index can
    // change with the next Load because sections move to the front.
    return std::next(impl_->pads.begin(), index)->get();
}

}  // namespace Prelk::Pad
