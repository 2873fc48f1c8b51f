#pragma once

#include <utility>

// A family's setter: the value is written and the property's own signal emitted only when it really differs.
// True when it changed.
template<typename Owner, typename T, typename U>
bool setFamilyValue(Owner *owner, T &field, U &&value, void (Owner::*changed)())
{
    if (field == value)
        return false;
    field = std::forward<U>(value);
    Q_EMIT (owner->*changed)();
    return true;
}
