// Form texts come from users and other machines: any bytes must end in a form or an EFormError,
// and a form that was read must write and read back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "linhagrafo/platform/controls.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/typinfo.h"

using namespace linhagrafo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static const bool registered = [] {
        TControl::StaticClassInfo();
        TStringList::StaticClassInfo();
        return true;
    }();
    (void)registered;
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    std::unique_ptr<TComponent> form;
    try {
        form.reset(ReadForm(text, "fuzz.lfm"));
    } catch (const EFormError&) {
        return 0;
    }
    std::string written;
    try {
        written = WriteForm(*form);
    } catch (const EFormError&) {
        return 0;  // names a form cannot hold again (a reference outside it, say)
    }
    std::unique_ptr<TComponent> again(ReadForm(written, "fuzz-again.lfm"));
    if (WriteForm(*again) != written) __builtin_trap();
    return 0;
}
