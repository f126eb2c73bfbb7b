// Placeholder translation unit so the game library has content before the level code lands.
namespace vorn {
int game_library_anchor = 0;
}
