// The XML element reader: a tag reader, an attribute splitter and the recursive element parse.
#include "platform/xml_node.h"

#include <cstring>

namespace Prelk::Afx {

namespace {

enum class TagKind { Open = 1, Close = 2, Empty = 3 };

struct Tag {
    TagKind kind = TagKind::Open;
    std::string name;
    std::string attributes;
};

// Reads the next tag at or after p (never past end). Returns the position after its '>' or
// null when the text ends first.
const char* ReadTag(const char* p, const char* end, Tag& tag) {
    tag.name.clear();
    tag.attributes.clear();
    while (p < end && *p != '<') ++p;
    if (p >= end) return nullptr;
    ++p;
    tag.kind = TagKind::Open;
    if (p < end && *p == '/') {
        tag.kind = TagKind::Close;
        ++p;
    }
    const char* nameStart = p;
    // Quotes are not looked at here, so a '>' inside a quoted value ends the tag too.
    const char* close = p;
    while (close < end && *close != '>') ++close;
    if (close >= end) return nullptr;
    // The byte before '>' decides, so a tag that began as an end tag also becomes Empty when a '/'
    // stands there. The test against nameStart keeps an end tag without a name a Close tag: its
    // only '/' lies before the name.
    if (close > nameStart && close[-1] == '/') tag.kind = TagKind::Empty;

    const char* q = nameStart;
    while (q < close && *q != ' ' && *q != '/') ++q;
    tag.name.assign(nameStart, q);
    const char* attrEnd = q;
    while (attrEnd < close && *attrEnd != '/') ++attrEnd;
    tag.attributes.assign(q, attrEnd);
    return close + 1;
}

}  // namespace

const XmlNode* XmlNode::GetChild(size_t i) const {
    return i < children_.size() ? children_[i].get() : nullptr;
}

const XmlAttribute* XmlNode::GetAttribute(size_t i) const {
    return i < attributes_.size() ? attributes_[i].get() : nullptr;
}

const XmlNode* XmlNode::FindNode(const std::string& name) const {
    if (name_ == name) return this;
    for (const auto& child : children_) {
        if (const XmlNode* found = child->FindNode(name)) return found;
    }
    return nullptr;
}

void XmlNode::Clear() {
    children_.clear();
    attributes_.clear();
    name_.clear();
    text_.clear();
}

void XmlNode::ParseAttributes(const std::string& text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && text[i] == ' ') ++i;
        if (i >= n) break;
        size_t nameStart = i;
        while (i < n && text[i] != '=' && text[i] != ' ') ++i;
        std::string name = text.substr(nameStart, i - nameStart);
        while (i < n && text[i] == ' ') ++i;
        if (i >= n || text[i] != '=') continue;  // no '=': this attribute ends here
        ++i;
        while (i < n && text[i] == ' ') ++i;
        // An unquoted value is read again as a name: in id=1 x="2" the 1 finds no '=' and is
        // dropped, and x is then kept.
        if (i >= n || text[i] != '"') continue;  // no opening quote
        ++i;
        size_t closeQuote = text.find('"', i);
        if (closeQuote == std::string::npos) break;  // no closing quote
        std::string value = text.substr(i, closeQuote - i);
        i = closeQuote + 1;
        if (!name.empty()) {
            attributes_.push_back(
                std::make_unique<XmlAttribute>(std::move(name), std::move(value)));
        }
    }
}

const char* XmlNode::Parse(const char* text) {
    Clear();
    if (text == nullptr) return nullptr;
    // The scan stops one byte past the limit, so an oversized text is refused without looking for
    // its terminator.
    size_t length = ::strnlen(text, kMaxInputLength + 1);
    if (length > kMaxInputLength) return nullptr;
    return ParseAt(text, text + length, 0);
}

const char* XmlNode::ParseAt(const char* text, const char* end, size_t depth) {
    Clear();
    // Depth counts from 0, so 64 nested levels pass and the 65th fails.
    if (depth >= kMaxDepth) return nullptr;
    Tag tag;
    const char* pos = ReadTag(text, end, tag);
    if (pos == nullptr) return nullptr;
    name_ = tag.name;
    ParseAttributes(tag.attributes);
    // An Empty tag is a whole element. So is a Close tag met where an element starts: a stray end
    // tag of another name becomes a child without content.
    if (tag.kind != TagKind::Open) return pos;

    for (;;) {
        Tag next;
        const char* after = ReadTag(pos, end, next);
        if (after == nullptr) {
            Clear();
            return nullptr;
        }
        if (next.name == name_) {
            // Without children pos still points just after the opening tag, so the text runs from
            // there to the '<' of the closing tag.
            if (children_.empty()) {
                const char* lt = pos;
                while (lt < end && *lt != '<') ++lt;
                text_.assign(pos, lt);
            }
            return after;
        }
        auto child = std::make_unique<XmlNode>();
        // The child starts from pos and not from after, because it reads its own opening tag
        // again; next was just a look ahead.
        const char* childEnd = child->ParseAt(pos, end, depth + 1);
        if (childEnd == nullptr) {
            Clear();
            return nullptr;
        }
        children_.push_back(std::move(child));
        pos = childEnd;
    }
}

}  // namespace Prelk::Afx
