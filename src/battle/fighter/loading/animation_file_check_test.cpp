#include "battle/fighter/loading/animation_file_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "battle/fighter/loading/fighter_files.h"
#include "render/assets/em_model_source.h"

namespace Prelk::Game::Chara {
namespace {

// A camera file as the sample tools write it: the three camera bones, one clip.
std::string CameraFile() {
    Eva::EmModelSourceFiles files;
    std::string error;
    EXPECT_TRUE(Eva::CompileModelSource(
        "node root - 0 0 0\n"
        "bone CAMERA_EYE\nbone CAMERA_TARGET\nbone CAMERA_ROLL_FOV\n"
        "animation super 60\n"
        "key CAMERA_EYE 0 100 -300 0 120 -280\n"
        "key CAMERA_TARGET 0 90 0\n"
        "key CAMERA_ROLL_FOV 0 40 0\n",
        &files, &error))
        << error;
    return files.animations;
}

// The byte offset of the first key float of the first clip.
std::size_t FirstKey(const std::string& file) {
    Eva::EmAnimationRecord record;
    std::memcpy(&record, file.data() + sizeof(Eva::EmLeastHeader), sizeof record);
    return record.dataOffset;
}

std::string WithFloat(std::string file, std::size_t at, float value) {
    std::memcpy(file.data() + at, &value, sizeof value);
    return file;
}

std::string WithWord(std::string file, std::size_t at, uint32_t value) {
    std::memcpy(file.data() + at, &value, sizeof value);
    return file;
}

struct CheckCase {
    const char* what;
    std::string bytes;
    const char* reason;  // null: taken
};

// Each case through the battle's resource check: taken, or refused for its reason.
void ExpectChecked(const std::vector<CheckCase>& cases) {
    using Check = Battle::ResourceFileCheck<Eva::EMA_HEADER>;
    for (const CheckCase& c : cases) {
        std::string error;
        const bool taken = Check::Check(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                        c.bytes.size(), &error);
        EXPECT_EQ(taken, c.reason == nullptr) << c.what << ": " << error;
        if (c.reason != nullptr) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        }
    }
}

// Every kind of damage is refused by the battle's resource check, so a fighter never plays it;
// the sample form passes.
TEST(AnimationFileCheckTest, RefusesEveryDamagedFile) {
    const std::string good = CameraFile();
    const std::size_t key = FirstKey(good);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"a key that is NaN", WithFloat(good, key + 4, nan), "is no number"},
        {"an end key that is infinite", WithFloat(good, key + 16, -inf), "is no number"},
        {"an unknown version", WithWord(good, 4, 7), "unknown version 7"},
        {"keys past the end", WithWord(good, sizeof(Eva::EmLeastHeader) + 36, 0x7FFFFF00u),
         "do not read"},
        {"a negative frame count", WithWord(good, sizeof(Eva::EmLeastHeader) + 32, 0x80000000u),
         "do not read"},
        {"cut short", good.substr(0, good.size() - 4), "do not read"},
        {"another kind of file", "#EMO" + good.substr(4), "no \"#EMA\" header"},
        {"garbage", "garbage that is longer than a header", "no \"#EMA\" header"},
    };
    using Check = Battle::ResourceFileCheck<Eva::EMA_HEADER>;
    std::string error;
    EXPECT_TRUE(Check::Check(reinterpret_cast<const uint8_t*>(good.data()), good.size(), &error))
        << error;
    for (const auto& c : cases) {
        error.clear();
        EXPECT_FALSE(Check::Check(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                  c.bytes.size(), &error))
            << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

// The camera clips as the sample tools now write them: a camera "#EMA" without a skeleton is
// taken whole; a value that is no number, or a cut file, is refused.
TEST(AnimationFileCheckTest, TakesCameraClipsAndRefusesDamagedOnes) {
    Eva::EmModelSourceFiles files;
    std::string error;
    ASSERT_TRUE(Eva::CompileModelSource(
        "node root - 0 0 0\nbone CAMERA_EYE\nbone CAMERA_TARGET\nbone CAMERA_ROLL_FOV\n"
        "animation stand 10\nanimation super 60\nkey CAMERA_EYE 0 100 -300 0 120 -280.375\n"
        "key CAMERA_TARGET 0 90 0\nkey CAMERA_ROLL_FOV 0 40 0\n",
        &files, &error))
        << error;
    const std::string good = files.cameraMotions;
    const float marker = -280.375f;
    const std::size_t key = good.find(std::string(reinterpret_cast<const char*>(&marker), 4));
    ASSERT_NE(key, std::string::npos);
    ExpectChecked({
        {"the sample form", good, nullptr},
        {"a key that is NaN", WithFloat(good, key, std::numeric_limits<float>::quiet_NaN()),
         "is no number"},
        {"a key that is infinite", WithFloat(good, key, std::numeric_limits<float>::infinity()),
         "is no number"},
        {"cut short", good.substr(0, good.size() - 8), "tracks do not read"},
    });
}

// Skeletal body files as the sample tools write them pass when both the animation player and the
// record form read them, with every key a number.
TEST(AnimationFileCheckTest, TakesSkeletalFilesWholeAndRefusesDamagedOnes) {
    Eva::EmModelSourceFiles files;
    std::string error;
    ASSERT_TRUE(Eva::CompileModelSource("node LND - 0 0 0\nnode WAIST LND 0 1 0\n"
                                        "animation stand 20\nkey WAIST 0.375 0 0\n",
                                        &files, &error))
        << error;
    const std::string good = files.motions;
    const float marker = 0.375f;
    const std::size_t key = good.find(std::string(reinterpret_cast<const char*>(&marker), 4));
    ASSERT_NE(key, std::string::npos);
    ExpectChecked({
        {"the sample form", good, nullptr},
        {"a key that is NaN", WithFloat(good, key, std::numeric_limits<float>::quiet_NaN()),
         "is no number"},
        {"cut short", good.substr(0, good.size() - 8), "skeletal tracks do not read"},
        {"only the mark", good.substr(0, 8), "skeletal tracks do not read"},
    });
}

}  // namespace
}  // namespace Prelk::Game::Chara
