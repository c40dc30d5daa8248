// The document and the edit of the edit benchmarks: a long document of
// noise and one cut, paste and undo in its middle.
#pragma once

#include <random>

#include "editor/TAudioEditor2.h"
#include "storage/BlockStore.h"

namespace bench {

// `minutes` minutes of noise at 44.1 kHz stereo, built by pasting a
// one-minute clip, so that its blocks are real file-backed blocks.
inline void MakeEditDocument(sw::TAudioEditor2& ed, int minutes) {
    const int rate = 44100;
    ed.CreateNew(rate, 2);
    sw::PlanarBuffer buf;
    buf.sampleRate = rate;
    buf.resize(2, sw::SampleCount(rate) * 60);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    for (auto& ch : buf.channels)
        for (auto& v : ch) v = d(rng);
    const sw::AudioClip clip = sw::AudioClip::FromPlanar(buf, sw::BlockStore::Instance());
    for (int m = 0; m < minutes; ++m) {
        ed.Position().SetHasSelection(false);
        ed.Position().SetCurrentPosition(ed.Position().Length());
        ed.PasteArray(clip);
    }
}

// Cuts one second at `mid`, pastes it back there and undoes the paste;
// `afterStep` runs after each of the three (the program's own upkeep).
template <class Fn> void CutPasteUndo(sw::TAudioEditor2& ed, sw::SampleCount mid, Fn&& afterStep) {
    auto& pos = ed.Position();
    pos.SetHasSelection(true);
    pos.SetSelStart(mid);
    pos.SetSelEnd(mid + 44100);
    ed.Cut();
    afterStep();
    pos.SetHasSelection(false);
    pos.SetCurrentPosition(mid);
    ed.Paste();
    afterStep();
    ed.Undo();
    afterStep();
}

}  // namespace bench
