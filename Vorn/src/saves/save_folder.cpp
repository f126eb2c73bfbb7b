/*
 * Gives the save folder under the user's data folder.
 */
#include "saves/save_folder.h"

#include "launch/user_folders.h"

namespace vorn {

std::string default_save_folder() { return user_folder("XDG_DATA_HOME", ".local/share", "vorn/saves"); }

}  // namespace vorn
