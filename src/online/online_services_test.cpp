// The online services' call log records only while it is switched on.
#include "online/online_services.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Prelk {
namespace {

using ::testing::ElementsAre;

// Log and switch are shared by the whole process, so the test sets the switch and clears the log
// itself instead of relying on how they start.
TEST(OnlineServicesCallLogTest, RecordsOnlyWhileSwitchedOnAndAskingForItSwitchesItOn) {
    Comsys::CommSystem* comm = Comsys::GetCommSystem();
    SetOnlineServicesCallLogEnabled(false);
    comm->Update();
    comm->LateUpdate();
    EXPECT_FALSE(IsOnlineServicesCallLogEnabled());

    std::vector<std::string>& log = OnlineServicesCallLog();  // asking for it starts recording
    log.clear();
    EXPECT_TRUE(IsOnlineServicesCallLogEnabled());
    comm->Update();
    comm->LateUpdate();
    EXPECT_THAT(log, ElementsAre("CommSystem.Update", "CommSystem.LateUpdate"));

    // Switching off keeps the two entries, and the reference taken earlier still shows them.
    SetOnlineServicesCallLogEnabled(false);
    comm->Update();
    EXPECT_EQ(log.size(), 2u);
}

// Notes what it was told; it may leave the notifier while being told.
class Listener final : public Comsys::IOnlineStateListener {
public:
    void OnOnline() override {
        told.push_back("online");
        // Runs inside SetOnline's round of calls, so the removal happens while the notifier is
        // still working through its copy of the list.
        if (leaveWhenTold != nullptr) leaveWhenTold->RemoveListener(other);
    }
    void OnOffline() override { told.push_back("offline"); }
    void OnStateChanged(int32_t) override { told.push_back("changed"); }
    std::vector<std::string> told;
    Comsys::OnlineStateNotifier* leaveWhenTold = nullptr;
    Comsys::IOnlineStateListener* other = nullptr;
};

// Follows one notifier through both changes, with a listener present from the start and one that
// joins when the state is already online.
TEST(OnlineStateNotifierTest, ListenersHearChangesAndALateComerHearsItIsOnline) {
    Comsys::OnlineStateNotifier notifier;
    Listener early;
    Listener late;
    notifier.AddListener(&early);
    notifier.AddListener(&early);
    // A new notifier starts offline, so this equals the stored state and returns early.
    notifier.SetOnline(false);  // no change
    EXPECT_TRUE(early.told.empty());
    notifier.SetOnline(true);
    notifier.SetOnline(true);
    EXPECT_THAT(early.told, ElementsAre("online")) << "one entry, one call per change";
    notifier.AddListener(&late);
    EXPECT_THAT(late.told, ElementsAre("online")) << "added while online: told at once";
    notifier.RemoveListener(&early);
    // Only the late listener is still registered; the early one keeps its single entry.
    notifier.SetOnline(false);
    EXPECT_THAT(early.told, ElementsAre("online"));
    EXPECT_THAT(late.told, ElementsAre("online", "offline"));
}

// The order of adding matters here: listeners are told in that order, so the first removes the
// second before its turn comes. The second is still in the notifier's copy, and only the check
// against the live list keeps it from being told.
TEST(OnlineStateNotifierTest, AListenerRemovedWhileOthersAreToldIsNotToldAfterwards) {
    Comsys::OnlineStateNotifier notifier;
    Listener first;
    Listener second;
    first.leaveWhenTold = &notifier;
    first.other = &second;
    notifier.AddListener(&first);
    notifier.AddListener(&second);
    notifier.SetOnline(true);
    EXPECT_THAT(first.told, ElementsAre("online"));
    EXPECT_TRUE(second.told.empty());
    EXPECT_EQ(notifier.GetListenerCount(), 1u);
}

}  // namespace
}  // namespace Prelk
