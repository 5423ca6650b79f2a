#pragma once
// Small form files written by the tests of stored reports: cells, lines and bands as a person
// writes them in a form file, and the printed lines of a PREVIEW-driver stream (no font commands,
// so a line is its cells' texts).
#include <numeric>
#include <string>
#include <vector>

namespace linhagrafo::testing {

// One data cell over dataset Data: its field, width and, when given, its OnPrint handler;
// amounts to the right. A field called "obs" is a memo (MultLine).
inline std::string DataCell(const std::string& Data, const std::string& Field, int Width,
                            const std::string& Handler = "", bool Right = false) {
    std::string c = "        item\n";
    if (Right) c += "          Alignment = taRightJustify\n";
    c += "          DataSet = " + Data + "\n          DataType = ctData\n          FieldName = '" + Field + "'\n";
    if (!Handler.empty()) c += "          OnPrint = " + Handler + "\n";
    c += "          MultLine = " + std::string(Field == "obs" ? "True" : "False") + "\n";
    c += "          Width = " + std::to_string(Width) + "\n        end";
    return c;
}

// A cell of another type (ctLabel, ctRptPageNum...) with its Text.
inline std::string TypedCell(const std::string& Type, const std::string& Text, int Width,
                             const std::string& Handler = "") {
    std::string c = "        item\n          DataType = " + Type + "\n          Text = '" + Text + "'\n";
    if (!Handler.empty()) c += "          OnPrint = " + Handler + "\n";
    return c + "          Width = " + std::to_string(Width) + "\n        end";
}

inline std::string DataLine(const std::string& Name, const std::vector<std::string>& Cells) {
    std::string l = "    object " + Name + ": TLNDataLine\n      DataCells = <\n";
    for (size_t i = 0; i < Cells.size(); ++i) l += Cells[i] + (i + 1 < Cells.size() ? "\n" : ">\n");
    return l + "    end\n";
}

inline std::string FormBand(const std::string& Name, const std::string& Class, const std::string& Props,
                            const std::vector<std::string>& Lines) {
    std::string b = "  object " + Name + ": " + Class + "\n" + Props;
    for (const auto& l : Lines) b += l;
    return b + "  end\n";
}

// The lines of a printed stream without their trailing blanks; a form feed ends its line with
// "<FF>" ("|<FF>" after text on the same line).
inline std::vector<std::string> PrintedLines(const std::string& Stream) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : Stream) {
        if (c == '\r') continue;
        if (c == '\n' || c == '\f') {
            while (!cur.empty() && cur.back() == ' ') cur.pop_back();
            if (c == '\n')
                lines.push_back(cur);
            else
                lines.push_back((cur.empty() ? "" : cur + "|") + "<FF>");
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

inline std::string JoinLines(const std::vector<std::string>& Lines) {
    return std::accumulate(Lines.begin(), Lines.end(), std::string(),
                           [](const std::string& a, const std::string& b) { return a + b + "\n"; });
}

// An amount in cents as the Brazilian settings print it with '#,##0.00': 261551 -> "2.615,51".
inline std::string BrazilianAmount(long Cents) {
    const bool negative = Cents < 0;
    if (negative) Cents = -Cents;
    std::string whole = std::to_string(Cents / 100);
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<size_t>(i), ".");
    const long c = Cents % 100;
    return (negative ? "-" : "") + whole + "," + (c < 10 ? "0" : "") + std::to_string(c);
}

}  // namespace linhagrafo::testing
