/*
 * Keeps one replaceable factory for progress windows: the setter swaps it and returns the previous
 * one, and creation yields null while none is set.
 */
#include "linhagrafo/report/progress.h"

namespace linhagrafo {

namespace {
TProgressWindowFactory& Factory() {
    static TProgressWindowFactory f;
    return f;
}
}  // namespace

TProgressWindowFactory SetProgressWindowFactory(TProgressWindowFactory F) {
    auto previous = std::move(Factory());
    Factory() = std::move(F);
    return previous;
}

std::unique_ptr<ILNProgressWindow> CreateProgressWindow(TLNProgressType Type) {
    return Factory() ? Factory()(Type) : nullptr;
}

}  // namespace linhagrafo
