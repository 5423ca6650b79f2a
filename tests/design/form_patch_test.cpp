// Saving a form as its author wrote it: only what changed between the writer's texts before and
// after is carried into the file as read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linhagrafo/design/form_patch.h"

namespace linhagrafo {
namespace {

// As a person writes it: a comment, own order, no defaults.
constexpr const char* Original =
    "// Relatorio de teste\n"
    "object R: TLinhagrafo\n"
    "  PageLines = 66\n"
    "  ReportTitle = 'Vendas'\n"
    "  object B1: TLNTextBand\n"
    "    object L1: TLNTextLine\n"
    "      TextCells = <\n"
    "        item\n"
    "          Text = 'A'\n"
    "          Width = 5\n"
    "        end\n"
    "        item\n"
    "          Text = 'B'\n"
    "        end>\n"
    "    end\n"
    "  end\n"
    "end\n";

// As the writer gives it: every stored property, in table order.
constexpr const char* Written =
    "object R: TLinhagrafo\n"
    "  Left = 0\n"
    "  ReportTitle = 'Vendas'\n"
    "  PageLines = 66\n"
    "  object B1: TLNTextBand\n"
    "    Height = 65\n"
    "    object L1: TLNTextLine\n"
    "      TextCells = <\n"
    "        item\n"
    "          Text = 'A'\n"
    "          Width = 5\n"
    "        end\n"
    "        item\n"
    "          Text = 'B'\n"
    "        end>\n"
    "    end\n"
    "  end\n"
    "end\n";

// Works on its own copy of S, so the shared form texts stay as they are, and replaces only the
// first occurrence: From must be long enough to hit the intended place first.
std::string Replace(std::string S, const std::string& From, const std::string& To) {
    const size_t p = S.find(From);
    // A fragment that is not in the text fails the test and S comes back unchanged, so a mistyped
    // case cannot pass as one where nothing changed. EXPECT and not ASSERT, which does not compile
    // in a function that returns a value.
    EXPECT_NE(p, std::string::npos) << From;
    if (p != std::string::npos) S.replace(p, From.size(), To);
    return S;
}

// PatchFormText takes the file, the writer's text before and the writer's text after. Written
// holds Left = 0 and Height = 65, which Original lacks: they are the same before and after, so no
// expected file may gain them.
TEST(FormPatch, CarriesEachKindOfChangeIntoTheFileAsWritten) {
    struct Case {
        const char* why;
        std::string after;     // the writer's text after the change
        std::string expected;  // the file saved
    };
    const std::string o = Original, w = Written;
    // Each expected file is the same edit made to Original, placed where the file's own order puts
    // it. PageWidth = 132 follows PageLines in the writer's text, but in the file it comes after
    // ReportTitle, the last property before object B1.
    const Case cases[] = {
        {"nothing changed: the file as it was", w, o},
        {"a property changed in place", Replace(w, "PageLines = 66", "PageLines = 72"),
         Replace(o, "PageLines = 66", "PageLines = 72")},
        {"a property the file lacks goes before the nested objects",
         Replace(w, "  PageLines = 66\n", "  PageLines = 66\n  PageWidth = 132\n"),
         Replace(o, "  object B1", "  PageWidth = 132\n  object B1")},
        {"a property back at its default leaves the file",
         Replace(w, "  ReportTitle = 'Vendas'\n", ""), Replace(o, "  ReportTitle = 'Vendas'\n", "")},
        {"a property of one cell, the other cells untouched",
         Replace(w, "Text = 'B'", "Text = 'C'"), Replace(o, "Text = 'B'", "Text = 'C'")},
        {"a property added to an item goes at its end",
         Replace(w, "          Text = 'B'\n", "          Text = 'B'\n          Width = 3\n"),
         Replace(o, "          Text = 'B'\n", "          Text = 'B'\n          Width = 3\n")},
        {"a new object follows the sibling it follows now",
         Replace(w, "    end\n  end\nend\n", "    end\n    object L2: TLNTextLine\n    end\n  end\nend\n"),
         Replace(o, "    end\n  end\nend\n", "    end\n    object L2: TLNTextLine\n    end\n  end\nend\n")},
        {"a removed object leaves the file",
         Replace(w, "    object L1: TLNTextLine\n      TextCells = <\n        item\n          Text = 'A'\n          Width = 5\n        end\n        item\n          Text = 'B'\n        end>\n    end\n", ""),
         Replace(o, "    object L1: TLNTextLine\n      TextCells = <\n        item\n          Text = 'A'\n          Width = 5\n        end\n        item\n          Text = 'B'\n        end>\n    end\n", "")},
        {"a cell more: the whole collection as the writer gives it",
         Replace(w, "        end>\n", "        end\n        item\n        end>\n"),
         Replace(o, "        end>\n", "        end\n        item\n        end>\n")},
    };
    // The check does not stop at a failure, so the remaining cases still run; why names the one
    // that failed.
    for (const auto& c : cases) EXPECT_EQ(PatchFormText(o, w, c.after), c.expected) << c.why;
}

// Two bands, each with a comment above it and its own order of properties.
constexpr const char* TwoBands =
    "object R: TLinhagrafo\n"
    "  // the title\n"
    "  object T: TLNTextBand\n"
    "    EachPage = True\n"
    "    BandType = btTitle\n"
    "  end\n"
    "  // the lines\n"
    "  object D: TLNDetailBand\n"
    "    Tag = 1\n"
    "    object L: TLNTextLine\n"
    "      TextCells = <\n"
    "        item\n"
    "          Width = 5\n"
    "          Text = 'A'\n"
    "        end\n"
    "        item\n"
    "          Width = 6\n"
    "          Text = 'B'\n"
    "        end>\n"
    "    end\n"
    "  end\n"
    "end\n";
// The same form with the same values as TwoBands, but without comments, with BandType before
// EachPage and Text before Width. A line taken from here instead of from the file therefore shows
// in the result by its order.
constexpr const char* TwoBandsWritten =
    "object R: TLinhagrafo\n"
    "  object T: TLNTextBand\n"
    "    BandType = btTitle\n"
    "    EachPage = True\n"
    "  end\n"
    "  object D: TLNDetailBand\n"
    "    Tag = 1\n"
    "    object L: TLNTextLine\n"
    "      TextCells = <\n"
    "        item\n"
    "          Text = 'A'\n"
    "          Width = 5\n"
    "        end\n"
    "        item\n"
    "          Text = 'B'\n"
    "          Width = 6\n"
    "        end>\n"
    "    end\n"
    "  end\n"
    "end\n";

TEST(FormPatch, RenamesReorderingAndCellsKeepTheLinesTheyDoNotChange) {
    struct Case {
        const char* why;
        std::string after, expected;
    };
    const std::string o = TwoBands, w = TwoBandsWritten;
    // The two cells in the writer's order, Text first; origA and origB hold the same cells in the
    // file's order, Width first. The second cell ends in "end>", which also closes the collection.
    const std::string cellA = "        item\n          Text = 'A'\n          Width = 5\n        end\n";
    const std::string cellB = "        item\n          Text = 'B'\n          Width = 6\n        end>\n";
    const std::string origA = "        item\n          Width = 5\n          Text = 'A'\n        end\n";
    const std::string origB = "        item\n          Width = 6\n          Text = 'B'\n        end>\n";
    // To reorder the bands, after is cut from w: D's block up to the root's "end", then T's block,
    // then that "end". In the file T's block is cut at "  // the lines", not at object D, or D's
    // comment would travel with T. In the swapped cells "end>" belongs to the last place, not to a
    // cell: B gives it up for "end" and A takes it.
    const Case cases[] = {
        {"a rename rewrites the header only", Replace(w, "object L: TLNTextLine", "object L2: TLNTextLine"),
         Replace(o, "object L: TLNTextLine", "object L2: TLNTextLine")},
        {"a rename of letter case only", Replace(w, "object D: TLNDetailBand", "object d: TLNDetailBand"),
         Replace(o, "object D: TLNDetailBand", "object d: TLNDetailBand")},
        {"the root renamed", Replace(w, "object R:", "object Q:"), Replace(o, "object R:", "object Q:")},
        {"a renamed object changed inside too", Replace(Replace(w, "object D:", "object E:"), "Tag = 1", "Tag = 2"),
         Replace(Replace(o, "object D:", "object E:"), "Tag = 1", "Tag = 2")},
        {"objects in another order, each with the comment above it",
         "object R: TLinhagrafo\n" + w.substr(w.find("  object D:"), w.rfind("end\n") - w.find("  object D:")) +
             w.substr(w.find("  object T:"), w.find("  object D:") - w.find("  object T:")) + "end\n",
         "object R: TLinhagrafo\n  // the lines\n" + o.substr(o.find("  object D:"), o.rfind("end\n") - o.find("  object D:")) +
             "  // the title\n" + o.substr(o.find("  object T:"), o.find("  // the lines") - o.find("  object T:")) + "end\n"},
        {"a cell inserted before the others: theirs keep their lines",
         Replace(w, cellA, "        item\n          Text = 'N'\n        end\n" + cellA),
         Replace(o, origA, "        item\n          Text = 'N'\n        end\n" + origA)},
        {"cells swapped: each keeps its own lines",
         Replace(w, cellA + cellB, Replace(cellB, "end>", "end") + Replace(cellA, "end\n", "end>\n")),
         Replace(o, origA + origB, Replace(origB, "end>", "end") + Replace(origA, "end\n", "end>\n"))},
        {"the first cell removed", Replace(w, cellA, ""), Replace(o, origA, "")},
    };
    for (const auto& c : cases) EXPECT_EQ(PatchFormText(o, w, c.after), c.expected) << c.why;
    // A new object leaves out the layout its class computes when the form is read.
    const auto layout = [](const std::string&, const std::string& Prop) { return Prop == "LEFT" || Prop == "TOP"; };
    // The filter says true for a property to be left out. Object M comes from the writer with
    // Left, Top and Tag, and only Tag = 3 reaches the file.
    EXPECT_EQ(PatchFormText(o, w, Replace(w, "    end\n  end\nend\n", "    end\n    object M: TLNTextLine\n      Left = 0\n      Top = 22\n      Tag = 3\n    end\n  end\nend\n"), layout),
              Replace(o, "    end\n  end\nend\n", "    end\n    object M: TLNTextLine\n      Tag = 3\n    end\n  end\nend\n"));
}

TEST(FormPatch, ComputedLayoutStaysOutAndNonFormsGiveTheWritersText) {
    const std::string o = Original, w = Written;
    // The names are compared in capitals although the form says Left and Height; the filter has to
    // answer in that spelling to take effect.
    const auto layout = [](const std::string&, const std::string& Prop) { return Prop == "LEFT" || Prop == "HEIGHT"; };
    // Both changed properties are absent from Original. With the filter the file must come back
    // byte for byte; without it the same text adds both, each before the nested object of its own
    // level: Left = 8 before B1, Height = 80 before L1.
    const std::string moved = Replace(Replace(w, "Left = 0", "Left = 8"), "Height = 65", "Height = 80");
    EXPECT_EQ(PatchFormText(o, w, moved, layout), o);
    EXPECT_EQ(PatchFormText(o, w, moved), Replace(Replace(o, "  object B1", "  Left = 8\n  object B1"),
                                                 "    object L1", "    Height = 80\n    object L1"));
    // A file of another root, or not a form at all: the writer's text.
    const std::string changed = Replace(w, "PageLines = 66", "PageLines = 72");
    // With nothing to patch into, the change itself must still be saved, so the result is the
    // third argument whole, at the cost of the file's own comments and order.
    EXPECT_EQ(PatchFormText("garbage\n", w, changed), changed);
    // Here the file's root is X while the writer's text before has R, so the two do not describe
    // the same form. Renaming the root from R to Q in the test above is different: there the file
    // and the text before agree on R.
    EXPECT_EQ(PatchFormText(Replace(o, "object R:", "object X:"), w, changed), changed);
    // A quoted '<' or ')' does not open or close anything.
    const std::string quoted = Replace(o, "'Vendas'", "'<(Vendas'");
    // The title with its unclosed signs is in all three texts, so PageLines is the only
    // difference. Were a sign in quotes counted as opening a list, the lines after the title would
    // be read as part of it.
    EXPECT_EQ(PatchFormText(quoted, Replace(w, "'Vendas'", "'<(Vendas'"), Replace(changed, "'Vendas'", "'<(Vendas'")),
              Replace(quoted, "PageLines = 66", "PageLines = 72"));
}

// Objects under their parents by name, one a line ("B1/D"), in the order of the text.
std::string ObjectsOf(const std::string& Text) {
    std::string r, parents;
    // Names of the objects still open, the root at index 0.
    std::vector<std::string> stack;
    size_t pos = 0;
    while (pos < Text.size()) {
        size_t end = Text.find('\n', pos);
        // A last line without a line break ends at the end of the text; pos then passes the size
        // and the loop stops.
        if (end == std::string::npos) end = Text.size();
        std::string line = Text.substr(pos, end - pos);
        pos = end + 1;
        // On a line of blanks alone find_first_not_of gives npos, and erase then empties the line.
        line.erase(0, line.find_first_not_of(' '));
        if (line.rfind("object ", 0) == 0) {
            // The name stands between "object " (7 characters) and the colon: "object D:
            // TLNTextLine" has its colon at 8, so one character is taken, "D".
            stack.push_back(line.substr(7, line.find(':') - 7));
            std::string path;
            // Starts at 1 to leave the root out: with R, B2 and D open the path is "B2/D". The
            // root alone adds no line.
            for (size_t i = 1; i < stack.size(); ++i) path += (i > 1 ? "/" : "") + stack[i];
            if (stack.size() > 1) r += path + "\n";
        } else if (line == "end" && !stack.empty()) {
            // Each bare "end" closes the innermost object, so this holds for forms without
            // collections, as the ones below are: the "end" of a collection item would close an
            // object too.
            stack.pop_back();
        }
    }
    return r;
}

// Compares the tree of objects instead of the text: a D left behind in its old parent, or added
// twice, shows as one more line.
TEST(FormPatch, AnObjectMovedToAnotherParentIsInTheFileOnce) {
    // A band with a line that moves, a second band, a comment to keep.
    const std::string o =
        "object R: TLinhagrafo\n"
        "  object B1: TLNTextBand\n"
        "    // a linha de totais\n"
        "    object D: TLNTextLine\n"
        "    end\n"
        "  end\n"
        "  object B2: TLNTextBand\n"
        "  end\n"
        "end\n";
    const std::string inB1 =
        "object R: TLinhagrafo\n"
        "  object B1: TLNTextBand\n"
        "    object D: TLNTextLine\n"
        "    end\n"
        "  end\n"
        "  object B2: TLNTextBand\n"
        "  end\n"
        "end\n";
    const std::string inB2 =
        "object R: TLinhagrafo\n"
        "  object B1: TLNTextBand\n"
        "  end\n"
        "  object B2: TLNTextBand\n"
        "    object D: TLNTextLine\n"
        "    end\n"
        "  end\n"
        "end\n";
    const std::string atRoot =
        "object R: TLinhagrafo\n"
        "  object B1: TLNTextBand\n"
        "  end\n"
        "  object B2: TLNTextBand\n"
        "  end\n"
        "  object D: TLNTextLine\n"
        "  end\n"
        "end\n";
    // before and after are references, so the strings above must outlive the table; both live
    // until the test ends.
    struct {
        const char* why;
        const std::string& before;
        const std::string& after;
        const char* objects;
    } cases[] = {
        {"the designer moves it to the other band", inB1, inB2, "B1\nB2\nB2/D\n"},
        {"the designer moves it out of its band", inB1, atRoot, "B1\nB2\nD\n"},
        // The writer gives it in another place than the file has it: the file's D is not where
        // the patch looks for it.
        {"the writer had it among the form's own, the designer puts it in a band", atRoot, inB1, "B1\nB1/D\nB2\n"},
        {"the writer had it among the form's own, the designer puts it in the other band", atRoot, inB2,
         "B1\nB2\nB2/D\n"},
    };
    for (const auto& c : cases) {
        // The file is o in every case, with D inside B1; only the writer's texts vary. In the last
        // case the text before has D under the root and the text after has it in B2, yet the
        // file's D must leave B1: "B1", "B2", "B2/D".
        const std::string patched = PatchFormText(o, c.before, c.after);
        EXPECT_EQ(ObjectsOf(patched), c.objects) << c.why << "\n" << patched;
    }
    // Where the file and the writer agree, the lines the change leaves alone stay.
    EXPECT_NE(PatchFormText(o, inB1, Replace(inB1, "  object B2: TLNTextBand\n  end\n", "")).find("// a linha de totais"),
              std::string::npos);
}

}  // namespace
}  // namespace linhagrafo
