// A mark and nothing more: the object that carries it is a block of the lower side, found by
// looking for the component.
#pragma once

#include "engine/Object.h"

class DownBlock : public engine::Component {
public:
    bool WantsUpdate() const override { return false; }
};
