/*
 * Renders the JSON report as indented text. RenderReportText writes a titled block for each
 * top-level key, and RenderObject and RenderValue call each other to descend through nested
 * values. Scalars and short lists take one aligned line, while other lists and objects go on
 * indented lines below their key.
 */
#include "app/report_text.h"

#include <algorithm>
#include <sstream>

#include "app/decimal_text.h"

using json = nlohmann::ordered_json;

namespace {

// Strings are handled before dump(), which would add quotes and escapes. Integers reach dump()
// unchanged.
std::string Scalar(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
    if (value.is_null()) return "-";
    if (value.is_number_float()) return FormatFixed(value.get<double>(), 2);
    return value.dump();
}

// An empty array also counts as a scalar list, so it is printed as "-".
bool IsScalarList(const json& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const json& v) { return !v.is_structured(); });
}

std::string JoinScalars(const json& list) {
    std::string text;
    for (const json& v : list) text += (text.empty() ? "" : " ") + Scalar(v);
    return text.empty() ? "-" : text;
}

void RenderObject(const json& object, int indent, std::ostringstream& out);

// Section titles as a person reads them; any other key is shown as it is.
struct SectionTitle { const char* key; const char* title; };
constexpr SectionTitle kTitles[] = {
    {"result", "Result"}, {"processors", "Processors"}, {"pci", "PCI devices"}, {"chipset", "Chipset"},
    {"smbus", "SMBus controller"}, {"smbios", "SMBIOS"}, {"pll", "Clock chip (PLL)"},
};

std::string Title(const std::string& key) {
    for (const SectionTitle& t : kTitles)
        if (key == t.key) return t.title;
    return key;
}

// A list of texts with blanks (register logs) reads better one per line.
bool OnePerLine(const json& list) {
    // A single entry stays on the key's line even if it contains blanks.
    return list.size() > 1 && std::any_of(list.begin(), list.end(), [](const json& v) {
        return v.is_string() && v.get<std::string>().find(' ') != std::string::npos;
    });
}

void RenderValue(const std::string& key, const json& value, int indent, size_t width, std::ostringstream& out) {
    const std::string pad(indent, ' ');
    if (IsScalarList(value) && OnePerLine(value)) {
        out << pad << key << "\n";
        for (const json& v : value) out << pad << "  " << Scalar(v) << "\n";
        return;
    }
    if (!value.is_structured() || IsScalarList(value)) {
        std::string label = key;
        // Pads to the column width but never cuts a key that is longer, as when the caller passes
        // width 0.
        label.resize(std::max(width, key.size()), ' ');
        out << pad << label << " : " << (value.is_array() ? JoinScalars(value) : Scalar(value)) << "\n";
        return;
    }
    // Only an empty object can get "none" here, as empty arrays were handled above.
    out << pad << key << (value.empty() ? " : none" : "") << "\n";
    if (value.is_object()) {
        RenderObject(value, indent + 2, out);
        return;
    }
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i].is_object()) {
            out << pad << "  [" << i << "]\n";
            RenderObject(value[i], indent + 4, out);
        } else {
            // A list element that is not an object is rendered with its index as the key.
            RenderValue("[" + std::to_string(i) + "]", value[i], indent + 2, 0, out);
        }
    }
}

void RenderObject(const json& object, int indent, std::ostringstream& out) {
    // Only keys printed on one line with their value count towards the column, so a long key above
    // a nested block does not push the values right.
    size_t width = 0;
    for (const auto& [key, value] : object.items())
        if (!value.is_structured() || (IsScalarList(value) && !OnePerLine(value))) width = std::max(width, key.size());
    for (const auto& [key, value] : object.items()) RenderValue(key, value, indent, width, out);
}

}  // namespace

std::string RenderReportText(const json& report) {
    std::ostringstream out;
    bool first = true;
    for (const auto& [section, content] : report.items()) {
        if (!first) out << "\n";
        first = false;
        const std::string title = Title(section);
        out << title << "\n" << std::string(title.size(), '-') << "\n";
        if (content.is_object()) RenderObject(content, 0, out);
        else RenderValue("value", content, 0, 0, out);
    }
    return out.str();
}
