// The player title and icon settings: the catalogue's page blocks, the captions, and the two
// scenes over them.
#include "scenes/menu/player_setting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle/hud/pause/offline_menus.h"
#include "data/records/option_data.h"
#include "data/records/progress_data.h"
#include "input/pad_system.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "scene/event_controller.h"
#include "scene/scene_announce.h"
#include "scenes/menu/main_menu_item.h"
#include "scenes/offline/boot/root_services.h"
#include "services/cs_sys.h"
#include "sound/sound_manager.h"
#include "ui/gfx_manager.h"
#include "ui/gfx_translation.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"
#include "ui/user_resource.h"

namespace Prelk::GameEvents::PlayerSetting {

// ---- page blocks ----

int32_t PageBlockManager::PagesFor(int32_t items) const {
    // An empty block takes no page, and the second test keeps the division below from dividing by
    // zero.
    if (items <= 0 || itemsPerPage_ <= 0) return 0;
    // Rounds up so that a partly filled page counts: with 8 cells to a page, 16 items give 2 pages
    // and 17 give 3.
    return (items + itemsPerPage_ - 1) / itemsPerPage_;
}

// Appends a block whose cells run through every id from firstId up to, but not including, endId.
// Pages are numbered across all blocks in the order they are added: at 8 cells, a first block of
// 20 ids takes pages 0 to 2 and the next block starts at page 3.
void PageBlockManager::AddRangeBlock(int32_t kind, int32_t firstId, int32_t endId) {
    PageBlock block;
    block.kind = kind;
    block.firstId = firstId;
    block.endId = endId;
    block.pageCount = PagesFor(endId - firstId);
    block.firstPage = totalPages_;
    block.endPage = block.firstPage + block.pageCount;
    // The running total moves on only after firstPage has taken its old value, which keeps the
    // blocks' page ranges free of gaps and overlaps.
    totalPages_ = block.endPage;
    blocks_.push_back(std::move(block));
}

// Appends a block that shows only the given ids, in rising order. Ids outside the range are
// dropped, so for the range 5 to 10 the list 7, 5, 7, 99 becomes 5, 7.
void PageBlockManager::AddListBlock(int32_t kind, int32_t firstId, int32_t endId,
                                    std::vector<int32_t> ids) {
    ids.erase(std::remove_if(ids.begin(), ids.end(),
                             [&](int32_t id) { return id < firstId || id >= endId; }),
              ids.end());
    // The sort has to come first, as std::unique removes only neighbouring duplicates.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    PageBlock block;
    block.kind = kind;
    block.firstId = firstId;
    block.endId = endId;
    // Counted from the filtered list, not from the id range, and before the list is moved into the
    // block. An empty list still adds its block, but with zero pages.
    block.pageCount = PagesFor(static_cast<int32_t>(ids.size()));
    block.firstPage = totalPages_;
    block.endPage = block.firstPage + block.pageCount;
    block.idList = std::move(ids);
    block.listFlag = 1;
    totalPages_ = block.endPage;
    blocks_.push_back(std::move(block));
}

// Page ranges are half open, so a block without pages has equal ends and matches no page. The
// pointer leads into the vector and may dangle once another block is added.
const PageBlock* PageBlockManager::FindPageBlock(int32_t page) const {
    for (const PageBlock& block : blocks_)
        if (block.firstPage <= page && page < block.endPage) return &block;
    return nullptr;
}

// Works by the id range alone, for list blocks too, where the result need not be an id the page
// shows. GetCellId therefore asks IsListPage before using it. A page outside the blocks gives 0,
// which can also be a real id.
int32_t PageBlockManager::GetPageFirstId(int32_t page) const {
    const PageBlock* block = FindPageBlock(page);
    return block != nullptr ? (page - block->firstPage) * itemsPerPage_ + block->firstId : 0;
}

// A page outside the blocks gives 0, which sends the caption functions to their default case.
int32_t PageBlockManager::GetBlockKind(int32_t page) const {
    const PageBlock* block = FindPageBlock(page);
    return block != nullptr ? block->kind : 0;
}

int32_t PageBlockManager::GetBlockFirstPage(int32_t page) const {
    const PageBlock* block = FindPageBlock(page);
    return block != nullptr ? block->firstPage : 0;
}

int32_t PageBlockManager::GetBlockEndPage(int32_t page) const {
    const PageBlock* block = FindPageBlock(page);
    return block != nullptr ? block->endPage : 0;
}

bool PageBlockManager::IsListPage(int32_t page) const {
    const PageBlock* block = FindPageBlock(page);
    return block != nullptr && block->listFlag != 0;
}

// Tests the ranges only: an id inside a list block's range counts even if the list does not hold
// it.
bool PageBlockManager::IsCatalogueId(int32_t id) const {
    for (const PageBlock& block : blocks_)
        if (block.firstId <= id && id < block.endId) return true;
    return false;
}

// The test is against the whole block's range, not the ids of this one page, so an id shown on a
// neighbouring page of the same block passes too.
bool PageBlockManager::IsIdOnPage(int32_t id, int32_t page) const {
    const PageBlock* block = FindPageBlock(page);
    return block != nullptr && block->firstId <= id && id < block->endId;
}

// Gives 0 for a page that belongs to no list block, and -1 for an index that is negative or past
// the list's end. Callers have to tell these apart, since 0 can also be an id.
int32_t PageBlockManager::GetListId(int32_t index, int32_t page) const {
    const PageBlock* block = FindPageBlock(page);
    if (block == nullptr || block->listFlag == 0) return 0;
    if (index < 0) return -1;
    // Added in 64 bits so that a large index cannot overflow before it is compared with the size.
    // With 8 cells to a page, index 2 on the block's second page is list position 10.
    const int64_t at =
        static_cast<int64_t>(index) + static_cast<int64_t>(page - block->firstPage) * itemsPerPage_;
    return at < static_cast<int64_t>(block->idList.size()) ? block->idList[static_cast<size_t>(at)]
                                                           : -1;
}

// The first block whose range holds the id decides. In a range block the page follows from the
// distance to firstId, in a list block from the position in the sorted list.
int32_t PageBlockManager::GetPageOfId(int32_t id) const {
    for (const PageBlock& block : blocks_) {
        if (id < block.firstId || id >= block.endId) continue;
        if (block.listFlag == 0) return block.firstPage + (id - block.firstId) / itemsPerPage_;
        const auto at = std::find(block.idList.begin(), block.idList.end(), id);
        // An id in the range but not in the list falls back to the block's first page, and an id
        // in no range gives page 0. The caller cannot see either case from the result; FindShownId
        // reports both as false.
        if (at == block.idList.end()) return block.firstPage;
        return block.firstPage + static_cast<int32_t>(at - block.idList.begin()) / itemsPerPage_;
    }
    return 0;
}

// Turns a grid place into the id shown there, or -1 for a place that shows nothing. The final
// range test cuts off the last page's spare cells: with ids 0 to 19 and 8 cells, cell 5 of page 2
// computes 21, which is past the end, so the answer is -1.
int32_t PageBlockManager::GetCellId(int32_t page, int32_t cell) const {
    if (cell < 0 || cell >= itemsPerPage_ || FindPageBlock(page) == nullptr) return -1;
    const int32_t id = IsListPage(page) ? GetListId(cell, page) : GetPageFirstId(page) + cell;
    return id >= 0 && IsIdOnPage(id, page) ? id : -1;
}

// The inverse of GetCellId for ids that are really shown. The two outputs are written only on
// success, so on false the caller's values stay as they were.
bool PageBlockManager::FindShownId(int32_t id, int32_t* page, int32_t* cell) const {
    // The block GetPageOfId reads: the first whose range holds the id.
    for (const PageBlock& block : blocks_) {
        if (id < block.firstId || id >= block.endId) continue;
        int32_t at = id - block.firstId;
        if (block.listFlag != 0) {
            const auto found = std::find(block.idList.begin(), block.idList.end(), id);
            if (found == block.idList.end()) return false;
            at = static_cast<int32_t>(found - block.idList.begin());
        }
        // The zero test stands first so that neither this division nor the two below can divide by
        // zero.
        if (itemsPerPage_ <= 0 || at / itemsPerPage_ >= block.pageCount) return false;
        *page = block.firstPage + at / itemsPerPage_;
        *cell = at % itemsPerPage_;
        return true;
    }
    return false;
}

// ---- captions ----

namespace {

// Icon block 0's caption counts its own four pages.
constexpr int32_t kIconCaptionPages = 4;

PageCaption Words(const std::string& text) {
    PageCaption caption;
    caption.text = text;
    return caption;
}

// Marks the text as an identifier rather than words to show. SendCaption passes both kinds to the
// movie's SetPage in the same way.
PageCaption TextId(const char* id) {
    PageCaption caption;
    caption.text = id;
    caption.textId = true;
    return caption;
}

// The buffer holds the longest prefix used here, of seven characters, with two full 32-bit numbers
// and the slash.
std::string Fraction(const char* prefix, int32_t number, int32_t total) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%d/%d", prefix, number, total);
    return text;
}

// The two-page blocks pick their text by the parity of the page against the block's end.
const char* ByParity(const PageBlockManager& blocks, int32_t page, const char* even,
                     const char* odd) {
    // The difference is negative for a page inside its block, which is harmless as only zero or
    // not zero matters. In a two-page block ending at 10, page 8 gives -2 and the even text, page
    // 9 gives -1 and the odd one.
    return (page - blocks.GetBlockEndPage(page)) % 2 == 0 ? even : odd;
}

}  // namespace

PageCaption GetIconPageCaption(const PageBlockManager& blocks, int32_t page) {
    switch (blocks.GetBlockKind(page)) {
        case 1:
            return TextId("ID_TU3_MEN_0300");
        case 2:
            return Words("ZKVVII");
        default:
            // Uses the page's overall number, so block 0 has to be the first block added. Page 2
            // then reads 3/4.
            return Words(Fraction("", page + 1, kIconCaptionPages));
    }
}

PageCaption GetTitlePageCaption(const PageBlockManager& blocks, int32_t page) {
    const int32_t first = blocks.GetBlockFirstPage(page);
    const int32_t end = blocks.GetBlockEndPage(page);
    switch (blocks.GetBlockKind(page)) {
        case 1:
            return TextId(ByParity(blocks, page, "ID_TU3_MEN_0300", "ID_TU3_MEN_0301"));
        case 2:
            return TextId("ID_MEN_1202");
        case 3:
            return TextId(ByParity(blocks, page, "ID_MEN_1203", "ID_MEN_1204"));
        case 4:
            // Counts within the block: if it covers pages 6 to 8, its end is 9 and page 7 reads
            // 2/3.
            return Words(Fraction("ZKVVII ", page - first + 1, end - first));
        case 5: {
            // The text is only an identifier here. The number and total travel beside it, and
            // SendCaption puts them into the translated text because tagged is set.
            PageCaption caption = TextId("ID_PRIZE_TITLE_NUM");
            caption.tagged = true;
            caption.number = page - first + 1;
            caption.total = end - first;
            return caption;
        }
        default:
            // Counts from page 0 up to the block's end, which equals the block's own count as long
            // as it begins at page 0.
            return Words(Fraction("", page + 1, end));
    }
}

// Takes a fraction of one, not a percentage: 0.5 becomes "50.00 %".
std::string FormatUnlockedShare(float share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %%", static_cast<double>(share * 100.0f));
    return text;
}

// Stops at the first unlocked title in either of the two blocks. One is enough for AddTitleBlocks
// to add both, including their titles that are still locked.
bool HasHiddenTitles(const Game::ProgressData& progress) {
    for (const CatalogueBlock& block : {kTitleCatalogue[2], kTitleCatalogue[3]})
        for (int32_t id = block.firstId; id < block.endId; ++id)
            if (progress.IsTitleUnlocked(id)) return true;
    return false;
}

// The order of the calls is the order of the pages. Each call appends again, so it must run once
// per manager, and before any page is looked up, because the hidden blocks move the later ones to
// higher page numbers.
void AddTitleBlocks(PageBlockManager* blocks, const Game::ProgressData& progress) {
    if (HasHiddenTitles(progress))
        for (int32_t i = kTitleHiddenFirstKind; i <= kTitleHiddenFirstKind + 1; ++i)
            blocks->AddRangeBlock(kTitleCatalogue[i].kind, kTitleCatalogue[i].firstId,
                                  kTitleCatalogue[i].endId);
    blocks->AddRangeBlock(kTitleCatalogue[4].kind, kTitleCatalogue[4].firstId,
                          kTitleCatalogue[4].endId);
    const CatalogueBlock& list = kTitleCatalogue[kTitleListKind];
    blocks->AddListBlock(list.kind, list.firstId, list.endId,
                         progress.GetExtensionInfo().GetOwnedSpecialTitles());
}

// ---- the scenes ----

namespace {

constexpr const char* kSettingMovie = "status_settings.gfx";
constexpr const char* kSettingTexts = "main_menu.m4s";
constexpr uint32_t kSettingPriority = 0x1000000;
constexpr uint32_t kSettingTaskGroup = 4096;
constexpr uint32_t kMovieLayer = 16;
constexpr uint32_t kPageMovieLayer = 17;
constexpr uint32_t kGuideDepth = 255;
constexpr const char* kGuideTextFolder = "ui\\common\\openavi\\localize";
// What the page movie is given of the pads: decide, L1, R1 and the four directions.
constexpr uint32_t kPageInputs = 0x50F;

// Movie numbers are doubles, which hold every 32-bit integer exactly.
GFx::Value Number(int32_t n) {
    return GFx::Value::Number(static_cast<double>(n));
}

// Null covers a missing handle, a texture that is not ready and one without a list, so callers
// need a single test before they replace an image.
Eva::EmTexture* FirstTexture(const Game::UserTextureHandle& texture) {
    if (texture == nullptr || !texture->IsReady()) return nullptr;
    Eva::EmTextureList* list = texture->GetTextureList();
    return list != nullptr ? list->GetTexture(0) : nullptr;
}

}  // namespace

// The two user words are kept for leaving: cancelling uses the first as its exit code, and the
// switch to the other setting hands both on. Without a parameter both are 0.
SettingScene::SettingScene(const Event::EventCreateParam* param, const SettingKind& kind)
    : EventBase(param),
      kind_(kind),
      returnCode_(param != nullptr ? param->userWord1 : 0),
      secondWord_(param != nullptr ? param->userWord2 : 0),
      blocks_(kind.columns * kind.rows) {
    // The title scene adds its further blocks once it can read the save data.
    const int32_t built = kind_.icons ? kIconKindCount : 2;
    for (int32_t i = 0; i < built; ++i) {
        const CatalogueBlock& block = kind_.icons ? kIconCatalogue[i] : kTitleCatalogue[i];
        blocks_.AddRangeBlock(block.kind, block.firstId, block.endId);
    }
}

// May run after an explicit Finalize, so Finalize has to bear being called on handles and pictures
// that are already reset.
SettingScene::~SettingScene() {
    Finalize();
}

// An empty handle means there is no root scene or no user resource. Settle takes that as final and
// hides the place instead of waiting for it.
Game::UserTextureHandle SettingScene::RequestTexture(bool icon, int32_t id, bool placeholder) {
    IRootServices* root = GetRootServices();
    Game::UserResource* users = root != nullptr ? root->GetUserResource() : nullptr;
    Game::UserTextureHandle texture;
    if (users == nullptr) return texture;
    if (icon)
        users->GetIconTexture(&texture, id, placeholder);
    else
        users->GetTitleTexture(&texture, id, placeholder);
    return texture;
}

// Without a progress record item 0 alone counts as unlocked, so the scene still has something to
// choose.
bool SettingScene::IsUnlocked(int32_t id) const {
    const Game::ProgressData* progress = Game::GetRootProgressData();
    if (progress == nullptr) return id == 0;
    return kind_.icons ? progress->IsIconUnlocked(id) : progress->IsTitleUnlocked(id);
}

bool SettingScene::IsNew(int32_t id) const {
    const Game::ProgressData* progress = Game::GetRootProgressData();
    if (progress == nullptr) return false;
    if (!kind_.icons) return progress->IsTitleUnlocked(id) && progress->IsTitleNew(id);
    // The always-unlocked icon blocks mark what is unseen; block 0 only what is also earned.
    if (id < kIconCatalogue[1].firstId)
        return progress->IsIconUnlocked(id) && progress->IsIconNew(id);
    return progress->IsIconNew(id);
}

void SettingScene::MarkSeen(int32_t id) {
    Game::ProgressData* progress = Game::GetRootProgressData();
    if (progress == nullptr) return;
    if (kind_.icons)
        progress->MarkIconSeen(id);
    else
        progress->MarkTitleSeen(id);
}

// Clears every flag that Settle sets, so a picture used before starts afresh: its failure is
// logged again and it may try the placeholder again.
void SettingScene::Request(Picture* picture, bool icon, int32_t id, bool placeholder) {
    picture->id = id;
    picture->placeholder = placeholder;
    picture->hidden = false;
    picture->logged = false;
    picture->texture = RequestTexture(icon, id, placeholder);
}

// Moves one picture towards its final state and tells whether it has got there, either ready or
// hidden. False means that it is still loading and has to be polled again. Once hidden, a picture
// stays so until Request or a reset.
bool SettingScene::Settle(Picture* picture, bool icon) {
    if (picture->hidden) return true;
    // Nobody supplies pictures (no root scene): the place stays hidden.
    if (picture->texture == nullptr) {
        picture->hidden = true;
        return true;
    }
    if (!picture->texture->HasFailed()) return picture->texture->IsReady();
    // A picture that cannot be had (missing, a bad bundle, a refused request) shows the
    // placeholder; when that fails too the place stays hidden. Either way it settles, so the
    // scene never waits for it.
    if (!picture->logged) {
        std::printf("scene: %s: the %s picture of item %d did not load\n", GetName(),
                    icon ? "icon" : "title", picture->id);
        std::fflush(stdout);
        picture->logged = true;
    }
    // Tried once only, since the flag stays set. A picture that was requested as a placeholder
    // from the start, such as a locked item's, skips this and is hidden at once.
    if (!picture->placeholder) {
        picture->placeholder = true;
        picture->texture = RequestTexture(icon, picture->id, true);
        if (picture->texture != nullptr && !picture->texture->HasFailed())
            return picture->texture->IsReady();
    }
    picture->texture.reset();
    picture->hidden = true;
    return true;
}

// Walks through every cell even after one has proved unsettled, because Settle also does work:
// stopping early would delay the other cells' placeholder requests.
bool SettingScene::BankSettled(int32_t bank) {
    bool settled = true;
    for (int32_t cell = 0; cell < Cells(); ++cell)
        if (!Settle(&banks_[bank & 1][static_cast<size_t>(cell)], kind_.icons)) settled = false;
    return settled;
}

void SettingScene::LoadBank(int32_t bank, int32_t page) {
    std::array<Picture, kMaxCells>& pictures = banks_[bank & 1];
    // Clears the full array, not just the cells in use. The grid's columns times rows must not
    // exceed kMaxCells, as the cell number indexes this fixed array.
    for (Picture& picture : pictures) picture = Picture{};
    for (int32_t cell = 0; cell < Cells(); ++cell) {
        const int32_t id = blocks_.GetCellId(page, cell);
        Picture* picture = &pictures[static_cast<size_t>(cell)];
        // A cell without an item is hidden; it still holds item 0's picture, as every cell of
        // the grid has one.
        if (id < 0)
            Request(picture, kind_.icons, 0, false);
        else
            Request(picture, kind_.icons, id, !IsUnlocked(id));
    }
}

// Chooses the starting page and cell and starts the loads; IsInitialized then waits for them. The
// title blocks have to be complete before the stored selection is looked up, and page_ must be
// known before LoadBank reads it.
void SettingScene::Initialize() {
    Game::ProgressData* progress = Game::GetRootProgressData();
    if (!kind_.icons && progress != nullptr) AddTitleBlocks(&blocks_, *progress);
    // A selection no page shows is replaced by item 0, and that is saved.
    int32_t selected = 0;
    if (progress != nullptr)
        selected = kind_.icons ? progress->GetSelectedIcon() : progress->GetSelectedTitle();
    int32_t cell = 0;
    // Fails, for example, for a special title that is in the list block's range but no longer
    // among the owned ones.
    if (!blocks_.FindShownId(selected, &page_, &cell)) {
        if (progress != nullptr && selected != 0) {
            std::printf("scene: %s: the stored selection %d is not in the catalogue; 0 is kept\n",
                        GetName(), selected);
            std::fflush(stdout);
            if (kind_.icons)
                progress->SelectIcon(0);
            else
                progress->SelectTitle(0);
        }
        selected = 0;
        blocks_.FindShownId(0, &page_, &cell);
    }
    selection_ = selected;
    // Cells count along the rows: with 4 columns, cell 7 is column 3 of row 1.
    column_ = cell % kind_.columns;
    row_ = cell / kind_.columns;

    resource_.AddLocalizedTextTable(kGuideTextFolder, "openavi.m4s");
    resource_.AddLocalizedTextTable(Game::kMainMenuLocalizeFolder, "menu_item_tu3.m4s");
    resource_.Load(kSettingArchive, Game::kMainMenuLocalizeFolder, kSettingTexts,
                   kSettingArchiveName);
    bank_ = 0;
    LoadBank(0, page_);
    // Read again rather than taken from selected, because both scenes show both cards and the
    // selection may just have been replaced by 0.
    const int32_t icon = progress != nullptr ? progress->GetSelectedIcon() : 0;
    const int32_t title = progress != nullptr ? progress->GetSelectedTitle() : 0;
    Request(&cards_[0], true, icon, false);
    Request(&cards_[1], false, title, false);
    IRootServices* root = GetRootServices();
    guide_.Load(root != nullptr ? root->GetNavigationResource() : nullptr);
}

// Polled until it returns 1. The first test keeps a later call from creating the movies a second
// time.
int SettingScene::IsInitialized() {
    if (initialized_) return 1;
    // Settle every picture each poll: each failure is told once and its placeholder asked
    // for at once.
    const bool icon = Settle(&cards_[0], true);
    const bool title = Settle(&cards_[1], false);
    const bool bank = BankSettled(bank_);
    if (!icon || !title || !bank) return 0;
    if (resource_.HasFailed() || resource_.GetUtil() == nullptr) {
        // Without its movies the scene still runs and leaves by its buttons.
        if (!failureLogged_) std::printf("scene: %s: %s did not load\n", GetName(), kSettingArchive);
        failureLogged_ = true;
        initialized_ = true;
        return 1;
    }
    if (!resource_.IsLoaded()) return 0;
    GFx::FileTableHandle files;
    resource_.GetFileTable(&files);
    resource_.GetTranslation(&texts_);
    // The page hints show the guide's button icons: the main movie loads them through the
    // guide's icon table.
    GFx::LoadOptions::Create(&loadOptions_);
    const GFx::FileTableHandle& icons = guide_.GetIconTable();
    if (icons) GFx::LoadOptions::SetFileTable(loadOptions_, &icons);
    GFx::MovieCreateParams params;
    // The parameters hold pointers to the members, so the translation and the load options must be
    // filled before CreateMovie is called.
    params.translation = &texts_;
    params.loadOptions = &loadOptions_;
    GFx::Manager* ui = GFx::Manager::GetInstance();
    ui->CreateMovie(&movie_, kSettingMovie, files, &params, kNavigationLoaderSlot);
    Game::SetMovieTranslation(&movie_, &texts_);
    // One page movie for each picture bank. A page switch fills the other bank, so the old page
    // can stay on screen while the new one loads.
    for (GFx::MovieHandle& page : pageMovies_) {
        GFx::MovieCreateParams pageParams;
        ui->CreateMovie(&page, kind_.pageMovie, files, &pageParams, kNavigationLoaderSlot);
    }
    // A missing movie is logged but does not hold the scene back, as initialisation still reports
    // success below.
    if (!movie_.IsValid() || !pageMovies_[0].IsValid() || !pageMovies_[1].IsValid()) {
        std::printf("scene: %s: %s lacks %s or %s\n", GetName(), kSettingArchive, kSettingMovie,
                    kind_.pageMovie);
        failureLogged_ = true;
    }
    initialized_ = true;
    return 1;
}

// Expects IsInitialized to have returned 1. Registers the tasks, connects the page movies'
// callbacks, and gives the movies their starting state before the first input step.
void SettingScene::Start() {
    Event::AnnounceSceneStart(GetName());
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&updateTask_, kSettingPriority, kSettingTaskGroup, 0,
                             "TITLE SETTIN UPDATE");
        if (!updateTask_.IsNull())
            updateTask_.SetFunctor(
                new Eva::EmTaskFunctor<SettingScene>(this, &SettingScene::Update));
        owner->AddRenderTask(&renderTask_, kSettingPriority, kSettingTaskGroup, 0,
                             "TITLE SETTING RENDER");
        if (!renderTask_.IsNull())
            renderTask_.SetFunctor(
                new Eva::EmTaskFunctor<SettingScene>(this, &SettingScene::Render));
        owner->AddPostUpdateTask(&postUpdateTask_, kSettingPriority, kSettingTaskGroup, 0,
                                 "TITLE SETTING POSTUPDATE");
        if (!postUpdateTask_.IsNull())
            postUpdateTask_.SetFunctor(
                new Eva::EmTaskFunctor<SettingScene>(this, &SettingScene::PostUpdate));
    }
    // The callbacks capture this scene, so they must be gone before it is destroyed; Finalize
    // removes them. Both page movies get them, since either can be the current one.
    if (movie_.IsValid()) {
        for (GFx::MovieHandle& page : pageMovies_) {
            page.AddCallback("onPageSwitch", [this](const GFx::ValueArray& args) {
                return Number(OnPageSwitch(args));
            });
            page.AddCallback("onDecide", [this](const GFx::ValueArray& args) {
                return Number(OnDecide(args));
            });
        }
    }
    // The persona name is data: it goes as a string value, never as a format.
    movie_.Invoke("SetPlayerName", {GFx::Value(CsSys::GetPersonaName())}, nullptr);
    BindCard(0);
    BindCard(1);
    ShowPage();
    movie_.Invoke("SetAction", {Number(1)}, nullptr);
    pageMovies_[bank_].Invoke("SetAction", {Number(1)}, nullptr);
    const Game::ProgressData* progress = Game::GetRootProgressData();
    // Without a progress record the share is shown as 0.00 %.
    const float share = progress == nullptr ? 0.0f
                        : kind_.icons        ? progress->GetUnlockData().GetIconCompletion()
                                             : progress->GetUnlockData().GetTitleCompletion();
    movie_.Invoke("SetUnlocked", {GFx::Value(FormatUnlockedShare(share))}, nullptr);
    SendCaption();
    movie_.Invoke("SetMenuTitle", {GFx::Value(kind_.menuTitle)}, nullptr);
    pageMovies_[bank_].Invoke("SetCursorPos", {Number(column_), Number(row_)}, nullptr);
    movie_.Advance(0.0f);
    for (GFx::MovieHandle& page : pageMovies_) page.Advance(0.0f);
    // The guide is put together in display order, each icon followed by its text, and Apply comes
    // after the last entry.
    guide_.AddIcon(Navigation::kDecide);
    guide_.AddText("ID_NAV_0000");
    guide_.AddIcon(Navigation::kCancel);
    guide_.AddText("ID_NAV_0001");
    guide_.AddIcon(kind_.guideKind);
    guide_.AddText(kind_.guideText);
    guide_.Apply();
    guide_.Fade(0);
    guide_.SetPageHints(&movie_, kPageHintClip);
    step_ = Step::kInput;
    started_ = true;
}

// Ends the tasks but keeps the movies and pictures. It belongs before Finalize, which takes away
// what the tasks draw and advance.
void SettingScene::Stop() {
    updateTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
}

void SettingScene::Finalize() {
    resource_.Unload();
    // The callbacks are removed before each movie is released, so none can call into the scene any
    // more. The pictures are dropped after the movies that display them.
    for (GFx::MovieHandle& page : pageMovies_) {
        page.RemoveCallback(nullptr);
        page.Reset();
    }
    movie_.Reset();
    for (auto& bank : banks_)
        for (Picture& picture : bank) picture = Picture{};
    for (Picture& card : cards_) card = Picture{};
    guide_.Unload();
}

void SettingScene::PlayCue(int32_t cue) {
    lastCue_ = cue;
    Game::Sound::PlayGameSe(cue, 0);
}

// After this call the movie callbacks return 0 because busy_ is set, and PostUpdate finds no step
// to run. The render task keeps its function, so the movies must stay alive until Stop.
void SettingScene::Leave(int32_t exitCode, intptr_t word1, intptr_t word2, int32_t cue) {
    guide_.Fade(1);
    if (Event::IEventController* owner = GetParentController())
        owner->ExitCurrent(exitCode, word1, word2, 0, 0);
    PlayCue(cue);
    // Rendering goes on while the scene fades out; nothing else runs again.
    updateTask_.SetFunctor(nullptr);
    postUpdateTask_.SetFunctor(nullptr);
    step_ = Step::kNone;
    busy_ = true;
}

void SettingScene::Update(Eva::EmTaskHandle*) {
    // No leaving while a page or a card is loading; the same flag also blocks the movie callbacks.
    if (busy_) return;
    Pad::ISystem* pads = Game::GetPadQuerySource().GetPadSystem();
    const uint32_t pressed = Game::GetPadTrigger(0, Pad::kInputLayerFree);
    const uint32_t cancel = pads != nullptr ? pads->GetCancelMask() : 0;
    // Cancel is tested first and wins if both buttons arrive in one frame. Without a pad system
    // the mask is 0 and cancel cannot match. Cancel exits with the caller's code, while the switch
    // passes that code on as a word.
    if ((pressed & cancel) != 0)
        Leave(static_cast<int32_t>(returnCode_), 0, 0, kCueCancel);
    else if ((pressed & kind_.switchButton) != 0)
        Leave(kSwitchExit, returnCode_, secondWord_, kCueSwitch);
}

void SettingScene::Render(Eva::EmTaskHandle*) {
    Game::DrawMovie(&movie_, kMovieLayer);
    for (GFx::MovieHandle& page : pageMovies_) Game::DrawMovie(&page, kPageMovieLayer);
    guide_.Render(kGuideDepth);
}

// A callback during InputStep may change step_. The branch is already chosen by then, so the new
// step starts with the next call.
void SettingScene::PostUpdate(Eva::EmTaskHandle*) {
    switch (step_) {
        case Step::kInput:
            InputStep();
            break;
        case Step::kPageWait:
            PageWaitStep();
            break;
        case Step::kCardWait:
            CardWaitStep();
            break;
        case Step::kNone:
            break;
    }
}

void SettingScene::InputStep() {
    Pad::ISystem* pads = Game::GetPadQuerySource().GetPadSystem();
    const uint32_t decide = pads != nullptr ? pads->GetDecideMask() : 0;
    // Only the current bank's page receives the pads, so the page being left cannot answer. The
    // input is sent before the movies advance, which lets them act on it in the same frame.
    Game::SendUiInput(&pageMovies_[bank_], decide | kPageInputs, 0, Pad::kInputLayerFree);
    Game::AdvanceMovie(&movie_);
    for (GFx::MovieHandle& page : pageMovies_) Game::AdvanceMovie(&page);
    guide_.Update();
}

void SettingScene::PageWaitStep() {
    // The page is shown only once all its pictures have settled, and the textures are put in
    // before its entry action starts. Until then the movies keep advancing, so the old page's
    // animation goes on during the load.
    if (BankSettled(bank_)) {
        ShowPage();
        pageMovies_[bank_].Invoke("SetAction", {Number(pendingAction_)}, nullptr);
        pageMovies_[bank_].Invoke("SetCursorPos", {Number(column_), Number(row_)}, nullptr);
        SendCaption();
        step_ = Step::kInput;
        busy_ = false;
    }
    Game::AdvanceMovie(&movie_);
    for (GFx::MovieHandle& page : pageMovies_) Game::AdvanceMovie(&page);
}

void SettingScene::CardWaitStep() {
    const int32_t which = kind_.icons ? 0 : 1;
    // No movie advances in this step, so the screen holds still until the chosen card's picture
    // has settled.
    if (!Settle(&cards_[static_cast<size_t>(which)], kind_.icons)) return;
    BindCard(which);
    step_ = Step::kInput;
    busy_ = false;
}

// Reads the image name from the kind of the card, not of the scene, as either scene shows both the
// icon and the title card. Without a ready texture no image is replaced.
void SettingScene::BindCard(int32_t which) {
    const char* image = which == 0 ? kIconSettingKind.cardImage : kTitleSettingKind.cardImage;
    if (Eva::EmTexture* texture = FirstTexture(cards_[static_cast<size_t>(which)].texture))
        movie_.ReplaceImageTexture(image, texture->GetDeviceTexture());
}

void SettingScene::ShowPage() {
    if (!BankSettled(bank_)) return;
    GFx::MovieHandle& movie = pageMovies_[bank_];
    for (int32_t cell = 0; cell < Cells(); ++cell) {
        const int32_t column = cell % kind_.columns;
        const int32_t row = cell / kind_.columns;
        const int32_t id = blocks_.GetCellId(page_, cell);
        const Picture& picture = banks_[bank_][static_cast<size_t>(cell)];
        // The id is tested as well as the flag, because a cell without an item holds item 0's
        // picture and would otherwise display it.
        if (id < 0 || picture.hidden) {
            movie.Invoke("SetVisible", {Number(column), Number(row), GFx::Value::Boolean(false)},
                         nullptr);
            continue;
        }
        movie.Invoke("SetVisible", {Number(column), Number(row), GFx::Value::Boolean(true)},
                     nullptr);
        if (Eva::EmTexture* texture = FirstTexture(picture.texture)) {
            char name[32];
            // The movie's image names count from 1: the cell at column 0, row 0 is filled into the
            // pattern as 1 and 1.
            std::snprintf(name, sizeof name, kind_.cellImage, column + 1, row + 1);
            movie.ReplaceImageTexture(name, texture->GetDeviceTexture());
        }
        // Read before MarkSeen, which clears what IsNew looks at. Marking happens only for cells
        // that are really displayed, so a hidden picture's item stays new.
        const bool mark = IsNew(id);
        movie.Invoke("SetNewIconVisible", {Number(column), Number(row), GFx::Value::Boolean(mark)},
                     nullptr);
        // The mark shows on the first display only.
        if (mark) MarkSeen(id);
    }
}

void SettingScene::SendCaption() {
    const PageCaption caption = kind_.icons ? GetIconPageCaption(blocks_, page_)
                                            : GetTitlePageCaption(blocks_, page_);
    if (caption.tagged && texts_) {
        char number[16];
        char total[16];
        std::snprintf(number, sizeof number, "%d", caption.number);
        std::snprintf(total, sizeof total, "%d", caption.total);
        // Widening each char is enough here, as the text holds only decimal digits.
        const std::u16string numberText(number, number + std::char_traits<char>::length(number));
        const std::u16string totalText(total, total + std::char_traits<char>::length(total));
        // The entries point into the two strings above, which must therefore outlive the call
        // below. The pair of nulls ends the list. On page 2 of 5, [NUM] becomes 2 and [TOTAL_NUM]
        // becomes 5.
        const Game::TextTag tags[] = {{u"[NUM]", numberText.c_str()},
                                      {u"[TOTAL_NUM]", totalText.c_str()},
                                      {nullptr, nullptr}};
        GFx::TranslationDesc::SetTextWithTags(texts_, caption.text.c_str(), tags);
        // The translation is set on the movie again after its text has changed and before SetPage
        // names the identifier.
        Game::SetMovieTranslation(&movie_, &texts_);
    }
    movie_.Invoke("SetPage", {GFx::Value(caption.text)}, nullptr);
}

// Accepts two numbers inside the grid. The outputs are written only after every test has passed,
// so a bad call leaves the cursor members that the callers pass in unchanged.
bool SettingScene::ReadCell(const GFx::ValueArray& args, int32_t* column, int32_t* row) const {
    if (args.size() < 2 || args[0].GetType() != GFx::Value::kNumber ||
        args[1].GetType() != GFx::Value::kNumber)
        return false;
    const int32_t c = Game::Pause::ClampMovieNumber(args[0].GetNumber());
    const int32_t r = Game::Pause::ClampMovieNumber(args[1].GetNumber());
    if (c < 0 || c >= kind_.columns || r < 0 || r >= kind_.rows) return false;
    *column = c;
    *row = r;
    return true;
}

// Returns 1 when a switch has begun and 0 when the request is refused. The cursor is taken over
// before the direction is checked, so PageWaitStep can restore it on the new page.
int32_t SettingScene::OnPageSwitch(const GFx::ValueArray& args) {
    if (busy_) return 0;
    if (!ReadCell(args, &column_, &row_)) return 0;
    const int32_t direction = args.size() > 2 && args[2].GetType() == GFx::Value::kNumber
                                  ? Game::Pause::ClampMovieNumber(args[2].GetNumber())
                                  : 0;
    const int32_t total = blocks_.GetTotalPages();
    if (total <= 0) return 0;
    if (direction == kDirectionBack) {
        // Pages wrap at both ends: with 6 pages, back from 0 gives 5 and forward from 5 gives 0.
        // The test for a positive total above keeps the remainder from dividing by zero.
        page_ = page_ <= 0 ? total - 1 : page_ - 1;
        pendingAction_ = kActionBack;
    } else if (direction == kDirectionForward) {
        page_ = (page_ + 1) % total;
        pendingAction_ = kActionForward;
    } else {
        return 0;
    }
    // The main movie moves at once, while the new page's own action waits in pendingAction_ until
    // its pictures are there.
    movie_.Invoke("SetAction", {Number(direction)}, nullptr);
    // Flipping between 0 and 1 leaves the old page's pictures in their bank, still held for the
    // movie that shows them. The new page loads into the other bank, whose contents are replaced.
    bank_ ^= 1;
    LoadBank(bank_, page_);
    step_ = Step::kPageWait;
    busy_ = true;
    return 1;
}

// Returns 1 when a choice is accepted and 0 when it is refused. A locked item plays its own cue
// and changes neither the card nor the selection.
int32_t SettingScene::OnDecide(const GFx::ValueArray& args) {
    if (busy_) return 0;
    if (!ReadCell(args, &column_, &row_)) return 0;
    // Only what the page shows can be chosen: a cell past a block's end computes ids of the
    // next block, which this page does not show.
    const int32_t id = blocks_.GetCellId(page_, row_ * kind_.columns + column_);
    if (id < 0) return 0;
    if (!IsUnlocked(id)) {
        PlayCue(kCueLocked);
        return 0;
    }
    PlayCue(kCueDecide);
    const int32_t which = kind_.icons ? 0 : 1;
    // The full picture is asked for, as a locked item has already been turned away. The card is
    // requested even if the item was selected before; only the write to the progress record is
    // skipped then.
    Request(&cards_[static_cast<size_t>(which)], kind_.icons, id, false);
    step_ = Step::kCardWait;
    if (id != selection_) {
        if (Game::ProgressData* progress = Game::GetRootProgressData()) {
            if (kind_.icons)
                progress->SelectIcon(id);
            else
                progress->SelectTitle(id);
        }
        selection_ = id;
    }
    // Stays set until CardWaitStep has bound the card, so no second choice or page switch can
    // overwrite the pending request.
    busy_ = true;
    return 1;
}

}  // namespace Prelk::GameEvents::PlayerSetting
