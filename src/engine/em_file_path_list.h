// The interface through which the file system walks the prioritised search folders.
#pragma once

#include "engine/em_sync.h"

namespace Prelk::Eva {

// Every reader holds Lock() while it walks the folders with First/Next, and every change of the
// list takes it too; First and Next themselves take no lock. The lock is re-entrant for its owner.
class IEmFilePathList {
public:
    IEmFilePathList() = default;
    IEmFilePathList(const IEmFilePathList&) = delete;
    IEmFilePathList& operator=(const IEmFilePathList&) = delete;
    virtual ~IEmFilePathList() = default;

    // The first folder, or null for an empty list.
    virtual const char* First() = 0;
    // The folder after the one returned last, or null past the end.
    virtual const char* Next() = 0;

    void Lock() { lock_.Enter(); }
    void Unlock() { lock_.Leave(); }

protected:
    EmCriticalSection lock_;
};

}  // namespace Prelk::Eva
