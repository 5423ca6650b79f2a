#include "linhagrafo/design/form_patch.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "linhagrafo/platform/strutils.h"

namespace linhagrafo {

namespace {

struct TLine {
    size_t Begin, End;  // End: after the line's LF (or the text's end)
    std::string Trimmed;
    int Indent;
};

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
        return T.size() > n && SameText(T.substr(0, n), W) && T[n] == ' ';
    }

    // Depth of ( and < outside quotes after Line, from Depth; whether the line asks to go on (+).
    static int Depth(const std::string& Line, int Depth, bool& Continues) {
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
            if (t.empty()) {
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

struct TEdit {
    size_t Begin, End;
    std::string Text;
    int Order;
};

class TPatcher {
public:
    TPatcher(const std::string& O, const std::string& B, const std::string& A, const TComputedProperty& C)
        : FO(O), FB(B), FA(A), FComputed(C) {}

    void Node(const TNode& O, const TNode& B, const TNode& A, const std::string& ClassName, bool Item) {
        const int delta = O.Indent - A.Indent;
        // Properties, in the order the writer gives them now.
        std::vector<std::string> names;
        for (const auto& p : A.Props) names.push_back(p.Name);
        for (const auto& p : B.Props)
            if (std::find(names.begin(), names.end(), p.Name) == names.end()) names.push_back(p.Name);
        for (const auto& name : names) {
            const TProp* bp = Find(B.Props, name);
            const TProp* ap = Find(A.Props, name);
            const TProp* op = Find(O.Props, name);
            if (bp && ap && Span(FB, bp->Begin, bp->End) == Span(FA, ap->Begin, ap->End)) continue;
            if (FComputed && FComputed(ClassName, name)) continue;
            if (bp && ap && op && bp->Collection && ap->Collection && op->Collection &&
                bp->Items.size() == ap->Items.size() && op->Items.size() == ap->Items.size()) {
                for (size_t i = 0; i < ap->Items.size(); ++i) Node(op->Items[i], bp->Items[i], ap->Items[i], {}, true);
                continue;
            }
            if (ap) {
                std::string text = Reindent(Span(FA, ap->Begin, ap->End), delta);
                if (op) Add(op->Begin, op->End, std::move(text));
                else Add(Item ? O.EndLine : O.FirstChild, Item ? O.EndLine : O.FirstChild, std::move(text));
            } else if (op) {
                Add(op->Begin, op->End, {});
            }
        }
        // Nested objects by name: removed, added after the sibling they follow now, or changed.
        for (const auto& b : B.Children)
            if (!FindNode(A.Children, b.Key))
                if (const TNode* o = FindNode(O.Children, b.Key)) Add(o->Begin, o->End, {});
        size_t after = O.FirstChild;
        for (const auto& a : A.Children) {
            const TNode* o = FindNode(O.Children, a.Key);
            if (const TNode* b = FindNode(B.Children, a.Key); b && o) {
                Node(*o, *b, a, a.ClassName, false);
                after = o->End;
            } else if (!o) {
                Add(after, after, Reindent(Span(FA, a.Begin, a.End), delta));
            } else {
                after = o->End;
            }
        }
    }

    std::string Result() {
        std::stable_sort(FEdits.begin(), FEdits.end(), [](const TEdit& x, const TEdit& y) {
            return x.Begin != y.Begin ? x.Begin > y.Begin : x.Order > y.Order;
        });
        std::string r = FO;
        for (const auto& e : FEdits) r.replace(e.Begin, e.End - e.Begin, e.Text);
        return r;
    }

private:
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

    const std::string& FO;
    const std::string& FB;
    const std::string& FA;
    const TComputedProperty& FComputed;
    std::vector<TEdit> FEdits;
};

}  // namespace

std::string PatchFormText(const std::string& Original, const std::string& Before, const std::string& After,
                          const TComputedProperty& Computed) {
    if (Before == After) return Original;
    TParser po(Original), pb(Before), pa(After);
    const auto o = po.Root();
    const auto b = pb.Root();
    const auto a = pa.Root();
    if (!o || !b || !a || o->Key != a->Key || b->Key != a->Key) return After;
    TPatcher patch(Original, Before, After, Computed);
    patch.Node(*o, *b, *a, a->ClassName, false);
    return patch.Result();
}

}  // namespace linhagrafo
