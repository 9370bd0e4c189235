/*
 * Builds the list of playable characters as plain values: Row derives a character's voice and
 * picture names from its one name, and BuildCharacterTable lists the rows in their fixed order.
 * Each call makes a new vector, so the caller owns its copy.
 */
#include "content/CharacterTable.h"

namespace content {

namespace {
// One name drives three asset names: "Bolt" gives "voice_Bolt", "char_Bolt_shop" and
// "char_Bolt_big". Renaming a row therefore also changes the sound and pictures it asks for, and
// those must be renamed with it.
CharInfo Row(const char* name, CharAbility ability, bool open, HowToGet how, PriceTier tier, engine::Color trail) {
    CharInfo c;
    c.name = name;
    c.ability = ability;
    c.charSound = std::string("voice_") + name;
    c.openedFromStart = open;
    c.howToGet = how;
    c.priceTier = tier;
    c.shopSprite = std::string("char_") + name + "_shop";
    c.bigSprite = std::string("char_") + name + "_big";
    c.trailColor = trail;
    return c;
}
} // namespace

std::vector<CharInfo> BuildCharacterTable() {
    using A = CharAbility;
    using H = HowToGet;
    using P = PriceTier;
    // Lunex and Random are the two rows open from the start, and Random is the one row with an
    // ability. The colours are red, green, blue and alpha from 0 to 1.
    return {
        Row("Lunex", A::None, true, H::ForCoins, P::LowPrice, {0.24f, 0.96f, 1.0f, 1}),
        Row("Bolt", A::None, false, H::ForCoins, P::LowPrice, {1.0f, 0.78f, 0.24f, 1}),
        Row("Pip", A::None, false, H::ForCoins, P::HighPrice, {0.55f, 0.95f, 0.35f, 1}),
        Row("Mochi", A::None, false, H::ForVideo, P::LowPrice, {1.0f, 0.55f, 0.75f, 1}),
        Row("Rex", A::None, false, H::FromChest, P::HighPrice, {0.35f, 0.85f, 0.45f, 1}),
        Row("Nova", A::None, false, H::FromChest, P::HighPrice, {0.75f, 0.55f, 1.0f, 1}),
        Row("Zig", A::None, false, H::ForCoins, P::HighPrice, {1.0f, 0.42f, 0.2f, 1}),
        Row("Royal", A::None, false, H::Subscription, P::HighPrice, {1.0f, 0.9f, 0.5f, 1}),
        Row("Blub", A::None, false, H::ForVideo, P::LowPrice, {0.44f, 0.82f, 1.0f, 1}),
        Row("Cubo", A::None, false, H::ForCoins, P::LowPrice, {0.49f, 1.0f, 0.7f, 1}),
        Row("Flare", A::None, false, H::ForCoins, P::HighPrice, {1.0f, 0.6f, 0.24f, 1}),
        Row("Puff", A::None, false, H::FromChest, P::HighPrice, {0.95f, 0.93f, 1.0f, 1}),
        Row("Tako", A::None, false, H::ForVideo, P::LowPrice, {0.55f, 0.6f, 1.0f, 1}),
        Row("Shroom", A::None, false, H::FromChest, P::HighPrice, {1.0f, 0.32f, 0.32f, 1}),
        Row("Pingo", A::None, false, H::ForCoins, P::LowPrice, {0.7f, 0.85f, 1.0f, 1}),
        Row("Random", A::RandomChar, true, H::ForCoins, P::LowPrice, {1.0f, 1.0f, 1.0f, 1}),
    };
}

} // namespace content
