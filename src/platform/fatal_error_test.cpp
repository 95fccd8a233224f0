/*
 * Drives the error record from a code or text to the message box, with a hook that captures each
 * box and answers OK. The fixture stores the captured calls, and the tests compare their text,
 * caption, type and owner with what was recorded. The last test covers the UTF-16 to UTF-8
 * conversion on its own, without the fixture.
 */
#include "platform/fatal_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/error_codes.h"
#include "shim/win/message_box.h"

namespace Prelk::Afx {
namespace {

// Captures the message boxes shown during a test.
class FatalErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook captures this fixture, so TearDown has to put the previous one back before the
        // object dies.
        previous_ = Win::SetMessageBoxHook([this](const Win::MessageBoxCall& call) {
            boxes_.push_back(call);
            return Win::kIdOk;
        });
    }
    void TearDown() override { Win::SetMessageBoxHook(previous_); }

    std::vector<Win::MessageBoxCall> boxes_;
    Win::MessageBoxHook previous_;
};

// Codes without a text of their own, known or not, must show their number; 7 shows that a positive
// code counts as an error too.
TEST_F(FatalErrorTest, EachCodeShowsItsText) {
    struct Case {
        int32_t code;
        const char16_t* text;
    } cases[] = {
        {kErrGeneral, u"An unhandled error occurred. (-1)"},
        {kErrInvalidCall, u"An unhandled error occurred. (-3)"},
        {kErrOutOfMemory, u"Out of memory."},
        {kErrCannotOpenFile, u"Can not open file."},
        {kErrOutOfVideoMemory, u"Out of video memory."},
        {kErrCreateDevice, u"Failed creating the Direct3D device."},
        {kErrResetDevice, u"Failed resetting the Direct3D device."},
        {kErrDeviceLost, u"An unhandled error occurred. (-65539)"},
        {kErrDevice, u"An error occurred in the Direct3D device."},
        {-12345, u"An unhandled error occurred. (-12345)"},
        {7, u"An unhandled error occurred. (7)"},
    };
    // Only the address of owner matters: it must reach the box unchanged.
    const int owner = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(FatalErrorText(c.code), c.text);
        // A fresh record per case, since the first error recorded would otherwise hide the later
        // ones.
        FatalError fatal;
        fatal.ReportError(c.code);
        ASSERT_TRUE(fatal.IsSet());
        boxes_.clear();
        EXPECT_EQ(fatal.ShowFatalError(&owner), Win::kIdOk);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, c.text);
        EXPECT_EQ(boxes_[0].caption, u"Fatal Error");
        EXPECT_EQ(boxes_[0].type, Win::kMbSystemModal | Win::kMbIconError);
        EXPECT_EQ(boxes_[0].owner, &owner);
    }
}

TEST_F(FatalErrorTest, SilentCodesRecordAndShowNothing) {
    for (int32_t code : {kOk, kErrAlreadyRunning, kErrSilentExit}) {
        EXPECT_TRUE(IsSilentExitCode(code));
        EXPECT_EQ(FatalErrorText(code), u"");
        FatalError fatal;
        fatal.ReportError(code);
        EXPECT_FALSE(fatal.IsSet());
        EXPECT_EQ(fatal.ShowFatalError(nullptr), 0);
    }
    EXPECT_FALSE(IsSilentExitCode(kErrGeneral));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(FatalErrorTest, FirstFatalErrorWins) {
    FatalError fatal;
    // A null text is refused even with a caption, and must not use up the single slot.
    fatal.SetFatalError(nullptr, u"ignored");
    EXPECT_FALSE(fatal.IsSet());
    fatal.SetFatalError(u"Sign list is broken.", u"Data Error");
    fatal.ReportError(kErrCreateDevice);
    fatal.SetFatalError(u"later", nullptr);
    EXPECT_EQ(fatal.GetText(), u"Sign list is broken.");
    EXPECT_EQ(fatal.GetCaption(), u"Data Error");
    fatal.ShowFatalError(nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, u"Sign list is broken.");
    EXPECT_EQ(boxes_[0].owner, nullptr);
}

TEST_F(FatalErrorTest, LongTextAndCaptionAreCut) {
    std::u16string text;
    // 300 units of repeating a to z make a shifted or misplaced cut visible; 255 are kept.
    for (int i = 0; i < 300; ++i) text += static_cast<char16_t>(u'a' + i % 26);
    const std::u16string caption(200, u'C');
    FatalError fatal;
    fatal.SetFatalError(text.c_str(), caption.c_str());
    EXPECT_EQ(fatal.GetText(), text.substr(0, 255));
    EXPECT_EQ(fatal.GetCaption(), caption.substr(0, 127));
}

TEST(MessageBox, Utf8ConversionJoinsSurrogatesAndReplacesUnpairedOnes) {
    EXPECT_EQ(Win::Utf16ToUtf8(u"Fatal \u00e9\u4e00\U0001F600"),
              "Fatal \xc3\xa9\xe4\xb8\x80\xf0\x9f\x98\x80");
    // 0xD800 is a high surrogate with no partner, so it becomes U+FFFD, three bytes in UTF-8.
    EXPECT_EQ(Win::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
}

}  // namespace
}  // namespace Prelk::Afx
