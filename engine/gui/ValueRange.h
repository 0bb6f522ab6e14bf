#pragma once

namespace tov {

class CProperties;

namespace scene {

// The float value of a slider or a progress bar with its range. The setters keep the value
// inside the range and the range's ends apart; loading stores what the file holds.
struct SValueRange {
    float minValue = 0.0f;
    float maxValue = 100.0f;
    float value = 50.0f;

    // MinValue = low when it lies below MaxValue, raising the value to it when needed; false,
    // changing nothing, otherwise.
    bool setMinValue(float low);
    // MaxValue = high when it lies above MinValue, lowering the value to it when needed; false,
    // changing nothing, otherwise.
    bool setMaxValue(float high);
    // The value held inside MinValue .. MaxValue.
    void setValue(float newValue);
    // Where the value lies in the range, 0 at MinValue and 1 at MaxValue (outside for a loaded
    // value out of range); 0 for an empty or inverted range.
    float getRelativeValue() const;

    // Adds "MinValue", "MaxValue" and "Value" where they differ from 0, 100 and 50.
    void serialize(CProperties* properties) const;
    // Reads each of the three keys present as it is (0 for a value of another kind).
    void deserialize(const CProperties* properties);
};

} // namespace scene
} // namespace tov
