/*
 * Renders review pictures of the marker tools and the batch converter. MarkerShots queues scripted
 * naming answers, adds three bookmarks and two regions to the open document, and saves the main
 * window with both marker lists drawn beside it. It then saves three marker dialogs on their own
 * and deletes every marker again. BatchShots writes four 20-second tones into a temporary folder
 * and queues four commands in a batch converter form. It saves each wizard step and one moment of
 * the run, then cancels the run. Scripted dialog and message services answer every prompt, so no
 * step waits for a user.
 */
#include "MarkerBatchShots.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cmath>

#include "Document.h"
#include "GlobalVars.h"
#include "MainForm.h"
#include "ScriptedDialogService.h"
#include "ScriptedMessageService.h"
#include "WaveformView.h"
#include "batch/BatchConverterForm.h"
#include "codec/TAudioFile2.h"
#include "editor/TAudioEditor2.h"
#include "markers/MarkerCommands.h"
#include "markers/MarkerForms.h"

namespace {

// Pumps events in slices of at most 10 ms until `ms` have passed or `until` (when given) returns
// true. Timers, layouts and repaints advance meanwhile. The caller continues after the time limit
// even if `until` never became true.
void Wait(int ms, const std::function<bool()>& until = {}) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !(until && until())) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Pending paints and layouts are processed first so the grab shows the finished widget.
void Save(QWidget& w, const QString& outDir, const QString& name) {
    QApplication::processEvents();
    w.grab().save(QDir(outDir).filePath("tools_" + name + ".png"));
}

// The handler fills the dialog's EditName field and answers 1. It is queued before the command
// that opens the dialog.
sw::ScriptedDialogService::Handler Name(const QString& name) {
    return [name](QDialog& d) {
        d.findChild<QLineEdit*>("EditName")->setText(name);
        return 1;
    };
}

// Writes 44.1 kHz stereo 16-bit audio: a 440 Hz sine at amplitude 0.3, the same on both channels.
// For 20 s that is 882000 frames, or 1764000 interleaved floats.
void WriteTone(const QString& path, double seconds) {
    sw::TAudioFile2 w;
    w.SetWaveFormat(44100, 2, 16);
    w.SetInputFormat(44100, 2);
    w.OpenWrite(path.toStdString(), 0);
    std::vector<float> inter(std::size_t(44100 * seconds) * 2);
    for (std::size_t i = 0; i < inter.size() / 2; ++i)
        inter[2 * i] = inter[2 * i + 1] = float(0.3 * std::sin(2 * M_PI * 440 * double(i) / 44100));
    w.WriteArray(inter);
    w.Close();
}

void MarkerShots(TMainForm& window, const QString& outDir) {
    // With no document, or an empty one, no marker pictures are made. Every marker position is a
    // fraction of the length.
    if (!window.Document().IsOpen() || window.Editor().Position().Length() == 0) return;
    auto& p = window.Editor().Position();
    const qint64 length = p.Length();
    sw::ScriptedDialogService dialogs;
    sw::ScopedDialogService scoped(dialogs);
    TMarkerCommands& m = window.Markers();
    // The selection is cleared so the bookmark goes at the cursor. The naming answer must be
    // queued before SetBookmark opens its dialog.
    auto bookmark = [&](qint64 at, const QString& name) {
        p.SetHasSelection(false);
        p.SetCurrentPosition(at);
        dialogs.ThenDialog(Name(name));
        m.SetBookmark();
    };
    auto region = [&](qint64 a, qint64 b, const QString& name) {
        p.SetHasSelection(true);
        p.SetSelStart(a);
        p.SetSelEnd(b);
        dialogs.ThenDialog(Name(name));
        m.AddRegion();
    };
    // For a length of 1000000, bookmarks fall at 100000, 300000 and 900000, and the regions span
    // 400000–600000 and 700000–800000.
    bookmark(length / 10, "Count-in");
    bookmark(length * 3 / 10, "Verse");
    bookmark(length * 9 / 10, "Last note");
    region(length * 4 / 10, length * 6 / 10, "Chorus");
    region(length * 7 / 10, length * 8 / 10, "Bridge");
    // The last region's selection is dropped so the picture shows the markers rather than a
    // highlighted range.
    p.SetHasSelection(false);
    window.UpdateCommandStates();
    window.EditorView()->update();
    // The two lists beside the main window, as one picture.
    const QRect g = window.frameGeometry();
    m.BookmarkForm()->setGeometry(g.right() + 10, g.top(), 550, 200);
    m.RegionForm()->setGeometry(g.right() + 10, g.top() + 240, 550, 200);
    Wait(200);
    const QPixmap main = window.grab();
    const QPixmap books = m.BookmarkForm()->grab(), regions = m.RegionForm()->grab();
    // The width is the main window, a 20-pixel gap and the wider list. The height must fit both
    // lists, two captions and their gaps; the second list ends at books+regions+52, inside the
    // +60.
    QPixmap both(main.width() + 20 + std::max(books.width(), regions.width()),
                 std::max(main.height(), books.height() + regions.height() + 60));
    both.fill(Qt::darkGray);
    QPainter painter(&both);
    painter.drawPixmap(0, 0, main);
    painter.setPen(Qt::white);
    painter.drawText(main.width() + 20, 16, "Bookmark List");
    painter.drawPixmap(main.width() + 20, 22, books);
    painter.drawText(main.width() + 20, books.height() + 46, "Region List");
    painter.drawPixmap(main.width() + 20, books.height() + 52, regions);
    painter.end();
    both.save(QDir(outDir).filePath("tools_marker_lists.png"));

    // These dialogs are built and grabbed without being run, and adjustSize gives each its natural
    // size.
    TAddRegionOrBookmarkForm entry("Enter Bookmark Name", "sample.wav@0:00:01.250", &window);
    entry.adjustSize();
    Save(entry, outDir, "AddRegionOrBookmarkForm");
    TSelectToBookmarkForm choose({"Count-in", "Last note"}, &window);
    choose.adjustSize();
    Save(choose, outDir, "SelectToBookmarkForm");
    TExportRegionForm exportForm(window.Vars(), &window);
    exportForm.EditFolder->setText(window.MusicFolder());
    exportForm.adjustSize();
    Save(exportForm, outDir, "ExportRegionForm");
    m.BookmarkForm()->hide();
    m.RegionForm()->hide();
    // Leave the document's markers as they were.
    while (window.Editor().Markers().MarkerCount() > 0) {
        window.Editor().Markers().SelectMarker(1);
        window.Editor().Markers().DeleteMarker();
    }
    m.ClearLists();
}

void BatchShots(TMainForm& window, const QString& outDir) {
    // QTemporaryDir removes the folder and the tones when it goes out of scope.
    QTemporaryDir dir;
    if (!dir.isValid()) return;
    QStringList files;
    for (const char* n : {"Interview part 1.wav", "Interview part 2.wav", "Jingle.wav", "Outro.wav"}) {
        files << dir.filePath(n);
        WriteTone(files.last(), 20.0);
    }
    // A copy of the settings keeps the window's own batch settings unchanged for this run.
    TGlobalVars vars = window.Vars();
    vars.BatchFileFormatUseTheSame = false;
    vars.BatchFileFormatIndex = 1;
    sw::ScriptedMessageService messages;
    // Eight OK answers are queued for any messages the run raises.
    for (int i = 0; i < 8; ++i) messages.Then(sw::MessageAnswer::Ok);
    sw::ScopedMessageService scoped(messages);
    TBatchConverterForm form(vars, window.Document().LameEnc(), &window);
    form.AddPaths(files);
    form.AddCommand(0);
    form.AddCommand(6);
    form.AddCommand(3);
    form.AddCommand(12);
    form.show();
    Wait(100);
    Save(form, outDir, "BatchConverterForm_step1");
    // Each click advances one step; the third press finishes the wizard and starts the run.
    form.ButtonNextClick();
    Save(form, outDir, "BatchConverterForm_step2");
    form.ButtonNextClick();
    Save(form, outDir, "BatchConverterForm_step3");
    form.ButtonNextClick();   // Finish
    // Mid-run, past the first file (later files are converted ahead, so
    // one may pass quickly).
    Wait(60000, [&] {
        return form.Running() && !form.LabelProcessFileName->text().startsWith("Working on file 1 ") &&
               form.ProgressBar->value() >= 30;
    });
    Save(form, outDir, "BatchConverterForm_running");
    // After the cancel, waits up to 30 s for the run to end before the form and the temporary
    // files are destroyed.
    form.Run().Cancel();
    Wait(30000, [&] { return !form.Running(); });
}

}  // namespace

void RenderMarkerBatchShots(TMainForm& window, const QString& outDir) {
    MarkerShots(window, outDir);
    BatchShots(window, outDir);
}
