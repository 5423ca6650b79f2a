#pragma once
// The object inspector: a row per published property of the selection, made by the design
// module's property editors (sub-properties as child rows), each edited in place.
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "design_document.h"
#include "linhagrafo/design/editors.h"

namespace linhagrafo {

class TObjectInspector : public QTreeWidget {
    Q_OBJECT
public:
    explicit TObjectInspector(TDesignDocument& Doc, QWidget* Parent = nullptr);
    ~TObjectInspector() override;

    // Reads the selection's properties again.
    void Rebuild();
    // The row of a property of the selection ("Printer.Font.FontSize" for a sub-property).
    QTreeWidgetItem* Item(const std::string& Path) const;
    // Sets a property of the selection through its editor; a refused value goes to OnError.
    bool SetValue(const std::string& Path, const std::string& Utf8Text);
    // True while a value is being set or the rows made (the form's change signals then leave the
    // rows alone).
    bool Busy() const { return FRebuilding; }

    // Errors of the editors' dialogs (a value refused is a message instead).
    std::function<void(const std::string&)> OnError;
    // Why the last value typed was refused (UTF-8), empty after a value taken.
    const QString& Message() const { return FMessage; }

signals:
    void MessageChanged(const QString& Text);

private:
    void SetMessage(const QString& Text);
    void QueueRebuild();
    void Error(const std::string& Utf8Text);
    void AddEditorRows(QTreeWidgetItem* Parent, std::vector<std::unique_ptr<TPropertyEditor>> Editors,
                       const std::string& Prefix);
    // A string list (a query's SQL): one line per item, in a text box.
    void EditStrings(TPropertyEditor& Editor);

    TDesignDocument& FDoc;
    std::vector<std::unique_ptr<TPropertyEditor>> FEditors;  // alive while their rows are shown
    bool FRebuilding = false;
    bool FRebuildQueued = false;
    QString FMessage;
};

}  // namespace linhagrafo
