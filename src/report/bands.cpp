/*
 * Publishes the properties of the report's bands, keeps the links between them, and prints them.
 * PrintData is the way into printing: detail and sub-detail bands go on to PrintByDataSet, which
 * loops over records and drives groups, sub-details, headers and footers, while other bands print
 * their lines once. Printing can end the run, so FReport->Running() is asked again after such
 * calls. Prepare resets the counters and flags and belongs before a run. Links are plain pointers,
 * and Notification clears them when their target goes away.
 */
#include "linhagrafo/report/bands.h"

#include <algorithm>

#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/platform/ui.h"
#include "linhagrafo/report/exporter.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/report.h"
#include "ordering_p.h"

namespace linhagrafo {

// ---------------------------------------------------------------- metadata

LG_DEFINE_ABSTRACT_CLASS(TLNCustomBand, TLNCustomSheet, [](auto& c) {
    using T = TLNCustomBand;
    c.Boolean("ForceNewPage", &T::ForceNewPage, &T::SetForceNewPage).Default(0);
    c.template Enumeration<TLNForcePageMode>("ForcePageMode", LNForcePageModeInfo(), &T::ForcePageMode,
                                             &T::SetForcePageMode)
        .Default(fpAfterFirstPrint);
})

namespace {
template <class B>
void BandOrderProp(B& c) {
    // Registered per class and not in the base: child and group bands do not publish an order, and
    // are moved by the setter that links them to their band.
    c.Integer("BandOrder", &TLNCustomBand::BandOrder, &TLNCustomBand::SetBandOrder);
}
template <class B>
void PrintEvents(B& c) {
    c.Event("BeforePrint", &TLNCustomBand::BeforePrint);
    c.Event("AfterPrint", &TLNCustomBand::AfterPrint);
}
}  // namespace

LG_DEFINE_CLASS(TLNTextBand, TLNCustomBand, [](auto& c) {
    using T = TLNCustomBand;
    BandOrderProp(c);
    // The text band alone publishes its type, since it can be one of several; the other classes
    // fix theirs in the constructor.
    c.template Enumeration<TLNBandType>("BandType", LNBandTypeInfo(), &T::BandType, &T::SetBandType)
        .Default(btPageHeader);
    // EachPage is read after BandType, whose rule may force it.
    c.Boolean("EachPage", &T::EachPage, &T::SetEachPage);
    PrintEvents(c);
})

LG_DEFINE_CLASS(TLNDetailBand, TLNCustomBand, [](auto& c) {
    using T = TLNCustomBand;
    c.template Reference<TDataSet>("DataSet", &T::DataSet, &T::SetDataSet);
    BandOrderProp(c);
    c.template Reference<TLNCustomBand>("ChildBand", &T::ChildBand, &T::SetChildBand);
    c.template Reference<TLNCustomBand>("FooterBand", &T::FooterBand, &T::SetFooterBand);
    c.template Reference<TLNCustomBand>("HeaderBand", &T::HeaderBand, &T::SetHeaderBand);
    PrintEvents(c);
    c.Event("OnGetData", &T::OnGetData);
})

LG_DEFINE_CLASS(TLNSubDetailBand, TLNCustomBand, [](auto& c) {
    using T = TLNCustomBand;
    BandOrderProp(c);
    c.template Reference<TLNCustomBand>("ChildBand", &T::ChildBand, &T::SetChildBand);
    c.template Reference<TDataSet>("DataSet", &T::DataSet, &T::SetDataSet);
    c.template Reference<TLNCustomBand>("FooterBand", &T::FooterBand, &T::SetFooterBand);
    c.template Reference<TLNCustomBand>("HeaderBand", &T::HeaderBand, &T::SetHeaderBand);
    c.template Reference<TLNCustomBand>("MasterBand", &T::MasterBand, &T::SetMasterBand);
    c.Event("AfterPrint", &T::AfterPrint);
    c.Event("BeforePrint", &T::BeforePrint);
    c.Event("OnGetData", &T::OnGetData);
})

LG_DEFINE_CLASS(TLNChildBand, TLNCustomBand, [](auto& c) { PrintEvents(c); })

LG_DEFINE_CLASS(TLNGroupBand, TLNCustomBand, [](auto& c) {
    using T = TLNGroupBand;
    c.template Reference<TLNCustomBand>("DataBand", &T::DataBand, &T::SetDataBand);
    c.template Reference<TLNCustomBand>("FooterBand", &TLNCustomBand::FooterBand, &TLNCustomBand::SetFooterBand);
    PrintEvents(c);
    c.Event("OnEvaluateExpression", &TLNCustomBand::OnEvaluateExpression);
})

// ---------------------------------------------------------------- construction

TLNCustomBand::TLNCustomBand(TComponent* AOwner) : TLNCustomSheet(AOwner) {
    UpdateBounds(0, 0, 0, 65);
    SetColor(clWhite);
    FFont.SetName("Times New Roman");
    FFont.SetHeight(-11);
    FFont.SetSize(8);
    FFont.SetStyle(0);
}

TLNCustomBand::~TLNCustomBand() {
    // The links are undone from the inside out: first the lines, then the master's list of
    // sub-details, then the report's list. The loop over the lines ends because a deleted line
    // leaves ControlList.
    Destroying();
    // Lines unregister themselves while the band is still whole.
    while (!ControlList().empty()) delete ControlList().back();
    FDataSet = nullptr;
    if (FMasterBand) FMasterBand->SetSubDetail(this, nullptr);
    if (FReport) FReport->RemoveBand(this);
}

// The constructors use StoreBandType, which sets the type and its page rule without the repaint of
// SetBandType.
TLNTextBand::TLNTextBand(TComponent* AOwner) : TLNCustomBand(AOwner) { StoreBandType(btPageHeader); }
TLNDetailBand::TLNDetailBand(TComponent* AOwner) : TLNCustomBand(AOwner) { StoreBandType(btDetail); }
TLNSubDetailBand::TLNSubDetailBand(TComponent* AOwner) : TLNCustomBand(AOwner) { StoreBandType(btSubDetail); }
TLNChildBand::TLNChildBand(TComponent* AOwner) : TLNCustomBand(AOwner) { StoreBandType(btChildBand); }
TLNGroupBand::TLNGroupBand(TComponent* AOwner) : TLNCustomBand(AOwner) { StoreBandType(btGroup); }

// ---------------------------------------------------------------- properties and links

void TLNCustomBand::StoreBandType(TLNBandType T) {
    FBandType = T;
    // These types are forced to EachPage; others keep the flag they had. A new text band starts as
    // btPageHeader with the flag on, so after a change to btTitle it is still on until SetEachPage
    // turns it off.
    if (T == btPageHeader || T == btPageFooter || T == btDetail || T == btSubDetail || T == btGroup) FEachPage = true;
}

void TLNCustomBand::SetBandType(TLNBandType T) {
    if (T == FBandType) return;
    StoreBandType(T);
    Invalidate();
}

// A child band keeps its type whatever value is asked for.
void TLNChildBand::SetBandType(TLNBandType) { StoreBandType(btChildBand); }

void TLNCustomBand::SetEachPage(bool V) {
    // For other band types the call is ignored, so a page header cannot lose the flag
    // StoreBandType gave it.
    if (FBandType == btTitle || FBandType == btColumnHeader || FBandType == btColumnFooter) FEachPage = V;
}

void TLNCustomBand::SetBandOrder(int N) {
    // The number is not stored here; the report is asked to move the band. Without a report the
    // call does nothing.
    if (N != FBandOrder && FReport) FReport->ChangePos(this, FBandOrder, N);
}

void TLNCustomBand::SetDataSet(TDataSet* D) {
    FDataSet = D;
    // Asks the dataset to announce its end, so that Notification can clear the pointer before it
    // dangles.
    if (D) D->FreeNotification(this);
    UpdateERControls();
}

void TLNCustomBand::Link(TLNCustomBand*& Field, TLNCustomBand* Value) {
    Field = Value;
    if (Value) Value->FreeNotification(this);
}

void TLNCustomBand::SetHeaderBand(TLNCustomBand* B) {
    if (!B) {
        FHeaderBand = nullptr;
        return;
    }
    // A band of the wrong class or type is ignored and the former link stays; clearing the link
    // takes a null.
    if (!dynamic_cast<TLNTextBand*>(B) || B->BandType() != btColumnHeader) return;
    Link(FHeaderBand, B);
    // The header is sent to the position before this band, footer and child to the one after. For
    // a band of order 4 that asks for 3 and 5.
    if (FReport) FReport->ChangePos(B, B->BandOrder(), FBandOrder - 1);
}

void TLNCustomBand::SetFooterBand(TLNCustomBand* B) {
    if (!B) {
        FFooterBand = nullptr;
        return;
    }
    // A group footer is accepted as well as a column footer, since group bands use this setter
    // too.
    if (!dynamic_cast<TLNTextBand*>(B) || (B->BandType() != btColumnFooter && B->BandType() != btGroupFooter)) return;
    Link(FFooterBand, B);
    if (FReport) FReport->ChangePos(B, B->BandOrder(), FBandOrder + 1);
}

void TLNCustomBand::SetChildBand(TLNCustomBand* B) {
    if (!B) {
        FChildBand = nullptr;
        return;
    }
    Link(FChildBand, B);
    if (FReport) FReport->ChangePos(B, B->BandOrder(), FBandOrder + 1);
}

void TLNCustomBand::SetMasterBand(TLNCustomBand* B) {
    if (!B) {
        if (FMasterBand) FMasterBand->SetSubDetail(this, nullptr);
        FMasterBand = nullptr;
        return;
    }
    if (!dynamic_cast<TLNDetailBand*>(B)) return;
    // The old master lets go first, or two masters would print the same sub-detail. Setting the
    // same master again therefore moves this band to the end of its list.
    if (FMasterBand) FMasterBand->SetSubDetail(this, nullptr);
    Link(FMasterBand, B);
    B->SetSubDetail(nullptr, this);
}

// Takes Old out of the list and appends New; either may be null. The list order is the order in
// which the sub-details print under each record.
void TLNCustomBand::SetSubDetail(TLNCustomBand* Old, TLNCustomBand* New) {
    if (Old) {
        auto it = std::find(FSubDetails.begin(), FSubDetails.end(), Old);
        if (it != FSubDetails.end()) FSubDetails.erase(it);
    }
    if (New && dynamic_cast<TLNSubDetailBand*>(New)) {
        FSubDetails.push_back(New);
        New->FreeNotification(this);
    }
}

void TLNGroupBand::SetDataBand(TLNCustomBand* B) {
    // Another group band as the data band nests this group around it: the inner one's data band
    // runs the records. A chain that would come back to this band is refused like a wrong class.
    if (B && !dynamic_cast<TLNDetailBand*>(B) && !dynamic_cast<TLNSubDetailBand*>(B) &&
        !dynamic_cast<TLNGroupBand*>(B))
        return;
    // Walks down the chain of nested groups. If A already has B as its data band, setting A as the
    // data band of B goes from A to B, finds this band and refuses. GroupedDataBand needs this, as
    // it would never end on a ring.
    for (TLNCustomBand* inner = B; inner; inner = dynamic_cast<TLNGroupBand*>(inner) ?
                                                     static_cast<TLNGroupBand*>(inner)->DataBand() : nullptr)
        if (inner == this) return;
    if (B == FDataBand) return;
    // The old data band must forget this group, or it would go on printing it before its records.
    if (FDataBand) FDataBand->SetGroupBand(nullptr);
    FDataBand = B;
    if (!B) return;
    B->FreeNotification(this);
    B->SetGroupBand(this);
    if (Report()) Report()->ChangePos(this, BandOrder(), B->BandOrder());
}

// ---------------------------------------------------------------- run

bool TLNCustomBand::IsDetail() const { return FBandType == btDetail; }
bool TLNCustomBand::IsSubDetail() const { return FBandType == btSubDetail; }
bool TLNCustomBand::IsGroup() const { return FBandType == btGroup; }

void TLNCustomBand::Prepare() {
    FGroupStarted = false;
    FGroupClosing = false;
    FNewGroupDue = false;
    FGroupNumber = 0;
    FPrintCount = 0;
    FBusy = false;
    // Must run before the lines' own Prepare, so that they already have their report and dataset.
    UpdateERControls();
    if (IsSubDetail()) FHasData = FDataSet && !FDataSet->IsEmpty();  // without counting every row
    for (auto* p : FPrintables) p->Prepare();
}

int TLNCustomBand::NeedLines() const {
    // Counts one line for each printable, for footers that appear on each page. A page footer with
    // three lines needs 3; a column footer without EachPage needs 0.
    if ((FBandType == btPageFooter || FBandType == btColumnFooter) && FEachPage)
        return static_cast<int>(FPrintables.size());
    return 0;
}

bool TLNCustomBand::EvaluateExpression() {
    // Without a handler no new group ever begins by expression.
    if (!OnEvaluateExpression) return false;
    bool accept = false;
    OnEvaluateExpression(this, accept);
    return accept;
}

void TLNCustomBand::UpdateERControls() {
    for (auto* p : FPrintables) {
        p->SetReport(FReport);
        if (p->TakesBandDataSet()) p->SetDataSet(FDataSet);
    }
}

TLinhagrafo* TLNCustomBand::ParentReport() {
    // Refreshes the lines' report and dataset as well, so this is more than a getter.
    UpdateERControls();
    return FReport;
}

TDataSet* TLNCustomBand::GetDataSet() const {
    // The band's own dataset wins; the report's is the fallback.
    if (FDataSet) return FDataSet;
    return FReport ? FReport->DataSet() : nullptr;
}

// The band's forced page break: before its lines, so the band starts the new page.
void TLNCustomBand::ForcedBreak() {
    // FBusy is set while the page changes, because the new page may print bands and come back to
    // this one; PrintData returns at once while it is set.
    if (!FForceNewPage || FBusy) return;
    // Callers raise FPrintCount first, so under fpAfterFirstPrint the first printing has count 1
    // and no break, and the second has count 2 and breaks.
    if (FForcePageMode != fpAways && !(FForcePageMode == fpAfterFirstPrint && FPrintCount > 1)) return;
    FBusy = true;
    try {
        FReport->ForceNewPage();
    } catch (...) {
        FBusy = false;
        throw;
    }
    FBusy = false;
}

void TLNCustomBand::PrintLines() {
    // A line may end the page and start another whose headers print: walk a copy, on the stack
    // for a band of a few lines (most bands), so that a record costs no allocation here.
    constexpr size_t kFew = 16;
    // Sixteen lines still fit on the stack; seventeen go to the vector below. Either copy holds
    // addresses, so a line may leave the list while the band prints but must not be deleted.
    const size_t n = FPrintables.size();
    if (n <= kFew) {
        TLNCustomPrintable* lines[kFew];
        std::copy(FPrintables.begin(), FPrintables.end(), lines);
        for (size_t i = 0; i < n; ++i)
            if (lines[i]->HaveDataToPrint()) lines[i]->PrintData();
        return;
    }
    const std::vector<TLNCustomPrintable*> lines = FPrintables;
    for (auto* p : lines)
        if (p->HaveDataToPrint()) p->PrintData();
}

// Prints the band once, or hands over to PrintByDataSet for bands that run over records. For other
// bands the enclosing group goes first, then the lines, the footer and the child.
void TLNCustomBand::PrintData() {
    if (!FReport || FBusy || !FReport->Running()) return;
    if (IsDetail() || IsSubDetail()) {
        PrintByDataSet();
        return;
    }
    if (FGroupBand) {
        // The group band of a group is the one around it, so outer groups are evaluated before
        // inner ones.
        FGroupBand->PrintData();
        if (!FReport->Running()) return;
    }
    bool prints;
    if (IsGroup()) {
        bool accept = EvaluateExpression();
        // A group that closed with its records, or with its outer group, has ended: the next
        // record begins a group even when its value is the one the last group ended with.
        if (FNewGroupDue && OnEvaluateExpression) accept = true;
        FNewGroupDue = false;
        if (accept) {
            // A new group of this band ends the groups nested in it, their footers first.
            if (TLNCustomBand* inner = InnerGroup()) inner->EndGroup();
            if (!FReport->Running()) return;
        }
        if (accept && FFooterBand) {
            // Example with the values A, A, B: the first record starts group A without a footer,
            // the second changes nothing, and the third prints the footer of A before the lines of
            // B. The footer of B comes from GroupRecordsEnded.
            if (!FGroupStarted) {
                FGroupStarted = true;
            } else {
                FFooterBand->PrintData();
            }
            // Once the records have run out, the closing footer must not be followed by the lines
            // of a group that has no records.
            accept = FReport->HaveMoreData();
        }
        // Counted before BeforePrint, so the handler sees the new number, and a group it refuses
        // is still counted.
        if (accept) ++FGroupNumber;
        if (accept && BeforePrint) BeforePrint(this, accept);
        prints = accept;
    } else {
        bool printBand = true;
        BeforePrint(this, printBand);
        prints = printBand;
    }
    if (prints) {
        // Blank lines push the footer down to its place. With FooterLine at 60 and LineNumber at
        // 55, they continue until the line number reaches 60. An HTML export has no such position
        // and gets one blank paragraph.
        if (FBandType == btPageFooter) {
            if (FReport->State() == stHtmExporting) {
                if (TLNCustomExporter* e = FReport->HtmExport()) e->WriteData("<p>&nbsp;</p>\r\n");
            } else {
                while (FReport->FooterLine() > FReport->LineNumber() && FReport->Running()) FReport->PrintLine(" ");
            }
        }
        PrintOwnLines();
        if (!FReport->Running()) return;
    }
    if (!FReport->Running()) return;
    // The footer of a group belongs after its records and is printed when the group closes. For
    // other bands the footer and child print here, even when BeforePrint refused the band itself.
    if (!IsGroup()) {
        if (FFooterBand) FFooterBand->PrintData();
        if (!FReport->Running()) return;
        if (FChildBand) FChildBand->PrintData();
    }
}

// Prints the band over its records: header first, then group, lines and sub-details for each
// record, and the closing group footers, footer and child at the end. Without a dataset, OnGetData
// decides whether there is another record.
void TLNCustomBand::PrintByDataSet() {
    if (!FReport || !FReport->Running()) return;
    TLinhagrafo& report = *FReport;
    const bool sub = IsSubDetail();
    if (sub && FDataSet) FDataSet->First();
    if (FHeaderBand) {
        // The report knows the header and footer only while the records run; both are taken off
        // again after the loop.
        report.AddHeader(FHeaderBand);
        FHeaderBand->PrintData();
    }
    if (FFooterBand) report.AddFooter(FFooterBand);
    if (sub && FDataSet) {
        FDataSet->DisableControls();
        report.UpDateRetaliton(FDataSet);
        // Rewound once more, because UpDateRetaliton works on this dataset and the loop has to
        // begin at the first row whatever position that call left.
        FDataSet->First();
    }
    bool more;
    if (!sub) {
        if (FDataSet) {
            more = report.HaveMoreData();
        } else {
            if (OnGetData)
                OnGetData(this, FHasData);
            else
                FHasData = false;
            more = FHasData;
        }
    } else {
        if (FDataSet) {
            more = !FDataSet->Eof();
        } else {
            more = false;
            OnGetData(this, more);
        }
        FHasData = more;
        report.SetSubMoreData(more);
    }
    // A sub-detail over a dataset gives its master back its disabled controls however the loop
    // ends, an error included, and enables its own again: they were disabled for this pass only.
    struct RelationGuard {
        TLinhagrafo& Report;
        TDataSet* DataSet;
        void Release() {
            TDataSet* d = DataSet;
            // Cleared before the work, so a second call, such as the destructor's after the
            // explicit Release, does nothing. For a detail band the pointer is null from the
            // start.
            DataSet = nullptr;
            if (!d) return;
            Report.ClearRelation(d);
            d->EnableControls();
        }
        ~RelationGuard() {
            try {
                Release();
            } catch (...) {
                // Already unwinding from the run's own error, which is the one to report.
            }
        }
    } guard{report, sub ? FDataSet : nullptr};
    while (more) {
        // The group goes before the record, so that the footer of the old group and the lines of
        // the new one come out above it.
        if (FGroupBand) {
            FGroupBand->PrintData();
            if (!report.Running()) break;
        }
        bool printBand = true;
        // A refusal skips the count, the lines and AfterPrint, but the sub-details still print and
        // the loop still moves to the next record.
        BeforePrint(this, printBand);
        if (printBand) {
            // A memo's continuation prints the same record again: it counted on its first pass.
            const bool firstPass = report.LineState() != lsMultLine;
            // Raised before ForcedBreak, which reads it to tell the first printing from later
            // ones.
            ++FPrintCount;
            ForcedBreak();
            // Counted once the page it starts on is known, before its lines, so a page's total
            // holds the records that begin on it and a running sum in the line includes this one.
            if (firstPass && FDataSet) {
                report.StartPendingPage();
                if (!report.Running()) break;
                report.RecordPrinted(*FDataSet);
            }
            PrintLines();
            if (!report.Running()) break;
            AfterPrint(this);
        }
        if (!sub) {
            if (!report.Running()) break;
            // A copy, so that handlers can link or unlink sub-details without upsetting the loop.
            const std::vector<TLNCustomBand*> subs = FSubDetails;
            for (auto* s : subs) {
                // While a memo is still being continued the sub-details wait and the record does
                // not advance. The next turn of the loop prints the same record again until the
                // state is back to lsNormal.
                if (report.LineState() == lsNormal) s->PrintData();
                if (!report.Running()) break;
            }
            if (!report.Running()) break;
            if (FDataSet) {
                if (report.LineState() == lsNormal) report.NextRecord();
                more = report.HaveMoreData();
            } else {
                // FHasData keeps its former value when the handler does not touch it, so a handler
                // must set it to false to end the loop.
                if (report.LineState() == lsNormal) {
                    if (OnGetData)
                        OnGetData(this, FHasData);
                    else
                        FHasData = false;
                }
                more = FHasData;
            }
        } else {
            if (FDataSet) {
                if (report.LineState() == lsNormal) FDataSet->Next();
                more = !FDataSet->Eof();
            } else if (OnGetData) {
                if (report.LineState() == lsNormal) OnGetData(this, FHasData);
                more = FHasData;
            } else {
                more = false;
            }
            FHasData = more;
            report.SetSubMoreData(more);
        }
        // Lets the user interface handle its events between records, such as a click on the
        // progress window's Cancel button.
        UI().ProcessMessages();
    }
    // Released by hand so that an error in it reaches the caller, which the destructor would
    // swallow, and before the closing bands print.
    guard.Release();
    if (!report.Running()) return;
    // Comes first among the closing steps, so group footers print above the footer of this band.
    if (FGroupBand) FGroupBand->GroupRecordsEnded();
    if (FHeaderBand) report.RemoveHeader(FHeaderBand);
    if (report.Running()) {
        if (FFooterBand) {
            // Taken off the report's list before its last printing, so that it is no longer
            // registered if that printing changes the page.
            report.RemoveFooter(FFooterBand);
            FFooterBand->PrintData();
        }
        if (!report.Running()) return;
        // Printed once after the last record, not after each one.
        if (FChildBand) FChildBand->PrintData();
    }
}

void TLNCustomBand::PrintOwnLines() {
    // Count, break, lines, then AfterPrint, which is skipped if the run stopped in between.
    // PrintData and GroupRecordsEnded both rely on this order.
    ++FPrintCount;
    ForcedBreak();
    PrintLines();
    if (!FReport->Running()) return;
    AfterPrint(this);
}

TLNCustomBand* TLNCustomBand::InnerGroup() const {
    const auto* g = dynamic_cast<const TLNGroupBand*>(this);
    // Null unless this is a group whose data band is itself a group.
    return g ? dynamic_cast<TLNGroupBand*>(g->DataBand()) : nullptr;
}

TLNCustomBand* TLNCustomBand::GroupedDataBand() const {
    // For an outer group around an inner group around a detail band the walk ends at the detail
    // band. A band that is not a group returns itself, and a chain without a data band gives null.
    const TLNCustomBand* b = this;
    while (const auto* g = dynamic_cast<const TLNGroupBand*>(b)) b = g->DataBand();
    return const_cast<TLNCustomBand*>(b);
}

// Closes this group after the ones nested in it. A group that has already ended prints no second
// footer, but the next record begins a new one either way.
void TLNCustomBand::EndGroup() {
    if (!IsGroup() || !FReport || !FReport->Running()) return;
    if (TLNCustomBand* inner = InnerGroup()) {
        inner->EndGroup();
        if (!FReport->Running()) return;
    }
    FNewGroupDue = true;
    if (!FGroupStarted) return;
    // Cleared before the footer prints, so that a further call finds the group already closed.
    FGroupStarted = false;
    if (FFooterBand) FFooterBand->PrintData();
}

// Called by the band that ran the records, on its innermost group, when they are finished.
void TLNCustomBand::GroupRecordsEnded() {
    if (!IsGroup()) {
        PrintData();
        return;
    }
    // From the innermost group outwards: each footer after those of the groups inside it.
    for (TLNCustomBand* g = this; g && g->IsGroup(); g = g->FGroupBand) {
        if (!FReport || !FReport->Running()) return;
        // The handler is asked once more, so that one keeping the last value sees the end.
        g->FGroupClosing = true;
        // The answer matters only to a group without a footer. One with a footer closes through
        // EndGroup whatever the handler says.
        bool accept;
        try {
            accept = g->EvaluateExpression();
        } catch (...) {
            g->FGroupClosing = false;
            throw;
        }
        g->FGroupClosing = false;
        if (g->FFooterBand) {
            g->EndGroup();
        } else if (accept && !FReport->HaveMoreData()) {
            // A group without footer whose handler accepts after the report's last record prints
            // its lines once more, as it always has; at the end of a master record's details, with
            // records still to come, nothing follows.
            bool printBand = true;
            g->BeforePrint(g, printBand);
            if (printBand) g->PrintOwnLines();
            g->FNewGroupDue = true;
        } else {
            g->FNewGroupDue = true;
        }
    }
}

// ---------------------------------------------------------------- design surface

void TLNCustomBand::SetParent(TControl* AParent) {
    // A band always ends up directly on the report. Dropped on another band or on a line, it takes
    // the report of that parent and is moved there.
    TLNCustomSheet::SetParent(AParent);
    if (auto* report = dynamic_cast<TLinhagrafo*>(AParent)) {
        FReport = report;
        report->FreeNotification(this);
        report->AddBand(this);
    } else if (AParent) {
        TLinhagrafo* r = nullptr;
        if (auto* band = dynamic_cast<TLNCustomBand*>(AParent)) r = band->Report();
        if (auto* line = dynamic_cast<TLNCustomPrintable*>(AParent)) r = line->Report();
        if (r) {
            FReport = r;
            r->FreeNotification(this);
        }
        if (FReport) {
            TLNCustomSheet::SetParent(FReport);
            FReport->AddBand(this);
        }
    }
    UpdateERControls();
}

void TLNCustomBand::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Outside an alignment only the height is taken; position and width belong to the report's
    // layout. A band at 0, 65 and 500 wide, given bounds 10, 20, 300, 40, stays at 0, 65 and 500
    // wide and becomes 40 high.
    if (FAligning) {
        TLNCustomSheet::SetBounds(ALeft, ATop, AWidth, AHeight);
        return;
    }
    UpdateBounds(Left(), Top(), Width(), AHeight);
    if (FReport) FReport->AlignBands();
}

void TLNCustomBand::SetAligningBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // For a caller that is already laying out the bands: it takes the whole rectangle and does not
    // call AlignBands, which could come back here.
    FAligning = true;
    UpdateBounds(ALeft, ATop, AWidth, AHeight);
    FAligning = false;
}

void TLNCustomBand::SetBandHeight(int H) {
    FAligning = true;
    UpdateBounds(Left(), Top(), Width(), H);
    FAligning = false;
    if (FReport) FReport->AlignBands();
}

int TLNCustomBand::GetNextItemTop() const {
    if (FPrintables.empty()) return 0;
    const auto* last = FPrintables.back();
    // The lower edge of the last line: a top of 20 and a height of 17 give 37.
    return last->Top() + last->Height();
}

void TLNCustomBand::AddPrintable(TLNCustomPrintable* P) {
    // Null and a line already in the list are ignored, so adding twice does no harm.
    if (!P || std::find(FPrintables.begin(), FPrintables.end(), P) != FPrintables.end()) return;
    P->Place(0, GetNextItemTop(), Width(), P->Height());
    // Taken before the line is appended, so orders start at 0 and the third line gets 2.
    P->SetListOrder(static_cast<int>(FPrintables.size()));
    FPrintables.push_back(P);
    P->FreeNotification(this);
    AlignPrintables();
}

void TLNCustomBand::RemovePrintable(TLNCustomPrintable* P) {
    auto it = std::find(FPrintables.rbegin(), FPrintables.rend(), P);
    if (it == FPrintables.rend()) return;
    // Turns the reverse iterator into a forward one for the same element; base() alone would point
    // one past it.
    FPrintables.erase(std::next(it).base());
    // The orders must match the list positions again: after removing order 1 of three lines, the
    // former 2 becomes 1.
    for (size_t i = 0; i < FPrintables.size(); ++i) FPrintables[i]->SetListOrder(static_cast<int>(i));
    AlignPrintables();
}

void TLNCustomBand::AlignPrintables() {
    // The bands are aligned first because that can change this band's width, which the lines take
    // over below.
    if (FReport) FReport->AlignBands();
    int top = 0;
    for (auto* p : FPrintables) {
        // Stacks the lines without gaps: heights 17, 17 and 20 give tops 0, 17 and 34.
        p->Place(0, top, Width(), p->Height());
        top += p->Height();
    }
}

void TLNCustomBand::ChangePrintablePos(TLNCustomPrintable* P, int From, int To) {
    // Nothing is renumbered or placed again when the list did not change.
    if (!MoveInList(FPrintables, P, From, To)) return;
    for (size_t i = 0; i < FPrintables.size(); ++i) FPrintables[i]->SetListOrder(static_cast<int>(i));
    AlignPrintables();
}

void TLNCustomBand::Paint(TCanvas& Canvas) {
    Canvas.Brush().Color = clGray;
    Canvas.Brush().Style = bsClear;
    Canvas.Rectangle(0, 0, Width() - 1, Height() - 1);
    // The band's font is assigned first, since Assign brings its colour along and silver has to
    // replace it.
    Canvas.Font().Assign(&FFont);
    Canvas.Font().SetColor(clSilver);
    const std::string caption = Name() + " [" + BandTypeString(FBandType) + "]";
    Canvas.TextOut(1, 1, caption);
    Canvas.TextOut(1, Height() - Canvas.TextHeight("A") - 2, caption);
}

void TLNCustomBand::Notification(TComponent* AComponent, TOperation Operation) {
    TLNCustomSheet::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent == this) return;
    // Addresses only: the component may be half destroyed already.
    auto same = [AComponent](const TComponent* c) { return c == AComponent; };
    // A pointer added to the class and linked with FreeNotification needs its own line here, or it
    // would outlive its target.
    if (same(FReport)) FReport = nullptr;
    if (same(FDataSet)) FDataSet = nullptr;
    if (same(FGroupBand)) FGroupBand = nullptr;
    if (same(FChildBand)) FChildBand = nullptr;
    if (same(FMasterBand)) FMasterBand = nullptr;
    if (same(FFooterBand)) FFooterBand = nullptr;
    if (same(FHeaderBand)) FHeaderBand = nullptr;
    FSubDetails.erase(std::remove_if(FSubDetails.begin(), FSubDetails.end(), same), FSubDetails.end());
    FPrintables.erase(std::remove_if(FPrintables.begin(), FPrintables.end(), same), FPrintables.end());
}

void TLNGroupBand::Notification(TComponent* AComponent, TOperation Operation) {
    TLNCustomBand::Notification(AComponent, Operation);
    // The base class does not know this pointer, which belongs to the group class.
    if (Operation == opRemove && AComponent == FDataBand) FDataBand = nullptr;
}

}  // namespace linhagrafo
