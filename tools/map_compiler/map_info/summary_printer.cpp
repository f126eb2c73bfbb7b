/*
 * Turns a MapSummary into text, one section after another in a fixed order: path and layout,
 * lumps, archives and textures, lightmaps, brush models, entities and the default palette. Each
 * helper only reads the summary and writes to the stream it is given.
 */
#include "summary_printer.h"

#include <cstdio>
#include <string>

#include "kel/resources/wad_resource.h"

namespace bspinfo {
namespace {

std::string format_vec3(const glm::vec3& v) {
    char text[96];
    // %g drops trailing zeros, printing (1, 0.5, 64) rather than fixed decimals.
    std::snprintf(text, sizeof(text), "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
    return text;
}

void print_lumps(std::ostream& out, const MapSummary& s) {
    out << "lumps:\n";
    for (const LumpCount& lump : s.lumps) {
        char line[128];
        const std::string label = lump.name + ":";
        if (lump.count) {
            // The label is padded to 15 columns and the count right-aligned in 8, so the counts
            // line up. A line longer than the 128-byte buffer is cut short by snprintf.
            std::snprintf(line, sizeof(line), "  %-15s %8llu%s%s\n", label.c_str(),
                          static_cast<unsigned long long>(*lump.count), lump.in_bytes ? " bytes" : "",
                          lump.read_by_engine ? "" : " (not read by the engine)");
        } else {
            // A lump that could not be measured shows "?" in the count column.
            std::snprintf(line, sizeof(line), "  %-15s %8s\n", label.c_str(), "?");
        }
        out << line;
    }
}

void print_textures(std::ostream& out, const MapSummary& s) {
    out << "texture archives: " << s.archives.size() << "\n";
    for (const ArchiveInfo& archive : s.archives) {
        out << "  " << archive.path << ": ";
        if (archive.file_exists)
            out << archive.texture_count << " textures\n";
        else
            out << "file not found\n";
    }

    std::size_t found = 0, missing = 0, absent = 0;
    for (const TextureInfo& t : s.textures) {
        // Each comparison adds 1 when true and 0 otherwise.
        found += t.status == TextureStatus::Found;
        missing += t.status == TextureStatus::Missing;
        absent += t.status == TextureStatus::Absent;
    }
    out << "textures: " << found << " found, " << missing << " missing";
    if (absent) out << ", " << absent << " absent from the map";
    out << "\n";
    for (const TextureInfo& t : s.textures) {
        out << "  " << t.index << " ";
        // An absent slot has no header, so neither a name nor a size is printed.
        if (t.status == TextureStatus::Absent) {
            out << "(no header in the map): absent\n";
            continue;
        }
        out << t.name << " " << t.header_width << " x " << t.header_height << ": ";
        if (t.status == TextureStatus::Missing) {
            out << "missing\n";
            continue;
        }
        out << "found in " << t.archive;
        // The map's texture coordinates assume the header's size; other pixels would be stretched.
        if (t.archive_width != t.header_width || t.archive_height != t.header_height)
            out << " (the archive's is " << t.archive_width << " x " << t.archive_height << ")";
        out << "\n";
    }
}

void print_lightmaps(std::ostream& out, const MapSummary& s) {
    const LightmapInfo& l = s.lightmaps;
    out << "lightmap images: " << l.images << ", " << l.texels << " texels";
    // The largest size is shown only when there is at least one image.
    if (l.images) out << ", largest " << l.largest_width << " x " << l.largest_height;
    out << "\n";
}

void print_brush_models(std::ostream& out, const MapSummary& s) {
    out << "brush models: " << s.brush_models.size() << "\n";
    for (const BrushModelInfo& m : s.brush_models) {
        // Models are labelled "*" followed by their index.
        out << "  *" << m.index << " centre " << format_vec3(m.centre) << " size " << format_vec3(m.size) << ", "
            << m.triangles << " triangles, used by ";
        if (m.used_by.empty()) out << "no entity";
        for (std::size_t i = 0; i < m.used_by.size(); ++i)
            out << (i ? ", " : "") << (m.used_by[i].empty() ? "(no classname)" : m.used_by[i]);
        out << "\n";
    }
}

void print_entities(std::ostream& out, const MapSummary& s) {
    out << "entities: " << s.entity_count << "\n";
    // std::map iterates its keys in sorted order, so classes print alphabetically by byte
    // comparison.
    for (const auto& [classname, count] : s.entity_classes)
        out << "  " << (classname.empty() ? "(no classname)" : classname) << ": " << count << "\n";
}

}  // namespace

void print_summary(std::ostream& out, const MapSummary& s) {
    out << "map: " << s.path << "\n";
    out << "layout: " << s.layout << "\n";
    print_lumps(out, s);
    print_textures(out, s);
    print_lightmaps(out, s);
    print_brush_models(out, s);
    print_entities(out, s);
    const char* palette = kel::WadResource::kDefaultPalettePath;
    if (s.default_palette_found)
        out << "default palette: " << palette << "\n";
    else
        out << "default palette: black (no " << palette << " below the working directory)\n";
}

}  // namespace bspinfo
