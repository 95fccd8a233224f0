// The player icon and title settings: the player card over a grid of the catalogue, page by
// page. Locked items show the placeholder, unseen ones carry a "new" mark once, and deciding an
// unlocked item puts it on the card and into the save data. The two scenes are twins that
// differ only in their counts, names and catalogue tables (`SettingKind`).
// `PageBlockManager` maps page numbers to item ids over the catalogue's blocks: ranges of ids,
// and one list (the owned special titles).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/em_task.h"
#include "scene/event_base.h"
#include "scene/timed_exit_event.h"  // the scene creators
#include "ui/flash_resource.h"
#include "ui/gfx_file_table.h"
#include "ui/gfx_movie.h"
#include "ui/navigation.h"
#include "ui/user_texture.h"

namespace Prelk::Game {
class ProgressData;
}

namespace Prelk::GameEvents::PlayerSetting {

inline constexpr const char* kSettingArchive = "ui\\main_menu\\status_set_dlc4.emz";
// The name the archive is loaded under: its image archives are sought beside it.
inline constexpr const char* kSettingArchiveName = "ui\\main_menu\\status_set.emz";
// The clip of the main movie that holds the page hints.
inline constexpr const char* kPageHintClip = "ins_main";

// One block of a catalogue, in field order.
struct PageBlock {
    int32_t kind = 0;
    int32_t firstId = 0;
    int32_t endId = 0;  // one past the last id
    int32_t pageCount = 0;
    int32_t firstPage = 0;
    int32_t endPage = 0;
    std::vector<int32_t> idList;  // list blocks only, ascending
    uint8_t listFlag = 0;
};

class PageBlockManager {
public:
    explicit PageBlockManager(int32_t itemsPerPage) : itemsPerPage_(itemsPerPage) {}
    virtual ~PageBlockManager() = default;

    void AddRangeBlock(int32_t kind, int32_t firstId, int32_t endId);
    // The list is taken in ascending order without repeats; ids outside the block's range are
    // left out (they could never be told from another block's).
    void AddListBlock(int32_t kind, int32_t firstId, int32_t endId, std::vector<int32_t> ids);

    // Page arguments are absolute page numbers; a page outside every block answers 0 (false).
    int32_t GetPageFirstId(int32_t page) const;
    int32_t GetBlockKind(int32_t page) const;
    int32_t GetBlockFirstPage(int32_t page) const;
    int32_t GetBlockEndPage(int32_t page) const;
    bool IsListPage(int32_t page) const;
    bool IsCatalogueId(int32_t id) const;
    bool IsIdOnPage(int32_t id, int32_t page) const;
    // A list page's entry at index (-1 past the list's end); 0 on a range page.
    int32_t GetListId(int32_t index, int32_t page) const;
    int32_t GetPageOfId(int32_t id) const;

    // The item a cell (0 .. items per page - 1) of the page shows, -1 for none: on a range page
    // the ids past the block's end, on a list page the places past the list's end.
    int32_t GetCellId(int32_t page, int32_t cell) const;
    // Where the id is shown: its page and cell. False for an id no page shows (outside the
    // catalogue, or a list id that is not in the list).
    bool FindShownId(int32_t id, int32_t* page, int32_t* cell) const;

    int32_t GetTotalPages() const { return totalPages_; }
    int32_t GetItemsPerPage() const { return itemsPerPage_; }
    const std::vector<PageBlock>& GetBlocks() const { return blocks_; }

private:
    const PageBlock* FindPageBlock(int32_t page) const;
    int32_t PagesFor(int32_t items) const;

    std::vector<PageBlock> blocks_;
    int32_t totalPages_ = 0;
    int32_t itemsPerPage_;
};

// A catalogue block: kind and id range.
struct CatalogueBlock {
    int32_t kind;
    int32_t firstId;
    int32_t endId;
};

inline constexpr CatalogueBlock kIconCatalogue[] = {{0, 0, 300}, {1, 1000, 1016}, {2, 2000, 2021}};
// Blocks 2 and 3 are present only once one of their titles is unlocked; 5 is the owned list.
inline constexpr CatalogueBlock kTitleCatalogue[] = {{0, 0, 615},     {1, 1000, 1048},
                                                     {2, 615, 645},   {3, 2000, 2064},
                                                     {4, 3000, 3061}, {5, 4000, 6000}};
inline constexpr int32_t kIconKindCount = 3;
inline constexpr int32_t kTitleHiddenFirstKind = 2;
inline constexpr int32_t kTitleListKind = 5;

// The page caption "SetPage" is given: words, or a text id; a tagged text id has its "[NUM]"
// and "[TOTAL_NUM]" filled with `number` and `total` first.
struct PageCaption {
    std::string text;
    bool textId = false;
    bool tagged = false;
    int32_t number = 0;
    int32_t total = 0;
};
PageCaption GetIconPageCaption(const PageBlockManager& blocks, int32_t page);
PageCaption GetTitlePageCaption(const PageBlockManager& blocks, int32_t page);

// The unlocked share as the card shows it: share x 100 with two decimals, then " %".
std::string FormatUnlockedShare(float share);

// The title blocks added at initialisation: the hidden pair when any of their titles is
// unlocked, the latest edition's titles and the owned list.
bool HasHiddenTitles(const Game::ProgressData& progress);
void AddTitleBlocks(PageBlockManager* blocks, const Game::ProgressData& progress);

// The facts that tell the two scenes apart.
struct SettingKind {
    bool icons;
    int32_t columns;
    int32_t rows;
    const char* pageMovie;
    const char* cellImage;  // filled with column + 1 and row + 1
    const char* menuTitle;
    uint32_t switchButton;
    int32_t guideKind;
    const char* guideText;
    const char* cardImage;
    int32_t placeholderId;
};
inline constexpr SettingKind kIconSettingKind = {true,       15,          5,       "icon_set.gfx",
                                                 "icon%d_%d", "ID_MEN_2200", 0x20, 3,
                                                 "ID_NAV_0005", "player_icon", Game::kDefaultIconId};
inline constexpr SettingKind kTitleSettingKind = {false,       4,           9,       "title_set.gfx",
                                                  "title_%d_%d", "ID_MEN_2201", 0x10, 2,
                                                  "ID_NAV_0004", "player_title", Game::kDefaultTitleId};
inline constexpr int32_t kMaxCells = 75;

// Game sound cues the scenes play.
inline constexpr int32_t kCueCancel = 3;
inline constexpr int32_t kCueSwitch = 8;
inline constexpr int32_t kCueDecide = 20;
inline constexpr int32_t kCueLocked = 23;
// Page actions: the page movie plays one as the new page comes in.
inline constexpr int32_t kDirectionBack = 5;
inline constexpr int32_t kDirectionForward = 3;
inline constexpr int32_t kActionBack = 6;
inline constexpr int32_t kActionForward = 4;
// The exit to the other setting scene.
inline constexpr int32_t kSwitchExit = 4;

class SettingScene : public Event::EventBase {
public:
    enum class Step { kInput, kPageWait, kCardWait, kNone };

    // A picture of a cell or of the card: requested, then settled once it is ready, or once it
    // and its placeholder failed (then the place stays hidden).
    struct Picture {
        Game::UserTextureHandle texture;
        int32_t id = -1;
        bool placeholder = false;
        bool hidden = false;
        bool logged = false;
    };

    SettingScene(const Event::EventCreateParam* param, const SettingKind& kind);
    ~SettingScene() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    // The page movies' callbacks: 1 when taken, 0 otherwise.
    int32_t OnPageSwitch(const GFx::ValueArray& args);
    int32_t OnDecide(const GFx::ValueArray& args);

    const SettingKind& GetKind() const { return kind_; }
    const PageBlockManager& GetBlocks() const { return blocks_; }
    int32_t GetPage() const { return page_; }
    int32_t GetBank() const { return bank_; }
    int32_t GetPendingAction() const { return pendingAction_; }
    int32_t GetSelection() const { return selection_; }
    int32_t GetColumn() const { return column_; }
    int32_t GetRow() const { return row_; }
    bool IsBusy() const { return busy_; }
    bool IsStarted() const { return started_; }
    Step GetStep() const { return step_; }
    // The last game sound cue the scene played, -1 before any.
    int32_t GetLastCue() const { return lastCue_; }
    GFx::MovieHandle* GetMovie() { return &movie_; }
    GFx::MovieHandle* GetPageMovie(int32_t bank) { return &pageMovies_[bank & 1]; }
    Navigation* GetGuide() { return &guide_; }
    const Picture& GetCellPicture(int32_t bank, int32_t cell) const {
        return banks_[bank & 1][static_cast<size_t>(cell) % kMaxCells];
    }
    // 0 the icon on the card, 1 the title.
    const Picture& GetCardPicture(int32_t which) const { return cards_[which & 1]; }

protected:
    // The texture of an item (placeholder: the kind's locked picture); tests give their own.
    virtual Game::UserTextureHandle RequestTexture(bool icon, int32_t id, bool placeholder);

private:
    void Update(Eva::EmTaskHandle* handle);
    void Render(Eva::EmTaskHandle* handle);
    void PostUpdate(Eva::EmTaskHandle* handle);
    void InputStep();
    void PageWaitStep();
    void CardWaitStep();
    void Leave(int32_t exitCode, intptr_t word1, intptr_t word2, int32_t cue);

    int32_t Cells() const { return kind_.columns * kind_.rows; }
    bool IsUnlocked(int32_t id) const;
    bool IsNew(int32_t id) const;
    void MarkSeen(int32_t id);
    void Request(Picture* picture, bool icon, int32_t id, bool placeholder);
    // True once the picture is ready or, with its placeholder, failed for good.
    bool Settle(Picture* picture, bool icon);
    bool BankSettled(int32_t bank);
    void LoadBank(int32_t bank, int32_t page);
    void ShowPage();
    void SendCaption();
    void BindCard(int32_t which);
    void PlayCue(int32_t cue);
    // Column and row of a callback: numbers inside the grid, else false.
    bool ReadCell(const GFx::ValueArray& args, int32_t* column, int32_t* row) const;

    const SettingKind& kind_;
    intptr_t returnCode_;
    intptr_t secondWord_;
    PageBlockManager blocks_;
    int32_t page_ = 0;
    int32_t bank_ = 0;
    int32_t pendingAction_ = kActionForward;
    int32_t selection_ = 0;
    int32_t column_ = 0;
    int32_t row_ = 0;
    int32_t lastCue_ = -1;
    Step step_ = Step::kInput;
    bool busy_ = false;
    bool initialized_ = false;
    bool started_ = false;
    bool failureLogged_ = false;
    Game::FlashResource resource_;
    GFx::TranslationHandle texts_;
    GFx::MovieHandle movie_;
    std::array<GFx::MovieHandle, 2> pageMovies_;
    std::array<std::array<Picture, kMaxCells>, 2> banks_;
    std::array<Picture, 2> cards_;  // icon, title
    Navigation guide_;
    GFx::LoadOptionsHandle loadOptions_;
    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
};

class TitleSetting : public SettingScene {
public:
    explicit TitleSetting(const Event::EventCreateParam* param)
        : SettingScene(param, kTitleSettingKind) {}
};

class IconSetting : public SettingScene {
public:
    explicit IconSetting(const Event::EventCreateParam* param)
        : SettingScene(param, kIconSettingKind) {}
};

}  // namespace Prelk::GameEvents::PlayerSetting
