// Tests of the command icons' image archive over a container read by the engine's file loader.
#include "ui/image_archive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "engine/em_file_loader.h"
#include "engine/em_file_test_support.h"
#include "engine/em_refused_files.h"
#include "ui/gfx_manager.h"
#include "ui/gfx_ui_test_support.h"
#include "ui/image_archive_test_support.h"

namespace Prelk::GameEvents {
namespace {

// Drives the archive along its whole path: request the container, poll until the registration
// answers, then look at the file table and at the load options a movie is made with. Containers
// come from a file on disk, read by the file thread, or as bytes handed straight to the archive.
// The record of refused files lives outside the archive, so the fixture empties it before and
// after each test; a refusal a test sees is then its own. A refusal also ends the polling, which
// is why the tests look into the table and not just at the answer.
class ImageArchiveTest : public GFx::Testing::UiFileTest {
protected:
    void SetUp() override {
        UiFileTest::SetUp();
        Eva::EmForgetRefusedFiles();
    }
    void TearDown() override {
        Eva::EmForgetRefusedFiles();
        UiFileTest::TearDown();
    }
    // Polls as a screen does each frame until the registration answers (the file thread works
    // meanwhile; a loaded machine may take long, so the wait goes by time).
    static bool Settle(ImageArchive& icons) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            // A read that failed is answered with true as well, so a settled archive may still
            // hold an empty table.
            if (icons.RegisterCommandIcons()) return true;
            std::this_thread::yield();
        }
        return false;
    }
    static std::vector<std::string> Names(const GFx::FileTable& table) {
        std::vector<std::string> out;
        // Register adds the pictures in the container's order, so position i here is file i of
        // CommandIconFiles.
        for (uint32_t i = 0; i < table.GetCount(); ++i) out.push_back(table.GetEntry(i).name);
        return out;
    }
};

TEST_F(ImageArchiveTest, EveryIconIsRegisteredUnderItsNameAndAnUnknownOneUnderNone) {
    WriteEmz("ui/command_list/command_icon.emz", Testing::CommandIconContainer());
    ImageArchive icons;
    EXPECT_FALSE(icons.RegisterCommandIcons()) << "nothing requested yet";
    icons.LoadCommandIcons();
    ASSERT_TRUE(Settle(icons));
    const GFx::FileTableHandle table = icons.GetFileTable();
    ASSERT_TRUE(table);
    const std::vector<std::string> names = Names(*table);
    // The 31 icons of the name table and cmd_spare.dds: a file without a name still takes a place.
    ASSERT_EQ(names.size(), 32u);
    EXPECT_EQ(names[0], "img://P");
    EXPECT_EQ(names[16], "img://CMD_236");
    EXPECT_EQ(names[25], "img://>>");
    EXPECT_EQ(names[26], "img://+");
    EXPECT_EQ(names[30], "img://FONT_8DD1");
    EXPECT_EQ(names[31], "") << "cmd_spare.dds is not in the table";
    for (uint32_t i = 0; i < 31; ++i)
        EXPECT_EQ(names[i], CommandIconName(Testing::CommandIconFiles()[i])) << i;
    // Attached to the load options the owner's movies are created with.
    EXPECT_EQ(icons.GetLoadOptions()->GetLoader()->table, table);
    EXPECT_TRUE(icons.GetLoadOptions()->GetLoader()->enabled);
    // Polled again: the same table, untouched.
    EXPECT_TRUE(icons.RegisterCommandIcons());
    // registered_ is set by now, so the poll returns before it could build another table.
    EXPECT_EQ(icons.GetFileTable(), table);
    EXPECT_EQ(table->GetCount(), 32u);
}

TEST_F(ImageArchiveTest, AMovieMadeWithTheLoadOptionsShowsTheIcon) {
    ImageArchive icons;
    const std::string container = Testing::CommandIconContainer();
    ASSERT_TRUE(icons.AcceptCommandIcons(reinterpret_cast<const uint8_t*>(container.data()),
                                         container.size()));
    const std::string script =
        "stage(1280, 720, 60)\nimage('arrow', {src = 'CMD_236', x = 10, y = 10})\n";
    // The movie lies in a table of its own that holds no pictures, so the quad's image has to come
    // through the load options.
    GFx::FileTableHandle movies;
    GFx::FileTable::Create(&movies);
    movies->SetName("ui\\command_list\\test.emz");
    movies->AddFile("m.gfx", script.data(), static_cast<uint32_t>(script.size()));
    GFx::MovieCreateParams params;
    params.loadOptions = &icons.GetLoadOptions();
    GFx::MovieHandle movie;
    ui->CreateMovie(&movie, "m.gfx", movies, &params, 0);
    ASSERT_TRUE(movie.IsValid());
    const auto snapshot = movie.GetRecord()->view->TakeSnapshot();
    ASSERT_EQ(snapshot->quads.size(), 1u);
    EXPECT_NE(snapshot->quads[0].image, nullptr) << "img://CMD_236 came from the icons";
}

TEST_F(ImageArchiveTest, AFaultyOrMissingContainerRegistersNothingSaidOnceAndLetsTheListOpen) {
    const std::string good = Testing::CommandIconContainer();
    std::string badName = good;
    // The first name offset points past the end.
    uint32_t names = 0;
    // The header field at kEmBundleNamesOffset tells where the name offsets begin, and the first
    // four bytes there place the first name. Writing size + 4 over them puts that name beyond the
    // last byte, while the pictures stay as they were.
    std::memcpy(&names, badName.data() + Eva::kEmBundleNamesOffset, 4);
    const uint32_t past = static_cast<uint32_t>(badName.size()) + 4;
    std::memcpy(badName.data() + names, &past, 4);
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"cut short", good.substr(0, good.size() / 2)},
        {"a name outside", badName},
        {"no names", Eva::EmWriteBundle({{"cmd_p.dds", "x"}}, false)},
        {"not a bundle", "#EMZ0000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        // Without this, the refusal noted for one case would satisfy the check of the next.
        Eva::EmForgetRefusedFiles();
        ImageArchive icons;
        EXPECT_FALSE(icons.AcceptCommandIcons(reinterpret_cast<const uint8_t*>(c.data.data()),
                                              c.data.size()))
            << c.what;
        // A refusal sets registered_ too, so a screen that polls goes on instead of waiting for
        // icons that will not come.
        EXPECT_TRUE(icons.RegisterCommandIcons()) << c.what;
        EXPECT_EQ(icons.GetFileTable()->GetCount(), 0u) << c.what;
        EXPECT_TRUE(Eva::EmWasFileRefused(kCommandIconArchive)) << c.what;
    }
    // No file at all: the same.
    Eva::EmForgetRefusedFiles();
    ImageArchive icons;
    icons.LoadCommandIcons();
    ASSERT_TRUE(Settle(icons));
    EXPECT_EQ(icons.GetFileTable()->GetCount(), 0u);
    EXPECT_TRUE(Eva::EmWasFileRefused(kCommandIconArchive));
}

TEST_F(ImageArchiveTest, ReleaseKeepsTheAttachedTableAndALaterRequestBuildsANewOne) {
    WriteEmz("ui/command_list/command_icon.emz", Testing::CommandIconContainer());
    ImageArchive icons;
    icons.LoadCommandIcons();
    icons.LoadCommandIcons();  // a request exists: nothing more
    ASSERT_TRUE(Settle(icons));
    // Our own handle keeps the first table alive after the archive has moved on to the next one.
    const GFx::FileTableHandle first = icons.GetFileTable();
    icons.Release();
    EXPECT_FALSE(icons.IsRegistered());
    EXPECT_FALSE(icons.HasRequest());
    EXPECT_FALSE(icons.RegisterCommandIcons()) << "no request any more";
    // The options still hold the table, which still points into live bytes.
    EXPECT_EQ(icons.GetLoadOptions()->GetLoader()->table, first);
    const GFx::FileTable::Entry* p = first->Find("img://P");
    ASSERT_NE(p, nullptr);
    // The request is gone, yet the picture can be read: the table points into the archive's copy
    // of the container, not into the file's data.
    EXPECT_EQ(std::string(static_cast<const char*>(p->data), 4), "DDS ");
    // Release set file_ to null; with a request still held this call would return without asking
    // again.
    icons.LoadCommandIcons();
    ASSERT_TRUE(Settle(icons));
    EXPECT_NE(icons.GetFileTable(), first);
    EXPECT_EQ(icons.GetFileTable()->GetCount(), 32u);
    // Register clears the table it replaces before it frees the bytes, so whoever still holds the
    // old handle finds no entries instead of pointers into freed memory.
    EXPECT_EQ(first->GetCount(), 0u) << "the old table lost its entries with its bytes";
}

}  // namespace
}  // namespace Prelk::GameEvents
