// Closes a node by itself: whenever the node is shown its countdown ring fills up and empties
// over 5 s, and when it is empty the node is switched off. Showing it again restarts the full
// countdown. Without a ring nothing closes.
#pragma once

#include "engine/Object.h"
#include "engine/ui/Image.h"

class NodeAutoCloser : public engine::Component {
public:
    engine::Ref<engine::ui::Image> closer; // the countdown ring (a filled image)

    void OnEnable() override;
    bool WantsUpdate() const override { return false; }
};
