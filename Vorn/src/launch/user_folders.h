#pragma once
// The folders of a player's own files, by the XDG base-directory rules.
#include <string>

namespace vorn {

// `<$variable>/<name>` when the variable names an absolute folder, else
// `<$HOME>/<home_fallback>/<name>`; empty when neither is an absolute folder.
std::string user_folder(const char* variable, const char* home_fallback, const std::string& name);

}  // namespace vorn
