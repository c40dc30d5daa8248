// The envelope command: a gain curve drawn over the selection, applied as
// linear factors.
#include "DialogConventions.h"
#include "DialogService.h"
#include "EffectCommands.h"
#include "EnvelopeForm.h"
#include "editor/TAudioEditor2.h"

void TEffectCommands::ActionEnvelopeExecute() {
    if (hooks.stopTransport) hooks.stopTransport();
    if (hooks.selectAllIfEmpty) hooks.selectAllIfEmpty();
    std::unique_ptr<TEnvelopeForm> form =
        createEnvelope ? createEnvelope(owner_) : std::make_unique<TEnvelopeForm>(*this, owner_);
    if (!form) return;
    if (owner_) sw::PlaceCentredOver(form.get(), owner_);
    // The horizontal scale shows the selection's sample positions.
    auto& p = editor_.Position();
    form->SetSelectionRange(p.SelStart(), p.SelEnd());
    if (sw::ExecDialog(*form, owner_) != QDialog::Accepted) return;
    const std::vector<float> factors = form->EnvelopeFactors();
    form.reset();
    editor_.Transform().Envelope(factors);
    applied();
}
