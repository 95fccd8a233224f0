// Test support: a model and its animation file compiled from the text form the sample tools
// use, so a test states its skeleton and clips in a few lines.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/assets/em_model.h"
#include "render/assets/em_model_source.h"

namespace Prelk::Eva::Testing {

struct TextModel {
    EmModelSourceFiles files;
    std::unique_ptr<EmRecordModel> model;
    std::unique_ptr<EmAnimationFile> animation;
};

// A text the compiler refuses fails the calling test and leaves both objects null; so does a
// file the readers refuse.
inline TextModel LoadTextModel(const std::string& text) {
    TextModel out;
    std::string error;
    EXPECT_TRUE(CompileModelSource(text, &out.files, &error)) << error;
    out.model.reset(EmRecordModel::Create(out.files.model.data(), out.files.model.size(), 0));
    out.animation.reset(
        EmAnimationFile::Load(out.files.animations.data(), out.files.animations.size()));
    return out;
}

}  // namespace Prelk::Eva::Testing
