/*
 * Keeps a float inside a range whose ends stay apart when set one by one, and moves the three
 * numbers to and from properties. Fields equal to a default-built range are left out on saving, so
 * loading must start from such a range to get the same numbers back.
 */
#include "engine/gui/ValueRange.h"

#include "engine/core/MathTypes.h"
#include "engine/core/Properties.h"

namespace tov {
namespace scene {

namespace {

constexpr SValueRange kDefaultRange;

void readFloat(const CProperties* properties, const char* key, float& field) {
    if (properties->hasProperty(key)) {
        field = properties->getFloat(key);
    }
}

void writeFloat(CProperties* properties, const char* key, float field, float standard) {
    if (field != standard) {
        properties->setFloat(key, field);
    }
}

} // namespace

bool SValueRange::setMinValue(float low) {
    // Written as a negation so that a NaN, which compares false with everything, is refused along
    // with low == maxValue.
    if (!(low < maxValue)) {
        return false;
    }
    minValue = low;
    if (value < low) {
        value = low;
    }
    return true;
}

bool SValueRange::setMaxValue(float high) {
    if (!(high > minValue)) {
        return false;
    }
    maxValue = high;
    if (value > high) {
        value = high;
    }
    return true;
}

void SValueRange::setValue(float newValue) {
    value = core::clamp(newValue, minValue, maxValue);
}

float SValueRange::getRelativeValue() const {
    // With 20 .. 70 and a value of 30 this gives 10 / 50 = 0.2.
    const float range = maxValue - minValue;
    return range > 0.0f ? (value - minValue) / range : 0.0f;
}

void SValueRange::serialize(CProperties* properties) const {
    writeFloat(properties, "MinValue", minValue, kDefaultRange.minValue);
    writeFloat(properties, "MaxValue", maxValue, kDefaultRange.maxValue);
    writeFloat(properties, "Value", value, kDefaultRange.value);
}

void SValueRange::deserialize(const CProperties* properties) {
    // Stored past the setters, which would refuse a MinValue of 200 while maxValue is still 100.
    readFloat(properties, "MinValue", minValue);
    readFloat(properties, "MaxValue", maxValue);
    readFloat(properties, "Value", value);
}

} // namespace scene
} // namespace tov
