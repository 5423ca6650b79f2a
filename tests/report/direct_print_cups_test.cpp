// A direct-print document sent to a CUPS queue of a private scheduler.
#include <gtest/gtest.h>

#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/report/direct_print.h"
#include "printer/cups_server_util.h"

namespace linhagrafo {
namespace {

#include "linhagrafo/config.h"
#if defined(LINHAGRAFO_HAVE_CUPS)

TEST(DirectPrintToQueue, TheQueueReceivesTheLinesAndFormFeeds) {
    // The check comes before the server object is made, so a machine without cupsd skips the test
    // instead of failing at Started.
    if (!lgtest::TCupsServer::Available()) GTEST_SKIP() << "cupsd is not installed: CUPS queue test skipped";
    lgtest::TCupsServer cups;
    ASSERT_TRUE(cups.Started()) << cups.ErrorLog();
    ::setenv("CUPS_SERVER", cups.Server().c_str(), 1);
    const std::string output = cups.Root() + "/direct.bin";
    ASSERT_TRUE(cups.AddRawQueue("direct", output)) << cups.ErrorLog();
    lgtest::TTempDir config;
    // The port names the queue added above, and as the only printer, at index 0, it is the current
    // one.
    TScopedPrnManager manager(config.Path().string(), TSystemPrinterList{{{"direct", "\\\\localhost\\direct"}}, 0});
    manager.Manager().SetUseSpool(false);
    manager.Manager().SetDriverName("PADRAO");
    {
        TLNDirectPrint p(nullptr);
        p.Title = "Etiquetas";
        ASSERT_TRUE(p.Open());
        std::string bold = "Cliente";
        TPrinterFont f;
        f.SetFontStyle(pfsBold);
        p.SetFont(&f);
        p.InsertFont(bold);
        p.PrintLine(bold);
        p.PrintLine("Ac\xE7\xE3o");  // bytes above 0x7F pass untouched
        p.Eject();
        p.Close(true);
    }
    // The literal is split after \x1b because a hex escape takes every hex digit that follows, and
    // E and F are hex digits.
    const std::string expected = "\x1bx0\x1bP\x1b" "ECliente\x1bP\x1b" "F\r\nAc\xE7\xE3o\r\n\f";
    // The scheduler writes the file in its own time. The wait only looks at the size; the
    // comparison after it catches wrong or surplus bytes.
    ASSERT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(output).size() >= expected.size(); }))
        << cups.ErrorLog();
    EXPECT_EQ(lgtest::ReadFile(output), expected);
    ::unsetenv("CUPS_SERVER");
}

#endif

}  // namespace
}  // namespace linhagrafo
