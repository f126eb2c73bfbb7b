#include <gtest/gtest.h>

#include "levels/game_components.h"

namespace {

TEST(PlayerDamage, ArmourTakesFourFifthsAndHealthTheRest) {
    struct Case { int armor, health, damage, want_armor, want_health; };
    const Case cases[] = {
        {100, 40, 10, 92, 38},  // armour 8, health 2
        {0, 40, 10, 0, 28},     // no armour: 10 + 2
        {30, 40, 15, 18, 37},   // 12 armour, 3 health
        {0, 40, 15, 0, 22},     // 15 + 3
        {5, 40, 15, 0, 37},     // armour cannot go below 0; health loses only its fifth
        {0, 10, 50, 0, 0},      // health never below 0
        {0, 40, 1, 0, 39},      // a fifth of 1 truncates to 0
    };
    for (const Case& c : cases) {
        vorn::Player p;
        p.armor = c.armor;
        p.health = c.health;
        p.take_damage(c.damage);
        EXPECT_EQ(p.armor, c.want_armor) << c.armor << "/" << c.health << " hit " << c.damage;
        EXPECT_EQ(p.health, c.want_health) << c.armor << "/" << c.health << " hit " << c.damage;
    }
}

}  // namespace
