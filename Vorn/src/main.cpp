// Vorn entry point.
#include <cstdint>

#include "kel/core/log.h"

// Hybrid-graphics drivers read this to run the process on the discrete GPU.
extern "C" {
__attribute__((visibility("default"))) std::int32_t NvOptimusEnablement = 1;
}

int main() {
    kel::log(kel::LOG_INFO, "Vorn starting");
    kel::log(kel::LOG_INFO, "Vorn has no level code yet; exiting");
    return 0;
}
