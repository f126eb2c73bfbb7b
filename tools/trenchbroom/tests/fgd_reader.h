#pragma once
// A reader of entity definition files (FGD) as the level editor reads them: classes with their
// properties, base classes and keys. Only what the checks of the editor set-up need is kept.
#include <optional>
#include <string>
#include <vector>

namespace editor {

struct FgdKey {
    std::string name;
    std::string type;                   // integer, float, string, choices, target_source ...
    std::optional<std::string> value;   // the default, as written (quotes removed)
    std::vector<std::string> choices;   // values listed by a choices key
};

struct FgdClass {
    std::string kind;                   // PointClass, SolidClass or BaseClass
    std::string name;
    std::vector<std::string> bases;     // from base(...)
    std::vector<FgdKey> keys;           // declared in the class itself, in order
    int line = 0;
};

struct FgdFile {
    std::vector<FgdClass> classes;

    const FgdClass* find(const std::string& name) const;
    // The class's own key, else the first found in its base classes (depth first, in order).
    const FgdKey* key(const FgdClass& c, const std::string& name) const;
};

// False with "line N: what" in error when the text breaks the format, defines a class twice or
// names a base class that is not defined above.
bool read_fgd(const std::string& text, FgdFile& out, std::string& error);

}  // namespace editor
