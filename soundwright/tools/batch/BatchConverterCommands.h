#pragma once
// The main window's "Batch Converter" command: stops the transport and runs
// the wizard modally over the main window.
#include <QObject>
#include <functional>

class QWidget;
class TDocument;
struct TGlobalVars;

// Owned by the main window (its QObject parent).
class TBatchConverterCommands : public QObject {
    Q_OBJECT
public:
    TBatchConverterCommands(TGlobalVars& vars, TDocument& document, QWidget* mainWindow);
    std::function<void()> stopTransport;
    // ActionBatchExecute.
    void BatchConverter();

private:
    TGlobalVars& vars_;
    TDocument& document_;
    QWidget* main_;
};
