// The dialog service.
#include "ui/message_box_util.h"

#include "input/pad_system.h"
#include "input/pad_types.h"
#include "ui/message_box_window.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents {

namespace {
// Shared by every service: handles are unique across the root services and any scene's own.
int32_t handleCounter = 0;
}  // namespace

int32_t MessageBoxUtil::GetLastHandle() {
    return handleCounter;
}

// Numbering starts at 1 again. A window that outlives the reset keeps its old number, so a handle
// given out later can match it too.
void MessageBoxUtil::ResetHandleCounter() {
    handleCounter = 0;
}

MessageBoxUtil::MessageBoxUtil(MessageBoxResource* resource, int32_t inputLayer, int32_t depth)
    : resource_(resource), depth_(depth), inputLayer_(inputLayer) {}

MessageBoxUtil::~MessageBoxUtil() = default;

// Starts from defaults so that nothing of an unshown request leaks into the new one: CreateWindow
// prefers a non-empty text, and one left by OpenText would win over the new text id. A dialog
// still pending here is given up, and its handle then yields -1.
int32_t MessageBoxUtil::BeginRequest(uint32_t flags, int32_t cursor, int32_t player) {
    ClearRequest();
    request_.state = MessageBoxState::OpenRequested;
    request_.flags = flags;
    request_.cursor = cursor;
    request_.player = player;
    request_.handle = ++handleCounter;
    return request_.handle;
}

void MessageBoxUtil::FinishRequest(int32_t takeInput, int16_t x, int16_t y) {
    request_.x = x;
    request_.y = y;
    request_.takeInput = takeInput;
    // Taking the layer before the window exists covers the wait until CreateWindow, which can last
    // many frames while an older box closes.
    if (takeInput != 0) TakeInput();
}

int32_t MessageBoxUtil::Open(uint32_t flags, const std::string& textId, int32_t cursor,
                             int32_t player, int32_t takeInput, const MessageBoxTag* tags,
                             int16_t x, int16_t y) {
    const int32_t handle = BeginRequest(flags, cursor, player);
    request_.textId = textId;
    if (tags != nullptr) {
        // The count is tested before the pair is read, so a full list of four needs no null entry
        // behind it. A null replacement is stored as an empty string, because a std::u16string
        // cannot be built from a null pointer.
        for (int32_t i = 0; i < kMaxMessageBoxTags && tags[i].tag != nullptr; ++i) {
            request_.tagStrings.emplace_back(tags[i].tag);
            request_.tagStrings.emplace_back(tags[i].replacement != nullptr ? tags[i].replacement
                                                                            : u"");
        }
    }
    FinishRequest(takeInput, x, y);
    return handle;
}

int32_t MessageBoxUtil::OpenParam(const MessageBoxParam& param) {
    return Open(param.flags, param.textId != nullptr ? param.textId : "", param.cursor,
                param.player, param.takeInput, param.tags, param.x, param.y);
}

int32_t MessageBoxUtil::OpenText(uint32_t flags, const std::u16string& text, int32_t cursor,
                                 int32_t player, int32_t takeInput, int16_t x, int16_t y) {
    const int32_t handle = BeginRequest(flags, cursor, player);
    request_.text = text;
    FinishRequest(takeInput, x, y);
    return handle;
}

void MessageBoxUtil::Close(int32_t handle) {
    if (handle == 0) return;
    // Matches a dialog whose window is not made yet, since CreateWindow sets the request's handle
    // back to 0. The Idle test is for a pending dialog ended by CloseCurrent: its handle stays in
    // the request, and closing it again must not start another round.
    if (request_.state != MessageBoxState::Idle && handle == request_.handle) {
        // The request is dropped unseen; a window still on screen closes with it.
        ClearRequest();
        request_.state = MessageBoxState::CloseRequested;
        return;
    }
    // Here the handle names the window itself. Once its closing is under way, a second Close
    // leaves the state alone and Hide is not requested again.
    if (window_ && window_->GetHandle() == handle &&
        request_.state != MessageBoxState::CloseRequested &&
        request_.state != MessageBoxState::Closing)
        request_.state = MessageBoxState::CloseRequested;
}

// Leaves the other fields of a pending request in place; the state alone keeps it from being
// shown, as CloseRequested leads through Closing to Idle without passing CreateWindow.
void MessageBoxUtil::CloseCurrent() {
    request_.state = MessageBoxState::CloseRequested;
}

void MessageBoxUtil::SetActiveLayer(uint32_t layer) const {
    if (Pad::ISystem* pads = Game::GetPadQuerySource().GetPadSystem()) pads->SetInputLayer(layer);
}

void MessageBoxUtil::TakeInput() {
    SetActiveLayer(static_cast<uint32_t>(inputLayer_));
}

// Sets the layer a second time because another service may have changed it since the request was
// made.
void MessageBoxUtil::CreateWindow() {
    if (request_.takeInput != 0)
        TakeInput();
    else
        SetActiveLayer(Pad::kInputLayerFree);
    // The old window goes when the new one takes its place.
    window_ = dtl::make_shared<MessageBoxWindow>(request_.handle);
    if (!request_.text.empty()) {
        window_->CreateText(resource_, request_.flags, request_.text, request_.cursor,
                            request_.player);
    } else {
        std::vector<MessageBoxTag> tags;
        // These pairs point into the request's own strings, so ClearRequest has to wait until
        // Create has returned.
        for (size_t i = 0; i + 1 < request_.tagStrings.size(); i += 2)
            tags.push_back({request_.tagStrings[i].c_str(), request_.tagStrings[i + 1].c_str()});
        tags.push_back({});
        window_->Create(resource_, request_.flags, request_.textId, request_.cursor,
                        request_.player, tags.size() > 1 ? tags.data() : nullptr);
    }
    window_->SetPosition(request_.x, request_.y);
    // Clearing also sets the state to Idle, so Shown must be set after it. The handle lives on in
    // the window.
    ClearRequest();
    request_.state = MessageBoxState::Shown;
}

// Makes at most one state change per call. A window that finishes by itself is seen as inactive in
// one Update (Shown to Closing) and dropped in the next (Closing to Idle), which gives callers
// time to read the result.
void MessageBoxUtil::Update() {
    bool created = false;
    switch (request_.state) {
        case MessageBoxState::OpenRequested:
            // The request stays stored through Replacing while the old window closes; an inactive
            // leftover window is replaced right away.
            if (window_ && window_->IsActive()) {
                window_->Hide();
                request_.state = MessageBoxState::Replacing;
            } else {
                CreateWindow();
                created = true;
            }
            break;
        case MessageBoxState::Shown:
            if (!window_ || !window_->IsActive()) request_.state = MessageBoxState::Closing;
            break;
        case MessageBoxState::CloseRequested:
            if (window_) window_->Hide();
            request_.state = MessageBoxState::Closing;
            break;
        case MessageBoxState::Closing:
            if (!window_ || !window_->IsActive()) {
                SetActiveLayer(Pad::kInputLayerFree);
                window_.reset();
                request_.state = MessageBoxState::Idle;
            }
            break;
        case MessageBoxState::Replacing:
            if (!window_ || !window_->IsActive()) {
                request_.state = MessageBoxState::OpenRequested;
                CreateWindow();
                created = true;
            }
            break;
        case MessageBoxState::Idle:
            break;
    }
    // A window is not updated in the frame that made it.
    if (!created && window_) window_->Update(inputLayer_);
}

void MessageBoxUtil::Render() {
    if (window_ && window_->IsActive()) window_->Draw(depth_);
}

// The state is Idle at once, so the next Open gets its window at the first Update instead of
// waiting in Replacing.
void MessageBoxUtil::Reset() {
    window_.reset();
    ClearRequest();
}

int32_t MessageBoxUtil::GetResult(int32_t handle) const {
    return window_ && window_->GetHandle() == handle ? window_->GetResult() : -1;
}

int32_t MessageBoxUtil::GetDecision(int32_t handle) const {
    return window_ && window_->GetHandle() == handle ? window_->GetDecision() : -1;
}

int32_t MessageBoxUtil::GetCurrentHandle() const {
    return window_ ? window_->GetHandle() : 0;
}

bool MessageBoxUtil::IsActive(int32_t handle) const {
    return window_ && (handle == 0 || handle == window_->GetHandle()) && window_->IsActive();
}

bool MessageBoxUtil::IsWaitingInput(int32_t handle) const {
    return window_ && (handle == 0 || handle == window_->GetHandle()) &&
           window_->IsWaitingInput();
}

// Tests the NoMenu bit alone, so a NoWindow dialog counts as having a menu.
bool MessageBoxUtil::HasMenuWindow() const {
    return window_ && (window_->GetFlags() & MessageBoxFlags::NoMenu) == 0;
}

// The static empty string gives the returned reference something lasting to refer to when no
// window is active.
const std::string& MessageBoxUtil::GetShownTextId() const {
    static const std::string none;
    return window_ && window_->IsActive() ? window_->GetTextId() : none;
}

}  // namespace Prelk::GameEvents
