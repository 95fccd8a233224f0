// The battle loaders' common interface and the traverser that forwards every operation to the
// loaders in a fixed order (fighters, HUD, sound, stage, effects), so that the request and the
// battle system never name a loader.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/resource/load_request.h"

namespace Prelk::Game::Battle {

class ILoader {
public:
    virtual ~ILoader() = default;
    // The battle loaders are static singletons: deleting them does nothing.
    virtual void Delete() {}
    // 0, or a negative value on failure.
    virtual int32_t Initialize() { return 0; }
    virtual void Finalize() {}
    virtual void LoadResident() {}
    virtual void UnloadResident() {}
    virtual void Acquire(const LoadRequest&) {}
    virtual void Release(const LoadRequest&) {}
    virtual void ReleaseAll() {}
    virtual void Prepare(const LoadRequest&) {}
    virtual bool CanLoad(const LoadRequest&) { return true; }
    virtual bool IsLoaded(const LoadRequest&) { return true; }
    // Not zero when a file of the request failed to load.
    virtual int32_t GetError(const LoadRequest&) { return 0; }
};

// The list Initialize takes is the one given to SetLoaders, or the game's loaders once the game
// chose them with UseGameLoaders. Empty until then: an empty, started traverser has everything
// loaded at once.
class LoaderTraverser final : public ILoader {
public:
    static LoaderTraverser* GetInstance();

    // Replaces the loaders that Initialize appends, in order (tests). Takes effect at the next
    // Initialize.
    static void SetLoaders(std::vector<ILoader*> loaders);
    // Chooses the game's own loaders, which the battle system names (it registers the source
    // when its library is part of the program; the loaders live in the folders above this one).
    static void UseGameLoaders();
    using GameLoaderSource = std::vector<ILoader*> (*)();
    static void SetGameLoaderSource(GameLoaderSource source);

    int32_t Initialize() override;
    void Finalize() override;
    void LoadResident() override;
    void UnloadResident() override;
    void Acquire(const LoadRequest& request) override;
    void Release(const LoadRequest& request) override;
    void ReleaseAll() override;
    void Prepare(const LoadRequest& request) override;
    bool CanLoad(const LoadRequest& request) override;
    bool IsLoaded(const LoadRequest& request) override;
    int32_t GetError(const LoadRequest& request) override;

    bool IsStarted() const { return started_; }

private:
    void ClearList();

    bool started_ = false;
    std::vector<ILoader*> list_;
};

}  // namespace Prelk::Game::Battle
