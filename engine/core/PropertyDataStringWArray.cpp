#include "engine/core/PropertyDataStringWArray.h"

namespace tov {

bool CPropertyDataStringWArray::valuesEqual(const core::CArray<core::CStringW>& a,
                                            const core::CArray<core::CStringW>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (uint32_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

} // namespace tov
