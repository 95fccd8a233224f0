/*
 * Checks the XML element reader through its public calls, on documents built in the tests
 * themselves. One test follows a well-formed document through names, attributes, children and the
 * returned end position; others pin down which attributes are kept, which documents fail, which
 * tag closes an element and where the depth and length limits lie. The last feeds in pseudo-random
 * text and checks that a returned position stays inside it.
 */
#include "platform/xml_node.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace Prelk::Afx {
namespace {

TEST(XmlNodeTest, ParsesTheGeneratedDocumentForm) {
    XmlNode root;
    // Spaces before the first tag and around '=' are accepted, and the text after the end tag
    // shows where Parse stops.
    const char* body = "  <root version = \"2\"><item id=\"1\"/><item id=\"2\">x</item></root>tail";
    const char* end = root.Parse(body);
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(end, "tail");
    EXPECT_EQ(root.GetName(), "root");
    ASSERT_EQ(root.GetAttributeCount(), 1u);
    EXPECT_EQ(root.GetAttribute(0)->GetName(), "version");
    EXPECT_EQ(root.GetAttribute(0)->GetValue(), "2");
    ASSERT_EQ(root.GetChildCount(), 2u);
    EXPECT_EQ(root.GetChild(0)->GetName(), "item");
    EXPECT_EQ(root.GetChild(0)->GetAttribute(0)->GetValue(), "1");
    EXPECT_EQ(root.GetChild(0)->GetText(), "");
    EXPECT_EQ(root.GetChild(1)->GetText(), "x");
    EXPECT_EQ(root.GetChild(1)->GetAttribute(0)->GetValue(), "2");
    EXPECT_EQ(root.GetText(), "");  // an element with children has no text
    EXPECT_EQ(root.GetChild(2), nullptr);
    EXPECT_EQ(root.GetAttribute(1), nullptr);
    // Both children match; the search runs in document order and returns the first, as the same
    // object and not a copy.
    EXPECT_EQ(root.FindNode("item"), root.GetChild(0));
    EXPECT_EQ(root.FindNode("root"), &root);
    EXPECT_EQ(root.FindNode("none"), nullptr);
}

TEST(XmlNodeTest, AttributeForms) {
    struct Case {
        const char* doc;
        const char* names;  // "name=value;" per kept attribute
    } cases[] = {
        {"<a x=\"1\" y=\"2\"/>", "x=1;y=2;"},
        {"<a id=1 x=\"2\"/>", "x=2;"},  // without quotes: dropped
        {"<a x/>", ""},
        {"<a x=\"unterminated/>", ""},
        {"<a =\"v\" b=\"\"/>", "b=;"},
        {"<a u=\"http://h\"/>", ""},  // the attribute text ends at '/'
    };
    for (const Case& c : cases) {
        XmlNode node;
        ASSERT_NE(node.Parse(c.doc), nullptr) << c.doc;
        std::string got;
        for (size_t i = 0; i < node.GetAttributeCount(); ++i) {
            got += node.GetAttribute(i)->GetName() + "=" + node.GetAttribute(i)->GetValue() + ";";
        }
        EXPECT_EQ(got, c.names) << c.doc;
    }
}

TEST(XmlNodeTest, MalformedDocumentsFailAndClearTheNode) {
    const char* bad[] = {
        "", "no tags", "<a", "<a><b>text</b>", "<a><b></a", "<a>text",
    };
    for (const char* doc : bad) {
        XmlNode node;
        // Filling the node first gives the checks below something to find: an empty node would
        // pass them even if a failed Parse cleared nothing.
        node.Parse("<old k=\"v\"><c/></old>");
        EXPECT_EQ(node.Parse(doc), nullptr) << doc;
        EXPECT_EQ(node.GetName(), "") << doc;
        EXPECT_EQ(node.GetChildCount(), 0u) << doc;
        EXPECT_EQ(node.GetAttributeCount(), 0u) << doc;
    }
    XmlNode node;
    EXPECT_EQ(node.Parse(nullptr), nullptr);
}

TEST(XmlNodeTest, TheNextTagOfTheSameNameCloses) {
    XmlNode node;
    // b becomes the child, then the empty a tag closes the outer a, so the final end tag is left
    // unread.
    const char* end = node.Parse("<a><b/><a/></a>");
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(end, "</a>");
    EXPECT_EQ(node.GetChildCount(), 1u);
}

TEST(XmlNodeTest, DepthAndLengthAreBounded) {
    auto nested = [](size_t depth) {
        std::string s;
        // Each level gets a name of its own, since a repeated name would close the level before it
        // instead of nesting.
        for (size_t i = 0; i < depth; ++i) s += "<e" + std::to_string(i) + ">";
        for (size_t i = depth; i-- > 0;) s += "</e" + std::to_string(i) + ">";
        return s;
    };
    XmlNode node;
    EXPECT_NE(node.Parse(nested(XmlNode::kMaxDepth).c_str()), nullptr);
    EXPECT_EQ(node.Parse(nested(XmlNode::kMaxDepth + 1).c_str()), nullptr);
    // A deep document of one name never recurses: each tag closes the one before.
    std::string repeated;
    for (int i = 0; i < 100000; ++i) repeated += "<a>";
    EXPECT_NE(node.Parse(repeated.c_str()), nullptr);

    // The text alone fills the limit, so the seven tag characters push the document over it.
    std::string longDoc = "<a>" + std::string(XmlNode::kMaxInputLength, 'x') + "</a>";
    EXPECT_EQ(node.Parse(longDoc.c_str()), nullptr);
}

TEST(XmlNodeTest, RandomInputNeverCrashes) {
    // The fixed seed gives the same documents on each run, so a failing round can be repeated.
    std::mt19937 rng(12345);
    const char alphabet[] = "<>/=\" abx\n";
    for (int round = 0; round < 2000; ++round) {
        std::string doc;
        size_t len = rng() % 64;
        // The minus one leaves out the literal's terminating zero, which would cut the document
        // short.
        for (size_t i = 0; i < len; ++i) doc += alphabet[rng() % (sizeof alphabet - 1)];
        XmlNode node;
        const char* end = node.Parse(doc.c_str());
        if (end != nullptr) {
            EXPECT_GE(end, doc.c_str());
            EXPECT_LE(end, doc.c_str() + doc.size());
        }
    }
}

}  // namespace
}  // namespace Prelk::Afx
