// The root scene's shared services as the scenes reach them: the root scene lives above the
// scenes, so it installs this view of itself while it runs. Least form: the dialog services,
// the queue front end, the message-box movies and the button guide.
#pragma once

namespace Prelk::GameEvents {

class MessageBoxUtil;
class MessageBoxQueueWrapper;
class MessageBoxResource;
class NavigationResource;

class IRootServices {
public:
    virtual ~IRootServices() = default;
    // The ordinary dialogs of every scene (input layer -16).
    virtual MessageBoxUtil* GetMessageBox() = 0;
    // Dialogs that stand above everything (input layer 0).
    virtual MessageBoxUtil* GetOverlayMessageBox() = 0;
    virtual MessageBoxQueueWrapper* GetMessageBoxQueueWrapper() = 0;
    virtual MessageBoxResource* GetMessageBoxResource() = 0;
    // The button guide's movie and icons.
    virtual NavigationResource* GetNavigationResource() = 0;
};

// Null while no root scene runs.
void SetRootServices(IRootServices* services);
IRootServices* GetRootServices();

}  // namespace Prelk::GameEvents
