/*
 * Checks the printer dialog component in two ways: its title is written to form text and read
 * back, and its title and page range pass through a scripted handler that plays the user. The
 * handler is looked up by form name, edits the data it receives, and its result decides what
 * Execute returns.
 */
#include <gtest/gtest.h>

#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/ui.h"
#include "linhagrafo/report/printer_dialog_component.h"
#include "linhagrafo/report/printer_setup.h"
#include "linhagrafo/report/registration.h"

namespace linhagrafo {
namespace {

TEST(PrinterDialogComponent, StoresItsTitleAlwaysAndReadsItBack) {
    RegisterReportClasses();
    for (const char* title : {"Imprimir...", "Imprimir notas"}) {
        TComponent root(nullptr);
        root.SetName("Form1");
        auto* d = new TLNPrinterDialog(&root);
        d->SetName("LNPrinterDialog1");
        d->SetTitle(title);
        const std::string text = WriteForm(root);
        // Always stored, the default title too.
        EXPECT_NE(text.find(std::string("Title = '") + title + "'"), std::string::npos) << text;
        std::unique_ptr<TComponent> back(ReadForm(text, "form"));
        // The cast gives null for a missing component or another class, so the assertion must come
        // before the title is read.
        auto* read = dynamic_cast<TLNPrinterDialog*>(back->FindComponent("LNPrinterDialog1"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Title(), title);
    }
}

TEST(PrinterDialogComponent, HandsItsTitleAndRangeToTheDialogAndTakesTheAnswer) {
    auto person = std::make_shared<TScriptedInteraction>();
    TScopedInteraction use(person);
    // Keeps a copy of the incoming values, because the handler overwrites the same fields with its
    // answer: FromPage arrives as 3 and leaves as 2.
    TPrinterDialogData seen(nullptr);
    person->Forms["TFOxPrinterDialog"] = [&](TComponent* S) {
        auto* data = dynamic_cast<TPrinterDialogData*>(S);
        seen.Caption = data->Caption;
        seen.AllPages = data->AllPages;
        seen.FromPage = data->FromPage;
        seen.ToPage = data->ToPage;
        seen.AllowPageRange = data->AllowPageRange;
        data->AllPages = false;
        data->FromPage = 2;
        data->ToPage = 9;
        return mrOk;
    };
    TLNPrinterDialog d(nullptr);
    d.SetTitle("Relatório");
    d.AllPages = false;
    d.FromPage = 3;
    d.ToPage = 5;
    EXPECT_TRUE(d.Execute());
    EXPECT_EQ(seen.Caption, "Relatório");
    EXPECT_FALSE(seen.AllPages);
    EXPECT_EQ(seen.FromPage, 3);
    EXPECT_EQ(seen.ToPage, 5);
    EXPECT_TRUE(seen.AllowPageRange);
    EXPECT_EQ(d.FromPage, 2);
    EXPECT_EQ(d.ToPage, 9);
    // Cancel changes nothing.
    person->Forms["TFOxPrinterDialog"] = [](TComponent*) { return mrCancel; };
    EXPECT_FALSE(d.Execute());
    // Still the 9 from the accepted run, not the 5 set at first, so this check depends on that run
    // coming before.
    EXPECT_EQ(d.ToPage, 9);
}

}  // namespace
}  // namespace linhagrafo
