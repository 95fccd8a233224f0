// The online services' call log records only while it is switched on.
#include "online/online_services.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Prelk {
namespace {

using ::testing::ElementsAre;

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

    SetOnlineServicesCallLogEnabled(false);
    comm->Update();
    EXPECT_EQ(log.size(), 2u);
}

}  // namespace
}  // namespace Prelk
