// Keeps the report module a real library while its sources arrive.
namespace linhagrafo { void reportModuleAnchor() {} }
