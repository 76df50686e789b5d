// The .form grammar's one reader (plain C++, no Qt).
#include "LayoutSyntax.h"

#include <set>

namespace zuvi::ui {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool isWord(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }
bool isIdentStart(char c) { return isWord(c) && !(c >= '0' && c <= '9'); }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// An identifier at the front of s (moved past), or empty; with dots, "Font.Name" reads as one.
std::string_view takeIdent(std::string_view& s, bool dots)
{
    if (s.empty() || !isIdentStart(s.front()))
        return {};
    size_t n = 1;
    while (n < s.size() && (isWord(s[n]) || (dots && s[n] == '.')))
        ++n;
    std::string_view id = s.substr(0, n);
    s.remove_prefix(n);
    return id;
}

bool isIdentifier(std::string_view s)
{
    const std::string_view id = takeIdent(s, false);
    return !id.empty() && s.empty();
}

} // namespace

bool IsEventProperty(std::string_view name)
{
    return name.size() > 2 && name.substr(0, 2) == "On" && name[2] >= 'A' && name[2] <= 'Z';
}

std::vector<LayoutStatement> ParseLayout(std::string_view text)
{
    std::vector<LayoutStatement> out;
    std::set<std::string, std::less<>> names;
    std::vector<int> open; // lines of the blocks open
    bool formDone = false;
    int lineNo = 0;
    while (!text.empty() || lineNo == 0) {
        ++lineNo;
        const size_t eol = text.find('\n');
        const std::string_view line = trim(text.substr(0, eol));
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line == "}") {
            if (open.empty())
                throw LayoutSyntaxError(lineNo, "unmatched }");
            open.pop_back();
            out.push_back({LayoutStatement::Close, lineNo, int(open.size()), {}, {}, {}});
            formDone = formDone || open.empty();
            continue;
        }
        // "Class Name {"
        std::string_view rest = line;
        const std::string_view cls = takeIdent(rest, false);
        if (!cls.empty() && !rest.empty() && isSpace(rest.front())) {
            std::string_view r = trim(rest);
            const std::string_view name = takeIdent(r, false);
            if (!name.empty() && trim(r) == "{") {
                if (open.empty()) {
                    if (formDone)
                        throw LayoutSyntaxError(lineNo, "a layout holds one form");
                } else if (!names.insert(std::string(name)).second) {
                    throw LayoutSyntaxError(lineNo, "duplicate component name " + std::string(name));
                }
                out.push_back(
                    {LayoutStatement::Open, lineNo, int(open.size()), std::string(cls), std::string(name), {}});
                open.push_back(lineNo);
                continue;
            }
        }
        // "Name: value"
        rest = line;
        const std::string_view prop = takeIdent(rest, true);
        rest = trim(rest);
        if (!prop.empty() && !rest.empty() && rest.front() == ':') {
            if (open.empty())
                throw LayoutSyntaxError(lineNo, "property outside a component");
            const std::string_view value = trim(rest.substr(1));
            if (IsEventProperty(prop) && !isIdentifier(value))
                throw LayoutSyntaxError(lineNo, "bad handler name " + std::string(value));
            out.push_back(
                {LayoutStatement::Property, lineNo, int(open.size()) - 1, {}, std::string(prop), std::string(value)});
            continue;
        }
        throw LayoutSyntaxError(lineNo, "syntax error: " + std::string(line));
    }
    if (!open.empty())
        throw LayoutSyntaxError(lineNo, "missing } of the block at line " + std::to_string(open.back()));
    if (!formDone)
        throw LayoutSyntaxError(1, "no form in layout");
    return out;
}

} // namespace zuvi::ui
