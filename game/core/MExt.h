#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Random.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

/// A weighted random pick and a text dump of an object's described fields.
struct MExt {
    static constexpr int kRandomIndexesCacheSize = 10000;
    /// Item indexes, each repeated as often as its weight; refilled by every weighted pick.
    static std::array<int, kRandomIndexesCacheSize> randomIndexesCache;

    /// One of `items`, item i with probability chances[i] / (sum of the positive chances). Weights of
    /// 0 or less never pick their item. With no positive weight it gives a default T (none).
    template <class T>
    static T GetWithChance(std::span<const T> items, std::span<const int> chances, eng::Random& random) {
        const int index = PickWeightedIndex(chances.first(std::min(items.size(), chances.size())), random);
        return index < 0 ? T{} : items[size_t(index)];
    }
    template <class T>
    static T GetWithChance(const std::vector<T>& items, std::span<const int> chances, eng::Random& random) {
        return GetWithChance(std::span<const T>(items), chances, random);
    }

    /// "Type: " + T's name, then one line "name: value" per described field in declaration order, or
    /// " = NULL" after the name when there is no object.
    template <class T> static std::string DumpPropsFields(const T* obj) {
        if constexpr (requires { T::StaticType(); }) {
            return eng::DumpFields(T::StaticType(), obj);
        } else {
            static_assert(eng::DescribedStruct<T>, "DumpPropsFields needs a component or a described struct");
            std::string out = "Type: " + ShortTypeName(typeid(T));
            if (!obj) return out + " = NULL";
            for (const eng::FieldInfo& f : eng::StructFields<T>())
                out += "\n" + f.name + ": " + f.text(obj);
            return out;
        }
    }

    /// Fills `randomIndexesCache` from `chances` and draws one entry of it; -1 when it stays empty.
    static int PickWeightedIndex(std::span<const int> chances, eng::Random& random);
    /// The unqualified name of a type ("LevelData" for `Tavrin::Data::LevelData`).
    static std::string ShortTypeName(const std::type_info& type);
};
