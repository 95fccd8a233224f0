// The variant passed to and from Flash movies: none, boolean, number, narrow string or wide
// string. String values own their string: copies duplicate it. Also the argument array and the
// two conversion tables between these values and the UI kit's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::GFxKit {
struct KitValue;
}

namespace Prelk::GFx {

class Value {
public:
    enum Type : int32_t { kNone = 0, kBoolean = 1, kNumber = 2, kString = 3, kWString = 4 };

    Value() = default;
    Value(const char* text);          // NOLINT: a string argument reads naturally
    Value(const std::string& text);   // NOLINT
    Value(const Value& other) { CopyFrom(other); }
    Value& operator=(const Value& other);
    ~Value() { Clear(); }

    static Value Boolean(bool b);
    static Value Number(double n);
    static Value Wide(const std::u16string& text);

    Type GetType() const { return type_; }
    bool GetBool() const { return type_ == kBoolean && payload_.boolean; }
    double GetNumber() const { return type_ == kNumber ? payload_.number : 0.0; }
    // A copy of the held narrow string (empty for other types).
    std::string GetString() const;
    std::u16string GetWideString() const;
    bool IsNone() const { return type_ == kNone; }

private:
    void Clear();
    void CopyFrom(const Value& other);

    union Payload {
        bool boolean;
        double number;
        std::string* text;
        std::u16string* wide;
    } payload_{};
    Type type_ = kNone;
};

using ValueArray = std::vector<Value>;

// Conversion to the kit: boolean, number, strings; none and anything else become undefined.
void ToKitValue(const Value& value, GFxKit::KitValue* out);
// Conversion from the kit: boolean, number and narrow string; everything else (undefined, null,
// wide strings, objects, arrays) becomes none.
Value FromKitValue(const GFxKit::KitValue& value);

}  // namespace Prelk::GFx
