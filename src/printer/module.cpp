// Keeps the printer module a real library while its sources arrive.
namespace linhagrafo { void printerModuleAnchor() {} }
