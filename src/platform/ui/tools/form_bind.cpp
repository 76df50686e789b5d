// zuvi-form-bind: writes a window's binding (components to fields, handlers to members) from its .form.
//
// Usage: zuvi-form-bind <layout.form> <output header>
//
// The header defines zuvi::forms::LoadLayout(TFormN* form), which loads the layout with every
// component bound to the form class's field of the same name and every event handler to the
// member of the same name. Each line it writes for a component or handler is marked with #line as
// the .form line that names it, and checks the field's type and the handler's signature at
// compile time, so a layout and a class that disagree fail the build naming the .form file and line.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Where the layout's class names live in C++. Classes not listed are the program's own (the form
// classes, classes declared beside a form) and are named as written, in the global namespace.
struct ClassInfo {
    const char* type;
    const char* header;
};
const std::map<std::string, ClassInfo> kClasses = {
    {"TLabel", {"zuvi::ui::TLabel", "platform/ui/StdCtrls.h"}},
    {"TEdit", {"zuvi::ui::TEdit", "platform/ui/StdCtrls.h"}},
    {"TMaskEdit", {"zuvi::ui::TMaskEdit", "platform/ui/StdCtrls.h"}},
    {"TComboBox", {"zuvi::ui::TComboBox", "platform/ui/StdCtrls.h"}},
    {"TCheckBox", {"zuvi::ui::TCheckBox", "platform/ui/StdCtrls.h"}},
    {"TRadioButton", {"zuvi::ui::TRadioButton", "platform/ui/StdCtrls.h"}},
    {"TPanel", {"zuvi::ui::TPanel", "platform/ui/StdCtrls.h"}},
    {"TImage", {"zuvi::ui::TImage", "platform/ui/StdCtrls.h"}},
    {"TListBox", {"zuvi::ui::TListBox", "platform/ui/StdCtrls.h"}},
    {"TMemo", {"zuvi::ui::TMemo", "platform/ui/StdCtrls.h"}},
    {"TValueListEditor", {"zuvi::ui::TValueListEditor", "platform/ui/StdCtrls.h"}},
    {"TTrackBar", {"zuvi::ui::TTrackBar", "platform/ui/StdCtrls.h"}},
    {"TProgressBar", {"zuvi::ui::TProgressBar", "platform/ui/StdCtrls.h"}},
    {"TMenuItem", {"zuvi::ui::TMenuItem", "platform/ui/Components.h"}},
    {"TPopupMenu", {"zuvi::ui::TPopupMenu", "platform/ui/Components.h"}},
    {"TTimer", {"zuvi::ui::TTimer", "platform/ui/Components.h"}},
    {"TImageList", {"zuvi::ui::TImageList", "platform/ui/Components.h"}},
    {"TTrayIcon", {"zuvi::ui::TTrayIcon", "platform/ui/Components.h"}},
    {"TssSkinForm", {"zuvi::skin::TssSkinForm", "skin/SSForm.h"}},
    {"TssSkinButton", {"zuvi::skin::TssSkinButton", "skin/SSButton.h"}},
    {"TssLinkButton", {"zuvi::skin::TssLinkButton", "skin/SSButton.h"}},
    {"TssSkinNumber", {"zuvi::skin::TssSkinNumber", "skin/SSNumber.h"}},
    {"TssSkinTrackBar", {"zuvi::skin::TssSkinTrackBar", "skin/SSTrackBar.h"}},
    {"TLabel1", {"zuvi::skin::TLabel1", "skin/Label1.h"}},
};

// The event type of each event property; a property not listed is checked when the layout loads.
const std::map<std::string, const char*> kEvents = {
    {"OnClick", "TNotifyEvent"},
    {"OnDblClick", "TNotifyEvent"},
    {"OnMouseEnter", "TNotifyEvent"},
    {"OnMouseLeave", "TNotifyEvent"},
    {"OnMouseExit", "TNotifyEvent"},
    {"OnResize", "TNotifyEvent"},
    {"OnEnter", "TNotifyEvent"},
    {"OnExit", "TNotifyEvent"},
    {"OnCreate", "TNotifyEvent"},
    {"OnShow", "TNotifyEvent"},
    {"OnHide", "TNotifyEvent"},
    {"OnDestroy", "TNotifyEvent"},
    {"OnChange", "TNotifyEvent"},
    {"OnSelect", "TNotifyEvent"},
    {"OnPopup", "TNotifyEvent"},
    {"OnTimer", "TNotifyEvent"},
    {"OnMouseDown", "TMouseEvent"},
    {"OnMouseUp", "TMouseEvent"},
    {"OnMouseMove", "TMouseMoveEvent"},
    {"OnKeyDown", "TKeyEvent"},
    {"OnKeyUp", "TKeyEvent"},
    {"OnKeyPress", "TKeyPressEvent"},
    {"OnClose", "TCloseEvent"},
    {"OnCloseQuery", "TCloseQueryEvent"},
    {"OnSelectCell", "TSelectCellEvent"},
};

struct Component {
    std::string cls;
    std::string name;
    int line;
};
struct Handler {
    std::string event;
    std::string name;
    int line;
};

std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// A C string literal of s (quotes and backslashes escaped).
std::string quoted(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

[[noreturn]] void fail(const std::string& file, int line, const std::string& what)
{
    std::fprintf(stderr, "%s:%d: error: %s\n", file.c_str(), line, what.c_str());
    std::exit(1);
}

std::string baseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zuvi-form-bind <layout.form> <output header>\n");
        return 2;
    }
    const std::string formPath = argv[1];
    std::ifstream in(formPath);
    if (!in) {
        std::fprintf(stderr, "zuvi-form-bind: cannot read %s\n", formPath.c_str());
        return 1;
    }

    static const std::regex openRe(R"(^([A-Za-z_]\w*)\s+([A-Za-z_]\w*)\s*\{$)");
    static const std::regex propRe(R"(^([A-Za-z_][\w.]*)\s*:\s*(.*)$)");
    static const std::regex identRe(R"(^[A-Za-z_]\w*$)");

    std::string formClass;
    int formLine = 0;
    std::vector<Component> components;
    std::vector<Handler> handlers;
    std::set<std::string> names;
    int depth = 0;
    std::string text;
    for (int lineNo = 1; std::getline(in, text); ++lineNo) {
        const std::string line = trim(text);
        std::smatch m;
        if (line.empty() || line[0] == '#')
            continue;
        if (line == "}") {
            if (depth == 0)
                fail(formPath, lineNo, "unmatched }");
            --depth;
        } else if (std::regex_match(line, m, openRe)) {
            if (depth == 0) {
                if (!formClass.empty())
                    fail(formPath, lineNo, "a layout holds one form");
                formClass = m[1];
                formLine = lineNo;
            } else {
                if (!names.insert(m[2]).second)
                    fail(formPath, lineNo, "duplicate component name " + m[2].str());
                components.push_back({m[1], m[2], lineNo});
            }
            ++depth;
        } else if (std::regex_match(line, m, propRe)) {
            if (depth == 0)
                fail(formPath, lineNo, "property outside a component");
            const std::string prop = m[1], value = trim(m[2]);
            if (prop.size() > 2 && prop.compare(0, 2, "On") == 0 && std::isupper(static_cast<unsigned char>(prop[2]))) {
                if (!std::regex_match(value, identRe))
                    fail(formPath, lineNo, "bad handler name " + value);
                handlers.push_back({prop, value, lineNo});
            }
        } else {
            fail(formPath, lineNo, "syntax error: " + line);
        }
    }
    if (depth != 0)
        fail(formPath, formLine, "missing }");
    if (formClass.empty())
        fail(formPath, 1, "no form in layout");

    std::set<std::string> headers = {"platform/ui/Layout.h"};
    for (const Component& c : components)
        if (auto it = kClasses.find(c.cls); it != kClasses.end())
            headers.insert(it->second.header);

    const std::string file = baseName(formPath);
    std::ostringstream out;
    out << "// Generated by zuvi-form-bind from " << file << ": " << formClass
        << "'s components and handlers bound for its layout. Do not edit.\n"
        << "#pragma once\n\n";
    for (const std::string& h : headers)
        out << "#include \"" << h << "\"\n";
    out << "\n#include <type_traits>\n\nnamespace zuvi::forms {\n\n"
        << "// Builds the form from " << file << ".\n"
        << "inline void LoadLayout(" << formClass << "* form)\n{\n"
        << "    zuvi::ui::FormBinding b;\n";
    for (const Component& c : components) {
        const auto it = kClasses.find(c.cls);
        const std::string type = it != kClasses.end() ? it->second.type : c.cls;
        out << "#line " << c.line << " " << quoted(formPath) << "\n"
            << "    static_assert(std::is_same_v<decltype(form->" << c.name << "), " << type << "*>, "
            << quoted(formClass + "::" + c.name + " is not a " + c.cls + "*") << "); b.field(" << quoted(c.name)
            << ", form->" << c.name << ");\n";
    }
    std::set<std::string> bound;
    for (const Handler& h : handlers) {
        out << "#line " << h.line << " " << quoted(formPath) << "\n";
        if (auto it = kEvents.find(h.event); it != kEvents.end())
            out << "    static_assert(zuvi::ui::HandlerFits<zuvi::ui::" << it->second << ">(&" << formClass
                << "::" << h.name << "), " << quoted(formClass + "::" + h.name + " does not fit " + h.event) << ");";
        // A handler named by several events is bound once (each event's signature checked above).
        if (bound.insert(h.name).second)
            out << " b.handler(" << quoted(h.name) << ", form, &" << formClass << "::" << h.name << ");";
        out << "\n";
    }
    const std::string outPath = argv[2];
    const std::string sofar = out.str();
    out << "#line " << std::count(sofar.begin(), sofar.end(), '\n') + 2 << " " << quoted(outPath) << "\n"
        << "    zuvi::ui::LoadFormLayout(form, " << quoted(file) << ", b);\n"
        << "}\n\n} // namespace zuvi::forms\n";

    // Rewritten only when changed, so a touched .form with the same binding recompiles nothing.
    {
        std::ifstream old(outPath);
        std::stringstream was;
        was << old.rdbuf();
        if (old && was.str() == out.str())
            return 0;
    }
    std::ofstream o(outPath, std::ios::trunc);
    o << out.str();
    if (!o.flush()) {
        std::fprintf(stderr, "zuvi-form-bind: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
