// Whole-game tests in a real window: SDL's offscreen video and the OpenGL device (the machine's
// rasterizer), at the smallest screen the adapter lists, installed before the run and taken down
// after it. A machine that cannot make a GL 3.3 core context fails the test and says why.
#pragma once

#include <string>

#include "app/whole_game_test_support.h"
#include "shim/gl/gl_display.h"

namespace Prelk::Testing {

class DisplayGameTest : public WholeGameTest {
protected:
    void SetUp() override {
        WholeGameTest::SetUp();
        if (IsSkipped()) return;
        Gl::DisplayOptions options;
        options.offscreen = true;
        std::string why;
        ASSERT_TRUE(Gl::InstallDisplay(options, &why)) << "no GL 3.3 core context here: " << why;
        displayInstalled_ = true;
        home_.Write("Documents/TARSIL/XKOVRAIVII/config.ini",
                    "[DISPLAY]\r\nResolution=640x480\r\n");
    }
    void TearDown() override {
        if (displayInstalled_) Gl::UninstallDisplay();
        WholeGameTest::TearDown();
    }

private:
    bool displayInstalled_ = false;
};

}  // namespace Prelk::Testing
