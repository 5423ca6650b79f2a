#include "linhagrafo/design/form_patch.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/strutils.h"

namespace linhagrafo {

namespace {

struct TLine {
    size_t Begin, End;  // End: after the line's LF (or the text's end)
    std::string Trimmed;
    int Indent;
};

// TProp and TNode contain each other through vectors, which may name a type that is still
// incomplete, so this declaration is enough.
struct TNode;

struct TProp {
    std::string Name;  // upper case
    size_t Begin = 0, End = 0;
    int Indent = 0;
    bool Collection = false;
    std::vector<TNode> Items;
};

struct TNode {
    std::string Key;  // object name (upper case), or the item's index
    std::string ClassName;
    size_t Begin = 0, End = 0;  // the whole node, header to end line
    size_t BodyBegin = 0;       // after the header line
    size_t EndLine = 0;         // start of the "end" line
    size_t FirstChild = 0;      // start of the first nested object, else EndLine
    int Indent = 0;
    std::vector<TProp> Props;
    std::vector<TNode> Children;
};

class TParser {
public:
    explicit TParser(const std::string& Text) {
        size_t pos = 0;
        while (pos < Text.size()) {
            size_t end = Text.find('\n', pos);
            end = end == std::string::npos ? Text.size() : end + 1;
            const std::string_view raw(Text.data() + pos, end - pos);
            int indent = 0;
            while (indent < static_cast<int>(raw.size()) && raw[static_cast<size_t>(indent)] == ' ') ++indent;
            FLines.push_back({pos, end, Trim(raw), indent});
            pos = end;
        }
    }

    // Gives nothing when the first line that is neither blank nor a // comment is no object
    // header, or when its body fails to parse. Text after the root's end line is not examined.
    std::optional<TNode> Root() {
        size_t i = 0;
        while (i < FLines.size() && (FLines[i].Trimmed.empty() || FLines[i].Trimmed.rfind("//", 0) == 0)) ++i;
        if (i >= FLines.size() || !IsObjectHeader(FLines[i].Trimmed)) return std::nullopt;
        TNode n;
        if (!ParseObject(i, n)) return std::nullopt;
        return n;
    }

private:
    static bool IsObjectHeader(const std::string& T) {
        return StartsWithWord(T, "object") || StartsWithWord(T, "inherited") || StartsWithWord(T, "inline");
    }
    static bool StartsWithWord(const std::string& T, const char* W) {
        const size_t n = std::char_traits<char>::length(W);
        // The space is required so that a property such as ObjectCount = 1 is not taken for a
        // header.
        return T.size() > n && SameText(T.substr(0, n), W) && T[n] == ' ';
    }

    // A name or class name: one word, no blank or control byte in it.
    static bool IsWord(std::string_view W) {
        return !W.empty() && std::all_of(W.begin(), W.end(), [](char C) {
            const auto U = static_cast<unsigned char>(C);
            return U > ' ' && U != 127 && C != '=' && C != ':';
        });
    }

    // Whether the first line of a value holds that value alone: the reader takes what follows a
    // value on its line (another property, an object) as a statement of its own, which a patch
    // by lines cannot carry over. Blanks outside quotes and brackets go only around a "+".
    static bool OneValue(const std::string& V) {
        if (V.empty()) return false;
        bool quoted = false;
        int depth = 0;
        for (size_t i = 0; i < V.size(); ++i) {
            const char c = V[i];
            if (c == '\'') quoted = !quoted;
            if (quoted) continue;
            if (c == '(' || c == '<' || c == '[') ++depth;
            else if (c == ')' || c == '>' || c == ']') --depth;
            else if (depth == 0 && (c == '=' || static_cast<unsigned char>(c) <= ' ')) {
                if (c == '=') return false;
                size_t a = i, b = i;
                while (a > 0 && static_cast<unsigned char>(V[a - 1]) <= ' ') --a;
                while (b < V.size() && static_cast<unsigned char>(V[b]) <= ' ') ++b;
                if ((a == 0 || V[a - 1] != '+') && (b >= V.size() || V[b] != '+')) return false;
                i = b - 1;
            }
        }
        return true;
    }

    // Depth of ( and < outside quotes after Line, from Depth; whether the line asks to go on (+).
    static int Depth(const std::string& Line, int Depth, bool& Continues) {
        // Quoting starts afresh on each line. A doubled quote inside a string toggles twice and so
        // leaves the state as it was.
        bool quoted = false;
        char last = 0;
        for (char c : Line) {
            if (c == '\'') quoted = !quoted;
            else if (!quoted) {
                if (c == '(' || c == '<') ++Depth;
                else if (c == ')' || c == '>') --Depth;
            }
            if (c != ' ') last = c;
        }
        Continues = !quoted && last == '+';
        return Depth;
    }

    bool ParseObject(size_t& I, TNode& N) {
        const TLine& h = FLines[I];
        const std::string& t = h.Trimmed;
        const size_t sp = t.find(' ');
        const size_t colon = t.find(':');
        std::string name = colon == std::string::npos ? t.substr(sp + 1) : t.substr(sp + 1, colon - sp - 1);
        N.Key = UpperCase(Trim(name));
        N.ClassName = colon == std::string::npos ? std::string() : Trim(std::string_view(t).substr(colon + 1));
        // The header alone on its line: the reader takes what follows it on the same line (a
        // property) as the object's own, which a patch by lines cannot carry over.
        std::string cls = N.ClassName;
        if (const size_t open = cls.rfind('['); open != std::string::npos && cls.back() == ']')
            cls = Trim(std::string_view(cls).substr(0, open));
        // "object TClass" is an object without a name, told from others by its place only.
        if (colon == std::string::npos || !IsWord(Trim(name)) || !IsWord(cls)) return false;
        N.Begin = h.Begin;
        N.Indent = h.Indent;
        N.BodyBegin = h.End;
        ++I;
        if (!ParseBody(I, N, false)) return false;
        N.End = FLines[I].End;
        ++I;
        return true;
    }

    // Properties and nested objects up to the closing "end" (or "end>"/"end" of an item).
    bool ParseBody(size_t& I, TNode& N, bool Item) {
        N.FirstChild = std::string::npos;
        while (I < FLines.size()) {
            const TLine& l = FLines[I];
            const std::string& t = l.Trimmed;
            // Blank lines and comment lines belong to no property; they stay where they are.
            if (t.empty() || t.rfind("//", 0) == 0) {
                ++I;
                continue;
            }
            if (SameText(t, "end") || (Item && SameText(t, "end>"))) {
                N.EndLine = l.Begin;
                if (N.FirstChild == std::string::npos) N.FirstChild = N.EndLine;
                return true;
            }
            if (IsObjectHeader(t)) {
                if (N.FirstChild == std::string::npos) N.FirstChild = l.Begin;
                TNode child;
                if (!ParseObject(I, child)) return false;
                N.Children.push_back(std::move(child));
                continue;
            }
            const size_t eq = t.find('=');
            if (eq == std::string::npos) return false;
            TProp p;
            p.Name = UpperCase(Trim(std::string_view(t).substr(0, eq)));
            p.Begin = l.Begin;
            p.Indent = l.Indent;
            const std::string value = Trim(std::string_view(t).substr(eq + 1));
            if (!OneValue(value)) return false;
            p.Collection = !value.empty() && value[0] == '<';
            bool more = false;
            int depth = Depth(value, 0, more);
            size_t j = I;
            while ((depth > 0 || more) && j + 1 < FLines.size()) {
                ++j;
                depth = Depth(FLines[j].Trimmed, depth, more);
            }
            if (depth != 0) return false;
            p.End = FLines[j].End;
            if (p.Collection && j > I) {
                // Items between the first and the last line of the property.
                size_t k = I + 1;
                int index = 0;
                while (k < j) {
                    if (!SameText(FLines[k].Trimmed, "item")) {
                        ++k;
                        continue;
                    }
                    TNode item;
                    item.Key = std::to_string(index++);
                    item.Begin = FLines[k].Begin;
                    item.Indent = FLines[k].Indent;
                    item.BodyBegin = FLines[k].End;
                    ++k;
                    if (!ParseBody(k, item, true)) return false;
                    item.End = FLines[k].End;
                    // The last item's end line closes the collection too ("end>").
                    ++k;
                    p.Items.push_back(std::move(item));
                }
            }
            N.Props.push_back(std::move(p));
            I = j + 1;
        }
        return false;
    }

    std::vector<TLine> FLines;
};

// Raised by a patch that pieces of the original cannot say: changes that overlap there, or an
// object of another class under the same name.
struct TNoPatch {};

// Replaces the bytes from Begin up to but not including End. Equal offsets make it an insertion,
// and an empty Text makes it a deletion.
struct TEdit {
    size_t Begin, End;
    std::string Text;
    int Order;
};

// The three texts of a patch, named where they are given so that they cannot be swapped: the form
// as stored, as the writer gave it when it was read, and as the writer gives it now.
struct TFormTexts {
    const std::string& Original;
    const std::string& Before;
    const std::string& After;
};

// Carries the writer's changes from Before to After over to Original, keeping what Original says
// that the writer did not change (comments, its order, its layout).
class TFormPatcher {
public:
    TFormPatcher(const TFormTexts& Texts, const TComputedProperty& Computed)
        : FOriginal(Texts.Original), FBefore(Texts.Before), FAfter(Texts.After), FComputed(Computed) {}

    void Node(const TNode& O, const TNode& B, const TNode& A, const std::string& ClassName, bool Item) {
        if (!Item && (!SameText(O.ClassName, B.ClassName) || !SameText(B.ClassName, A.ClassName))) throw TNoPatch{};
        const int delta = O.Indent - A.Indent;
        const size_t propsEnd = PropsEnd(O);
        // The header names the object and its class: a rename (a change of letter case too)
        // rewrites that line only; another class makes another object (TNoPatch above).
        if (!Item && Span(FBefore, B.Begin, B.BodyBegin) != Span(FAfter, A.Begin, A.BodyBegin))
            Add(O.Begin, O.BodyBegin, Reindent(Span(FAfter, A.Begin, A.BodyBegin), delta));
        // Properties, in the order the writer gives them now.
        std::vector<std::string> names;
        for (const auto& p : A.Props) names.push_back(p.Name);
        for (const auto& p : B.Props)
            if (std::find(names.begin(), names.end(), p.Name) == names.end()) names.push_back(p.Name);
        for (const auto& name : names) {
            const TProp* bp = Find(B.Props, name);
            const TProp* ap = Find(A.Props, name);
            const TProp* op = Find(O.Props, name);
            if (bp && ap && Span(FBefore, bp->Begin, bp->End) == Span(FAfter, ap->Begin, ap->End)) continue;
            if (FComputed && FComputed(ClassName, name)) continue;
            if (bp && ap && op && bp->Collection && ap->Collection && op->Collection && !op->Items.empty() &&
                !ap->Items.empty() && op->Items.size() == bp->Items.size()) {
                Items(*op, *bp, *ap);
                continue;
            }
            if (ap) {
                std::string text = Reindent(Span(FAfter, ap->Begin, ap->End), delta);
                if (op) Add(op->Begin, op->End, std::move(text));
                else Add(Item ? O.EndLine : propsEnd, Item ? O.EndLine : propsEnd, std::move(text));
            } else if (op) {
                Add(op->Begin, op->End, {});
            }
        }
        Children(O, B, A, delta);
    }

    std::string Result() { return Apply(0, FOriginal.size()); }

private:
    // A nested object now and what it was: the original's and the writer's before (both null for
    // a new object).
    struct TMatch {
        const TNode* A;
        const TNode* B = nullptr;
        const TNode* O = nullptr;
    };

    // Nested objects by name, and a renamed one by its class where its old name is gone; removed
    // ones leave the file, new ones follow the sibling they follow now. When the kept objects
    // change order (bands moved), the objects are written again in the new order, each with the
    // lines above it and its own text patched.
    void Children(const TNode& O, const TNode& B, const TNode& A, int Delta) {
        std::vector<TMatch> seq;
        std::vector<bool> usedB(B.Children.size(), false);
        auto indexB = [&](const std::string& Key) -> int {
            for (size_t i = 0; i < B.Children.size(); ++i)
                if (!usedB[i] && B.Children[i].Key == Key) return static_cast<int>(i);
            return -1;
        };
        for (const auto& a : A.Children) {
            TMatch m{&a};
            if (const int i = indexB(a.Key); i >= 0) {
                usedB[static_cast<size_t>(i)] = true;
                m.B = &B.Children[static_cast<size_t>(i)];
            }
            seq.push_back(m);
        }
        for (auto& m : seq) {
            if (m.B) continue;
            for (size_t i = 0; i < B.Children.size(); ++i) {
                const TNode& b = B.Children[i];
                if (usedB[i] || b.ClassName != m.A->ClassName || FindNode(A.Children, b.Key)) continue;
                usedB[i] = true;
                m.B = &b;
                break;
            }
        }
        for (auto& m : seq)
            if (m.B) {
                m.O = FindNode(O.Children, m.B->Key);
                if (!m.O) m.B = nullptr;
            }
        bool ordered = true;
        size_t last = 0;
        for (const auto& m : seq)
            if (m.O) {
                if (m.O->Begin < last) ordered = false;
                last = m.O->Begin;
            }
        if (ordered) {
            for (size_t i = 0; i < B.Children.size(); ++i)
                if (!usedB[i])
                    if (const TNode* o = FindNode(O.Children, B.Children[i].Key)) Add(o->Begin, o->End, {});
            size_t after = O.FirstChild;
            for (const auto& m : seq) {
                if (m.O) {
                    Node(*m.O, *m.B, *m.A, m.A->ClassName, false);
                    after = m.O->End;
                } else {
                    Add(after, after, Reindent(Fresh(*m.A), Delta));
                }
            }
            return;
        }
        std::string text;
        for (const auto& m : seq) {
            if (!m.O) {
                text += Reindent(Fresh(*m.A), Delta);
                continue;
            }
            // The lines above the object (comments, blank lines) go with it.
            size_t from = PropsEnd(O);
            for (size_t i = 1; i < O.Children.size(); ++i)
                if (&O.Children[i] == m.O) from = O.Children[i - 1].End;
            TFormPatcher sub({.Original = FOriginal, .Before = FBefore, .After = FAfter}, FComputed);
            sub.Node(*m.O, *m.B, *m.A, m.A->ClassName, false);
            text += sub.Apply(from, m.O->End);
        }
        Add(PropsEnd(O), O.Children.back().End, std::move(text));
    }

    // Where the properties of an object end: after its last one, or after its header. New
    // properties go there, and the lines after it belong to the nested objects.
    static size_t PropsEnd(const TNode& O) {
        size_t end = O.BodyBegin;
        for (const auto& p : O.Props) end = std::max(end, p.End);
        return std::min(end, O.FirstChild);
    }

    // The items of a collection: those the change left alone keep their text, a changed one is
    // patched property by property, new ones come as the writer gives them, removed ones go.
    // Items are told apart by their text: an unchanged item moved keeps its own lines.
    void Items(const TProp& O, const TProp& B, const TProp& A) {
        const size_t nb = B.Items.size(), na = A.Items.size();
        auto body = [](const std::string& T, const TNode& N) { return T.substr(N.BodyBegin, N.EndLine - N.BodyBegin); };
        std::vector<std::string> bb(nb), ab(na);
        for (size_t i = 0; i < nb; ++i) bb[i] = body(FBefore, B.Items[i]);
        for (size_t i = 0; i < na; ++i) ab[i] = body(FAfter, A.Items[i]);
        // Longest common subsequence of equal items.
        std::vector<std::vector<int>> l(nb + 1, std::vector<int>(na + 1, 0));
        for (size_t i = nb; i-- > 0;)
            for (size_t j = na; j-- > 0;)
                l[i][j] = bb[i] == ab[j] ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
        std::vector<int> match(na, -1);  // the B item each A item is
        std::vector<bool> usedB(nb, false);
        for (size_t i = 0, j = 0; i < nb && j < na;) {
            if (bb[i] == ab[j]) {
                match[j] = static_cast<int>(i);
                usedB[i] = true;
                ++i, ++j;
            } else if (l[i + 1][j] >= l[i][j + 1]) {
                ++i;
            } else {
                ++j;
            }
        }
        // An unchanged item that moved; then, between the kept ones, changed items pair up in order.
        for (size_t j = 0; j < na; ++j)
            for (size_t i = 0; match[j] < 0 && i < nb; ++i)
                if (!usedB[i] && bb[i] == ab[j]) {
                    match[j] = static_cast<int>(i);
                    usedB[i] = true;
                }
        for (size_t j = 0; j < na; ++j) {
            if (match[j] >= 0) continue;
            size_t lo = 0;
            for (size_t k = j; k-- > 0;)
                if (match[k] >= 0) {
                    lo = static_cast<size_t>(match[k]) + 1;
                    break;
                }
            size_t hi = nb;
            for (size_t k = j + 1; k < na; ++k)
                if (match[k] >= 0) {
                    hi = static_cast<size_t>(match[k]);
                    break;
                }
            for (size_t i = lo; i < hi && i < nb; ++i)
                if (!usedB[i]) {
                    match[j] = static_cast<int>(i);
                    usedB[i] = true;
                    break;
                }
        }
        bool same = na == nb;
        for (size_t j = 0; same && j < na; ++j) same = match[j] == static_cast<int>(j);
        if (same) {
            for (size_t j = 0; j < na; ++j) Node(O.Items[j], B.Items[j], A.Items[j], {}, true);
            return;
        }
        // The items written again from the first "item" to the last item's closing line, which
        // closes the collection too and stays.
        const int delta = O.Indent - A.Indent;
        const int itemIndent = O.Items.front().Indent;
        std::string text;
        for (size_t j = 0; j < na; ++j) {
            if (j > 0) text += std::string(static_cast<size_t>(itemIndent), ' ') + "end\n";
            if (match[j] >= 0) {
                const auto i = static_cast<size_t>(match[j]);
                TFormPatcher sub({.Original = FOriginal, .Before = FBefore, .After = FAfter}, FComputed);
                sub.Node(O.Items[i], B.Items[i], A.Items[j], {}, true);
                text += sub.Apply(O.Items[i].Begin, O.Items[i].EndLine);
            } else {
                text += Reindent(FAfter.substr(A.Items[j].Begin, A.Items[j].EndLine - A.Items[j].Begin), delta);
            }
        }
        Add(O.Items.front().Begin, O.Items.back().EndLine, std::move(text));
    }

    // A new object as the writer gives it, without the layout the component computes again when
    // the form is read.
    std::string Fresh(const TNode& A) const {
        std::string r = Span(FAfter, A.Begin, A.BodyBegin);
        for (const auto& p : A.Props)
            if (!FComputed || !FComputed(A.ClassName, p.Name)) r += Span(FAfter, p.Begin, p.End);
        for (const auto& c : A.Children) r += Fresh(c);
        return r + Span(FAfter, A.EndLine, A.End);
    }

    // The original between Begin and End with the edits that fall inside it.
    std::string Apply(size_t Begin, size_t End) {
        std::vector<TEdit> edits;
        for (const auto& e : FEdits)
            if (e.Begin >= Begin && e.End <= End) edits.push_back(e);
        std::stable_sort(edits.begin(), edits.end(), [](const TEdit& x, const TEdit& y) {
            return x.Begin != y.Begin ? x.Begin > y.Begin : x.Order > y.Order;
        });
        std::string r = FOriginal.substr(Begin, End - Begin);
        size_t limit = End;
        for (const auto& e : edits) {
            // Two changes of the same bytes (an object whose place and parts both changed):
            // no patch by pieces says both.
            if (e.End > limit) throw TNoPatch{};
            limit = e.Begin;
            r.replace(e.Begin - Begin, e.End - e.Begin, e.Text);
        }
        return r;
    }

    static const TProp* Find(const std::vector<TProp>& Props, const std::string& Name) {
        for (const auto& p : Props)
            if (p.Name == Name) return &p;
        return nullptr;
    }
    static const TNode* FindNode(const std::vector<TNode>& Nodes, const std::string& Key) {
        for (const auto& n : Nodes)
            if (n.Key == Key) return &n;
        return nullptr;
    }
    static std::string Span(const std::string& T, size_t B, size_t E) { return T.substr(B, E - B); }
    // Moves every line of Text by Delta columns (the original may be indented otherwise).
    static std::string Reindent(const std::string& Text, int Delta) {
        if (Delta == 0) return Text;
        std::string r;
        size_t pos = 0;
        while (pos < Text.size()) {
            size_t end = Text.find('\n', pos);
            end = end == std::string::npos ? Text.size() : end + 1;
            std::string line = Text.substr(pos, end - pos);
            if (Delta > 0) line.insert(0, static_cast<size_t>(Delta), ' ');
            else {
                // Only leading spaces are cut, so a line with 2 spaces and a Delta of -3 loses 2
                // and no text.
                size_t cut = 0;
                while (cut < static_cast<size_t>(-Delta) && cut < line.size() && line[cut] == ' ') ++cut;
                line.erase(0, cut);
            }
            r += line;
            pos = end;
        }
        return r;
    }
    void Add(size_t B, size_t E, std::string Text) { FEdits.push_back({B, E, std::move(Text), static_cast<int>(FEdits.size())}); }

    const std::string& FOriginal;
    const std::string& FBefore;
    const std::string& FAfter;
    const TComputedProperty& FComputed;
    std::vector<TEdit> FEdits;
};

// Every nested object by the names of the objects above it ("B1/L1"), in order.
void ObjectPaths(const TNode& N, const std::string& Above, std::vector<std::string>& Paths) {
    for (const auto& c : N.Children) {
        // A copy: the list grows under the call, and a reference into it would not last.
        std::string path = Above + "/" + c.Key;
        Paths.push_back(path);
        ObjectPaths(c, path, Paths);
    }
}

// Whether two texts of a form hold the same objects under the same parents. The writer may put
// an object elsewhere than the original does (a dataset inside a band is written among the
// form's own); a patch by pieces finds objects by their place, and would then keep the old one
// where it was and bring the new one in beside it under the same name.
bool SameObjects(const TNode& X, const TNode& Y) {
    std::vector<std::string> x, y;
    ObjectPaths(X, {}, x);
    ObjectPaths(Y, {}, y);
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}

}  // namespace

std::string PatchFormText(const std::string& Original, const std::string& Before, const std::string& After,
                          const TComputedProperty& Computed) {
    if (Before == After) return Original;
    TParser po(Original), pb(Before), pa(After);
    const auto o = po.Root();
    const auto b = pb.Root();
    const auto a = pa.Root();
    if (!o || !b || !a || o->Key != b->Key || !SameObjects(*o, *b)) return After;
    TFormPatcher patch({.Original = Original, .Before = Before, .After = After}, Computed);
    try {
        patch.Node(*o, *b, *a, a->ClassName, false);
        std::string patched = patch.Result();
        // The reader takes a text as UTF-8 or as Windows-1252 by all of its bytes: a patch that
        // takes away or brings in the bytes that decide it would make the kept ones read otherwise.
        const auto readsAsUtf8 = [](const std::string& T) {
            return T.rfind("\xEF\xBB\xBF", 0) == 0 ||
                   (std::any_of(T.begin(), T.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) &&
                    IsValidUtf8(T));
        };
        if (readsAsUtf8(patched) != readsAsUtf8(Original)) return After;
        return patched;
    } catch (const TNoPatch&) {
        return After;
    }
}

}  // namespace linhagrafo
