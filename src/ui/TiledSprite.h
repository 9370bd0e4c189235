// Fills the background with copies of a tile around the world origin: `columns` tiles to each
// side horizontally and `rows` up and down. A count left at 0 is worked out from the main
// camera's view the first time the tiles are built (enough tiles to cover half the view from the
// origin) and then kept, so rebuilding after the view changed gives the same grid.
//
// The tiles exist while the component is enabled. The template is a function, so its renderer
// is looked at on a first built copy, which then serves as the first tile.
#pragma once

#include <vector>

#include "engine/Engine.h"
#include "engine/Object.h"

class TiledSprite : public engine::Component {
public:
    int columns = 0;             // tiles on each side of the origin horizontally; 0: from the view
    int rows = 0;                // tiles above and below the origin; 0: from the view
    engine::Prefab tileTemplate; // builds one tile; its root carries a SpriteRenderer
    std::vector<engine::Ref<engine::GameObject>> objects; // the tiles built

    void Redraw();

    void OnEnable() override;
    void OnDisable() override;
    bool WantsUpdate() const override { return false; }

private:
    void DrawNewTiles();
    void DestroyTiles();
};
