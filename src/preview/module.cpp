// Keeps the preview module a real library while its sources arrive.
namespace linhagrafo { void previewModuleAnchor() {} }
