#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

#include <array>
#include <cstdint>
#include <string>

/// Shows one outfit property's value.
class OutfitPropertyDisplayer : public eng::Component {
    FLIPFALL_COMPONENT(OutfitPropertyDisplayer, eng::Component)
public:
    virtual std::string PropertyName() const { return {}; }
    virtual void ShowProperty(bool show) { sceneObject().SetActive(show); }
    virtual void SetPropertyValue(float value) { (void)value; }
};

enum class FloatPropertyDrawerMode : int32_t {
    percistent = 0, // the bar's width follows the value
    integer = 1,    // the bar moves in `separationsAmount` steps
};

template <> struct eng::EnumNames<FloatPropertyDrawerMode> {
    static constexpr std::array<std::pair<FloatPropertyDrawerMode, const char*>, 2> entries{{
        {FloatPropertyDrawerMode::percistent, "percistent"},
        {FloatPropertyDrawerMode::integer, "integer"},
    }};
};

/// A bar whose width shows a value from 0 to 1.
class OutfitBarPropertyDisplayer : public OutfitPropertyDisplayer {
    FLIPFALL_COMPONENT(OutfitBarPropertyDisplayer, OutfitPropertyDisplayer)
public:
    std::string propertyName;
    float value = 0.0f;
    int separationsAmount = 5;
    eng::Ref<eng::UIRect> propertyValueRect; // its width shows the value
    eng::Vec3 startSizeDelta;                // the rectangle's full size, canvas units, taken on first use
    FloatPropertyDrawerMode mode = FloatPropertyDrawerMode::percistent;
    bool initialized = false;

    static void Describe(eng::TypeBuilder<OutfitBarPropertyDisplayer>& t);

    std::string PropertyName() const override { return propertyName; }
    void SetPropertyValue(float v) override;
    /// The share of the full width the bar shows for `v`.
    float FillFor(float v) const;
};

/// A value as text with two decimals ("0.50"), with the property's icon.
class OutfitTextPropertyDisplayer : public OutfitPropertyDisplayer {
    FLIPFALL_COMPONENT(OutfitTextPropertyDisplayer, OutfitPropertyDisplayer)
public:
    std::string propertyName;
    eng::Ref<eng::Text> propertyValueText;
    eng::Ref<eng::Image> propertyIcon;

    static void Describe(eng::TypeBuilder<OutfitTextPropertyDisplayer>& t);

    std::string PropertyName() const override { return propertyName; }
    void SetPropertyValue(float v) override;
};
