// The commands that open the package's dialogs (setup, drivers edit, drivers add), run as on a
// machine without a display: they say so and change nothing.
#include "cli_fixture.h"
#include "linhagrafo/config.h"

namespace linhagrafo::testing {
namespace {

class DialogCommands : public CliFixture {
protected:
    TCliRun RunHeadless(const std::vector<std::string>& Args) {
        // The semicolon makes the unset a shell command of its own, run before the tool starts, so
        // the test process keeps its variables. QT_QPA_PLATFORM goes too, because a platform such
        // as offscreen would let Qt start without a display.
        return lgtest::RunTool("unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM; " + EnvPrefix(), LG_CLI, Args, dir);
    }
};

TEST_F(DialogCommands, WithoutADisplayTheyExitWithAClearError) {
    // The driver gives "drivers edit epson" something to find, in another letter case, and is in
    // place before the settings are read for comparison.
    ASSERT_EQ(Run({"drivers", "new", "EPSON"}).Status, 0);
    const std::string settings = Slurp(dir / "config" / "machine.reg");
    struct Case {
        std::vector<std::string> Args;
        // The name expected in the message, without arguments: "drivers edit epson" still reports
        // "linhagrafo drivers edit".
        std::string Command;
    } cases[] = {
        {{"setup"}, "linhagrafo setup"},
        {{"drivers", "edit"}, "linhagrafo drivers edit"},
        {{"drivers", "edit", "epson"}, "linhagrafo drivers edit"},
        {{"drivers", "add"}, "linhagrafo drivers add"},
    };
    for (const auto& c : cases) {
        const TCliRun r = RunHeadless(c.Args);
        EXPECT_EQ(r.Status, 1) << c.Command << ": " << r.Err;
        EXPECT_EQ(r.Out, "") << c.Command;
#ifdef LINHAGRAFO_HAVE_QT
        // Both builds exit with 1 but for different reasons: with Qt the missing display is named,
        // without it the missing layer.
        EXPECT_NE(r.Err.find(c.Command + " opens a window, and there is no display to open it on: neither DISPLAY nor "
                                         "WAYLAND_DISPLAY is set"),
                  std::string::npos)
            << r.Err;
#else
        EXPECT_NE(r.Err.find("built without the Qt layer"), std::string::npos) << r.Err;
#endif
    }
    // Compared once after the loop, so a change made by any of the four commands shows up here.
    EXPECT_EQ(Slurp(dir / "config" / "machine.reg"), settings);
}

TEST_F(DialogCommands, WrongWordsAreRefusedBeforeAnyWindow) {
    struct Case {
        std::vector<std::string> Args;
        // 2 is for a command line with a word too many, 1 for a well-formed one that names an
        // unknown driver.
        int Status;
        std::string Message;
    } cases[] = {
        {{"setup", "now"}, 2, "unexpected argument 'now'"},
        {{"drivers", "add", "X"}, 2, "unexpected argument 'X'"},
        {{"drivers", "edit", "A", "B"}, 2, "unexpected argument 'B'"},
        {{"drivers", "edit", "NOPE"}, 1, "no driver named \"NOPE\""},
    };
    for (const auto& c : cases) {
        const TCliRun r = RunHeadless(c.Args);
        EXPECT_EQ(r.Status, c.Status) << r.Err;
        // No display is available here either, so getting this message instead of the display
        // error shows that the words are checked first.
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    }
    const TCliRun help = RunHeadless({"setup", "--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("usage: linhagrafo setup"), std::string::npos);
}

}  // namespace
}  // namespace linhagrafo::testing
