/*
 * Reads and writes PRT1 portal text: a header line, the leaf count, the portal count, then one
 * line per portal holding its point count, two leaf numbers and its points in parentheses.
 * portal_text builds that text and write_portal_file saves it. read_portal_file loads a whole file
 * and hands it to parse_portal_text, which checks it line by line and stops at the first fault
 * with a message naming that line.
 */
#include "portal_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace mapc {
namespace {

// More points than any real opening has; a count past it marks a damaged file.
constexpr long kMaxPortalPoints = 4096;

std::string line_error(size_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// Accepts a line holding a single number from 0 to limit, with trailing blanks or a '\r' allowed;
// an empty line or "12 x" fails.
bool parse_count(const std::string& line, long limit, long& out) {
    char* end = nullptr;
    out = std::strtol(line.c_str(), &end, 10);
    while (end && (*end == ' ' || *end == '\t' || *end == '\r')) ++end;
    return end != line.c_str() && end && *end == '\0' && out >= 0 && out <= limit;
}

// "<points> <leaf> <leaf> (x y z) ..." into p.
bool parse_portal_line(const std::string& line, int leaf_count, LeafPortal& p, std::string& what) {
    const char* at = line.c_str();
    char* end = nullptr;
    const long points = std::strtol(at, &end, 10);
    // Point counts above kMaxPortalPoints get the same message as counts below 3.
    if (end == at || points < 3 || points > kMaxPortalPoints) {
        what = "expected a point count of at least 3";
        return false;
    }
    at = end;
    for (int& leaf : p.leaves) {
        const long v = std::strtol(at, &end, 10);
        // Leaf numbers must be below the leaf count from the header, so a leaf count of 0 rejects
        // every portal line.
        if (end == at || v < 0 || v >= leaf_count) {
            what = "leaf number missing or outside 0.." + std::to_string(leaf_count - 1);
            return false;
        }
        leaf = static_cast<int>(v);
        at = end;
    }
    p.winding.clear();
    // Each point is '(' x y z ')' with blanks allowed around the brackets; strtod itself skips the
    // blanks between coordinates.
    for (long i = 0; i < points; ++i) {
        while (*at == ' ' || *at == '\t') ++at;
        if (*at != '(') {
            what = "expected point " + std::to_string(i + 1) + " of " + std::to_string(points);
            return false;
        }
        ++at;
        Vec3 v;
        for (int k = 0; k < 3; ++k) {
            v[k] = std::strtod(at, &end);
            if (end == at || !std::isfinite(v[k])) {
                what = "bad coordinate in point " + std::to_string(i + 1);
                return false;
            }
            at = end;
        }
        while (*at == ' ' || *at == '\t') ++at;
        if (*at != ')') {
            what = "point " + std::to_string(i + 1) + " is not closed";
            return false;
        }
        ++at;
        p.winding.push_back(v);
    }
    return true;
}

}  // namespace

std::string portal_file_path(const std::string& bsp_path) {
    // Replaces the last three characters, so "a.bsp" gives "a.prt"; a path of three characters or
    // fewer gets ".prt" appended instead.
    return bsp_path.size() > 3 ? bsp_path.substr(0, bsp_path.size() - 3) + "prt" : bsp_path + ".prt";
}

std::string portal_text(const PortalFile& file) {
    std::string out = "PRT1\n" + std::to_string(file.leaf_count) + "\n" + std::to_string(file.portals.size()) + "\n";
    char buffer[128];
    for (const LeafPortal& p : file.portals) {
        out += std::to_string(p.winding.size()) + " " + std::to_string(p.leaves[0]) + " " + std::to_string(p.leaves[1]);
        for (const Vec3& v : p.winding) {
            // Keeps eight significant digits, so 1234.56789 is written as 1234.5679.
            std::snprintf(buffer, sizeof buffer, " (%.8g %.8g %.8g)", v.x, v.y, v.z);
            out += buffer;
        }
        out += '\n';
    }
    return out;
}

bool write_portal_file(const std::string& path, const PortalFile& file, std::string& error) {
    // Truncates any existing file; a failed open and a failed write both leave the stream failed
    // and give the same error.
    std::ofstream out(path, std::ios::binary);
    out << portal_text(file);
    if (!out) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

bool parse_portal_text(const std::string& text, PortalFile& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    size_t number = 1;
    // Also accepts the header with a trailing '\r', as left by CRLF line ends.
    if (!std::getline(in, line) || (line != "PRT1" && line != "PRT1\r")) {
        error = line_error(number, "not a PRT1 portal file");
        return false;
    }
    long leaves = 0, portals = 0;
    ++number;
    // Counts up to 1 << 24 (16777216) are accepted, for leaves and for portals alike.
    if (!std::getline(in, line) || !parse_count(line, 1 << 24, leaves)) {
        error = line_error(number, "expected the number of leaves");
        return false;
    }
    ++number;
    if (!std::getline(in, line) || !parse_count(line, 1 << 24, portals)) {
        error = line_error(number, "expected the number of portals");
        return false;
    }
    // out is overwritten before the portal lines are read, so after a false return it may hold
    // some of the portals.
    out.leaf_count = static_cast<int>(leaves);
    out.portals.clear();
    for (long i = 0; i < portals; ++i) {
        ++number;
        if (!std::getline(in, line)) {
            error = line_error(number, "the file ends after " + std::to_string(i) + " of " + std::to_string(portals) +
                                           " portals");
            return false;
        }
        LeafPortal p;
        std::string what;
        if (!parse_portal_line(line, out.leaf_count, p, what)) {
            error = line_error(number, what);
            return false;
        }
        out.portals.push_back(std::move(p));
    }
    return true;
}

bool read_portal_file(const std::string& path, PortalFile& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (!parse_portal_text(ss.str(), out, error)) {
        // Puts the path in front of the parser's "line N: ..." message.
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace mapc
