#pragma once
// What a fuzzing run shares: the targets by name, and a scratch folder set up as the working
// directory.
#include <string>

#include "targets.h"

namespace fuzz {

// The target of that name, or null.
const Target* find_target(const std::string& name);

// The repository, the real data (when present) and a fresh scratch folder holding the archives
// the seeds name and the default palette, made the working directory. The engine's log lines
// are printed when verbose, and dropped otherwise.
Context open_run(bool verbose);
// Leaves and removes the scratch folder.
void close_run(const Context& context);

// Why a tool refused the current input: printed when verbose, like a log line.
void note_refusal(const std::string& reason);

}  // namespace fuzz
