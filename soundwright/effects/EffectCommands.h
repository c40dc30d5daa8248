#pragma once
// The main window's effect commands: the dialog road (open the effect's
// dialog over the selection, store the confirmed values, apply them through
// the editor's transform object), the effects without a dialog, and the
// effect preview's buffer transform. The main window connects its actions to
// the handlers and its transport, preview and progress to the hooks.
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "EffectHost.h"
#include "EffectValues.h"
#include "EngineTypes.h"

class QWidget;
class TDocument;
class TEffectForm;
class TEnvelopeForm;
struct TGlobalVars;
namespace sw { class TAudioEditor2; class TAudioTransform2; }

class TEffectCommands : public TEffectHost {
public:
    // Turns the copied selection into what the preview plays; nothing when
    // it failed.
    using PreviewTransform = std::function<std::optional<sw::PlanarBuffer>(const sw::PlanarBuffer&)>;

    struct Hooks {
        std::function<void()> stopTransport;      // StopTransport
        std::function<void()> play;               // the Play command
        std::function<void()> selectAllIfEmpty;  // SelectAllIfEmpty
        std::function<void()> trimEnd;            // the Trim End command
        // The main window's preview: opens the player, copies the selection,
        // runs it through the transform and plays it; false when nothing plays.
        std::function<bool(const PreviewTransform&)> startPreview;
        std::function<void()> stopPreview;
        std::function<bool()> previewActive;
        std::function<bool()> transformRunning;
        // The buffer transform's progress and end (progress window and the
        // TransformRunning flag).
        std::function<void(int percent)> transformBlock;
        std::function<void()> endTransform;
        std::function<void(const QString& topic)> showHelp;
    };

    // Makes the dialog of an effect command; nullptr when the command has no
    // dialog in this build.
    using FormFactory = std::function<std::unique_ptr<TEffectForm>(const QString& actionName, TGlobalVars& vars,
                                                                   TEffectRuntimeValues& runtime, TEffectHost& host,
                                                                   QWidget* parent)>;

    TEffectCommands(sw::TAudioEditor2& editor, TDocument& document, TGlobalVars& vars, QWidget* owner);
    ~TEffectCommands() override;

    Hooks hooks;
    // CreateEffectForm unless replaced.
    FormFactory createForm;
    // Makes the envelope's dialog (tests replace it).
    std::function<std::unique_ptr<TEnvelopeForm>(QWidget* parent)> createEnvelope;

    TEffectRuntimeValues& RuntimeValues() { return runtime_; }
    sw::TAudioTransform2& BufferTransform() { return *transform_; }

    // The commands with a handler: objectName of the action and the handler.
    struct Command {
        const char* action;
        void (TEffectCommands::*handler)();
    };
    static const QList<Command>& Commands();

    // Runs the effect command `actionName` with `values` (in its dialog's row
    // order) in place of the stored values: with `showDialog` its dialog
    // opens with them and OK stores and applies as the command does; without,
    // they are applied at once and the stored values stay as they were.
    // Commands without a dialog run as they are.
    void RunWithValues(const QString& actionName, const std::vector<int>& values, bool showDialog);

    // Commands with a dialog.
    void ActionAmplifyExecute();
    void ActionNormalizeExecute();
    void ActionCompressorExecute();
    void ActionEchoExecute();
    void ActionReverbExecute();
    void ActionChorusExecute();
    void ActionFlangerExecute();
    void ActionPhaserExecute();
    void ActionVibratoExecute();
    // The gain curve over the selection (no preview, no stored values).
    void ActionEnvelopeExecute();
    void ActionEqualizerExecute();
    void ActionHighPassExecute();
    void ActionNotchFilterExecute();
    void ActionBandPassExecute();
    void ActionLowPassExecute();
    void ActionLowShelfExecute();
    void ActionHighShelfExecute();
    void ActionPeakEQExecute();
    void ActionFadeExecute();
    void ActionMixStereoExecute();
    void ActionNoiseReductionExecute();
    void ActionSpeedChangeExecute();
    void ActionPitchChangeExecute();

    // Commands without a dialog.
    void ActionFadeInExecute();
    void ActionFadeOutExecute();
    void ActionFadeOutAndTrimExecute();
    void ActionReverseExecute();
    void ActionInvertExecute();
    void ActionCassetteNoiseReductionExecute();
    void ActionVoiceBreathNoiseReductionExecute();

    // The preview's transform: the effect named by the preview operation type
    // with the stored values; other types leave the array as it is. When the
    // buffer transform gives no array, says so, stops the preview and gives
    // nothing.
    std::optional<sw::PlanarBuffer> TransformPreviewBuffer(sw::PlanarBuffer buffer);

    // What the dialogs use.
    bool StartPreview() override;
    void StopPreview() override;
    bool PreviewActive() const override;
    bool TransformRunning() const override;
    void ShowHelpTopic(const QString& topic) override;

private:
    // Steps 1 to 7 of the dialog road; true when the values were confirmed.
    bool runDialog(const char* actionName);
    // The dialog road, then `apply` on the editor, modified, play after edit.
    void withDialog(const char* actionName, const std::function<void()>& apply);
    // StopTransport and SelectAllIfEmpty, `apply`, modified, play after edit.
    void withoutDialog(const std::function<void()>& apply);
    void applied();

    // Values of the next dialog road (RunWithValues), and the stored values
    // they stood in for.
    struct GivenValues {
        std::vector<int> values;
        bool showDialog = false;
        std::vector<std::pair<int*, int>> saved;
    };
    GivenValues* given_ = nullptr;

    sw::TAudioEditor2& editor_;
    TDocument& document_;
    TGlobalVars& vars_;
    QWidget* owner_;
    TEffectRuntimeValues runtime_;
    std::unique_ptr<sw::TAudioTransform2> transform_;
};

// The twelve equalizer gains (band value / 100) and centre frequencies.
std::vector<float> EqualizerGains(const TGlobalVars& vars);
const std::vector<float>& EqualizerFrequencies();
