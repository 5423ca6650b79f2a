#pragma once
// Makes the classes of the HTML export known by name (form files, the designer's palette), with
// every class of the modules below.

namespace linhagrafo {

void RegisterHtmlClasses();

}  // namespace linhagrafo
