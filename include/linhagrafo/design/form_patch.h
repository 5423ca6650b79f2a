#pragma once
// Saving a form as its author wrote it. A form read and written again comes out in the writer's
// own layout (every stored property, in table order), which would turn a change of one property
// into a rewrite of the whole file. PatchFormText carries over only what changed: it compares the
// writer's text of the form before and after the changes and applies the difference, property by
// property and object by object, to the file as it was read; everything else keeps its bytes,
// comments and order.
#include "linhagrafo/config.h"
#include <functional>
#include <string>

namespace linhagrafo {

// Whether a change of property Prop of an object of class ClassName is left out of the file: the
// layout that the component computes again when the form is read (the designer passes the sizes
// and places of the report, its bands and lines).
using TComputedProperty = std::function<bool(const std::string& ClassName, const std::string& Prop)>;

// Original: the file as read. Before and After: WriteForm of the form as read and as it is now.
// Returns Original with the changes of After applied (Original itself when nothing changed). A
// text that does not have the shape of a form gives After.
LINHAGRAFO_EXPORT std::string PatchFormText(const std::string& Original, const std::string& Before, const std::string& After,
                          const TComputedProperty& Computed = {});

}  // namespace linhagrafo
