// A small XML element reader for short generated documents: elements, attributes in double
// quotes and the text of elements without children. No entities, comments, processing
// instructions or CDATA; an element is closed by the next tag of its own name.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Prelk::Afx {

class XmlAttribute {
public:
    XmlAttribute(std::string name, std::string value)
        : name_(std::move(name)), value_(std::move(value)) {}
    const std::string& GetName() const { return name_; }
    const std::string& GetValue() const { return value_; }

private:
    std::string name_;
    std::string value_;
};

class XmlNode {
public:
    // Documents are small; these bounds keep a hostile one from exhausting the stack or memory.
    static constexpr size_t kMaxDepth = 64;
    static constexpr size_t kMaxInputLength = 1u << 20;

    XmlNode() = default;
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    // Parses one element starting at the first tag of text into this node. Returns the position
    // after its end tag, or null on failure (malformed or too deep or too long input; the node
    // is then cleared).
    const char* Parse(const char* text);
    void Clear();

    const std::string& GetName() const { return name_; }
    const std::string& GetText() const { return text_; }
    size_t GetChildCount() const { return children_.size(); }
    // Null for an index out of range.
    const XmlNode* GetChild(size_t i) const;
    size_t GetAttributeCount() const { return attributes_.size(); }
    const XmlAttribute* GetAttribute(size_t i) const;
    // This node when its name is name, else the first match depth-first among the children.
    const XmlNode* FindNode(const std::string& name) const;

private:
    const char* ParseAt(const char* text, const char* end, size_t depth);
    void ParseAttributes(const std::string& text);

    std::vector<std::unique_ptr<XmlNode>> children_;
    std::vector<std::unique_ptr<XmlAttribute>> attributes_;
    std::string name_;
    std::string text_;
};

}  // namespace Prelk::Afx
