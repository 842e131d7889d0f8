#pragma once

/// A switchable level element (a rotating blade, a piston): configured call lists turn it on and off.
class IMapElement {
public:
    virtual ~IMapElement() = default;
    virtual void StartUse() = 0;
    virtual void StopUse() = 0;
    virtual bool IsUsed() const = 0;
};
