// The software keyboard: waiting for the decide button, the gamepad text input and the window
// text field, accept, cancel, failure and close.
#include "services/software_keyboard.h"

#include "services/services_test_support.h"

#include <algorithm>

namespace Prelk::CsSys {
namespace {

namespace ST = Steam::SteamTest;

// What the fake field was told and what it shall answer. It is kept outside the fake because the
// keyboard deletes its field, and the counts are read after that.
struct FieldState {
    int32_t opens = 0;
    std::u16string title;
    int32_t maxLength = 0;
    // While false, the keyboard stays in step 2.
    bool ready = false;
    int32_t starts = 0;
    std::vector<int32_t> polls{1};  // answers in order; the last repeats
    size_t pollIndex = 0;
    std::vector<int32_t> drawLayers;
    int32_t hides = 0;
    int32_t releases = 0;
    int32_t destroyed = 0;
    std::string text;
};
// The fakes reach their state through this pointer, even in their destructor, so it must be set
// for as long as one of them lives.
FieldState* theField = nullptr;

class FakeField : public GameEvents::InputTextField {
public:
    ~FakeField() override { ++theField->destroyed; }
    void LoadResources(const std::u16string& title, int32_t maxLength) override {
        ++theField->opens;
        theField->title = title;
        theField->maxLength = maxLength;
    }
    bool IsLoaded() override { return theField->ready; }
    void Open() override { ++theField->starts; }
    void Render(int32_t layer) override { theField->drawLayers.push_back(layer); }
    int32_t Update() override {
        // The index stops at the last answer: polls {1, 0} gives 1, 0, 0 and so on. polls must
        // hold at least one answer, since size() - 1 wraps around on an empty vector.
        const size_t i = std::min(theField->pollIndex++, theField->polls.size() - 1);
        return theField->polls[i];
    }
    void Close() override { ++theField->hides; }
    void UnloadResources() override { ++theField->releases; }
    std::string GetText() override { return theField->text; }
};

class SoftwareKeyboardTest : public Testing::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        theField = &field_;
        // The fake ignores the kind asked for; tests read the kinds from host_.fieldKinds instead.
        host_.makeField = [](bool) -> GameEvents::InputTextField* { return new FakeField; };
    }
    void TearDown() override {
        // Close comes before the pointer is cleared because deleting a fake counts through
        // theField. The keyboard's own destructor then finds no field and does nothing.
        keyboard_.Close();
        theField = nullptr;
        ServicesFixture::TearDown();
    }
    // Declared before keyboard_, so it is destroyed after it.
    FieldState field_;
    SoftwareKeyboard_PC keyboard_;
};

TEST_F(SoftwareKeyboardTest, AcceptedEntryThroughTheGamepadTextInput) {
    EXPECT_TRUE(keyboard_.Initialize());
    ST::SetGamepadTextInputAvailable(true);
    host_.hold = 0x40;  // the decide press that opened the keyboard is still held
    keyboard_.Open(u"Name \u00e9", 0, 16, 0);
    EXPECT_TRUE(keyboard_.IsOpen());
    keyboard_.Update();
    keyboard_.Update();
    // Two updates with the button held do not move the keyboard past step 1, and no field was
    // asked for.
    EXPECT_EQ(keyboard_.GetStep(), 1);
    EXPECT_TRUE(host_.fieldKinds.empty());
    host_.hold = 0x10;  // other buttons do not hold it back
    keyboard_.Update();
    ASSERT_EQ(host_.fieldKinds, std::vector<bool>{true});
    const auto requests = ST::GetGamepadTextRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The title goes to Steam as UTF-8, where U+00E9 takes the two bytes C3 A9; the field gets the
    // UTF-16 title unchanged.
    EXPECT_EQ(requests[0].description, "Name \xC3\xA9");
    EXPECT_EQ(requests[0].maxLength, 16u);
    EXPECT_EQ(field_.title, u"Name \u00e9");
    EXPECT_EQ(field_.maxLength, 16);

    keyboard_.Update();  // not ready yet
    EXPECT_EQ(keyboard_.GetStep(), 2);
    field_.ready = true;
    // The first 1 is used up by the Update that opens the field, the second keeps the entry
    // running, and 0 accepts it.
    field_.polls = {1, 1, 0};
    // These three bytes are U+2605 in UTF-8, so the check on GetText below covers the way back to
    // UTF-16.
    field_.text = "Zoe \xE2\x98\x85";
    keyboard_.Update();
    EXPECT_EQ(keyboard_.GetStep(), 3);
    EXPECT_EQ(field_.starts, 1);
    keyboard_.Draw();
    EXPECT_EQ(field_.drawLayers, std::vector<int32_t>{256});
    keyboard_.Update();  // poll answers 1 (the one after start was not used)
    EXPECT_TRUE(keyboard_.IsOpen());
    keyboard_.Update();
    EXPECT_FALSE(keyboard_.IsOpen());
    EXPECT_EQ(keyboard_.GetResult(), kKeyboardAccepted);
    EXPECT_EQ(std::u16string(keyboard_.GetText()), u"Zoe \u2605");
    keyboard_.Update();  // closes
    EXPECT_EQ(keyboard_.GetResult(), kKeyboardClosed);
    EXPECT_EQ(keyboard_.GetLastResult(), kKeyboardAccepted);  // how it ended stays readable
    EXPECT_EQ(field_.hides, 1);
    EXPECT_EQ(field_.releases, 1);
    EXPECT_EQ(field_.destroyed, 1);
    // Open alone resets the last result; no Update is needed for it.
    keyboard_.Open(u"", 0, 16, 0);
    EXPECT_EQ(keyboard_.GetLastResult(), kKeyboardClosed);
}

TEST_F(SoftwareKeyboardTest, WindowTextFieldCancelAndFailure) {
    struct Case {
        // Answer -1 is neither accept nor cancel: the result still reads open after the third
        // update, and the fourth closes the keyboard all the same.
        int32_t answer;
        int32_t result;
    } cases[] = {{2, kKeyboardCancelled}, {-1, kKeyboardOpen}, {0, kKeyboardAccepted}};
    for (const Case& c : cases) {
        // Assigned in place, so theField still points at it. The previous round's field is already
        // deleted, and its count of 1 does not carry over.
        field_ = FieldState{};
        field_.ready = true;
        field_.polls = {1, c.answer};
        field_.text = "";
        keyboard_.Open(u"Comment", 0, 40, 0);
        // The three updates make the field, open it (using up the 1) and read c.answer.
        keyboard_.Update();
        keyboard_.Update();
        keyboard_.Update();
        EXPECT_EQ(keyboard_.GetResult(), c.result) << c.answer;
        if (c.answer == 0) {
            EXPECT_EQ(std::u16string(keyboard_.GetText()), u"");  // empty entry accepted
        }
        keyboard_.Update();
        EXPECT_EQ(keyboard_.GetResult(), kKeyboardClosed) << c.answer;
        EXPECT_EQ(field_.destroyed, 1);
    }
    // No gamepad text input: every field was the window kind.
    EXPECT_EQ(host_.fieldKinds, (std::vector<bool>{false, false, false}));
}

TEST_F(SoftwareKeyboardTest, CancelKeepsTheEnteredTextAndCloseOfAClosedKeyboardDoesNothing) {
    // With no field, Close returns at once and the result stays closed.
    keyboard_.Close();
    EXPECT_EQ(keyboard_.GetResult(), kKeyboardClosed);
    field_.ready = true;
    field_.polls = {1, 0};
    field_.text = "first";
    keyboard_.Open(u"T", 0, 8, 0);
    // Make, open, accept, close: the fourth update deletes the first field before its state is
    // replaced below.
    for (int i = 0; i < 4; ++i) keyboard_.Update();
    field_ = FieldState{};
    field_.ready = true;
    field_.polls = {1, 2};
    keyboard_.Open(u"T", 0, 8, 0);
    // One update fewer than above, so the cancelled result is still there to read. TearDown closes
    // this field.
    for (int i = 0; i < 3; ++i) keyboard_.Update();
    EXPECT_EQ(keyboard_.GetResult(), kKeyboardCancelled);
    EXPECT_EQ(std::u16string(keyboard_.GetText()), u"first");
}

TEST_F(SoftwareKeyboardTest, NoTextFieldEndsTheInputAsCancelled) {
    // With no maker the host has no field to give, and step 1 goes straight to step 4.
    host_.makeField = nullptr;
    keyboard_.Open(u"T", 0, 8, 0);
    keyboard_.Update();
    EXPECT_EQ(keyboard_.GetResult(), kKeyboardCancelled);
    // Close finds no field and returns early here, so this checks that step 4 resets the result
    // itself.
    keyboard_.Update();
    EXPECT_EQ(keyboard_.GetResult(), kKeyboardClosed);
}

}  // namespace
}  // namespace Prelk::CsSys
