/*
 * Captures a PNG picture of each effect parameter dialog into outDir, then adds the envelope and
 * favourites pictures through their own renderers. Each table entry names an action, a file stem
 * and an optional preset. The action is turned into a dialog through CreateEffectForm, loaded with
 * the stored values from freshly constructed vars and runtime, optionally switched to the preset,
 * then shown, grabbed and hidden. Each dialog is destroyed at the end of its iteration. The three
 * locals are shared by every dialog in turn.
 */
#include "EffectDialogShots.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <memory>

#include "DialogConventions.h"
#include "EffectForms.h"
#include "EffectHost.h"
#include "EffectValues.h"
#include "EnvelopeForm.h"
#include "FavoriteDialogShots.h"
#include "GlobalVars.h"

void RenderEffectDialogShots(const QString& outDir, QWidget* owner) {
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(outDir);
    TGlobalVars vars;
    TEffectRuntimeValues runtime;
    TQuietEffectHost host;
    const struct {
        const char* action;
        const char* file;
        const char* preset;   // chosen before the picture; null: none
    } shots[] = {
        {"ActionAmplify", "effect_amplify", nullptr},
        {"ActionNormalize", "effect_normalize", nullptr},
        {"ActionCompressor", "effect_compressor", nullptr},
        {"ActionEcho", "effect_echo", nullptr},
        {"ActionReverb", "effect_reverb", nullptr},
        {"ActionChorus", "effect_chorus", nullptr},
        {"ActionFlanger", "effect_flanger", nullptr},
        {"ActionPhaser", "effect_phaser", nullptr},
        {"ActionVibrato", "effect_vibrato", nullptr},
        {"ActionEqualizer", "effect_equalizer", "Classic V"},
        {"ActionHighPass", "effect_highpass", nullptr},
        {"ActionNotchFilter", "effect_notch", nullptr},
        {"ActionBandPass", "effect_bandpass", nullptr},
        {"ActionLowPass", "effect_lowpass", nullptr},
        {"ActionLowShelf", "effect_lowshelf", nullptr},
        {"ActionHighShelf", "effect_highshelf", nullptr},
        {"ActionPeakEQ", "effect_peakeq", nullptr},
        {"ActionFade", "effect_crossfade", nullptr},
        {"ActionMixStereo", "effect_mixstereo", nullptr},
        {"ActionNoiseReduction", "effect_noisereduction", nullptr},
        {"ActionSpeedChange", "effect_speed", nullptr},
        {"ActionPitchChange", "effect_pitch", nullptr},
    };
    for (const auto& s : shots) {
        std::unique_ptr<TEffectForm> form = CreateEffectForm(s.action, vars, runtime, host, owner);
        // An action that CreateEffectForm does not know yields null and simply produces no
        // picture.
        if (!form) continue;
        form->LoadFromSettings();
        // If the preset name is not in the list, findText gives -1, and the preset handler ignores
        // any index below 1.
        if (s.preset) form->ComboBoxPreset->setCurrentIndex(form->ComboBoxPreset->findText(s.preset));
        form->adjustSize();
        if (owner) sw::PlaceCentredOver(form.get(), owner);
        form->show();
        // Lets the pending show and layout events run, so the grab sees the dialog as laid out.
        QApplication::processEvents();
        form->grab().save(QDir(outDir).filePath(QString::fromLatin1(s.file) + ".png"));
        form->hide();
    }
    RenderEnvelopeDialogShot(outDir, owner);
    RenderFavoriteDialogShots(outDir, owner);
}
