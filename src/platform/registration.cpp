/*
 * Hands four platform classes to LG_REGISTER_CLASS, one after another; nothing here runs until
 * RegisterPlatformClasses is called.
 */
#include "linhagrafo/platform/registration.h"

#include "linhagrafo/platform/typinfo.h"

#include "linhagrafo/platform/controls.h"
#include "linhagrafo/platform/graphics.h"

namespace linhagrafo {

void RegisterPlatformClasses() {
    LG_REGISTER_CLASS(TComponent);
    LG_REGISTER_CLASS(TControl);
    LG_REGISTER_CLASS(TStringList);
    LG_REGISTER_CLASS(TFont);
}

}  // namespace linhagrafo
