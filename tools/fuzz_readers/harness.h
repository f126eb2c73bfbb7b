#pragma once
// What every run of the readers shares, the mutation harness and the coverage-guided entry
// alike: the targets by name, and a scratch folder set up as the working directory.
#include <string>

#include "targets.h"

namespace fuzz {

// The target of that name, or null.
const Target* find_target(const std::string& name);

// The repository, the real data (when present) and a fresh scratch folder holding the archives
// the seeds name and the default palette, made the working directory. The engine's log lines
// are kept for the failure report (and printed when verbose).
Context open_run(bool verbose);
// Leaves and removes the scratch folder.
void close_run(const Context& context);

}  // namespace fuzz
