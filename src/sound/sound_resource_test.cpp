// Cue-sheet resources: the load, register, bind and attach steps, a bind that fails, a sheet the
// kit refuses, a bind that cannot start, a file that fails, and sheets born ready without an
// engine.
#include "sound/sound_resource.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/em_file.h"
#include "shim/audio/audio_kit.h"
#include "sound/sound_manager.h"
#include "sound/handle_pool.h"
#include "sound/sound_test_support.h"

namespace Prelk::Game::Sound {
namespace {

using FakeFile = Testing::FakeSheetFile;

// The map owns the fakes while resources and binds hold plain pointers to them. Release on a fake
// only counts, so an entry lives until it is replaced or cleared.
std::map<std::string, std::unique_ptr<FakeFile>>& Files() {
    static std::map<std::string, std::unique_ptr<FakeFile>> files;
    return files;
}

// An unknown path gives null, which is how a request that cannot be made is played.
Eva::IEmFile* OpenFake(const char* path, uint32_t) {
    auto it = Files().find(path);
    return it != Files().end() ? it->second.get() : nullptr;
}

class SoundResourceTest : public ::testing::Test {
protected:
    void SetUp() override { SetSheetFileOpener(&OpenFake); }
    // The resources are locals of the test bodies and are gone by now, so their last Release still
    // met a living fake. Clearing the map earlier would leave them with dangling pointers.
    void TearDown() override {
        SetSheetFileOpener(nullptr);
        Files().clear();
    }
    FakeFile* Add(const std::string& path, const std::string* bytes = nullptr) {
        // Adding a path a second time destroys the earlier fake, so nothing may still be using it.
        auto& file = Files()[path];
        file = std::make_unique<FakeFile>();
        if (bytes != nullptr) Arrive(file.get(), *bytes);
        return file.get();
    }
    // State 6 is what makes GetData hand out the bytes; until then a fake stays in state 4 and
    // gives null.
    static void Arrive(FakeFile* file, const std::string& bytes) {
        file->bytes = bytes;
        file->state = 6;
    }
    const std::string sheet_ = Testing::CueSheetImage(3);
    const std::string waves_ = Testing::WaveArchiveImage();
};

TEST_F(SoundResourceTest, LoadsRegistersBindsAndAttachesItsWaves) {
    // Declared before the resource so that it is destroyed after it: the resource's destructor
    // gives its handles back to a manager that is still running.
    Testing::ScopedSoundLayer sound;
    FakeFile* file = Add("s.csb");
    // Both files begin pending and arrive separately, so each wait can be observed by itself.
    FakeFile* waves = Add("s.cpk");
    std::unique_ptr<SoundResource> res(SoundResource::Create("s.csb"));
    res->SetWaveDataPath("s.cpk");
    EXPECT_EQ(res->GetState(), kSoundResourceLoading);
    Arrive(file, sheet_);
    EXPECT_FALSE(res->Update());
    EXPECT_EQ(res->GetState(), kSoundResourceLoaded);  // waits for Start
    // This one call registers the sheet and requests the archive, then stops because s.cpk is
    // still pending.
    res->Start();
    EXPECT_EQ(res->GetState(), kSoundResourceWaitingBind);
    EXPECT_NE(res->GetCueSheetHandle(), kNoHandle);
    EXPECT_EQ(GetCueCount(res->GetCueSheetHandle()), 3);
    EXPECT_FALSE(res->Update());
    Arrive(waves, waves_);
    EXPECT_TRUE(res->Update());
    EXPECT_TRUE(res->IsReady());
    // The archive's file is released once the bind is done, while the resource is still alive.
    EXPECT_EQ(waves->releases, 1);
    // Copied out first, since the resource cannot be asked after the reset.
    const int32_t handle = res->GetCueSheetHandle();
    res.reset();  // gives its sheet and its bind back
    EXPECT_EQ(GetCueCount(handle), 0);
    EXPECT_EQ(AudioKit::GetLiveBinderCount(), 0);
}

TEST_F(SoundResourceTest, ACueSoundsTheWaveItsBoundArchiveBrings) {
    Testing::ScopedSoundLayer sound;
    AudioKit::KitTest().keepMix = true;
    // The sheet names wave0 but does not carry it, so sound can come only from the archive.
    const std::string sheet = Testing::WaveCueSheetImage();
    Add("w.csb", &sheet);
    const std::string waves = Testing::WaveArchiveImage(Testing::ConstantWaveBlock(9600, 5000));
    Add("w.cpk", &waves);
    std::unique_ptr<SoundResource> res(SoundResource::Create("w.csb"));
    res->SetWaveDataPath("w.cpk");
    // Both files have already arrived, so the loop below has only the bind to wait for; a failure
    // ends it through the assertion.
    res->Start();
    while (!res->Update()) ASSERT_NE(res->GetState(), kSoundResourceFailed);
    const int32_t player = CreatePlayer();
    ASSERT_EQ(PlayCue(res->GetCueSheetHandle(), 0, 4, player), 1);
    EmSoundExecute();
    const std::vector<int16_t>& mix = AudioKit::KitTest().mix;
    ASSERT_FALSE(mix.empty());
    // Player, category and master are at full level, so the wave's 5000 arrives unchanged in the
    // last sample.
    EXPECT_EQ(mix.back(), 5000);
    EXPECT_TRUE(AudioKit::KitTest().reports.empty());
    // The sheet without its archive names the missing wave and plays silent.
    AudioKit::KitTest().mix.clear();
    // The same bytes load as a second sheet with no archive attached. The first sheet is still
    // bound, so this also shows that waves are attached to one handle and not shared between equal
    // sheets.
    const int32_t alone = LoadCueSheet(sheet.data(), static_cast<uint32_t>(sheet.size()));
    ASSERT_EQ(PlayCue(alone, 0, 4, player), 1);
    EmSoundExecute();
    EXPECT_EQ(AudioKit::KitTest().mix.back(), 0);
    ASSERT_EQ(AudioKit::KitTest().reports.size(), 1u);
    EXPECT_NE(AudioKit::KitTest().reports[0].find("in neither the sheet nor a bound archive"),
              std::string::npos);
    // Bound to an archive without that wave, the report names the archive too.
    const std::string other = Testing::WaveCueSheetImage({}, "OTHER");
    Add("o.csb", &other);
    // A valid archive whose only wave has another name: the bind completes, and the lack shows
    // only when the cue plays.
    const std::vector<uint8_t> bytes = AudioKit::WriteWaveArchive(
        {{"not_wave0", Testing::ConstantWaveBlock(10, 1)}}, nullptr);
    const std::string archive(bytes.begin(), bytes.end());
    Add("o.cpk", &archive);
    std::unique_ptr<SoundResource> bound(SoundResource::Create("o.csb"));
    bound->SetWaveDataPath("o.cpk");
    bound->Start();
    while (!bound->Update()) ASSERT_NE(bound->GetState(), kSoundResourceFailed);
    ASSERT_EQ(PlayCue(bound->GetCueSheetHandle(), 0, 4, player), 1);
    EmSoundExecute();
    // The reports were not cleared with the mix, so the earlier one is still at index 0 and the
    // new one is at 1.
    ASSERT_EQ(AudioKit::KitTest().reports.size(), 2u);
    EXPECT_NE(AudioKit::KitTest().reports[1].find("sheet OTHER, cue 0 (CUE0): wave wave0 (from o.cpk)"),
              std::string::npos)
        << AudioKit::KitTest().reports[1];
}

TEST_F(SoundResourceTest, EndStates) {
    Testing::ScopedSoundLayer sound;
    const std::string refused = "#CSB refused";
    const std::string broken = "not an archive";
    struct Case {
        const char* what;
        std::string sheetPath;
        const std::string* sheet;  // null: the file fails with -9
        const char* wavePath;
        const std::string* waves;
        int32_t state;
        int32_t error;
        bool handle;
    };
    // An archive that cannot be opened still gets a bind handle and fails through its status; had
    // BindWaveData answered -1, the sheet would have ended ready. Both bind failures keep the
    // cue-sheet handle, because the sheet was registered before the bind began.
    const Case cases[] = {
        {"no waves", "a.csb", &sheet_, "", nullptr, kSoundResourceReady, 0, true},
        {"bind error", "b.csb", &sheet_, "b.cpk", &broken, kSoundResourceFailed, -1, true},
        {"archive cannot be requested", "c.csb", &sheet_, "missing.cpk", nullptr,
         kSoundResourceFailed, -1, true},
        {"sheet refused", "d.csb", &refused, "d.cpk", &waves_, kSoundResourceReady, 0, false},
        {"file fails", "e.csb", nullptr, "", nullptr, kSoundResourceFailed, -9, false},
        {"file never requested", "none.csb", &sheet_, "", nullptr, kSoundResourceFailed, -1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Left out of the map on purpose, so the opener answers null and Create fails with -1
        // before any step.
        if (c.sheetPath != "none.csb") {
            FakeFile* file = Add(c.sheetPath, c.sheet);
            if (c.sheet == nullptr) {
                // The file's own code must come through: -9 is reported, not the general -1.
                file->state = -1;
                file->error = -9;
            }
        }
        if (c.waves != nullptr) Add(c.wavePath, c.waves);
        std::unique_ptr<SoundResource> res(SoundResource::Create(c.sheetPath.c_str()));
        res->SetWaveDataPath(c.wavePath);
        // For a sheet that has already failed, Start and Update change nothing, so all rows can
        // share these calls.
        res->Start();
        res->Update();
        EXPECT_EQ(res->GetState(), c.state);
        EXPECT_EQ(res->GetError(), c.error);
        EXPECT_EQ(res->GetCueSheetHandle() != kNoHandle, c.handle);
    }

    // Finishing a bind that has not answered drops it instead of waiting.
    Add("h.csb", &sheet_);
    // Added without bytes, so the bind stays in progress.
    Add("h.cpk");
    std::unique_ptr<SoundResource> binding(SoundResource::Create("h.csb"));
    binding->SetWaveDataPath("h.cpk");
    binding->Start();
    ASSERT_EQ(binding->GetState(), kSoundResourceWaitingBind);
    binding->FinishBinding();
    EXPECT_TRUE(binding->IsFailed());
    // The resource still exists here, so it was FinishBinding and not the destructor that dropped
    // the bind.
    EXPECT_EQ(AudioKit::GetLiveBinderCount(), 0);
}

TEST_F(SoundResourceTest, WithoutAnEngineSheetsAreBornReady) {
    Testing::ScopedSoundLayer silent(true, false);
    // No such file was added, so a request would have failed the sheet with -1. Being ready shows
    // that none was made.
    std::unique_ptr<SoundResource> res(SoundResource::Create("never.csb"));
    EXPECT_TRUE(res->IsReady());
    EXPECT_TRUE(res->Update());
    EXPECT_EQ(res->GetCueSheetHandle(), kNoHandle);
    EXPECT_EQ(Files().count("never.csb"), 0u);
}

}  // namespace
}  // namespace Prelk::Game::Sound
