/*
 * Runs the main window's effect commands over the editor's selection. A dialog command stops the
 * transport, selects all if nothing is selected, and opens its form through createForm; only on OK
 * are the values stored, applied through the editor's Transform(), and followed by applied().
 * RunWithValues leaves a pointer in given_ that the next runDialog takes, either seeding the
 * dialog or quietly standing in for the stored ints until the command ends. The preview uses a
 * separate TAudioTransform2 owned here, and its effect is chosen by PreviewOperationTypes.
 * Transport, playback, preview and progress all go through the optional hooks, each checked before
 * use.
 */
#include "EffectCommands.h"

#include <exception>
#include <utility>

#include "DialogConventions.h"
#include "DialogService.h"
#include "Document.h"
#include "EffectForm.h"
#include "EffectForms.h"
#include "GlobalVars.h"
#include "MessageService.h"
#include "editor/TAudioEditor2.h"
#include "effects/TAudioTransform2.h"

namespace {

// Turns the integer stored values into the float parameters of the transform calls, with no
// scaling.
float F(int v) { return float(v); }

}  // namespace

std::vector<float> EqualizerGains(const TGlobalVars& vars) {
    std::vector<float> gains(12);
    // Each stored band value is divided by 100, so a stored 150 becomes a gain of 1.5 and a stored
    // 0 becomes 0.
    for (int i = 0; i < 12; ++i) gains[std::size_t(i)] = float(vars.EqualizerBuf[i]) / 100.0f;
    return gains;
}

const std::vector<float>& EqualizerFrequencies() {
    // The twelve band centres, in Hz, in the same index order as EqualizerGains.
    static const std::vector<float> f = {31.25f, 62.5f, 125.0f, 250.0f, 500.0f, 1000.0f,
                                         2000.0f, 4000.0f, 6000.0f, 9000.0f, 12000.0f, 16000.0f};
    return f;
}

const QList<TEffectCommands::Command>& TEffectCommands::Commands() {
    using C = TEffectCommands;
    // RunWithValues searches this list in order by action name; a name with no entry runs nothing
    // there.
    static const QList<Command> commands = {
        {"ActionAmplify", &C::ActionAmplifyExecute},
        {"ActionNormalize", &C::ActionNormalizeExecute},
        {"ActionCompressor", &C::ActionCompressorExecute},
        {"ActionEcho", &C::ActionEchoExecute},
        {"ActionReverb", &C::ActionReverbExecute},
        {"ActionChorus", &C::ActionChorusExecute},
        {"ActionFlanger", &C::ActionFlangerExecute},
        {"ActionPhaser", &C::ActionPhaserExecute},
        {"ActionVibrato", &C::ActionVibratoExecute},
        {"ActionEnvelope", &C::ActionEnvelopeExecute},
        {"ActionEqualizer", &C::ActionEqualizerExecute},
        {"ActionHighPass", &C::ActionHighPassExecute},
        {"ActionNotchFilter", &C::ActionNotchFilterExecute},
        {"ActionBandPass", &C::ActionBandPassExecute},
        {"ActionLowPass", &C::ActionLowPassExecute},
        {"ActionLowShelf", &C::ActionLowShelfExecute},
        {"ActionHighShelf", &C::ActionHighShelfExecute},
        {"ActionPeakEQ", &C::ActionPeakEQExecute},
        {"ActionFade", &C::ActionFadeExecute},
        {"ActionMixStereo", &C::ActionMixStereoExecute},
        {"ActionNoiseReduction", &C::ActionNoiseReductionExecute},
        {"ActionSpeedChange", &C::ActionSpeedChangeExecute},
        {"ActionPitchChange", &C::ActionPitchChangeExecute},
        {"ActionFadeIn", &C::ActionFadeInExecute},
        {"ActionFadeOut", &C::ActionFadeOutExecute},
        {"ActionFadeOutAndTrim", &C::ActionFadeOutAndTrimExecute},
        {"ActionReverse", &C::ActionReverseExecute},
        {"ActionInvert", &C::ActionInvertExecute},
        {"ActionCassetteNoiseReduction", &C::ActionCassetteNoiseReductionExecute},
        {"ActionVoiceBreathNoiseReduction", &C::ActionVoiceBreathNoiseReductionExecute},
    };
    return commands;
}

TEffectCommands::TEffectCommands(sw::TAudioEditor2& editor, TDocument& document, TGlobalVars& vars, QWidget* owner)
    : createForm(&CreateEffectForm), editor_(editor), document_(document), vars_(vars), owner_(owner),
      transform_(std::make_unique<sw::TAudioTransform2>()) {
    // The hooks are read at the time of each call, so the main window can fill them in after
    // construction.
    transform_->OnTransformBlock = [this](int percent) {
        if (hooks.transformBlock) hooks.transformBlock(percent);
    };
    transform_->OnEndTransform = [this] {
        if (hooks.endTransform) hooks.endTransform();
    };
}

TEffectCommands::~TEffectCommands() = default;

// ---- The dialog road ----------------------------------------------------------

bool TEffectCommands::runDialog(const char* actionName) {
    // Stopping playback first and then widening an empty selection means the form and the later
    // apply both see the final selection.
    if (hooks.stopTransport) hooks.stopTransport();
    if (hooks.selectAllIfEmpty) hooks.selectAllIfEmpty();
    std::unique_ptr<TEffectForm> form =
        createForm ? createForm(QString::fromLatin1(actionName), vars_, runtime_, *this, owner_) : nullptr;
    // With no form, the command ends without applying, although the transport has already been
    // stopped.
    if (!form) return false;
    if (owner_) sw::PlaceCentredOver(form.get(), owner_);
    // std::exchange clears given_ on first use, so the given values reach only this dialog road
    // and any nested one falls back to the stored values.
    if (GivenValues* given = std::exchange(given_, nullptr)) {
        if (!given->showDialog) {
            // Stand in for the stored values while the command applies them.
            const auto& rows = form->Rows();
            // Values pair with rows by index: extra values are ignored, missing ones leave their
            // rows unchanged, and a row without a value pointer skips its value.
            for (size_t i = 0; i < rows.size() && i < given->values.size(); ++i)
                if (int* v = rows[i].def.value) {
                    // Keeps the old int before overwriting it; for example, a row holding 100
                    // given 150 saves (pointer, 100), the command reads 150, and Restore puts 100
                    // back.
                    given->saved.emplace_back(v, *v);
                    *v = given->values[i];
                }
            return true;
        }
        // The dialog opens with the given values instead of the settings; OK then stores them just
        // as a normal run would.
        form->SetRowValues(given->values);
    } else {
        form->LoadFromSettings();
    }
    bool confirmed = sw::ExecDialog(*form, owner_) == QDialog::Accepted;
    // A box that cannot be converted ends the command after the preview
    // stopped and the dialog went away.
    std::exception_ptr failure;
    if (confirmed) {
        // Any exception from storing is held rather than thrown, so the preview is stopped and the
        // form destroyed before the exception continues.
        try {
            form->StoreToSettings();
        } catch (...) {
            failure = std::current_exception();
            // A failed store counts as not confirmed, so withDialog never applies.
            confirmed = false;
        }
    }
    // Stops only a preview that this form could have started and that is still playing.
    if (form->HasPreview() && PreviewActive()) StopPreview();
    form.reset();
    if (failure) std::rethrow_exception(failure);
    return confirmed;
}

void TEffectCommands::applied() {
    // Each apply path, with or without a dialog, marks the document modified; play after edit
    // happens only when the option is on and the play hook is set.
    document_.SetModified(true);
    if (vars_.OP_PlayAfterEdit && hooks.play) hooks.play();
}

void TEffectCommands::withDialog(const char* actionName, const std::function<void()>& apply) {
    // Cancel, a missing form or a failed store leaves the selection unedited and the document
    // unmodified.
    if (!runDialog(actionName)) return;
    apply();
    applied();
}

void TEffectCommands::withoutDialog(const std::function<void()>& apply) {
    // The same preparation as runDialog, without any form.
    if (hooks.stopTransport) hooks.stopTransport();
    if (hooks.selectAllIfEmpty) hooks.selectAllIfEmpty();
    apply();
    applied();
}

void TEffectCommands::RunWithValues(const QString& actionName, const std::vector<int>& values, bool showDialog) {
    GivenValues given{values, showDialog, {}};
    given_ = &given;
    // The destructor runs on every exit, including no match and exceptions. It clears given_ and
    // writes back saved ints in reverse, so an int saved twice ends at its first saved value.
    struct Restore {
        TEffectCommands& c;
        GivenValues& g;
        ~Restore() {
            c.given_ = nullptr;
            for (auto it = g.saved.rbegin(); it != g.saved.rend(); ++it) *it->first = it->second;
        }
    } restore{*this, given};
    // Commands without a dialog never take given_, so the values have no effect on them.
    for (const Command& c : Commands())
        if (actionName == QLatin1String(c.action)) {
            (this->*c.handler)();
            return;
        }
}

// ---- Commands with a dialog ---------------------------------------------------

void TEffectCommands::ActionAmplifyExecute() {
    withDialog("ActionAmplify", [this] { editor_.Transform().Amplify(F(vars_.DefAmplify)); });
}

void TEffectCommands::ActionNormalizeExecute() {
    withDialog("ActionNormalize", [this] { editor_.Transform().Normalize(F(vars_.DefNormalize), -1); });
}

void TEffectCommands::ActionCompressorExecute() {
    withDialog("ActionCompressor", [this] {
        editor_.Transform().Compressor(F(vars_.DefCompressorThreshold), F(vars_.DefCompressorRate), 100.0f);
    });
}

void TEffectCommands::ActionEchoExecute() {
    withDialog("ActionEcho", [this] {
        editor_.Transform().Echo(F(vars_.DefEchoDelayTime), F(vars_.DefEchoMixDepth), F(vars_.DefEchoFeedbackGain));
    });
}

void TEffectCommands::ActionReverbExecute() {
    withDialog("ActionReverb", [this] {
        editor_.Transform().Reverb(F(vars_.DefReverbDelayTime), F(vars_.DefReverbMixDepth),
                                   F(vars_.DefReverbFeedbackGain), F(vars_.DefReverbGain),
                                   F(vars_.DefReverbFrequency), vars_.DefReverbTaps);
    });
}

void TEffectCommands::ActionChorusExecute() {
    withDialog("ActionChorus", [this] {
        editor_.Transform().Chorus(F(vars_.DefChorusDelayRate), F(vars_.DefChorusMixDepth),
                                   F(vars_.DefChorusFeedbackGain), F(vars_.DefChorusSweepDepth),
                                   F(vars_.DefChorusSweepRate), F(vars_.DefChorusSweepPhase));
    });
}

void TEffectCommands::ActionFlangerExecute() {
    withDialog("ActionFlanger", [this] {
        editor_.Transform().Flanger(F(vars_.DefFlangerDelayRate), F(vars_.DefFlangerMixDepth),
                                    F(vars_.DefFlangerFeedbackGain), F(vars_.DefFlangerSweepDepth),
                                    F(vars_.DefFlangerSweepRate), F(vars_.DefFlangerSweepPhase));
    });
}

void TEffectCommands::ActionPhaserExecute() {
    withDialog("ActionPhaser", [this] {
        editor_.Transform().Phaser(F(vars_.DefPhaserDelayTime), F(vars_.DefPhaserMixDepth),
                                   F(vars_.DefPhaserFeedbackGain));
    });
}

// Vibrato and the filters below read runtime_, the values this object owns and passes to the form
// factory, not values kept in TGlobalVars.
void TEffectCommands::ActionVibratoExecute() {
    withDialog("ActionVibrato", [this] {
        editor_.Transform().Vibrato(F(runtime_.VibratoSweepDepth), F(runtime_.VibratoSweepRate),
                                    F(runtime_.VibratoSweepPhase));
    });
}

void TEffectCommands::ActionEqualizerExecute() {
    withDialog("ActionEqualizer",
               [this] { editor_.Transform().Equalizer(EqualizerGains(vars_), EqualizerFrequencies()); });
}

void TEffectCommands::ActionHighPassExecute() {
    withDialog("ActionHighPass", [this] { editor_.Transform().HighPassFilter(F(vars_.DefHighPass), 100.0f); });
}

void TEffectCommands::ActionNotchFilterExecute() {
    withDialog("ActionNotchFilter", [this] {
        editor_.Transform().NotchFilter(F(runtime_.NotchFrequency), F(runtime_.NotchSteepness));
    });
}

void TEffectCommands::ActionBandPassExecute() {
    withDialog("ActionBandPass", [this] {
        editor_.Transform().BandPassFilter(F(runtime_.BandPassFrequency), F(runtime_.BandPassSteepness));
    });
}

void TEffectCommands::ActionLowPassExecute() {
    withDialog("ActionLowPass", [this] {
        editor_.Transform().LowPassFilter(F(runtime_.LowPassFrequency), F(runtime_.LowPassSteepness));
    });
}

void TEffectCommands::ActionLowShelfExecute() {
    // The editor's shelf calls take frequency before gain, while the preview's buffer calls take
    // gain first.
    withDialog("ActionLowShelf", [this] {
        editor_.Transform().LowShelfFilter(F(runtime_.LowShelfFrequency), F(runtime_.LowShelfGain),
                                           F(runtime_.LowShelfSteepness));
    });
}

void TEffectCommands::ActionHighShelfExecute() {
    withDialog("ActionHighShelf", [this] {
        editor_.Transform().HighShelfFilter(F(runtime_.HighShelfFrequency), F(runtime_.HighShelfGain),
                                            F(runtime_.HighShelfSteepness));
    });
}

void TEffectCommands::ActionPeakEQExecute() {
    withDialog("ActionPeakEQ", [this] {
        editor_.Transform().PeakEQFilter(F(runtime_.PeakEQGain), F(runtime_.PeakEQFrequency),
                                         F(runtime_.PeakEQSteepness));
    });
}

void TEffectCommands::ActionFadeExecute() {
    withDialog("ActionFade", [this] { editor_.Transform().Fade(F(vars_.DefFadeInt), F(vars_.DefFadeFin)); });
}

void TEffectCommands::ActionMixStereoExecute() {
    withDialog("ActionMixStereo", [this] {
        editor_.Transform().MixStereo(F(vars_.DefMixChanLL), F(vars_.DefMixChanLR), F(vars_.DefMixChanRL),
                                      F(vars_.DefMixChanRR));
    });
}

void TEffectCommands::ActionNoiseReductionExecute() {
    withDialog("ActionNoiseReduction", [this] {
        editor_.Transform().NoiseReduction(F(vars_.DefNoiseReductionThreshold), F(vars_.DefNoiseReductionRate),
                                           F(vars_.DefNoiseReductionRMSTime));
    });
}

void TEffectCommands::ActionSpeedChangeExecute() {
    withDialog("ActionSpeedChange", [this] { editor_.Transform().SpeedChange(F(vars_.DefSpeedChange)); });
}

void TEffectCommands::ActionPitchChangeExecute() {
    withDialog("ActionPitchChange", [this] { editor_.Transform().PitchChange(F(vars_.DefPitchChange)); });
}

// ---- Commands without a dialog ------------------------------------------------

void TEffectCommands::ActionFadeInExecute() {
    // The Fade command with fixed ends: from 0 at the start of the selection to 100 at its end.
    withoutDialog([this] { editor_.Transform().Fade(0.0f, 100.0f); });
}

void TEffectCommands::ActionFadeOutExecute() {
    withoutDialog([this] { editor_.Transform().Fade(100.0f, 0.0f); });
}

void TEffectCommands::ActionFadeOutAndTrimExecute() {
    if (hooks.stopTransport) hooks.stopTransport();
    if (hooks.selectAllIfEmpty) hooks.selectAllIfEmpty();
    // The fade and the cut are one step for Undo, also when the cut fails.
    struct EditGroup {
        sw::TAudioEditor2& editor;
        explicit EditGroup(sw::TAudioEditor2& e) : editor(e) { editor.BeginEdit(); }
        ~EditGroup() { editor.EndEdit(); }
    } group(editor_);
    // ActionFadeOutExecute repeats the stop and select-all hooks and calls applied(), so the
    // modified flag and play after edit come before trimEnd.
    ActionFadeOutExecute();
    if (hooks.trimEnd) hooks.trimEnd();
}

void TEffectCommands::ActionReverseExecute() {
    withoutDialog([this] { editor_.Transform().Reverse(); });
}

void TEffectCommands::ActionInvertExecute() {
    withoutDialog([this] { editor_.Transform().Invert(); });
}

void TEffectCommands::ActionCassetteNoiseReductionExecute() {
    // Fixed noise-reduction settings in the dialog command's order: threshold, rate, RMS time.
    withoutDialog([this] { editor_.Transform().NoiseReduction(-13.0f, 99.0f, 55.0f); });
}

void TEffectCommands::ActionVoiceBreathNoiseReductionExecute() {
    withoutDialog([this] { editor_.Transform().NoiseReduction(-30.0f, 25.0f, 30.0f); });
}

// ---- Preview ------------------------------------------------------------------

std::optional<sw::PlanarBuffer> TEffectCommands::TransformPreviewBuffer(sw::PlanarBuffer buffer) {
    sw::TAudioTransform2& t = *transform_;
    // The rate is set again on every call; with no file open, the transform keeps the last rate it
    // was given.
    if (editor_.IsOpen()) t.SetSampleRate(editor_.FileInfo().SampleRate());
    const TGlobalVars& v = vars_;
    const TEffectRuntimeValues& r = runtime_;
    bool ok = true;
    // Types 0 and above 21 fall to default, where ok stays true and the copy plays unchanged.
    switch (v.PreviewOperationTypes) {
    case 1: ok = t.Compressor(buffer, F(v.DefCompressorThreshold), F(v.DefCompressorRate), 100.0f); break;
    case 2: ok = t.Amplify(buffer, F(v.DefAmplify)); break;
    case 3: ok = t.HighPassFilter(buffer, F(v.DefHighPass), 100.0f); break;
    case 4: ok = t.Equalizer(buffer, EqualizerGains(v), EqualizerFrequencies()); break;
    case 5: ok = t.Echo(buffer, F(v.DefEchoDelayTime), F(v.DefEchoMixDepth), F(v.DefEchoFeedbackGain)); break;
    case 6:
        ok = t.Reverb(buffer, F(v.DefReverbDelayTime), F(v.DefReverbMixDepth), F(v.DefReverbFeedbackGain),
                      F(v.DefReverbGain), F(v.DefReverbFrequency), v.DefReverbTaps);
        break;
    case 7: ok = t.Fade(buffer, F(v.DefFadeInt), F(v.DefFadeFin)); break;
    case 8:
        ok = t.MixStereo(buffer, F(v.DefMixChanLL), F(v.DefMixChanLR), F(v.DefMixChanRL), F(v.DefMixChanRR));
        break;
    case 9:
        ok = t.NoiseReduction(buffer, F(v.DefNoiseReductionThreshold), F(v.DefNoiseReductionRate),
                              F(v.DefNoiseReductionRMSTime));
        break;
    case 10: ok = t.SpeedChange(buffer, F(v.DefSpeedChange)); break;
    case 11: ok = t.PitchChange(buffer, F(v.DefPitchChange)); break;
    case 12: ok = t.Phaser(buffer, F(v.DefPhaserDelayTime), F(v.DefPhaserMixDepth), F(v.DefPhaserFeedbackGain)); break;
    case 13:
        ok = t.Flanger(buffer, F(v.DefFlangerDelayRate), F(v.DefFlangerMixDepth), F(v.DefFlangerFeedbackGain),
                       F(v.DefFlangerSweepDepth), F(v.DefFlangerSweepRate), F(v.DefFlangerSweepPhase));
        break;
    case 14:
        ok = t.Chorus(buffer, F(v.DefChorusDelayRate), F(v.DefChorusMixDepth), F(v.DefChorusFeedbackGain),
                      F(v.DefChorusSweepDepth), F(v.DefChorusSweepRate), F(v.DefChorusSweepPhase));
        break;
    case 15: ok = t.NotchFilter(buffer, F(r.NotchFrequency), F(r.NotchSteepness)); break;
    case 16: ok = t.BandPassFilter(buffer, F(r.BandPassFrequency), F(r.BandPassSteepness)); break;
    case 17: ok = t.LowPassFilter(buffer, F(r.LowPassFrequency), F(r.LowPassSteepness)); break;
    // The buffer transform takes the shelves and the peak filter gain first.
    case 18: ok = t.LowShelfFilter(buffer, F(r.LowShelfGain), F(r.LowShelfFrequency), F(r.LowShelfSteepness)); break;
    case 19:
        ok = t.HighShelfFilter(buffer, F(r.HighShelfGain), F(r.HighShelfFrequency), F(r.HighShelfSteepness));
        break;
    case 20: ok = t.PeakEQFilter(buffer, F(r.PeakEQGain), F(r.PeakEQFrequency), F(r.PeakEQSteepness)); break;
    case 21: ok = t.Vibrato(buffer, F(r.VibratoSweepDepth), F(r.VibratoSweepRate), F(r.VibratoSweepPhase)); break;
    default: break;
    }
    // The buffer was taken by value, so the transform changes only this copy and the selection is
    // left untouched.
    if (ok) return buffer;
    sw::ShowError("Preview Transform Buffer error.", owner_);
    // Ends the preview from inside its own transform callback; the caller gets nullopt and plays
    // nothing.
    StopPreview();
    return std::nullopt;
}

bool TEffectCommands::StartPreview() {
    if (!hooks.startPreview) return false;
    // Returns false when no preview hook is set. The lambda's parameter is a const reference, so
    // each call copies the buffer into TransformPreviewBuffer.
    return hooks.startPreview([this](const sw::PlanarBuffer& copy) { return TransformPreviewBuffer(copy); });
}

void TEffectCommands::StopPreview() {
    if (hooks.stopPreview) hooks.stopPreview();
}

// False when the hook is not set, as is TransformRunning below.
bool TEffectCommands::PreviewActive() const { return hooks.previewActive && hooks.previewActive(); }

bool TEffectCommands::TransformRunning() const { return hooks.transformRunning && hooks.transformRunning(); }

void TEffectCommands::ShowHelpTopic(const QString& topic) {
    if (hooks.showHelp) hooks.showHelp(topic);
}
