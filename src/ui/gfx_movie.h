// Flash movies as game code holds them: the movie record (the kit's view with the movie's own
// translator and external-interface handler) and the handle scenes keep, with the calls into
// ActionScript, variables, advancing, display and image replacement.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shim/gfx/gfx_kit.h"
#include "ui/dtl_function.h"
#include "ui/gfx_file_table.h"
#include "ui/gfx_translation.h"
#include "ui/gfx_value.h"

namespace Prelk::Afx {
class CommandBuffer;
}
namespace Prelk::D3D9 {
class Texture;
}

namespace Prelk::GFx {

class MovieHandle;
class UiSystem;

// Most arguments one ActionScript call takes.
inline constexpr uint32_t kMaxInvokeArguments = 14;

using MovieCallback = dtl::function<Value(const ValueArray&)>;
using GlobalCallback = dtl::function<Value(const MovieHandle&, const ValueArray&)>;
using GlobalCallbackMap = std::map<std::string, GlobalCallback>;

// Routes ActionScript's external calls: a global callback of the name first, then the movie's.
class ExternalHandler : public GFxKit::ExternalInterface {
public:
    // The handler keeps the global map alive: a movie that outlives the UI system still finds
    // no dangling map (only an empty one, once the system is gone).
    explicit ExternalHandler(std::shared_ptr<const GlobalCallbackMap> globals)
        : globals_(std::move(globals)) {}
    void Callback(GFxKit::MovieView* view, const char* name, const GFxKit::KitValue* args,
                  uint32_t count) override;
    std::map<std::string, MovieCallback>& Callbacks() { return callbacks_; }

private:
    std::map<std::string, MovieCallback> callbacks_;
    std::shared_ptr<const GlobalCallbackMap> globals_;
};

struct MovieRecord {
    explicit MovieRecord(std::shared_ptr<const GlobalCallbackMap> globals)
        : handler(std::move(globals)) {}
    MovieTranslator translator;
    ExternalHandler handler;
    std::string url;
    Afx::CommandBuffer* writer = nullptr;
    // Last, so the view goes first: it refers to the translator and the handler.
    std::unique_ptr<GFxKit::MovieView> view;
};

class MovieHandle {
public:
    bool IsValid() const { return record_ != nullptr; }
    void Reset() { record_.reset(); }

    // Calls an ActionScript function; more than 14 arguments are refused (false, no call).
    bool Invoke(const char* path, const ValueArray& args, Value* result) const;
    bool InvokeNoArgs(const char* path, Value* result) const;
    bool SetVariable(const char* path, const Value& value) const;
    // False (and the value emptied) when the variable is missing.
    bool GetVariable(const char* path, Value* out) const;
    void Advance(float seconds) const;
    // Queues a display of the movie as it stands now, under the sort key.
    void Draw(uint32_t sortKey, int32_t keepViewport) const;
    // Shows the texture in place of the image exported under the name; other exports (sounds,
    // clips) and unknown names change nothing.
    void ReplaceImageTexture(const char* exportName, D3D9::Texture* texture) const;
    // Installs a copy of the table as the movie's translator; null removes the translator.
    void SetTranslation(const TranslationHandle* table) const;
    void AddCallback(const char* name, const MovieCallback& function) const;
    // Removes the movie's callbacks of that name; null removes all of the movie's own.
    void RemoveCallback(const char* name) const;

    MovieRecord* GetRecord() const { return record_.get(); }
    // What the movie received and fired (for tests and the harness).
    const std::vector<GFxKit::CallLogEntry>* GetCallLog() const;

private:
    friend class Manager;
    std::shared_ptr<MovieRecord> record_;
};

}  // namespace Prelk::GFx
