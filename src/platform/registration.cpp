/*
 * Calls StaticClassInfo on the component, control, string list and font classes, in that order,
 * from one place.
 */
#include "linhagrafo/platform/registration.h"

#include "linhagrafo/platform/controls.h"
#include "linhagrafo/platform/graphics.h"

namespace linhagrafo {

void RegisterPlatformClasses() {
    TComponent::StaticClassInfo();
    TControl::StaticClassInfo();
    TStringList::StaticClassInfo();
    TFont::StaticClassInfo();
}

}  // namespace linhagrafo
