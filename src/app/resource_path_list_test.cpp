// Search-folder list: priority order, duplicates, category removal, and the boot's folder set
// driving a real file search.
#include "app/resource_path_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/em_file_fixture_test_support.h"
#include "scene/event_controller.h"

namespace Prelk {
namespace {

// Keeps the lock for the whole walk, since First and Next share one cursor inside the list and
// take no lock themselves. Each text is copied at once because the returned pointer refers to the
// entry's own string, which goes away with the entry.
std::vector<std::string> Walk(ResourcePathList& list) {
    std::vector<std::string> folders;
    list.Lock();
    for (const char* f = list.First(); f != nullptr; f = list.Next()) folders.emplace_back(f);
    list.Unlock();
    return folders;
}

// The fields stand in the order of Add's parameters, so a table row reads like the call it stands
// for.
struct Addition {
    std::uint16_t category;
    const char* folder;
    std::int16_t order;
};

// The order of the rows matters: it settles both ties and which of two equal folders is kept.
void AddAll(ResourcePathList& list, const std::vector<Addition>& additions) {
    for (const Addition& a : additions) list.Add(a.category, a.folder, a.order);
}

// The folders the boot sequence adds, in its order.
const std::vector<Addition> kBootFolders = {
    {0, "patch", 0},
    {0, "dlc\\03_character_free", 0},
    {0, "dlc\\03_character", 0},
    {0, "dlc\\02_costume", 0},
    {0, "dlc\\01_tournament", 0},
    {0, "dlc", 0},
    {3, "dl1\\01_tournament", 0},
    {0, "dl1", 0},
    {0, "dl0", 0},
    {0, "resource", 0},
    {0, "archive", 0},
    {3, "patch", 0},
    {8, "patch_rd2_tu3", 0},
    {8, "patch_rd2_tu2", 0},
    {8, "patch_rd2_tu1b", 0},
    {8, "patch_rd2_tu1", 0},
    {8, "patch_rd2", 0},
};

TEST(ResourcePathListTest, OrdersByCategoryThenOrderValueStably) {
    struct Case {
        const char* name;
        std::vector<Addition> additions;
        std::vector<std::string> walk;
    } cases[] = {
        {"categories 0, 8, 3, 0",
         {{0, "a", 0}, {8, "b", 0}, {3, "c", 0}, {0, "d", 0}},
         {"b", "c", "a", "d"}},
        {"order values",
         {{1, "low", -5}, {1, "mid", 0}, {1, "high", 7}, {1, "mid2", 0}},
         {"high", "mid", "mid2", "low"}},
        {"first addition wins", {{0, "patch", 0}, {3, "patch", 9}}, {"patch"}},
        {"case-sensitive names", {{0, "Patch", 0}, {1, "patch", 0}}, {"patch", "Patch"}},
        {"refused", {{9, "nine", 0}, {0, "", 0}, {65535, "big", 0}}, {}},
    };
    // Each case gets a new list, as "patch" left over from one case would be refused as a
    // duplicate in the next.
    for (const Case& c : cases) {
        ResourcePathList list;
        AddAll(list, c.additions);
        EXPECT_EQ(Walk(list), c.walk) << c.name;
    }
}

TEST(ResourcePathListTest, RemoveCategoryAndTheEndsOfTheWalk) {
    ResourcePathList list;
    // First leaves the cursor at the end of an empty list, so Next must return null without
    // stepping it.
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Next(), nullptr);
    AddAll(list, {{0, "a", 0}, {8, "b", 0}, {3, "c", 0}, {3, "d", 0}});
    // No entry has category 7, so the walk must stay as it was.
    list.RemoveCategory(7);
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"b", "c", "d", "a"}));
    list.RemoveCategory(3);
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"b", "a"}));
    ASSERT_NE(list.First(), nullptr);
    ASSERT_NE(list.Next(), nullptr);
    // Two folders are left: First gives "b", the next call "a", and this one steps onto the end.
    // The call after it must stay there, because stepping a list iterator past its end is
    // undefined.
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_EQ(list.Next(), nullptr);
    // The duplicate check sees current entries only, so "c" is accepted again and now sorts by its
    // new category 5, between 8 and 0.
    list.Add(5, "c", 0);  // removed folders may come back
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"b", "c", "a"}));
}

// Seventeen additions give sixteen folders. "patch" is first added with category 0, so its later
// addition with category 3 is ignored and it stays behind "dl1\\01_tournament", the one folder of
// category 3.
TEST(ResourcePathListTest, BootFolderSetGivesTheSixteenFolderSearchOrder) {
    ResourcePathList list;
    AddAll(list, kBootFolders);
    EXPECT_EQ(Walk(list), (std::vector<std::string>{
                              "patch_rd2_tu3", "patch_rd2_tu2", "patch_rd2_tu1b", "patch_rd2_tu1",
                              "patch_rd2", "dl1\\01_tournament", "patch", "dlc\\03_character_free",
                              "dlc\\03_character", "dlc\\02_costume", "dlc\\01_tournament", "dlc",
                              "dl1", "dl0", "resource", "archive"}));
}

class BootFoldersTest : public Eva::Testing::FileSystemTest {};

TEST_F(BootFoldersTest, HighestFolderWinsOverPatchAndResource) {
    WriteFile("resource/chara/oak.bac", "resource");
    WriteFile("patch/chara/oak.bac", "patch");
    WriteFile("patch_rd2_tu3/chara/oak.bac", "tu3");
    WriteFile("patch/ui/menu.gfx", "patch menu");
    // Present in the lowest folder alone, so finding it takes a search through the whole list.
    WriteFile("archive/only.txt", "last folder");
    // The same entry in an archive of a lower folder does not win over a higher folder's disk file.
    WriteArchive("resource/battle/battle.eaf", {{"oak.bac", "resource archive"}});

    App* app = App::GetInstance();
    ASSERT_EQ(app->Initialize(), 0);
    // Must follow Initialize, which creates the list that is filled here.
    AddAll(*app->GetPathList(), kBootFolders);
    Eva::EmSetFilePathList(app->GetPathList());
    archives_->Mount("battle/battle.eaf", nullptr);
    std::vector<Eva::EmArchiveInfo> infos;
    Eva::EmListArchives(infos);
    ASSERT_EQ(infos.size(), 1u);
    // The archive was mounted without a search folder in its name; the prefix shows the folder in
    // which it was found.
    EXPECT_EQ(infos[0].mountPrefix, "resource\\battle");

    std::string resolved;
    EXPECT_EQ(ReadAll("chara\\oak.bac", &resolved), "tu3");
    EXPECT_EQ(resolved, "patch_rd2_tu3\\chara\\oak.bac");
    EXPECT_EQ(ReadAll("ui/menu.gfx"), "patch menu");
    EXPECT_EQ(ReadAll("only.txt"), "last folder");
    // No disk file has this path in any folder, so the archive entry answers.
    EXPECT_EQ(ReadAll("battle\\oak.bac", &resolved), "resource archive");
    EXPECT_EQ(resolved, "resource\\battle\\oak.bac");

    // Finalize unregisters the list from the file system; a holder keeps it alive.
    dtl::shared_ptr<ResourcePathList> held = app->SharePathList();
    // One reference is the app's, the other is this holder's.
    EXPECT_EQ(held.use_count(), 2);
    app->Finalize();
    EXPECT_EQ(app->GetPathList(), nullptr);
    EXPECT_EQ(Eva::EmLockFilePathList(), nullptr);
    // The unlock is paired with the lock call even though that call returned null.
    Eva::EmUnlockFilePathList();
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(Walk(*held).size(), 16u);
    EXPECT_EQ(ReadAll("chara\\oak.bac"), "<error -6>");
}

TEST(AppTest, InitializeCreatesAFreshPathList) {
    App* app = App::GetInstance();
    EXPECT_EQ(app, App::GetInstance());
    ASSERT_EQ(app->Initialize(), 0);
    ASSERT_NE(app->GetPathList(), nullptr);
    // The count is taken while the returned temporary still lives, hence the app's reference plus
    // one.
    EXPECT_EQ(app->SharePathList().use_count(), 2);
    EXPECT_EQ(app->GetPathList()->First(), nullptr);
    ASSERT_NE(app->GetRootController(), nullptr);
    EXPECT_STREQ(app->GetRootController()->GetName(), "root");
    app->Finalize();
    EXPECT_EQ(app->GetPathList(), nullptr);
    EXPECT_EQ(app->GetRootController(), nullptr);
}

// A game run with the render thread leaves no hand-over behind: the next root's idle scene
// would otherwise wait for a render that never comes.
TEST(AppTest, FinalizeEndsTheRenderHandOver) {
    App* app = App::GetInstance();
    ASSERT_EQ(app->Initialize(), 0);
    // Set through this root controller but read back below through a static function, so the value
    // can outlast the controller unless Finalize resets it.
    app->GetRootController()->SetThreadedRendering(1);
    app->Finalize();
    EXPECT_EQ(Event::EventController::ThreadedRendering(), 0);
}

}  // namespace
}  // namespace Prelk
