/*
 * Runs the batch converter wizard modally over the main window, after calling stopTransport if one
 * is set. It passes the shared settings and the document's LameEnc() parameters.
 */
#include "BatchConverterCommands.h"

#include "BatchConverterForm.h"
#include "DialogService.h"
#include "Document.h"
#include <QWidget>

TBatchConverterCommands::TBatchConverterCommands(TGlobalVars& vars, TDocument& document, QWidget* mainWindow)
    : QObject(mainWindow), vars_(vars), document_(document), main_(mainWindow) {}

void TBatchConverterCommands::BatchConverter() {
    if (stopTransport) stopTransport();
    TBatchConverterForm form(vars_, document_.LameEnc(), main_);
    sw::ExecDialog(form, main_);
}
