// Keeps the html module a real library while its sources arrive.
namespace linhagrafo { void htmlModuleAnchor() {} }
