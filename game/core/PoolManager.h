#pragma once

#include "engine/core/Ref.h"
#include "game/core/IPoolObject.h"

#include <algorithm>
#include <concepts>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

/// A store of free objects, listed by group key and by concrete type, with a limit on the number of
/// groups. It holds engine objects through weak handles: a free object destroyed by someone else
/// simply drops out of the store instead of being handed out again.
template <class K, class V>
requires std::derived_from<V, IPoolObject<K>>
class PoolManager {
public:
    explicit PoolManager(int maxInstances) : maxInstances_(maxInstances) {}

    /// Limit on the number of groups (see CanPush).
    int MaxInstances() const { return maxInstances_; }
    void SetMaxInstances(int maxInstances) { maxInstances_ = maxInstances; }

    /// Groups that have at least one free object.
    int InstanceCount() const { return CountListed(objects); }
    /// Concrete types that have at least one free object (Clear leaves this index as it is).
    int CacheCount() const { return CountListed(cache); }

    /// Refuses every push, even into a group already held, once MaxInstances - 1 groups are held.
    bool CanPush() const { return InstanceCount() + 1 < maxInstances_; }

    /// Puts `value` back under `groupKey` (OnPush), or has it fail (FailedPush) when the store is
    /// full. Always returns false.
    bool Push(const K& groupKey, V* value) {
        if (!value) return false;
        Sweep();
        if (!CanPush()) {
            value->FailedPush();
            return false;
        }
        value->OnPush();
        objects[groupKey].push_back(Handle(value));
        cache[std::type_index(typeid(*value))].push_back(Handle(value));
        return false;
    }

    /// The first free object of the group that is a T, taken out (Create) in push order; none if the
    /// group has none.
    template <class T>
    requires std::derived_from<T, V> T* Pop(const K& groupKey) {
        Sweep();
        const auto group = objects.find(groupKey);
        if (group == objects.end()) return nullptr;
        std::vector<Handle>& list = group->second;
        for (auto it = list.begin(); it != list.end(); ++it) {
            T* found = dynamic_cast<T*>(Live(*it));
            if (!found) continue;
            list.erase(it);
            if (list.empty()) objects.erase(group);
            RemoveFromCache(found);
            found->Create();
            return found;
        }
        return nullptr;
    }

    /// The first free object of concrete type T that is still listed under its group.
    template <class T>
    requires std::derived_from<T, V> T* Pop() {
        return Pop<T>([](const T&) { return true; });
    }

    /// The first free object of concrete type T, still listed under its group, that `predicate`
    /// accepts.
    template <class T, class Predicate>
    requires std::derived_from<T, V> && std::predicate<Predicate&, const T&> T* Pop(Predicate predicate) {
        Sweep();
        const auto type = cache.find(std::type_index(typeid(T)));
        if (type == cache.end()) return nullptr;
        for (const Handle& handle : type->second) {
            T* candidate = dynamic_cast<T*>(Live(handle));
            if (!candidate || !predicate(std::as_const(*candidate))) continue;
            const auto group = objects.find(candidate->Group());
            if (group == objects.end()) continue;
            std::vector<Handle>& list = group->second;
            const auto entry = std::find_if(list.begin(), list.end(),
                                            [candidate](const Handle& h) { return Live(h) == candidate; });
            if (entry == list.end()) continue;
            list.erase(entry);
            if (list.empty()) objects.erase(group);
            RemoveFromCache(candidate);
            candidate->Create();
            return candidate;
        }
        return nullptr;
    }

    /// Whether the group has a free object.
    bool Contains(const K& groupKey) const {
        const auto group = objects.find(groupKey);
        return group != objects.end() && AnyLive(group->second);
    }

    /// Forgets the free objects by group; the by-type index stays.
    void Clear() { objects.clear(); }

private:
    /// Engine objects are held weakly; anything else by plain pointer, owned elsewhere.
    using Handle = std::conditional_t<std::is_base_of_v<eng::Object, V>, eng::Ref<V>, V*>;

    static V* Live(const Handle& handle) {
        if constexpr (std::is_pointer_v<Handle>)
            return handle;
        else
            return handle.Get();
    }
    static bool AnyLive(const std::vector<Handle>& list) {
        return std::any_of(list.begin(), list.end(), [](const Handle& h) { return Live(h) != nullptr; });
    }
    template <class Map> static int CountListed(const Map& map) {
        return int(
            std::count_if(map.begin(), map.end(), [](const auto& entry) { return AnyLive(entry.second); }));
    }

    /// Drops the entries of destroyed objects, and the lists they leave empty.
    void Sweep() {
        if constexpr (!std::is_pointer_v<Handle>) {
            SweepMap(objects);
            SweepMap(cache);
        }
    }
    template <class Map> static void SweepMap(Map& map) {
        for (auto it = map.begin(); it != map.end();) {
            std::erase_if(it->second, [](const Handle& h) { return Live(h) == nullptr; });
            it = it->second.empty() ? map.erase(it) : std::next(it);
        }
    }

    void RemoveFromCache(V* value) {
        const auto type = cache.find(std::type_index(typeid(*value)));
        if (type == cache.end()) return;
        std::vector<Handle>& list = type->second;
        const auto entry =
            std::find_if(list.begin(), list.end(), [value](const Handle& h) { return Live(h) == value; });
        if (entry != list.end()) list.erase(entry);
        if (list.empty()) cache.erase(type);
    }

    int maxInstances_;
    std::unordered_map<K, std::vector<Handle>> objects;             // free objects by group, in push order
    std::unordered_map<std::type_index, std::vector<Handle>> cache; // the same objects by concrete type
};
