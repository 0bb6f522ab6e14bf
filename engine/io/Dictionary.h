#pragma once

#include "engine/core/ReferenceCounted.h"

namespace tov {

// The texts the player reads, looked up by key. Reference counted (count 1 when made); the engine
// services own the process's one dictionary.
class CDictionary : public IReferenceCounted {
public:
    // An empty dictionary.
    CDictionary() = default;

protected:
    ~CDictionary() override = default;
};

} // namespace tov
