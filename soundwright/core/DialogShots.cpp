/*
 * Renders pictures of the program's dialogs for review. RenderDialogs builds each dialog on the
 * stack with sample content, shows it centred over the owner, grabs it to a PNG named after its
 * object name and hides it before building the next one. One public overload first captures the
 * given main window and its Effects tree; the other creates a plain owner window of fixed size and
 * captures only the dialogs.
 */
#include "DialogShots.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWidget>

#include "AddCommandForm.h"
#include "ConvertSampleRateForm.h"
#include "DialogConventions.h"
#include "EditForms.h"
#include "EditID3Form.h"
#include "FormProgress.h"
#include "GlobalVars.h"
#include "Help.h"
#include "HelpWindow.h"
#include "NewFileForm.h"
#include "RecentFiles.h"
#include "WelcomeStartForm.h"
#include "codec/Tags.h"

namespace {

// Lets pending layout and paint events run first so the grab shows the finished widget. The file
// name comes from objectName, so two widgets with the same object name overwrite each other's
// picture.
void Save(QWidget& w, const QString& outDir) {
    QApplication::processEvents();
    w.grab().save(QDir(outDir).filePath("dialog_" + w.objectName() + ".png"));
}

// Shows the dialog where it would open over the owner, saves it and hides it.
void Shoot(QWidget& dialog, QWidget* owner, const QString& outDir) {
    // The font and size are settled before placing, because centring uses the dialog's final size.
    sw::ApplyHintFont(&dialog);
    dialog.adjustSize();
    if (owner) sw::PlaceCentredOver(&dialog, owner);
    dialog.show();
    Save(dialog, outDir);
    dialog.hide();
}

}  // namespace

namespace {

void RenderDialogs(QWidget& owner, const QString& outDir) {
    QDir().mkpath(outDir);
    QWidget* o = &owner;
    const QString exeDir = QCoreApplication::applicationDirPath();

    {
        // Three recent files of a made-up list; the real list is not touched.
        QTemporaryDir dir;
        TGlobalVars vars;
        RecentFiles recent;
        for (const char* name : {"Interview take 1.wav", "Band rehearsal.mp3", "Voice memo.ogg"})
            recent.Touch(QDir(dir.path()).filePath(name));
        // The welcome window is given a list file inside the temporary folder, and the folder and
        // its file are removed when this block ends.
        const QString mru = dir.filePath("MRUList.dat");
        recent.Save(mru);
        const QString name = QApplication::applicationDisplayName();
        TWelcomeStartForm form(vars, recent, name.isEmpty() ? QStringLiteral("Soundwright") : name, exeDir, mru, o);
        Shoot(form, o, outDir);
    }
    {
        TNewFileForm form(o);
        Shoot(form, o, outDir);
    }
    {
        TConvertSampleRateForm form(o);
        Shoot(form, o, outDir);
    }
    {
        TEditID3Form form(o);
        for (int i = 0; i <= 147; ++i) form.ComboBoxGenre->addItem(QString::fromStdString(sw::GenreName(i)));
        form.ComboBoxGenre->setCurrentIndex(17);
        form.EditTitle->setText("Untitled");
        form.EditArtist->setText("Unknown Artist");
        form.EditAlbum->setText("Unknown Album");
        form.EditYear->setText("2024");
        form.MemoComment->setPlainText("Recorded in the living room.");
        Shoot(form, o, outDir);
    }
    {
        TInsertSilenceForm form(o);
        Shoot(form, o, outDir);
    }
    {
        TRepeatLoopForm form(o);
        Shoot(form, o, outDir);
    }
    {
        TPasteMixForm form(o);
        Shoot(form, o, outDir);
    }
    {
        TSelectSpecifiedTimeForm form(10000, 20000, 60000, o);
        Shoot(form, o, outDir);
    }
    {
        QTemporaryDir dir;
        TGlobalVars vars;
        vars.Reset(dir.path() + "/", dir.path() + "/");
        RecentFiles recent;
        TOptionsForm form(vars, recent, dir.filePath("MRUList.dat"), o);
        Shoot(form, o, outDir);
    }
    {
        TAddCommandForm form(o);
        Shoot(form, o, outDir);
    }
    {
        // The progress window is driven through TProgressDisplay rather than Shoot, saved while
        // showing 40, and then hidden again through the same display.
        TFormProgress form;
        TProgressDisplay display(o, &form);
        display.ShowProgress(40);
        Save(form, outDir);
        display.HideProgress();
    }
    {
        sw::HelpLayer layer(sw::HelpFileFor(QCoreApplication::applicationFilePath()));
        try {
            layer.ShowTopic(o, "WelcometoAPP");
            if (sw::HelpWindow* w = layer.window()) {
                Save(*w, outDir);
                w->hide();
            }
        } catch (const sw::HelpError&) {
            // No help bundle beside this program: no picture of it.
        }
    }
}

}  // namespace

void RenderDialogShots(QWidget& owner, const QString& outDir) {
    QDir().mkpath(outDir);
    // Several rounds of event processing let the main window finish its layout before it is
    // grabbed.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    owner.grab().save(QDir(outDir).filePath("main-window.png"));
    if (auto* tree = owner.findChild<QTreeWidget*>("TreeViewEffects")) Save(*tree, outDir);
    RenderDialogs(owner, outDir);
}

void RenderDialogShots(const QString& outDir) {
    QWidget owner;
    owner.setObjectName("DialogShotsOwner");
    // A fixed geometry gives every run the same owner position and size for the centred dialogs.
    owner.setGeometry(60, 60, 980, 560);
    owner.show();
    RenderDialogs(owner, outDir);
}
