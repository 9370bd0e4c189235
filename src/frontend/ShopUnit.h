// One cell of the skin shop: a character's shop picture in a frame, the highlight of the pressed
// cell, the frame colour of the character being played, the badge of an affordable character and
// a corner label telling how the character is got (none for coins, "free" for videos, a chest,
// a crown for the subscription). A closed character's picture takes the closed look.
//
// Setting Selected, Opened or Current redraws the cell.
#pragma once

#include <string>

#include "core/GameTypes.h"
#include "engine/Object.h"
#include "engine/ui/Image.h"

class ShopUnit : public engine::Component {
public:
    int globalIndex = -1;                   // row of the character table; -1 marks an empty cell
    std::string icon;                       // the character's shop picture (art name)
    int shopGroup = 0;                      // page of the cell
    HowToGet howToget = HowToGet::ForCoins; // selects the corner label
    engine::ui::Look _closedMaterial = engine::ui::Look::Silhouette; // look of a closed character's picture
    engine::Ref<engine::ui::Image> _frameImage;
    engine::Color _frameCurrentColor{1.0f, 0.78f, 0.24f, 1}; // frame of the character being played
    engine::Ref<engine::ui::Image> _selectedImage;
    engine::Ref<engine::ui::Image> _icon;
    engine::Ref<engine::GameObject> _klichnik; // the badge; may be absent
    engine::Ref<engine::ui::Image> _labelImage;
    std::string _vipSprite, _freeSprite, _chestSprite; // corner labels (art names)

    bool Selected() const { return _selected; }
    void SetSelected(bool v);
    bool Opened() const { return _opened; }
    void SetOpened(bool v);
    bool Current() const { return _current; }
    void SetCurrent(bool v);

    void UpdateUnit();
    void EnableKlichnik();
    void DisableKlichnik();
    bool klichnikShown() const;

    bool WantsUpdate() const override { return false; }

private:
    bool _selected = false;
    bool _opened = false;
    bool _current = false;
};
