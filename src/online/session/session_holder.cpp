#include "online/session/session_holder.h"

namespace Prelk::Ssnsys {
namespace {

struct Sessions {
    SessionHolder holder;
    SessionFinder finder;
    ISessionHolder* override = nullptr;
};

Sessions& sessions() {
    static Sessions instance;
    return instance;
}

}  // namespace

ISessionHolder* GetSessionHolder() {
    Sessions& s = sessions();
    return s.override != nullptr ? s.override : &s.holder;
}

ISessionFinder* GetSessionFinder() {
    return &sessions().finder;
}

void SetSessionHolderOverride(ISessionHolder* holder) {
    sessions().override = holder;
}

}  // namespace Prelk::Ssnsys
