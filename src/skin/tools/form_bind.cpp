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
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/LayoutClasses.h"
#include "platform/ui/LayoutSyntax.h"
#include "skin/SkinLayoutClasses.h"

namespace {

// The layout classes and events the program registers (platform/ui/LayoutClasses.h,
// skin/SkinLayoutClasses.h). Classes not listed are the program's own (the form classes, classes
// declared beside a form) and are named as written, in the global namespace; their events are
// checked when the layout loads.
struct ClassRow {
    const char* name;
    const char* type;
    const char* base;
    const char* header;
};
#define ZUVI_CLASS_ROW(Name, Type, Base, Header, Creatable) {#Name, #Type, #Base, Header},
const ClassRow kClassRows[] = {ZUVI_UI_LAYOUT_CLASSES(ZUVI_CLASS_ROW) ZUVI_SKIN_LAYOUT_CLASSES(ZUVI_CLASS_ROW)};
struct EventRow {
    const char* cls;
    const char* event;
    const char* type;
};
#define ZUVI_EVENT_ROW(Class, Event, EventType, Field) {#Class, #Event, #EventType},
const EventRow kEventRows[] = {ZUVI_UI_LAYOUT_EVENTS(ZUVI_EVENT_ROW) ZUVI_SKIN_LAYOUT_EVENTS(ZUVI_EVENT_ROW)};

const ClassRow* findClass(const std::string& name)
{
    for (const ClassRow& c : kClassRows)
        if (name == c.name)
            return &c;
    return nullptr;
}

// The event type of event on the layout class cls or its bases; nullptr when it has no such event.
const char* findEvent(const std::string& cls, const std::string& event)
{
    for (const ClassRow* c = findClass(cls); c; c = findClass(c->base))
        for (const EventRow& e : kEventRows)
            if (c->name == std::string(e.cls) && event == e.event)
                return e.type;
    return nullptr;
}

struct Component {
    std::string cls;
    std::string name;
    int line;
};
struct Handler {
    std::string cls; // the layout class of the block that names it ("TForm" for the form)
    std::string event;
    std::string name;
    int line;
};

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

    std::stringstream text;
    text << in.rdbuf();
    std::vector<zuvi::ui::LayoutStatement> statements;
    try {
        statements = zuvi::ui::ParseLayout(text.str());
    } catch (const zuvi::ui::LayoutSyntaxError& e) {
        fail(formPath, e.line, e.what());
    }

    std::string formClass;
    std::vector<Component> components;
    std::vector<Handler> handlers;
    std::vector<std::string> blocks; // layout class of each open block, the form's as "TForm"
    for (const zuvi::ui::LayoutStatement& s : statements) {
        switch (s.kind) {
        case zuvi::ui::LayoutStatement::Open:
            if (s.depth == 0) {
                formClass = s.cls;
                blocks.push_back(findClass(s.cls) ? s.cls : "TForm");
            } else {
                components.push_back({s.cls, s.name, s.line});
                blocks.push_back(s.cls);
            }
            break;
        case zuvi::ui::LayoutStatement::Close:
            blocks.pop_back();
            break;
        case zuvi::ui::LayoutStatement::Property:
            if (!zuvi::ui::IsEventProperty(s.name))
                break;
            // Events of the program's own classes are checked when the layout loads.
            if (findClass(blocks.back()) && !findEvent(blocks.back(), s.name))
                fail(formPath, s.line, blocks.back() + " has no event " + s.name);
            handlers.push_back({blocks.back(), s.name, s.value, s.line});
            break;
        }
    }

    std::set<std::string> headers = {"platform/ui/Layout.h"};
    for (const Component& c : components)
        if (const ClassRow* row = findClass(c.cls))
            headers.insert(row->header);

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
        const ClassRow* row = findClass(c.cls);
        const std::string type = row ? row->type : c.cls;
        out << "#line " << c.line << " " << quoted(formPath) << "\n"
            << "    static_assert(std::is_same_v<decltype(form->" << c.name << "), " << type << "*>, "
            << quoted(formClass + "::" + c.name + " is not a " + c.cls + "*") << "); b.field(" << quoted(c.name)
            << ", form->" << c.name << ");\n";
    }
    std::set<std::string> bound;
    for (const Handler& h : handlers) {
        out << "#line " << h.line << " " << quoted(formPath) << "\n";
        if (const char* type = findEvent(h.cls, h.event))
            out << "    static_assert(zuvi::ui::HandlerFits<zuvi::ui::" << type << ">(&" << formClass << "::" << h.name
                << "), " << quoted(formClass + "::" + h.name + " does not fit " + h.event) << ");";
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
