/*
 * Empty definitions of generate_level and generate_config that write nothing.
 */
#include "generators.h"
namespace art {
void generate_level(Output&) {}
void generate_config(Output&) {}
}
