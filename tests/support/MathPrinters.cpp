/*
 * Lets GoogleTest print vectors readably; it finds these overloads through the vectors' own
 * namespace.
 */
#include "tests/support/MathPrinters.h"

namespace tov {
namespace core {

void PrintTo(const CVector3d& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

void PrintTo(const CVector2d& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}

} // namespace core
} // namespace tov
