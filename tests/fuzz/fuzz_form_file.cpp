// Form texts come from users and other machines: any bytes, read with every class of the package
// known, end in a form or an EFormError; a form that was read writes, and reads back to the
// same text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "linhagrafo/fiscal/registration.h"
#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/sysutils.h"

using namespace linhagrafo;
using namespace linhagrafo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    ReadyForComponents(RegisterFiscalClasses);
    TFormatSettingsPin pin(BrazilianFormatSettings());
    const std::string_view text = AsText(Data, Size);
    // Named inside the scratch folder, so relative file names of the form (a database) land there.
    const std::string source = ScratchFolder() + "/fuzz.lfm";
    std::unique_ptr<TComponent> form;
    try {
        form = ReadForm(text, source);
    } catch (const EFormError&) {
        return 0;
    }
    // What the reader takes, the writer writes.
    std::string written;
    try {
        written = WriteForm(*form);
    } catch (const EFormError& e) {
        Broken(std::string("a form that was read cannot be written: ") + e.what());
    }
    std::unique_ptr<TComponent> again;
    try {
        again = ReadForm(written, source);
    } catch (const EFormError& e) {
        Broken(std::string("a written form does not read back: ") + e.what() + "\n" + written);
    }
    LG_FUZZ_CHECK(WriteForm(*again) == written, "a written form reads back to another text:\n" + written);
    return 0;
}
