#pragma once
// The reference of the form format, written from the property tables of the published classes
// themselves (TClassRegistry, TClassInfo::AllProps), so that it cannot say something the reader
// does not do: `linhagrafo classes [CLASS]` and docs/forms.md (`linhagrafo classes --markdown`).
#include <string>
#include <vector>

#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo::cli {

// Every class a form run by the tool may name or hold (after RegisterRunClasses), by name.
std::vector<const TClassInfo*> PublishedClasses();

// A property's type as a form author reads it: "Boolean", "TLNCharSet", "reference to TDataSet",
// "collection of TTextCell", "event".
std::string PropertyTypeText(const TPropInfo& Prop);
// Its default as the form file writes it ("False", "csASCII", "57", "'REAL'", "none" for a
// reference), or "-" when it has none (the value is always stored; an owned object stores its
// own properties).
std::string PropertyDefaultText(const TPropInfo& Prop);
// The generic handlers a form may bind to event Prop of Class without code ("NewGroupOn_<FIELD>").
std::vector<std::string> GenericHandlersFor(const TClassInfo& Class, const TPropInfo& Prop);
// What value Name of enumeration Type does; empty when the reference has no text for it (a test
// keeps every value of every published enumeration described).
std::string EnumValueDescription(const std::string& Type, const std::string& Name);

// `linhagrafo classes`: one line per class, its name and its parent ("held" for one that no
// object line names: an ancestor, or an object or item its owner makes).
std::string ClassListText();
// `linhagrafo classes CLASS`: its class tree, every published property with type, default and
// enumeration values, every event with the generic handlers it can name. Raises Exception for a
// class it does not know.
std::string ClassText(const std::string& ClassName);
// The whole of docs/forms.md.
std::string FormsMarkdown();

}  // namespace linhagrafo::cli
