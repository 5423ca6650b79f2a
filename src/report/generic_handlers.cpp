#include "linhagrafo/report/generic_handlers.h"

#include <functional>
#include <map>
#include <memory>

#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/data/sql_dataset.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/report.h"
#include "linhagrafo/report/totals.h"

namespace linhagrafo {

namespace {

bool IsIdentChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Every identifier in Text that starts with Prefix (a whole word), once each.
std::vector<std::string> NamesWithPrefix(std::string_view Text, std::string_view Prefix) {
    std::vector<std::string> names;
    for (size_t p = Text.find(Prefix); p != std::string_view::npos; p = Text.find(Prefix, p + 1)) {
        if (p > 0 && IsIdentChar(Text[p - 1])) continue;
        size_t e = p + Prefix.size();
        while (e < Text.size() && IsIdentChar(Text[e])) ++e;
        if (e == p + Prefix.size()) continue;
        std::string n(Text.substr(p, e - p));
        bool seen = false;
        for (const auto& x : names) seen = seen || x == n;
        if (!seen) names.push_back(n);
    }
    return names;
}

// The dataset of the band whose records the group groups (through the groups nested inside it).
TDataSet* GroupDataSet(TLNCustomBand& Band) {
    if (dynamic_cast<TLNGroupBand*>(&Band))
        if (TLNCustomBand* data = Band.GroupedDataBand(); data && data != &Band && data->GetDataSet())
            return data->GetDataSet();
    return Band.GetDataSet();
}

TLNCustomBand& SenderBand(TPersistent* Sender, const std::string& Handler) {
    auto* band = dynamic_cast<TLNCustomBand*>(Sender);
    if (!band) throw Exception(TrFormat("handler %1 is bound to something that is not a band", {Handler}));
    return *band;
}

TField& HandlerField(TDataSet* Data, const std::string& Field, const std::string& Handler) {
    if (!Data) throw Exception(TrFormat("handler %1 has no dataset to read %2 from", {Handler, Field}));
    TField* f = Data->FindField(Field);
    if (!f) throw Exception(TrFormat("handler %1: dataset %2 has no field %3", {Handler, Data->Name(), Field}));
    return *f;
}

// The field a handler found last, kept while its dataset has the fields it was found among (a
// handler runs for every record).
struct TKeptField {
    TDataSet* DataSet = nullptr;
    uint64_t FieldsVersion = 0;
    TField* Field = nullptr;

    TField& Of(TDataSet* Data, const std::string& Name, const std::string& Handler) {
        if (!Data || Data != DataSet || Data->FieldsVersion() != FieldsVersion) {
            Field = &HandlerField(Data, Name, Handler);
            DataSet = Data;
            FieldsVersion = Data->FieldsVersion();
        }
        return *Field;
    }
};

void RegisterNewGroupOn(const std::string& Name) {
    const std::string field = Name.substr(NewGroupOnPrefix.size());
    // The value each group band saw last, by band; a band that has not printed yet in this run
    // starts afresh, so a second run of the same report groups the same way.
    auto last = std::make_shared<std::map<const TLNCustomBand*, std::string>>();
    auto value = std::make_shared<std::string>();  // the current record's text, storage kept
    auto kept = std::make_shared<TKeptField>();
    std::function<void(TPersistent*, bool&)> handler = [Name, field, last, value, kept](TPersistent* Sender,
                                                                                         bool& Accept) {
        TLNCustomBand& band = SenderBand(Sender, Name);
        TLinhagrafo* report = band.Report();
        if (band.PrintCount() == 0 && !band.GroupStarted()) last->erase(&band);
        // The records of the group's band ended (a master's details, or the report): the group that
        // is open closes, and the next records start afresh.
        if (band.GroupClosing() || (report && !report->MoreData())) {
            Accept = last->count(&band) != 0;  // close the last group, if one was opened
            last->erase(&band);
            return;
        }
        value->clear();
        kept->Of(GroupDataSet(band), field, Name).AppendText(*value);
        auto [it, added] = last->try_emplace(&band);
        Accept = added || it->second != *value;
        if (Accept) it->second.swap(*value);
    };
    TEventRegistry::Instance().Register(Name, handler);
}

// The text a parameter's value prints as: dates in the locale's form, numbers in its decimals.
std::string ParamDisplayText(const TFormParam& P) {
    const TFieldValue& v = P.Value;
    if (auto* s = std::get_if<std::string>(&v)) {
        if (IsDateFieldType(P.Type))
            if (const auto moment = ParseIsoDateTime(*s))
                return P.Type == ftDate ? DateToStr(*moment) : DateTimeToStr(*moment);
        return *s;
    }
    if (auto* i = std::get_if<int64_t>(&v)) return IntToStr(*i);
    if (auto* f = std::get_if<long double>(&v)) return FloatToStr(static_cast<double>(*f));
    if (auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
    return {};
}

void RegisterParam(const std::string& Name) {
    const std::string param = Name.substr(ParamPrefix.size());
    // The value, read once per run of a report: it does not change while the report runs.
    struct TSeen {
        const void* Report = nullptr;
        uint64_t Run = 0;
        std::string Text;
    };
    auto seen = std::make_shared<TSeen>();
    std::function<void(TPersistent*, std::string&)> handler = [Name, param, seen](TPersistent* Sender,
                                                                                std::string& Text) {
        auto* cell = dynamic_cast<TTextCell*>(Sender);
        if (!cell) throw Exception(TrFormat("handler %1 is bound to something that is not a cell", {Name}));
        TLinhagrafo* report = cell->Report();
        if (!report || !report->Running() || report->LineState() == lsMultLine) return;
        if (seen->Report != report || seen->Run != report->RunSerial()) {
            TComponent* root = report;
            while (root->Owner()) root = root->Owner();
            seen->Text.clear();
            for (const TFormParam& p : FormParams(*root))
                if (SameText(p.Name, param)) {
                    seen->Text = ParamDisplayText(p);
                    break;
                }
            seen->Report = report;
            seen->Run = report->RunSerial();
        }
        Text = seen->Text;
    };
    TEventRegistry::Instance().Register(Name, handler);
}

void RegisterPrintWhenFilled(const std::string& Name) {
    const std::string field = Name.substr(PrintWhenFilledPrefix.size());
    auto kept = std::make_shared<TKeptField>();
    std::function<void(TPersistent*, bool&)> handler = [Name, field, kept](TPersistent* Sender, bool& PrintBand) {
        TLNCustomBand& band = SenderBand(Sender, Name);
        PrintBand = !Trim(kept->Of(band.GetDataSet(), field, Name).AsString()).empty();
    };
    TEventRegistry::Instance().Register(Name, handler);
}

}  // namespace

std::vector<std::string> RegisterGenericHandlers(std::string_view FormText) {
    std::vector<std::string> all;
    for (const auto& n : NamesWithPrefix(FormText, NewGroupOnPrefix)) {
        RegisterNewGroupOn(n);
        all.push_back(n);
    }
    for (const auto& n : NamesWithPrefix(FormText, PrintWhenFilledPrefix)) {
        RegisterPrintWhenFilled(n);
        all.push_back(n);
    }
    for (const auto& n : NamesWithPrefix(FormText, ParamPrefix)) {
        RegisterParam(n);
        all.push_back(n);
    }
    // The page count, a whole word of its own.
    for (size_t p = FormText.find(PageCountHandlerName); p != std::string_view::npos;
         p = FormText.find(PageCountHandlerName, p + 1)) {
        const size_t e = p + PageCountHandlerName.size();
        if ((p > 0 && IsIdentChar(FormText[p - 1])) || (e < FormText.size() && IsIdentChar(FormText[e]))) continue;
        RegisterPageCountHandler();
        all.emplace_back(PageCountHandlerName);
        break;
    }
    // Totals of a cell (Sum_, Count_, ..., LastPrinted_, GroupSum_, ...): the report engine keeps them.
    for (std::string_view prefix : TotalHandlerPrefixes())
        for (const auto& n : NamesWithPrefix(FormText, prefix)) {
            RegisterTotalHandler(n);
            all.push_back(n);
        }
    return all;
}

}  // namespace linhagrafo
