// UI resources the root scene shares with every scene: the message-box movies, the numbered
// request front end of the top dialog queue and the button guide.
#pragma once

#include <string>
#include <utility>

#include "engine/dtl_pointers.h"
#include "ui/loaded_resource.h"
#include "ui/message_box_util.h"

namespace Prelk::GameEvents {



// The message-box movies and the localised texts of the current language.
class MessageBoxResource : public Game::LoadedResource {};

// Numbered requests on the top dialog queue; keeps the queue alive while it exists.
class MessageBoxQueueWrapper {
public:
    explicit MessageBoxQueueWrapper(dtl::shared_ptr<MessageBoxQueue> queue)
        : queue_(std::move(queue)) {}
    MessageBoxQueue* GetQueue() const { return queue_.get(); }

private:
    dtl::shared_ptr<MessageBoxQueue> queue_;
};

// The button guide: "ui\\common\\openavi\\openavi.emz" and its icons.
class NavigationResource : public Game::LoadedResource {
public:
    void SetLocalizeFolder(const std::string& folder) { localizeFolder_ = folder; }
    const std::string& GetLocalizeFolder() const { return localizeFolder_; }
    void RequestIcons(const std::string& path) { iconPath_ = path; }
    const std::string& GetIconPath() const { return iconPath_; }
    void Release() { Unload(); }

private:
    std::string localizeFolder_;
    std::string iconPath_;
};

}  // namespace Prelk::GameEvents
