// Fighter items: the claw and masks one fighter throws and the knife another one throws. An
// item is held (it follows the hand), flies along an arc while turning, lies on the floor and is
// taken back. `ItemCollection` owns both fighters' items; an item's handle is its index. The
// item writes its bones through `IItemModel`, which also gives the posed model the drawing
// draws: a loose item (flying or on the floor) draws with its material set and texture list and
// casts a shadow; a held one is the fighter's to show.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/base/memento.h"
#include "engine/em_math.h"

namespace Prelk::Eva {
class EmModel;
class EmMaterialSet;
class EmTextureList;
class EmRenderView;
}  // namespace Prelk::Eva

namespace Prelk::Game::Battle::Chara {

inline constexpr int32_t kItemKindCount = 5;
inline constexpr int32_t kItemSiv01Mask = 0;
inline constexpr int32_t kItemSiv01Claw = 1;
inline constexpr int32_t kItemSiv02Mask = 2;
inline constexpr int32_t kItemSiv02Claw = 3;
inline constexpr int32_t kItemPexKnife = 4;

inline constexpr int32_t kItemHeld = 0;
inline constexpr int32_t kItemFlying = 1;
inline constexpr int32_t kItemOnFloor = 2;

inline constexpr int32_t kItemCommandNone = 0;
inline constexpr int32_t kItemCommandThrow = 1;
inline constexpr int32_t kItemCommandTakeBack = 2;
inline constexpr int32_t kItemCommandPlace = 3;  // the knife only

// The name of a kind ("SIV_01_MASK" ...); null outside 0..4.
const char* GetItemName(int32_t kind);

// What an item needs of its model. World matrices are written straight to the bones.
class IItemModel {
public:
    virtual ~IItemModel() = default;
    virtual int32_t FindBone(const char* name) const = 0;
    virtual int32_t FindNode(const char* name) const = 0;
    virtual Eva::EmMatrix GetBindMatrix(int32_t bone) const = 0;
    virtual void SetBoneWorldMatrix(int32_t bone, const Eva::EmMatrix& matrix) = 0;
    virtual void SetNodeSwitch(int32_t node, int32_t value) = 0;
    virtual void AdvancePose() {}
    // The posed model the drawing draws; null: the item shows nothing.
    virtual Eva::EmModel* GetDrawModel() const { return nullptr; }
    // Closes the frame the item's writes opened, so the drawing shows this step's pose.
    virtual void CommitPose() {}
};

struct ItemRecord {
    int32_t kind = -1;
    IItemModel* model = nullptr;
    Eva::EmMaterialSet* materialSet = nullptr;
    Eva::EmTextureList* textureList = nullptr;
};

// What an item's drawing reads of the battle this frame.
struct ItemDrawFrame {
    // The battle's IsFightShown: the shadows draw only while the fight is on screen.
    bool fightShown = false;
    // The battle's fade level, the projected point's fourth component.
    float fadeLevel = 1.0f;
};

// The light mask items choose their lights with.
inline constexpr uint32_t kItemLightMask = 256;

// A throw from start s to target e with apex height a above the start under gravity g.
struct ItemArc {
    Eva::EmVector4 start;
    Eva::EmVector4 target;
    float verticalSpeed = 0.0f;
    float xSpeed = 0.0f;
    float zSpeed = 0.0f;
    float gravity = 0.0f;

    // Returns the flight time. Gravity <= 0 or a negative root gives no flight: time 0 and no
    // speeds, so the item lands at the target at once instead of becoming NaN.
    float Build(const Eva::EmVector4& s, const Eva::EmVector4& e, float apex, float g);
    Eva::EmVector4 At(float t) const;
};

// The band chains of the first mask: 13 particles on 13 bones, 11 links.
class MaskBandChain {
public:
    static constexpr int32_t kParticles = 13;
    static constexpr int32_t kLinks = 11;

    void Bind(IItemModel* model);
    // Held: every band bone follows the mask rigidly.
    void Follow(const Eva::EmMatrix& mask);
    // Flying or on the floor.
    void Step(const Eva::EmMatrix& mask, float dt);

    struct Particle {
        Eva::EmVector4 position, velocity, acceleration;
        Eva::EmMatrix bind;
        int32_t bone = -1;
    };
    const Particle& GetParticle(int32_t i) const { return particles_[i]; }
    Particle particles_[kParticles];

private:
    void Links();
    void WriteBones();

    IItemModel* model_ = nullptr;
    float rest_[kLinks] = {};
};

class Item {
public:
    virtual ~Item() = default;
    virtual const char* GetName() const = 0;
    virtual int32_t GetKind() const = 0;
};

namespace impl {

// The state a memento keeps, from `heldTransform` onward.
struct ItemState {
    float elapsed = 0.0f;
    Eva::EmMatrix heldTransform;
    Eva::EmVector4 target;
    float arcHeight = 0.0f;
    float spinTurns = 0.0f;
    float gravity = 0.0f;
    ItemArc trajectory;
    Eva::EmMatrix currentTransform;
    Eva::EmVector4 position;
    Eva::EmQuaternion startOrientation;
    Eva::EmQuaternion endOrientation;
    float duration = 0.0f;
    int32_t state = kItemHeld;
    int32_t previousState = kItemHeld;
    int32_t command = kItemCommandNone;
};

class Item : public Chara::Item, public IMementoable {
public:
    explicit Item(const ItemRecord& record);
    const char* GetName() const override { return GetItemName(record_.kind); }
    int32_t GetKind() const override { return record_.kind; }
    const ItemRecord& GetRecord() const { return record_; }

    virtual void Update(float dt);
    virtual void Reset();
    void SaveMementoKey(const GameMementoKey& key);
    void RestoreMementoKey(const GameMementoKey& key);

    // The fighters' operations.
    void SetCommand(int32_t c) { s_.command = c; }
    void SetTarget(float x, float y, float z) { s_.target = Eva::EmVector4{x, y, z, 1.0f}; }
    void SetArcHeight(float h) { s_.arcHeight = h; }
    void SetSpinTurns(float n) { s_.spinTurns = n; }
    void SetGravity(float g) { s_.gravity = g; }
    void SetPosition(float x, float y, float z, float w);  // the knife's
    void GetPosition(float out[3]) const;
    bool IsOnFloor() const { return s_.state == kItemOnFloor; }
    // On the floor while the battle shows the fight.
    bool IsOnFloorAndShown() const;
    // A loose item's model with the lights of its place (the view's overrides give its
    // materials and textures); nothing while held.
    virtual void Draw(Eva::EmRenderView* view);
    // A loose item's model into a shadow pass, at the projected point of its place; nothing while
    // held or while the fight is not shown.
    virtual void DrawShadow(Eva::EmRenderView* view, const ItemDrawFrame& frame);
    // 1 thrown, 3 landed, 5 taken back in this step; else 2 flying, 4 on the floor, 0 held.
    int32_t GetTransition() const;
    virtual void AttachToHand(const Eva::EmMatrix& hand);

    const ItemState& GetState() const { return s_; }
    // The floor height at x: -tan(slope) x on sloped stages, else 0. Set by the collection.
    void SetFloorSlope(bool sloped, float angle) {
        sloped_ = sloped;
        slope_ = angle;
    }

    uint32_t GetMementoSize() override;
    void ConstructMemento(void* memory) override;
    int32_t SaveMemento(Memento* memento, const GameMementoKey& key) override;
    int32_t RestoreMemento(Memento* memento, const GameMementoKey& key) override;

protected:
    virtual void Fly(float dt);
    virtual void OnThrow() {}
    virtual void OnLanded() {}
    virtual const char* AttachmentBone() const = 0;
    virtual Eva::EmMatrix RestOrientation() const = 0;
    float FloorHeight(float x) const;

    ItemRecord record_;
    ItemState s_;
    int32_t bone_ = -1;
    bool sloped_ = false;
    float slope_ = 0.0f;
    MementoStore store_;
};

class ItemSIV_01_Common : public Item {
public:
    using Item::Item;

protected:
    void Fly(float dt) override;
};

class ItemSIV_01_Mask : public ItemSIV_01_Common {
public:
    explicit ItemSIV_01_Mask(const ItemRecord& record);
    void Update(float dt) override;
    void AttachToHand(const Eva::EmMatrix& hand) override;
    const MaskBandChain& GetBands() const { return bands_; }

    uint32_t GetMementoSize() override;
    void ConstructMemento(void* memory) override;
    int32_t SaveMemento(Memento* memento, const GameMementoKey& key) override;
    int32_t RestoreMemento(Memento* memento, const GameMementoKey& key) override;

protected:
    const char* AttachmentBone() const override { return "HEoption"; }
    Eva::EmMatrix RestOrientation() const override;

private:
    MaskBandChain bands_;
};

class ItemSIV_02_Mask : public ItemSIV_01_Common {
public:
    using ItemSIV_01_Common::ItemSIV_01_Common;

protected:
    const char* AttachmentBone() const override { return "HEoption"; }
    Eva::EmMatrix RestOrientation() const override;
};

class ItemSIV_01_Claw : public ItemSIV_01_Common {
public:
    explicit ItemSIV_01_Claw(const ItemRecord& record);
    void AttachToHand(const Eva::EmMatrix& hand) override;

protected:
    void OnThrow() override;
    void OnLanded() override;
    const char* AttachmentBone() const override { return "RHoption"; }
    Eva::EmMatrix RestOrientation() const override;

private:
    int32_t gim4_ = -1;
    int32_t gim6_ = -1;
};

class ItemPEX_Knife : public Item {
public:
    using Item::Item;
    void AttachToHand(const Eva::EmMatrix& hand) override;

protected:
    const char* AttachmentBone() const override { return "knife"; }
    Eva::EmMatrix RestOrientation() const override;
};

}  // namespace impl

class ItemCollection {
public:
    // The item built for the record's kind and appended; -1 for a kind outside 0..4.
    int32_t Add(const ItemRecord& record);
    // The same, the collection keeping the item's model for as long as it lives.
    int32_t Add(const ItemRecord& record, std::unique_ptr<IItemModel> model);
    bool HasKind(int32_t kind) const;
    // dt = time scale (16.16) / 60 seconds.
    void Update(int32_t timeScale);
    void ResetAll();
    void SaveMementoKey(const GameMementoKey& key);
    void RestoreMementoKey(const GameMementoKey& key);
    impl::Item* GetItem(int32_t handle) const;
    // Compares the first 31 characters; null for a null name.
    impl::Item* FindByName(const char* name) const;
    impl::Item* FindByKind(int32_t kind) const;
    int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
    // Stage kinds 6 and 18 slope their floor by `angle`.
    void SetStage(int32_t stageKind, float angle);
    // Every item's Draw with the view's material and texture overrides switched on and set to
    // the item's set and list; the view's overrides as they were afterwards.
    void Draw(Eva::EmRenderView* view);
    // Every item's DrawShadow.
    void DrawShadow(Eva::EmRenderView* view, const ItemDrawFrame& frame);

private:
    std::vector<std::unique_ptr<IItemModel>> models_;  // outlive the items
    std::vector<std::unique_ptr<impl::Item>> items_;
    bool sloped_ = false;
    float slope_ = 0.0f;
};

}  // namespace Prelk::Game::Battle::Chara
