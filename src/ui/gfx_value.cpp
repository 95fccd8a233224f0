/*
 * Implements a tagged value that owns its strings on the heap, and its conversion to and from the
 * kit's values. The type tag decides which payload member is live and whether it must be deleted,
 * so tag and payload are changed together. Assignment relies on Clear running before CopyFrom.
 */
#include "ui/gfx_value.h"

#include "shim/gfx/gfx_kit.h"

namespace Prelk::GFx {

Value::Value(const char* text) : type_(kString) {
    // Null text becomes an empty string, so a value of type kString has a string to read.
    payload_.text = new std::string(text != nullptr ? text : "");
}

Value::Value(const std::string& text) : type_(kString) {
    payload_.text = new std::string(text);
}

Value& Value::operator=(const Value& other) {
    // Without this test, self-assignment would delete the string in Clear and then copy from it.
    if (this == &other) return *this;
    Clear();
    CopyFrom(other);
    return *this;
}

Value Value::Boolean(bool b) {
    Value v;
    v.type_ = kBoolean;
    v.payload_.boolean = b;
    return v;
}

Value Value::Number(double n) {
    Value v;
    v.type_ = kNumber;
    v.payload_.number = n;
    return v;
}

Value Value::Wide(const std::u16string& text) {
    Value v;
    v.type_ = kWString;
    v.payload_.wide = new std::u16string(text);
    return v;
}

std::string Value::GetString() const {
    // Another type gives an empty string; nothing is converted, not even between narrow and wide
    // text.
    return type_ == kString ? *payload_.text : std::string();
}

std::u16string Value::GetWideString() const {
    return type_ == kWString ? *payload_.wide : std::u16string();
}

void Value::Clear() {
    if (type_ == kString) delete payload_.text;
    if (type_ == kWString) delete payload_.wide;
    // Resetting payload and tag makes a second Clear do nothing instead of deleting twice.
    payload_ = Payload{};
    type_ = kNone;
}

// Overwrites the payload without freeing it, so this value must own no string when it is called.
// Strings are duplicated, because each value deletes its own.
void Value::CopyFrom(const Value& other) {
    type_ = other.type_;
    if (type_ == kString)
        payload_.text = new std::string(*other.payload_.text);
    else if (type_ == kWString)
        payload_.wide = new std::u16string(*other.payload_.wide);
    else
        payload_ = other.payload_;
}

void ToKitValue(const Value& value, GFxKit::KitValue* out) {
    *out = GFxKit::KitValue{};
    switch (value.GetType()) {
        case Value::kBoolean:
            out->type = GFxKit::KitValue::kBoolean;
            out->boolean = value.GetBool();
            break;
        case Value::kNumber:
            out->type = GFxKit::KitValue::kNumber;
            out->number = value.GetNumber();
            break;
        case Value::kString:
            out->type = GFxKit::KitValue::kString;
            out->text = value.GetString();
            break;
        case Value::kWString:
            out->type = GFxKit::KitValue::kWString;
            out->wide = value.GetWideString();
            break;
        default:
            // A value without a type reaches the kit as undefined.
            out->type = GFxKit::KitValue::kUndefined;
            break;
    }
}

// The kit's strings are copied into the new value, so it does not depend on the kit value's
// lifetime.
Value FromKitValue(const GFxKit::KitValue& value) {
    switch (value.type) {
        case GFxKit::KitValue::kBoolean:
            return Value::Boolean(value.boolean);
        case GFxKit::KitValue::kNumber:
            return Value::Number(value.number);
        case GFxKit::KitValue::kString:
            return Value(value.text);
        default:
            return Value();
    }
}

}  // namespace Prelk::GFx
