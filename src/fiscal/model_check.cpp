/*
 * Checks a form model against its dictionary without printing it. CheckModelFile finds the
 * dictionary through ModelDictionaryFile and loads its keys and widths. CheckDictionary then looks
 * at the dictionary alone, and CheckLine walks every line of the three blocks, computing the
 * columns each token would fill. Findings collect in one TModelCheck as warnings, uses and unused
 * keys; only a missing model file is thrown as an error by the check itself.
 */
#include "linhagrafo/fiscal/model_check.h"

#include <algorithm>
#include <filesystem>

#include "linhagrafo/fiscal/file_ini.h"
#include "linhagrafo/fiscal/model_file.h"
#include "linhagrafo/fiscal/translator.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"

namespace linhagrafo {

namespace {

const char* const kEspecificacoes = "Especificacoes";
// Blocks are walked in this order, which is also the order of the recorded uses and their
// warnings.
const char* const kBlocks[] = {"TopNota", "ItensNota", "EndNota"};

// The error code form does not throw for an unreadable path; it just counts as no file.
bool IsFile(const std::string& Name) {
    std::error_code ec;
    return !Name.empty() && std::filesystem::is_regular_file(Name, ec);
}

// The folder of Name with its final "/", or empty for a bare name.
std::string FolderOf(const std::string& Name) {
    const auto slash = Name.rfind('/');
    return slash == std::string::npos ? std::string() : Name.substr(0, slash + 1);
}

std::string Columns(int N) { return std::to_string(N) + (N == 1 ? " column" : " columns"); }

// The dictionary as the check reads it: the translator's keys, tokens and widths, and which
// keys [Comprimentos] names.
struct TDictionary {
    TNTFTranslator Keys{nullptr};
    TStringList Widths;

    // Returns the first match, ignoring letter case, so of two keys sharing a token only the
    // earlier is ever found. The duplicate warning in CheckDictionary relies on this.
    int IndexOfToken(const std::string& Token) const {
        for (int i = 0; i < Keys.KeyCount(); ++i)
            if (SameText(Keys.Token(i), Token)) return i;
        return -1;
    }
    bool HasWidth(const std::string& Key) const {
        for (int i = 0; i < Widths.Count(); ++i)
            if (SameText(Widths[i], Key)) return true;
        return false;
    }
};

// Warnings about the dictionary alone.
void CheckDictionary(const TDictionary& D, std::vector<std::string>& Warnings) {
    const TNTFTranslator& t = D.Keys;
    for (int i = 0; i < t.KeyCount(); ++i) {
        const std::string key = Cp1252ToUtf8(t.Key(i));
        const std::string token = Cp1252ToUtf8(t.Token(i));
        // An empty format means the key is unknown, while the word "empty" names a known key that
        // takes no columns and therefore needs no width.
        const std::string format = TNTFTranslator::KeyFormat(t.Key(i));
        if (format.empty())
            Warnings.push_back(
                TrFormat("%1 in [Translate] is no key of the translator: %2 prints as written", {key, token}));
        else if (format != "empty" && !D.HasWidth(t.Key(i)))
            Warnings.push_back(TrFormat("%1 (%2) has no width in [Comprimentos]: it prints in 1 column", {key, token}));
        // Only earlier keys are compared, and the search ends at the first clash, so each later
        // key is reported once.
        for (int j = 0; j < i; ++j)
            if (SameText(t.Token(j), t.Token(i))) {
                Warnings.push_back(TrFormat("%1 shares the token %2 with %3: only %4 prints",
                                            {key, token, Cp1252ToUtf8(t.Key(j)), Cp1252ToUtf8(t.Key(j))}));
                break;
            }
    }
    for (int i = 0; i < D.Widths.Count(); ++i) {
        bool named = false;
        for (int k = 0; k < t.KeyCount() && !named; ++k) named = SameText(t.Key(k), D.Widths[i]);
        if (!named)
            Warnings.push_back(TrFormat("the width of %1 in [Comprimentos] belongs to no key of [Translate]",
                                        {Cp1252ToUtf8(D.Widths[i])}));
    }
}

// Walks one form line as the translator does (text and unknown tokens as written, known tokens
// by their key's width), recording where each key prints.
void CheckLine(const TDictionary& D, const std::string& Block, int LineNo, const std::string& Line,
               TModelCheck& R, std::vector<bool>& Used) {
    const std::string where = Block + " line " + std::to_string(LineNo);
    // Starting at the left margin makes every recorded column a position on the paper, not in the
    // model line.
    int col = R.Margin;
    std::string_view rest = Line;
    while (!rest.empty()) {
        const auto hash = rest.find('#');
        const auto second = hash == std::string_view::npos ? hash : rest.find('#', hash + 1);
        // A token needs an opening and a closing "#"; with fewer than two left, the rest of the
        // line is plain text.
        if (second == std::string_view::npos) {
            col += static_cast<int>(rest.size());
            break;
        }
        col += static_cast<int>(hash);
        const std::string token(rest.substr(hash, second - hash + 1));
        rest.remove_prefix(second + 1);
        const int i = D.IndexOfToken(token);
        if (i < 0) {
            R.Warnings.push_back(
                TrFormat("%1 in %2 is not in the dictionary: it prints as written", {Cp1252ToUtf8(token), where}));
            col += static_cast<int>(token.size());
        } else {
            Used[static_cast<size_t>(i)] = true;
            TModelKeyUse use;
            use.Block = Block;
            use.Line = LineNo;
            use.Token = token;
            use.Key = D.Keys.Key(i);
            use.Format = TNTFTranslator::KeyFormat(use.Key);
            use.HasWidth = D.HasWidth(use.Key);
            const int w = D.Keys.Len(i);
            // A date takes 10 columns when its width is above 8 and otherwise 8, so widths 9 and
            // 12 both give 10. An unknown key takes the length of its token, because it prints as
            // written.
            use.Width = use.Format.empty() ? static_cast<int>(token.size())
                        : use.Format == "empty" ? 0
                        : use.Format == "D"     ? (w > 8 ? 10 : 8)
                                                : std::max(w, 0);
            // Columns count from 1, while col counts those already filled. With margin 2, "AB#X#"
            // and width 10, col is 4 at the token, which fills columns 5 to 14. A width of 0
            // leaves LastColumn one below FirstColumn.
            use.FirstColumn = col + 1;
            use.LastColumn = col + use.Width;
            col = use.LastColumn;
            if (use.LastColumn > R.Columns)
                R.Warnings.push_back(TrFormat("%1 in %2 prints in columns %3-%4, past the model's %5",
                                              {Cp1252ToUtf8(use.Key), where, std::to_string(use.FirstColumn),
                                               std::to_string(use.LastColumn), Columns(R.Columns)}));
            R.Uses.push_back(std::move(use));
        }
        // "#A#B#": the "#" that closes #A# cannot open #B# too, so #B# prints as written.
        const auto next = rest.find('#');
        // A "#" at position 0 opens a token of its own, as in "#A##B#", so nothing is shared
        // there.
        if (next != std::string_view::npos && next > 0) {
            const std::string shared = "#" + std::string(rest.substr(0, next + 1));
            if (D.IndexOfToken(shared) >= 0)
                R.Warnings.push_back(
                    TrFormat("%1 and %2 share a \"#\" in %3: %4 is not translated",
                             {Cp1252ToUtf8(token), Cp1252ToUtf8(shared), where, Cp1252ToUtf8(shared)}));
        }
    }
}

}  // namespace

// The folder is split off first, so a dot in a folder name is not taken for the start of an
// extension. Only the last dot counts: "nota.v2.ntf" looks for "nota.v2.DNF".
std::string ModelDictionaryFile(const std::string& Model) {
    const std::string folder = FolderOf(Model);
    std::string base = Model.substr(folder.size());
    const auto dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    // Files on this system are told apart by letter case, so a lower-case "nota.dnf" beside
    // "nota.ntf" is taken when no "nota.DNF" exists.
    const std::string fallback =
        !IsFile(folder + base + ".DNF") && IsFile(folder + base + ".dnf") ? base + ".dnf" : base + ".DNF";
    // A name given by the model is joined to the model's own folder, not to the current directory.
    return folder + TFileIni(Model).ReadString(kEspecificacoes, "Dicionario", fallback);
}

TModelCheck CheckModelFile(const std::string& Model, int Columns) {
    if (!IsFile(Model)) throw ENtfModelError(TrFormat("model file not found: %1", {Cp1252ToUtf8(Model)}));
    TModelCheck r;
    r.Model = Model;
    r.Dictionary = ModelDictionaryFile(Model);
    TDictionary d;
    d.Keys.SetDicionario(r.Dictionary);
    TFileIni(r.Dictionary).ReadSection("Comprimentos", d.Widths);
    r.Margin = std::max(0, TFileIni(Model).ReadInteger(kEspecificacoes, "MargemEsquerda", 0));

    const TModelFile file(Model);
    r.Columns = Columns;
    // Without a given width, the longest line anywhere in the model file sets the limit, section
    // headers included.
    if (r.Columns <= 0)
        for (int i = 0; i < file.Lines().Count(); ++i)
            r.Columns = std::max(r.Columns, static_cast<int>(file.Lines()[i].size()));

    CheckDictionary(d, r.Warnings);
    // Flags share their index with the dictionary's keys, so the dictionary must be loaded before
    // this and not change until the unused keys are listed.
    std::vector<bool> used(static_cast<size_t>(d.Keys.KeyCount()), false);
    for (const char* block : kBlocks) {
        TStringList lines;
        file.ReadSection(block, lines);
        for (int i = 0; i < lines.Count(); ++i) CheckLine(d, block, i + 1, lines[i], r, used);
    }
    // A key whose token an earlier key already holds ends up here too, since IndexOfToken never
    // returns it.
    for (int i = 0; i < d.Keys.KeyCount(); ++i)
        if (!used[static_cast<size_t>(i)]) r.Unused.push_back(d.Keys.Key(i) + " " + d.Keys.Token(i));
    return r;
}

}  // namespace linhagrafo
