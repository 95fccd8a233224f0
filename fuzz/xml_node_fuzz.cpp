// libFuzzer target for the small XML reader: any text parses or fails cleanly; a parse ends
// inside the text, the tree it builds stays within the depth bound, and every node can be
// searched. Consecutive elements are read the way callers walk a document.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/xml_node.h"

namespace {

using Prelk::Afx::XmlNode;

// Walks the tree: depth within the bound, every child and attribute reachable; returns the
// number of nodes.
size_t Walk(const XmlNode& node, size_t depth) {
    if (depth >= XmlNode::kMaxDepth) std::abort();
    size_t count = 1;
    for (size_t i = 0; i < node.GetAttributeCount(); ++i) {
        const auto* a = node.GetAttribute(i);
        if (a == nullptr || a->GetName().empty()) std::abort();
    }
    if (node.GetChildCount() > 0 && !node.GetText().empty()) std::abort();
    for (size_t i = 0; i < node.GetChildCount(); ++i) {
        const XmlNode* child = node.GetChild(i);
        if (child == nullptr) std::abort();
        count += Walk(*child, depth + 1);
    }
    if (node.GetChild(node.GetChildCount()) != nullptr) std::abort();
    if (node.FindNode(node.GetName()) != &node) std::abort();
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // zero-terminated
    const char* begin = text.c_str();
    const char* end = begin + std::char_traits<char>::length(begin);
    const char* at = begin;
    for (int element = 0; element < 64 && at != nullptr && at < end; ++element) {
        XmlNode node;
        const char* next = node.Parse(at);
        if (next == nullptr) {
            if (!node.GetName().empty() || node.GetChildCount() != 0) std::abort();
            break;
        }
        if (next <= at || next > end) std::abort();
        Walk(node, 0);
        node.FindNode("item");
        at = next;
    }
    return 0;
}
