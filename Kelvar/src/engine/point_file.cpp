/*
 * Reads a text file of "x y z" lines into points in file order, stopping at the first line that is
 * not exactly three numbers.
 */
#include "kel/engine/point_file.h"

#include <fstream>
#include <sstream>

#include "kel/core/log.h"

namespace kel {

std::vector<glm::vec3> read_point_file(const std::string& path) {
    std::vector<glm::vec3> points;
    // A file that cannot be opened gives an empty list with no warning.
    std::ifstream in(path);
    std::size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Lines holding only spaces, tabs or carriage returns are skipped but still counted.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::istringstream fields(line);
        glm::vec3 point;
        std::string rest;
        if (!(fields >> point.x >> point.y >> point.z) || (fields >> rest)) {
            log_format(LOG_WARNING, "%s: line %zu is not a point; the leak is drawn up to it", path.c_str(), number);
            break;
        }
        points.push_back(point);
    }
    return points;
}

}  // namespace kel
