#pragma once
// Where the game keeps what a player saved: $XDG_DATA_HOME/vorn/saves, else
// ~/.local/share/vorn/saves. Settings live apart, under the configuration folder.
#include <string>

namespace vorn {

// The folder's path (not created here); empty when neither variable names an absolute folder,
// in which case nothing can be saved.
std::string default_save_folder();

}  // namespace vorn
