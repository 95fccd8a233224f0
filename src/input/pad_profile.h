// Pad profiles: INI sections PAD1-PAD8 that tell how the buttons and axes of a DirectInput
// controller stand in for the buttons of an XInput pad, and the GUID text used to name a
// controller's product.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "input/pad_bindings.h"  // GuidToString

namespace Prelk::Pad {

// A copy without trailing white space.
std::string TrimRight(const std::string& text);

class PadProfile {
public:
    // Button keys (INI key names) in index order.
    static constexpr int kButtonKeyCount = 16;
    static const char* const kButtonKeys[kButtonKeyCount];
    // Value names: 0-15 controller buttons 1-16, 16-19 hat left/right/up/down, 20-25 axes
    // positive, 26-31 axes negative.
    static constexpr int kValueCount = 32;
    static const char* const kValueNames[kValueCount];
    static constexpr int kTypeCount = 6;
    static const char* const kTypeNames[kTypeCount];
    static constexpr int kSectionCount = 8;
    // The user's own profile file below the documents folder.
    static constexpr const char* kUserProfilePath = "TARSIL\\KOVRAIVII\\pad.ini";

    class IPad {
    public:
        virtual ~IPad() = default;
        virtual const std::string& GetName() const = 0;
        virtual const std::string& GetId() const = 0;
        // Stored only when key is 0..15 and value 0..31.
        virtual void SetButton(int key, int value) = 0;
        // -1 for a key outside 0..15 or an unset key.
        virtual int GetButton(int key) const = 0;
        // Stored only for 0..5.
        virtual void SetType(int type) = 0;
        virtual int GetType() const = 0;
    };

    class Impl {
    public:
        class Pad : public IPad {
        public:
            Pad(std::string name, std::string id);
            const std::string& GetName() const override { return name_; }
            const std::string& GetId() const override { return id_; }
            void SetButton(int key, int value) override;
            int GetButton(int key) const override;
            void SetType(int type) override;
            int GetType() const override { return type_; }
            // Stores the index of the value name equal to text; other texts change nothing.
            void SetButtonByName(int key, const char* text);
            void SetTypeByName(const char* text);

        private:
            std::string name_;
            std::string id_;
            int buttons_[kButtonKeyCount];
            int type_ = -1;
        };

        // The entry named (name without trailing white space, id): an existing one is moved to
        // the front (where 0) or the back (where 1); otherwise a new one is added there. Null
        // for an empty name or another where.
        Pad* FindOrAdd(const std::string& name, const std::string& id, int where);

        std::list<std::unique_ptr<Pad>> pads;
    };

    PadProfile();
    ~PadProfile();
    PadProfile(const PadProfile&) = delete;
    PadProfile& operator=(const PadProfile&) = delete;

    // Reads one profile file; an empty path is the user's own file. Paths that are not
    // absolute lie below the documents folder; a path without ".ini" is not read.
    void Load(const char* path);
    // Reads one profile from its values: `value(n, key)` is the text the profile holds for that
    // key of section PAD<n> (n 1..8), "" when it has none. Load reads a file through it; the
    // values of a file held in memory read the same way (fuzzing).
    void LoadValues(const std::function<std::string(int, const char*)>& value);
    int GetCount() const;
    // The entry at that position in list order; null outside 0..count-1.
    IPad* GetAt(int index) const;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace Prelk::Pad
