// Keeps the fiscal module a real library while its sources arrive.
namespace linhagrafo { void fiscalModuleAnchor() {} }
