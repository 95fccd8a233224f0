// The package source in use.
#include "battle/hud/base/hud_packages.h"

namespace Prelk::Game::Battle::Hud {
namespace {

// Both pointers are borrowed. Nothing here deletes a source, so whoever installs one must replace
// it or set it to null before destroying it.
IPackageSource* gTestSource = nullptr;
IPackageSource* gDefaultSource = nullptr;

}  // namespace

IPackageSource* GetPackageSource() {
    return gTestSource != nullptr ? gTestSource : gDefaultSource;
}

void SetPackageSource(IPackageSource* source) {
    gTestSource = source;
}

void SetDefaultPackageSource(IPackageSource* source) {
    gDefaultSource = source;
}

std::shared_ptr<Sprite::Factory> GetFactory(int32_t package) {
    std::shared_ptr<Sprite::Factory> out;
    // The source is looked up again on each call, so a newly installed one answers from the next
    // request on.
    if (IPackageSource* source = GetPackageSource()) source->CreateFactory(&out, package);
    return out;
}

std::shared_ptr<Sprite::ITextureResource> GetTextureResource(int32_t package) {
    IPackageSource* source = GetPackageSource();
    return source != nullptr ? source->GetTextureResource(package) : nullptr;
}

}  // namespace Prelk::Game::Battle::Hud
