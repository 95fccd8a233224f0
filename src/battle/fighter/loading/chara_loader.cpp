/*
 * Turns load requests into the resource files of a fighter, or of a battle's knife and demo
 * animations, and keeps their handles in one tree indexed by side and fighter. Acquire starts the
 * loads and returns at once; IsLoaded must then be polled with the same request, GetError tells a
 * failed load from a slow one, and GetResourceSet hands the handles out. Release empties the same
 * holders. Holders do not count requests, so one release empties a slot however often it was
 * acquired. Initialize must come first, for until then nothing loads.
 */
#include "battle/fighter/loading/chara_loader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "battle/fighter/loading/balance_version.h"
#include "battle/fighter/extras/secondary_resource.h"
#include "battle/resource/resource_manager.h"
#include "data/tables/fighter_table.h"
#include "data/tables/game_helpers.h"

namespace Prelk::Game::Battle::Chara {

namespace {

constexpr const char* kPrefix = "battle\\chara\\";
constexpr int32_t kControlComputer = 2;
constexpr int32_t kBattleKindBothUc = 5;
constexpr int32_t kGlareFighter = 43;
constexpr int32_t kExtraModelFighter = 9;

// Bit 0: the first UC animation has a ".jov" variant, bit 1: the second.
constexpr uint8_t kOpponentVariantUc[kFighterCount] = {
    0, 1, 0, 2, 0, 0, 0, 0, 2, 2, 0, 2, 0, 0, 3, 1, 0, 0, 1, 2, 2, 3,
    2, 0, 1, 0, 1, 0, 2, 0, 0, 3, 3, 3, 0, 2, 3, 0, 0, 1, 0, 3, 0, 2,
};

// The text is built in a fixed buffer, so at most 255 characters come back and longer text is cut;
// a formatting error gives an empty string.
std::string Format(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return written > 0 ? std::string(buffer) : std::string();
}

// Puts the resource under the manager and wraps it in a handle whose deleter calls Release, so a
// resource is given back and not deleted directly.
template <class T>
Handle<T> Register(T* resource, bool build) {
    // Comes before Add, because the manager may start on the resource as soon as it has it.
    if (build) resource->EnableBuild(0);
    ResourceManager::GetInstance()->Add(resource);
    return Handle<T>(resource, [](T* r) { r->Release(); });
}

Handle<ObjectResource> LoadModel(const std::string& path) {
    return Register(ObjectResource::Create(path.c_str()), true);
}
Handle<MaterialResource> LoadMaterial(const std::string& path) {
    return Register(MaterialResource::Create(path.c_str()), true);
}
Handle<TextureResource> LoadTextures(const std::string& path) {
    return Register(TextureResource::Create(path.c_str()), true);
}
// Plain data files are registered without EnableBuild, unlike models, materials and textures, yet
// they too count as loaded only in the state kResourceBuilt.
template <class T>
Handle<FileResource<T>> LoadFile(const std::string& path) {
    return Register(FileResource<T>::Create(path.c_str()), false);
}
// The costume's secondary motion, told its model before the resource thread sees it.
Handle<Game::Chara::SecondaryResource> LoadSecondary(const std::string& path,
                                                     const Handle<ObjectResource>& model) {
    Game::Chara::SecondaryResource* resource = Game::Chara::SecondaryResource::Create(path.c_str());
    resource->SetModel(model);
    return Register(resource, false);
}
SoundHandle LoadCueSheetIfPresent(const std::string& path) {
    // An absent sheet gives a null handle, which counts as loaded and without error, so a fighter
    // without this file does not hold up the load.
    if (!ResourceFileExists(path.c_str())) return nullptr;
    // Cue sheets do not go through Register: they are started here and then moved on by the Update
    // call in IsBuilt.
    SoundHandle sheet(Game::Sound::SoundResource::Create(path.c_str()));
    sheet->Start();
    return sheet;
}

template <class T>
bool IsBuilt(const Handle<T>& handle) {
    // A null handle has nothing to wait for. A failed resource is not built either, so waiting on
    // this alone would not end; the caller has to ask for the error as well.
    return !handle || handle->GetState() == kResourceBuilt;
}
// Polling is what advances a cue sheet.
bool IsBuilt(const SoundHandle& sheet) {
    if (!sheet) return true;
    sheet->Update();
    return sheet->IsReady();
}
template <class T>
int32_t ErrorOf(const Handle<T>& handle) {
    // The code is read only in the failed state; a resource still loading reports 0.
    return handle && handle->GetState() == kResourceFailed ? handle->GetError() : 0;
}
int32_t ErrorOf(const SoundHandle& sheet) {
    // A failed sheet is reported as a plain -1, with no code of its own.
    return sheet && sheet->GetState() == Game::Sound::kSoundResourceFailed ? -1 : 0;
}

// The first error of the handles, or 0.
template <class... H>
int32_t FirstError(const H&... handles) {
    // Once a code is found the later handles are not asked: codes 0, 5 and 7 give 5. The order of
    // the arguments therefore decides which failure is reported.
    int32_t error = 0;
    ((error = error != 0 ? error : ErrorOf(handles)), ...);
    return error;
}
template <class... H>
bool AllBuilt(const H&... handles) {
    // IsBuilt stands on the left of the && so that it runs for each handle, even after one was not
    // ready. The other way round, the first unready handle would stop the polling of the cue
    // sheets behind it.
    bool built = true;
    ((built = IsBuilt(handles) && built), ...);
    return built;
}

bool InRange(int32_t value, int32_t count) {
    return value >= 0 && value < count;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Holders

struct CommonHolder {
    Handle<ObjectResource> skeletonModel;
    Handle<MaterialResource> skeletonMaterial;
    Handle<AnimationResource> body, face, camera, uc[2];
    Handle<ActionScriptResource> actionScript;
    Handle<CommandDataResource> commandData;
    Handle<FileResource<char>> glare;

    void Clear() { *this = CommonHolder{}; }
    bool IsLoaded() const {
        // A handle added to this holder must join this list and the one in GetError; otherwise the
        // load would count as finished too early, or its failure would go unseen.
        return AllBuilt(skeletonModel, skeletonMaterial, body, face, camera, uc[0], uc[1],
                        actionScript, commandData, glare);
    }
    int32_t GetError() const {
        return FirstError(skeletonModel, skeletonMaterial, body, face, camera, uc[0], uc[1],
                          actionScript, commandData, glare);
    }
    void Load(const LoadRequest& request) {
        const int32_t fighter = request.Fighter;
        const char* code = GetFighterCode(fighter);
        // Against this opponent the body animation always takes its variant path, while a UC
        // animation does so only if the table has its bit. Skeleton, face and camera files stay
        // the same.
        const bool variant = request.OpponentFighter == kOpponentVariantFighter;
        std::string path = Format("%s%s\\%s.obj.ema", kPrefix, code, code);
        body = LoadFile<Eva::EMA_HEADER>(variant ? MakeOpponentVariantPath(path) : path);
        skeletonModel = LoadModel(Format("%s%s\\%s.skl.emo", kPrefix, code, code));
        skeletonMaterial = LoadMaterial(Format("%s%s\\%s.skl.emm", kPrefix, code, code));
        face = LoadFile<Eva::EMA_HEADER>(Format("%s%s\\%s.fce.ema", kPrefix, code, code));
        camera = LoadFile<Eva::EMA_HEADER>(Format("%s%s\\%s.cam.ema", kPrefix, code, code));
        // A finish choice outside 0..2 names no UC animation.
        int32_t mask = 0;
        // Choice 0 gives mask 1 and loads uc1, choice 1 gives mask 2 and loads uc2, and choice 2
        // gives mask 3 and loads both. The battle kind tested here loads both whatever the choice
        // is.
        if (request.FinishSelect == 2 || request.Rule.BattleKind == kBattleKindBothUc)
            mask = 3;
        else if (request.FinishSelect == 0 || request.FinishSelect == 1)
            mask = 1 << request.FinishSelect;
        for (int32_t i = 0; i < 2; ++i) {
            // The holder may still have clips from an earlier request with another finish choice,
            // so a slot outside the mask is emptied too.
            uc[i] = nullptr;
            if ((mask & (1 << i)) == 0) continue;
            path = Format("%s%s\\%s.uc%d.ema", kPrefix, code, code, i + 1);
            // Fighter 1 has table value 1: its first clip becomes "uc1.jov.ema" while its second
            // stays "uc2.ema".
            if (variant && HasOpponentVariantUc(fighter, i)) path = MakeOpponentVariantPath(path);
            uc[i] = LoadFile<Eva::EMA_HEADER>(path);
        }
        glare = fighter == kGlareFighter
                    ? LoadFile<char>(Format("%s%s\\%s.glare.anim", kPrefix, code, code))
                    : nullptr;
        char bac[256];
        char bcm[256];
        // Both paths use the same version and fighter, so script and commands come from one
        // directory. Acquire has already refused versions without a directory and fighters without
        // a code.
        FormatBalancePath(bac, sizeof bac, request.Regulation, fighter, "bac");
        FormatBalancePath(bcm, sizeof bcm, request.Regulation, fighter, "bcm");
        actionScript = LoadFile<BAC_HEADER>(bac);
        commandData = LoadFile<BCM_HEADER>(bcm);
    }
};

struct CostumeHolder {
    Handle<ObjectResource> model, shadow;
    Handle<TextureResource> normals;
    Handle<Game::Chara::SecondaryResource> secondary;
    Handle<ObjectResource> extra[2];
    SoundHandle cueSheet;

    void Clear() { *this = CostumeHolder{}; }
    bool IsLoaded() const {
        return AllBuilt(model, shadow, normals, secondary, extra[0], extra[1], cueSheet);
    }
    int32_t GetError() const {
        return FirstError(model, shadow, normals, secondary, extra[0], extra[1], cueSheet);
    }
    void Load(const LoadRequest& request) {
        const int32_t fighter = request.Fighter;
        const char* code = GetFighterCode(fighter);
        // File names count costumes from 01 in two digits: costume 0 gives "01" and costume 9
        // gives "10".
        const int32_t c = request.Costume + 1;
        const int32_t* costumeWord = GetFighterCostumeFlags(fighter, request.Costume);
        // Only the main model moves to the other directory, and only when the costume has the bit
        // of value 2 and RuleRegulation is at least 3. A costume without a flag word uses the
        // ordinary model.
        if (costumeWord != nullptr && (*costumeWord & 2) != 0 && request.Rule.RuleRegulation > 2)
            model = LoadModel(
                Format("battle\\chara_rdr\\%s\\%s_%d%d.obj.emo", code, code, c / 10, c % 10));
        else
            model = LoadModel(Format("%s%s\\%s_%d%d.obj.emo", kPrefix, code, code, c / 10, c % 10));
        shadow = LoadModel(Format("%s%s\\%s_%d%d.shd.emo", kPrefix, code, code, c / 10, c % 10));
        normals =
            LoadTextures(Format("%s%s\\%s_%d%d.nml.emb", kPrefix, code, code, c / 10, c % 10));
        // Must follow the model's assignment, because the secondary motion is given that handle;
        // earlier it would get the previous costume's model or null.
        secondary = LoadSecondary(Format("%s%s\\%s_%d%d.bsr", kPrefix, code, code, c / 10, c % 10),
                                  model);
        // These two models exist for one fighter, whose code is written into the paths; for others
        // the slots are emptied and count as loaded.
        if (fighter == kExtraModelFighter) {
            extra[0] = LoadModel(Format("%sSIV\\SIV_%d%d.clw.emo", kPrefix, c / 10, c % 10));
            extra[1] = LoadModel(Format("%sSIV\\SIV_%d%d.msk.emo", kPrefix, c / 10, c % 10));
        } else {
            extra[0] = extra[1] = nullptr;
        }
        cueSheet =
            LoadCueSheetIfPresent(Format("%s%s\\%s_%d%d.csb", kPrefix, code, code, c / 10, c % 10));
    }
};

struct ColorHolder {
    Handle<MaterialResource> material;
    Handle<TextureResource> textures;

    void Clear() { *this = ColorHolder{}; }
    bool IsLoaded() const { return AllBuilt(material, textures); }
    int32_t GetError() const { return FirstError(material, textures); }
    void Load(const LoadRequest& request) {
        const char* code = GetFighterCode(request.Fighter);
        const int32_t c = request.Costume + 1;
        // Only the file name changes: colour 10 of costume 1 loads "_02_01" files but keeps them
        // in its own slot, so each colour is acquired and released by its own number.
        int32_t k = request.Color + 1;
        if (k == 11 || k == 12) k = 1;  // colours 10 and 11 wear colour 0's files
        material = LoadMaterial(Format("%s%s\\%s_%d%d_%d%d.obj.emm", kPrefix, code, code, c / 10,
                                       c % 10, k / 10, k % 10));
        textures = LoadTextures(Format("%s%s\\%s_%d%d_%d%d.col.emb", kPrefix, code, code, c / 10,
                                       c % 10, k / 10, k % 10));
    }
};

struct VoiceHolder {
    SoundHandle cueSheet;

    void Clear() { cueSheet = nullptr; }
    bool IsLoaded() const { return AllBuilt(cueSheet); }
    int32_t GetError() const { return FirstError(cueSheet); }
    void Load(const LoadRequest& request) {
        const char* code = GetFighterCode(request.Fighter);
        // Flag 0 takes the sheet ending in "_J" and any other flag the one ending in "_E".
        cueSheet = LoadCueSheetIfPresent(
            Format("%s%s\\%s_%s.csb", kPrefix, code, code, request.VoiceFlag == 0 ? "J" : "E"));
    }
};

struct DemoHolder {
    Handle<AnimationResource> animation;

    void Clear() { animation = nullptr; }
    bool IsLoaded() const { return AllBuilt(animation); }
    int32_t GetError() const { return FirstError(animation); }
    void Load(int32_t fighter, int32_t rival) {
        const char* code = GetFighterCode(fighter);
        // Emptied first, because a rival number other than 0 or 1, or an absent second file, loads
        // nothing and must not leave an older clip behind.
        animation = nullptr;
        if (rival == 0) {
            animation = LoadFile<Eva::EMA_HEADER>(Format("%s%s\\%s.dm1.ema", kPrefix, code, code));
        } else if (rival == 1) {
            const std::string path = Format("%s%s\\%s.dm2.ema", kPrefix, code, code);
            // Only the second demo file is looked for beforehand; without it the holder stays null
            // and counts as loaded. The first is requested without a look.
            if (ResourceFileExists(path.c_str())) animation = LoadFile<Eva::EMA_HEADER>(path);
        }
    }
};

struct CharaHolder {
    CommonHolder common;
    std::array<CostumeHolder, kCostumeCount> costumes;
    // A flat table, one row of colours for each costume, indexed by costume * kColorCount +
    // colour. All users of the table must keep this formula.
    std::array<ColorHolder, kCostumeCount * kColorCount> colors;
    std::array<VoiceHolder, kVoiceCount> voices;
    std::array<DemoHolder, kDemoCount> demos;
};

// The battle has one such holder, shared by both sides, so it lies outside the per-player part of
// the tree.
struct ItemHolder {
    Handle<ObjectResource> model;
    Handle<TextureResource> textures;
    Handle<MaterialResource> material;

    void Clear() { *this = ItemHolder{}; }
    bool IsLoaded() const { return AllBuilt(model, textures, material); }
    int32_t GetError() const { return FirstError(model, textures, material); }
    void Load() {
        model = LoadModel("battle\\chara\\PEX\\PEX.knf.emo");
        textures = LoadTextures("battle\\chara\\PEX\\PEX.knf.emb");
        material = LoadMaterial("battle\\chara\\PEX\\PEX.knf.emm");
    }
};

struct Loader::Tree {
    // Indexed by side, then by fighter. Each side has its own holders, so two players with the
    // same fighter do not empty each other's slots.
    std::array<std::array<CharaHolder, kFighterCount>, 2> players;
    ItemHolder item;

    void Clear() {
        for (auto& side : players)
            for (CharaHolder& chara : side) {
                chara.common.Clear();
                for (auto& h : chara.costumes) h.Clear();
                for (auto& h : chara.colors) h.Clear();
                for (auto& h : chara.voices) h.Clear();
                for (auto& h : chara.demos) h.Clear();
            }
        item.Clear();
    }
};

// ---------------------------------------------------------------------------------------------
// Request checks and paths

bool IsValidFighterRequest(const LoadRequest& request) {
    // A request that passes has every index into the tree in range, and a directory and code that
    // are not null, so the holders can index and format without further tests. Version 15 is
    // refused here, as it has no directory.
    return InRange(request.Target, 2) && InRange(request.Fighter, kFighterCount) &&
           InRange(request.Costume, kCostumeCount) && InRange(request.Color, kColorCount) &&
           InRange(request.VoiceFlag, kVoiceCount) &&
           GetBalanceDirectory(request.Regulation, request.Fighter) != nullptr &&
           GetFighterCode(request.Fighter) != nullptr;
}

std::string MakeOpponentVariantPath(const std::string& path) {
    static constexpr char kSuffix[] = ".ema";
    const std::size_t length = sizeof kSuffix - 1;
    // The length is tested first, since the unsigned subtraction would wrap on a path shorter than
    // four characters. "ZEB.obj.ema" becomes "ZEB.obj.jov.ema"; a path with another ending comes
    // back unchanged.
    if (path.size() < length || path.compare(path.size() - length, length, kSuffix) != 0)
        return path;
    return path.substr(0, path.size() - length) + ".jov.ema";
}

bool HasOpponentVariantUc(int32_t fighter, int32_t uc) {
    // The range tests come first because they guard the table index. Fighter 3 has value 2, so
    // only uc 1 is true; fighter 14 has value 3, so both are.
    return InRange(fighter, kFighterCount) && InRange(uc, 2) &&
           (kOpponentVariantUc[fighter] & (1 << uc)) != 0;
}

namespace {

bool HasKnife(const BattleSetup& setup) {
    return setup.Players[0].Fighter == kKnifeFighter || setup.Players[1].Fighter == kKnifeFighter;
}

bool IsSteered(const BattlePlayerSetup& player) {
    return player.Fighter >= 0 && player.ControlKind != kControlComputer;
}

// The fighter whose demo animation plays: the first side with a fighter not steered by the
// computer; -1 when none.
int32_t DemoFighter(const BattleSetup& setup) {
    // With two steered sides the first one wins: fighters 3 and 7 give 3. If side 0 belongs to the
    // computer, side 1's fighter is taken.
    for (const BattlePlayerSetup& player : setup.Players)
        if (IsSteered(player)) return player.Fighter;
    return -1;
}

// Whether the demo of a variant-1 battle names something outside the tables.
bool IsBadDemoRequest(const LoadRequest& request) {
    // Without a setup, or in another variant, no demo is wanted, so nothing can be wrong with it.
    // The same holds when no side is steered.
    if (request.Setup == nullptr || request.Rule.Variant != 1) return false;
    const BattleSetup& setup = *request.Setup;
    const int32_t fighter = DemoFighter(setup);
    if (fighter < 0) return false;
    return !InRange(fighter, kFighterCount) || !InRange(request.Rule.RivalNumber, kDemoCount);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Loader

Loader* Loader::GetInstance() {
    static Loader instance;
    return &instance;
}

Loader::Loader() : tree_(std::make_unique<Tree>()) {}

// Defined here, where Tree is complete, because unique_ptr needs the full type to delete it.
Loader::~Loader() = default;

int32_t Loader::Initialize() {
    started_ = true;
    return 0;
}

void Loader::Finalize() {
    if (!started_) return;
    // Must come before the flag is cleared, since ReleaseAll does nothing once started_ is false.
    ReleaseAll();
    started_ = false;
}

void Loader::ReleaseAll() {
    if (started_) tree_->Clear();
}

void Loader::Acquire(const LoadRequest& request) {
    if (!started_) return;
    if (request.Kind == kLoadFighter) {
        // A refused request loads nothing and gives no sign here; GetError reports it as
        // kLoaderErrorBadRequest. A negative fighter means an empty side and is no error.
        if (request.Fighter < 0 || !IsValidFighterRequest(request)) return;
        CharaHolder& chara = tree_->players[request.Target][request.Fighter];
        chara.common.Load(request);
        chara.costumes[request.Costume].Load(request);
        chara.colors[request.Costume * kColorCount + request.Color].Load(request);
        chara.voices[request.VoiceFlag].Load(request);
        return;
    }
    if (request.Kind != kLoadAll || request.Setup == nullptr) return;
    const BattleSetup& setup = *request.Setup;
    if (HasKnife(setup)) tree_->item.Load();
    // The rival number and fighter are checked here because both index the tree in the loop below.
    if (request.Rule.Variant != 1 || IsBadDemoRequest(request)) return;
    for (int32_t side = 0; side < 2; ++side) {
        const BattlePlayerSetup& player = setup.Players[side];
        if (!IsSteered(player) || !IsOriginalRosterFighter(player.Fighter)) continue;
        // Each steered side loads the demo fighter's clip, not its own fighter's: with 3 against
        // 7, both sides fill the slot of fighter 3. A side whose own fighter is outside the
        // original roster loads nothing, and its empty holder counts as loaded.
        const int32_t fighter = DemoFighter(setup);
        const int32_t rival = request.Rule.RivalNumber;
        tree_->players[side][fighter].demos[rival].Load(fighter, rival);
    }
}

void Loader::Release(const LoadRequest& request) {
    if (!started_) return;
    if (request.Kind == kLoadFighter) {
        if (request.Fighter < 0 || !IsValidFighterRequest(request)) return;
        CharaHolder& chara = tree_->players[request.Target][request.Fighter];
        chara.voices[request.VoiceFlag].Clear();
        chara.colors[request.Costume * kColorCount + request.Color].Clear();
        chara.costumes[request.Costume].Clear();
        // The common files serve all costumes of this fighter on this side, so releasing one
        // costume takes them from the others too.
        chara.common.Clear();
        return;
    }
    if (request.Kind != kLoadAll || request.Setup == nullptr) return;
    const BattleSetup& setup = *request.Setup;
    if (HasKnife(setup)) tree_->item.Clear();
    if (request.Rule.Variant != 1) return;
    const int32_t fighter = DemoFighter(setup);
    // The rival number is not tested, because the loop below clears each demo of the fighter and
    // does not index by it.
    if (!InRange(fighter, kFighterCount)) return;
    for (int32_t side = 0; side < 2; ++side)
        if (IsSteered(setup.Players[side]))
            for (DemoHolder& demo : tree_->players[side][fighter].demos) demo.Clear();
}

bool Loader::IsLoaded(const LoadRequest& request) {
    if (!started_) return false;
    if (request.Kind == kLoadFighter) {
        // An empty side has nothing to load, so it counts as ready and does not block the wait.
        if (request.Fighter < 0) return true;
        if (!IsValidFighterRequest(request)) return false;
        CharaHolder& chara = tree_->players[request.Target][request.Fighter];
        // Every holder is polled, so every cue sheet advances.
        const bool common = chara.common.IsLoaded();
        const bool costume = chara.costumes[request.Costume].IsLoaded();
        const bool color = chara.colors[request.Costume * kColorCount + request.Color].IsLoaded();
        const bool voice = chara.voices[request.VoiceFlag].IsLoaded();
        return common && costume && color && voice;
    }
    if (request.Kind != kLoadAll || request.Setup == nullptr) return true;
    const BattleSetup& setup = *request.Setup;
    // Returning early is fine here: neither the item nor the demos hold a cue sheet that depends
    // on being polled.
    if (HasKnife(setup) && !tree_->item.IsLoaded()) return false;
    if (request.Rule.Variant != 1) return true;
    // A bad request stays unloaded for good, so a waiting caller learns of it through GetError.
    // The test also guards the demo index below.
    if (IsBadDemoRequest(request)) return false;
    // May be -1, but then no side is steered and the loop does not reach the index.
    const int32_t fighter = DemoFighter(setup);
    for (int32_t side = 0; side < 2; ++side)
        if (IsSteered(setup.Players[side]) &&
            !tree_->players[side][fighter].demos[request.Rule.RivalNumber].IsLoaded())
            return false;
    return true;
}

int32_t Loader::GetError(const LoadRequest& request) {
    if (!started_) return 0;
    if (request.Kind == kLoadFighter) {
        if (request.Fighter < 0) return 0;
        if (!IsValidFighterRequest(request)) return kLoaderErrorBadRequest;
        CharaHolder& chara = tree_->players[request.Target][request.Fighter];
        // Holders are asked in the order they were loaded, and the first code found is returned,
        // so a common file's failure hides one in the costume, colour or voice.
        if (const int32_t e = chara.common.GetError(); e != 0) return e;
        if (const int32_t e = chara.costumes[request.Costume].GetError(); e != 0) return e;
        if (const int32_t e =
                chara.colors[request.Costume * kColorCount + request.Color].GetError();
            e != 0)
            return e;
        return chara.voices[request.VoiceFlag].GetError();
    }
    if (request.Kind != kLoadAll || request.Setup == nullptr) return 0;
    const BattleSetup& setup = *request.Setup;
    if (HasKnife(setup))
        if (const int32_t e = tree_->item.GetError(); e != 0) return e;
    if (request.Rule.Variant != 1) return 0;
    if (IsBadDemoRequest(request)) return kLoaderErrorBadRequest;
    const int32_t fighter = DemoFighter(setup);
    if (fighter < 0) return 0;
    for (int32_t side = 0; side < 2; ++side)
        if (IsSteered(setup.Players[side]))
            if (const int32_t e =
                    tree_->players[side][fighter].demos[request.Rule.RivalNumber].GetError();
                e != 0)
                return e;
    return 0;
}

void Loader::GetResourceSet(ResourceSet* out, const PlayerRef& player) const {
    // On each early return the output keeps what it held before, so the caller should pass an
    // empty set if it must tell the difference.
    if (!started_ || out == nullptr || player.Players == nullptr || !InRange(player.Side, 2))
        return;
    const BattlePlayerSetup& block = player.Players[player.Side];
    if (block.Fighter < 0) return;
    // Only the values used as indices are checked. The balance version plays no part, since the
    // paths were settled when the files were acquired.
    if (!InRange(block.Fighter, kFighterCount) || !InRange(block.Costume, kCostumeCount) ||
        !InRange(block.Color, kColorCount) || !InRange(block.VoiceFlag, kVoiceCount))
        return;
    const CharaHolder& chara = tree_->players[player.Side][block.Fighter];
    const CostumeHolder& costume = chara.costumes[block.Costume];
    const ColorHolder& color = chara.colors[block.Costume * kColorCount + block.Color];
    // Handles are passed on in whatever state they are, null or still loading, so IsLoaded should
    // have answered true before they are used.
    out->Model = costume.model;
    out->Material = color.material;
    out->ColorTextures = color.textures;
    out->NormalTextures = costume.normals;
    out->ShadowModel = costume.shadow;
    out->SkeletonModel = chara.common.skeletonModel;
    out->SkeletonMaterial = chara.common.skeletonMaterial;
    out->BodyAnimation = chara.common.body;
    out->FaceAnimation = chara.common.face;
    out->CameraAnimation = chara.common.camera;
    for (int32_t i = 0; i < 2; ++i) {
        out->DemoAnimations[i] = chara.demos[i].animation;
        out->UcAnimations[i] = chara.common.uc[i];
        out->ExtraModels[i] = costume.extra[i];
    }
    out->GlareAnimation = chara.common.glare;
    out->ActionScript = chara.common.actionScript;
    out->CommandData = chara.common.commandData;
    out->SecondaryMotion = costume.secondary;
    out->VoiceCueSheet = chara.voices[block.VoiceFlag].cueSheet;
    out->CostumeCueSheet = costume.cueSheet;
}

void Loader::GetItemResources(ItemResources* out) const {
    if (!started_ || out == nullptr) return;
    out->Model = tree_->item.model;
    out->Material = tree_->item.material;
    out->Textures = tree_->item.textures;
}

}  // namespace Prelk::Game::Battle::Chara
