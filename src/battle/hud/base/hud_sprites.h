// The HUD's names for the game's sprite controls: the draw list, controls, containers, handles
// and digit helpers are the sprite layer's own (ui/sprite/sprite_controls.h); the HUD's views and
// controls keep reading them under these names.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/sprite/sprite_controls.h"
#include "ui/sprite/sprite_draw_list.h"
#include "ui/sprite/sprite_resources.h"

namespace Prelk::Game::Battle::Hud {

using Sprite::NodeHandle;
using Sprite::PlayerHandle;
using Sprite::MakeNodeHandle;
using Sprite::MakePlayerHandle;
using DrawList = Sprite::DrawList;
using IControl = Sprite::IControl;
using Control = Sprite::Control;
using SingleNodeControl = Sprite::SingleNodeControl;
using ControlContainer = Sprite::ControlContainer;
using Sprite::SetNodeVisible;
using Sprite::SetNumber;
using Sprite::SetTreeFraction;

// A package's checked layout and textures; null while the package is not ready.
const Eva::EmSpriteLayout* GetLayout(const Sprite::Factory* factory);
Eva::EmTextureList* GetTextures(const Sprite::Factory* factory);
// A tree built for the named node; empty when the name is unknown or the pool is empty.
NodeHandle CreateNode(const Sprite::Factory* factory, const char* name);
// The tree of the named node's child number `index` (a side's variant of an indexed node).
NodeHandle CreateIndexedNode(const Sprite::Factory* factory, const char* name, int32_t index);
// A stand-alone player of the named action.
PlayerHandle CreatePlayer(const Sprite::Factory* factory, const char* action);

// Selection of entries by layer: 0 shares a bit, 1 all bits inside the mask, 2 equal, 3 every.
inline constexpr int32_t kLayerShares = Eva::kEmSpriteLayerShares;
// Entry flags: 0x1 drop the entry once its node has finished (one-shot), 0x2 never twice.
inline constexpr uint32_t kEntryOneShot = Eva::kEmSpriteEntryOneShot;
inline constexpr uint32_t kEntryUnique = Eva::kEmSpriteEntryUnique;
// Sort kinds of Render: 1 by depth key, largest first.
inline constexpr int32_t kSortByDepth = Eva::kEmSpriteSortDepthLargest;

}  // namespace Prelk::Game::Battle::Hud
