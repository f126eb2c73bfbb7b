#pragma once
// One entry point per family of assets.
#include "output.h"

namespace art {

void generate_ui(Output& out);          // menus, buttons, digits, logo, credits, banners
void generate_font(Output& out);        // one picture per character of the in-game text
void generate_hud(Output& out);         // hotbar, crosshair, health and armour icons
void generate_items(Output& out);       // the nine pickup sprites
void generate_sprites(Output& out);     // chaser sheet, muzzle flash, bullet, test picture
void generate_model_textures(Output& out);  // guns, turret, doors
void generate_meshes(Output& out);      // OBJ models of the turret, guns and doors
bool generate_sounds(Output& out);      // WAV synthesis, MP3 through lame
void generate_wad(Output& out);         // assets/maps/start.wad
void generate_level(Output& out);       // assets/maps/start.map, yard.map and depot.map
void generate_yard_level(Output& out);  // assets/maps/yard.map (second level)
void generate_depot_level(Output& out); // assets/maps/depot.map (third level)
void generate_config(Output& out);      // assets/Game.ini
void generate_editor_icon(Output& out); // Icon.png of the level editor's game configuration

}  // namespace art
