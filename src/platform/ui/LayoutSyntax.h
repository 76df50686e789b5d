// The .form grammar's one reader, shared by the layout loader and zuvi-form-bind (plain C++, no Qt).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zuvi::ui {

// One statement of a layout, in stored order.
struct LayoutStatement {
    enum Kind { Open, Property, Close };
    Kind kind;
    int line; // from 1
    int depth; // of the block opened, or holding the property, or closed; 0 is the form's
    std::string cls; // Open: the class
    std::string name; // Open: the component's name; Property: the property's name
    std::string value; // Property: the value as written, trimmed
};

struct LayoutSyntaxError : std::runtime_error {
    LayoutSyntaxError(int line, const std::string& what)
        : std::runtime_error(what)
        , line(line)
    { }
    int line;
};

// Reads a layout (UTF-8): one form block "Class Name {" holding "Name: value" lines and nested
// blocks, each closed by "}" on its own line; "#" starts a comment line. Checks the structure, that
// component names are unique and that an event property (On + capital) names a handler identifier;
// throws LayoutSyntaxError with the line otherwise. Values are read by their properties.
std::vector<LayoutStatement> ParseLayout(std::string_view text);

// "OnClick", "OnCloseRequest": a property that names a handler.
bool IsEventProperty(std::string_view name);

} // namespace zuvi::ui
