// The designer's save of a form as its author wrote it: an original text and an edited text, both
// read; the patch of the original by the difference of the writer's texts reads back as the
// edited form.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "linhagrafo/design/form_patch.h"
#include "linhagrafo/fiscal/registration.h"
#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/sysutils.h"

using namespace linhagrafo;
using namespace linhagrafo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    ReadyForComponents(RegisterFiscalClasses);
    TFormatSettingsPin pin(BrazilianFormatSettings());
    // The original file, then the form as edited (its text as any author may write it).
    const auto parts = SplitParts(AsText(Data, Size), 2);
    if (parts.size() < 2) return 0;
    const std::string source = ScratchFolder() + "/fuzz.lfm";
    std::string before, after;
    try {
        before = WriteForm(*ReadForm(parts[0], source));
        after = WriteForm(*ReadForm(parts[1], source));
    } catch (const EFormError&) {
        return 0;
    }
    const std::string patched = PatchFormText(parts[0], before, after);
    if (before == after) LG_FUZZ_CHECK(patched == parts[0], "a patch without changes changed the file");
    std::string again;
    try {
        again = WriteForm(*ReadForm(patched, source));
    } catch (const EFormError& e) {
        Broken(std::string("a patched form does not read: ") + e.what() + "\n" + patched);
    }
    LG_FUZZ_CHECK(again == after, "a patched form reads as another form:\n" + patched + "\n----\n" + after);
    return 0;
}
