#include "engine/em_file_size_caps.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Prelk::Eva {
namespace {

TEST(EmFileSizeCapsTest, PathsFindTheCapOfTheirKind) {
    const struct {
        const char* path;
        const char* kind;
    } cases[] = {
        {"battle\\vfx\\CMN.vfx.emz", "effect bank"},
        {"battle/chara/PEJ/PEJ.vfx.ptex.emz", "effect texture bank"},
        {"battle\\stage\\STG_VIE.emz", "stage archive"},
        {"battle\\stage\\stg_vie.TEX.EMZ", "texture bundle"},  // not the stage archive
        {"battle\\hud\\ENG\\CMN\\training.ems.emz", "HUD sprite file"},
        {"battle\\chara\\PEJ\\PEJ.skl.emo", "model"},
        {"battle\\chara_ex\\hatching\\tam.emz", "hatching texture"},
        {"SHADER\\VsUserShader.emz", "shader table"},
        {"resource\\shader\\PsBgShader.emz", "shader table"},
        {"battle\\chara\\PEJ\\PEJ.cam.ema", "animation file"},
        // A folder counts only as a whole component, and a file name is not a folder.
        {"myshader\\VsUserShader.emz", "file"},
        {"battle\\shader.emz", "file"},
        {"ui\\now_loading\\now_loading.emz", "file"},
        {"", "file"},
    };
    for (const auto& c : cases) EXPECT_STREQ(EmFileKindFor(c.path), c.kind) << c.path;
    EXPECT_EQ(EmFileSizeCapFor("ui\\title.emz"), kEmFileDefaultSizeCap);
    EXPECT_EQ(EmFileSizeCapFor(nullptr), kEmFileDefaultSizeCap);
}

// Every cap lies far below the gigabytes a bomb can state and no higher than the default, and
// every row names its kind.
TEST(EmFileSizeCapsTest, EveryRowIsAUsableCap) {
    int count = 0;
    const EmFileSizeCapRow* rows = EmGetFileSizeCapRows(&count);
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i) {
        EXPECT_GE(rows[i].cap, 1 * kEmMiB) << rows[i].suffix;
        EXPECT_LE(rows[i].cap, kEmFileDefaultSizeCap) << rows[i].suffix;
        EXPECT_GT(std::strlen(rows[i].kind), 0u);
        EXPECT_GT(std::strlen(rows[i].suffix), 0u);
    }
}

}  // namespace
}  // namespace Prelk::Eva
