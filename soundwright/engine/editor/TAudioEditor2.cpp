/*
 * Edits an audio document whose whole editable state (rate, channel sequences, markers, selection,
 * cursor) is one State value. Each edit builds a changed copy and passes it to Commit, which
 * pushes the old state for undo, clears redo, stamps a new serial and refits the view. The
 * interface objects for position, file info, channels, markers and transforms reach the shared
 * Impl through their editor. Effects stream the range of the enabled channels through kernels,
 * stretchers or callbacks and splice the result back, with ReplaceRange padding channels so they
 * stay equally long. ProgressScope turns progress into OnBlockOperation and one closing
 * OnEndOperation, and playback reads a snapshot of the sequences.
 */
#include "TAudioEditor2.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "../codec/Encoder.h"
#include "../effects/Effects.h"
#include "../playback/PlaybackEngine.h"
#include "../storage/BackgroundBuilders.h"
#include "../storage/Sequence.h"
#include "ClipWriter.h"
#include "StretchRange.h"

namespace sw {

namespace {

// Upper bound for the channel count of new, restored and resampled documents and for
// SelectChannel. It also sizes the enabled flags.
constexpr int kMaxChannels = 32;
// Frames per encoder write in SaveFile and per chunk in MixClip.
constexpr SampleCount kIoFrames = 4 * SampleCount(kBlockFrames);
// Effects on selections shorter than this run without progress events.
constexpr SampleCount kProgressThreshold = 16 * SampleCount(kBlockFrames);

// The five integers are stored with the marker and handed to and from the journal; nothing here
// reads them.
struct Marker {
    SampleCount pos = 0, len = 0;
    std::string name, kind;
    int a = 0, b = 0, c = 0, d = 0, f = 0;
};

// Where a point lands when [pos, pos+del) is replaced by `ins` frames. A
// start point inside the removed range goes to the cut point; an end point
// right at `pos` stays (an insertion just after a region does not grow it).
SampleCount MapStart(SampleCount x, SampleCount pos, SampleCount del, SampleCount ins) {
    // Example with pos 100, del 50, ins 20: x 90 stays 90, x 120 (inside the removed range)
    // becomes 100, and x 160 becomes 130.
    if (x < pos) return x;
    if (x >= pos + del) return x + ins - del;
    return pos;
}
// Unlike MapStart, x equal to pos stays put. With del 0, a region ending exactly at the insertion
// point keeps its end.
SampleCount MapEnd(SampleCount x, SampleCount pos, SampleCount del, SampleCount ins) {
    if (x <= pos) return x;
    if (x >= pos + del) return x + ins - del;
    return pos;
}

// Accepts 1000..768000 Hz and 1..kMaxChannels channels. Callers run it before touching any state,
// so a refused format changes nothing.
void CheckDocFormat(int rate, int channels) {
    if (rate < 1000 || rate > 768000)
        throw EngineError("Unsupported sample rate: " + std::to_string(rate) + " Hz.");
    if (channels < 1 || channels > kMaxChannels)
        throw EngineError("Unsupported number of channels: " + std::to_string(channels) + ".");
}

}  // namespace

// Everything undo and redo restore. Tags, clipboard, enabled flags and the view live in Impl and
// are not undone.
struct TAudioEditor2::State {
    int rate = 44100;
    std::vector<Sequence> channels;
    std::vector<Marker> markers;
    SampleCount selStart = 0, selEnd = 0, cursor = 0;
    bool hasSel = false;
    std::uint64_t serial = 0;   // see StateSerial

    // Takes channel 0's length, which assumes all channels are equally long.
    SampleCount Length() const { return channels.empty() ? 0 : channels[0].Length(); }
    int ChannelCount() const { return int(channels.size()); }
    // The selected range; false without a (non-empty) selection.
    bool Selection(SampleCount& a, SampleCount& b) const {
        // A selection flagged on but empty counts as none, so callers fall back to their defaults.
        if (!hasSel || selEnd <= selStart) return false;
        a = selStart;
        b = selEnd;
        return true;
    }
    void Collapse(SampleCount at) {
        hasSel = false;
        selStart = selEnd = cursor = at;
    }
    // Starts move by MapStart and ends by MapEnd. Example: a marker at 90 of length 30 (end 120),
    // with 50 frames cut at 100, keeps start 90, gets end 100 and so length 10.
    void ShiftMarkers(SampleCount pos, SampleCount del, SampleCount ins) {
        for (auto& m : markers) {
            const SampleCount s = MapStart(m.pos, pos, del, ins);
            // A point marker (length 0) keeps length 0 and follows the start rule.
            const SampleCount e = m.len > 0 ? MapEnd(m.pos + m.len, pos, del, ins) : s;
            m.pos = s;
            m.len = std::max<SampleCount>(0, e - s);
        }
    }
    // selEnd is clamped against selStart as well, so the selection never inverts.
    void ClampPositions() {
        const SampleCount len = Length();
        selStart = std::clamp<SampleCount>(selStart, 0, len);
        selEnd = std::clamp<SampleCount>(selEnd, selStart, len);
        cursor = std::clamp<SampleCount>(cursor, 0, len);
    }
};

struct TAudioEditor2::Impl {
    bool open = false;
    State cur;
    std::vector<State> undo, redo;
    // editDepth is the BeginEdit nesting. groupSaved records that the open group already pushed
    // its undo state.
    int editDepth = 0;
    bool groupSaved = false;
    std::uint64_t lastSerial = 0;
    AudioClip clipboard;
    AudioTags tags;
    // One flag for each possible channel. The flags survive new documents and are not part of
    // undo.
    std::vector<bool> enabled = std::vector<bool>(kMaxChannels, true);
    int currentMarker = 0;
    SampleCount viewStart = 0, viewEnd = 0;
    int lastRate = 44100;

    std::unique_ptr<PlaybackEngine> player;
    // Cursor at the start of playback, which Stop and the end of play restore.
    SampleCount playReturn = 0;

    // Only the document's channels are checked; flags beyond them do not matter.
    bool AllEnabled() const {
        for (int c = 0; c < cur.ChannelCount(); ++c)
            if (!enabled[static_cast<std::size_t>(c)]) return false;
        return true;
    }
    bool Enabled(int c) const { return enabled[static_cast<std::size_t>(c)]; }
    int EnabledCount() const {
        int n = 0;
        for (int c = 0; c < cur.ChannelCount(); ++c) n += Enabled(c) ? 1 : 0;
        return n;
    }

    // What an effect works on: the selection (the whole document without
    // one) of the enabled channels. False when that is empty.
    struct EffectRange {
        SampleCount a = 0, len = 0;
        bool hadSelection = false;
        std::vector<int> channels;   // the enabled ones, in order
    };
    // Selection overwrites a and b only when there is a selection. Otherwise the whole document is
    // the range. Example: length 1000 with no selection gives a 0, len 1000.
    bool EffectTarget(EffectRange& r) const {
        SampleCount b = cur.Length();
        r.a = 0;
        r.hadSelection = cur.Selection(r.a, b);
        r.len = b - r.a;
        r.channels.clear();
        for (int c = 0; c < cur.ChannelCount(); ++c)
            if (Enabled(c)) r.channels.push_back(c);
        return r.len > 0 && !r.channels.empty();
    }
    // Puts an effect's result (one sequence per enabled channel, the
    // selection's length) in place of the selection.
    static void ReplaceInPlace(State& s, const EffectRange& r, const std::vector<Sequence>& result) {
        // result[i] belongs to r.channels[i]. Each result must be r.len long so the channels stay
        // aligned.
        for (std::size_t i = 0; i < r.channels.size(); ++i) {
            auto& ch = s.channels[static_cast<std::size_t>(r.channels[i])];
            ch = ch.Replace(r.a, r.len, result[i]);
        }
    }

    // Replaces [pos, pos+del) by `ins` (one sequence per document channel,
    // equal lengths; only the enabled channels' entries are used) under the
    // channel-scope rule of the header. Returns the new length of the range.
    SampleCount ReplaceRange(State& s, SampleCount pos, SampleCount del,
                             const std::vector<Sequence>& ins, SampleCount insLen) const {
        const int nch = s.ChannelCount();
        bool all = true;
        for (int c = 0; c < nch; ++c) all = all && Enabled(c);
        // With every channel in scope this is a plain erase and insert, and markers move by insLen
        // - del.
        if (all) {
            for (int c = 0; c < nch; ++c) {
                auto& ch = s.channels[static_cast<std::size_t>(c)];
                if (del > 0) ch = ch.Erase(pos, del);
                if (insLen > 0) ch = ch.Insert(pos, ins[static_cast<std::size_t>(c)]);
            }
            s.ShiftMarkers(pos, del, insLen);
            return insLen;
        }
        // Otherwise the range becomes n = max(del, insLen) frames in every channel. Enabled
        // channels get `ins` padded with silence, and disabled ones get silence after their
        // untouched range. Example: del 100, insLen 40 gives n 100 (40 frames plus 60 of silence;
        // disabled channels unchanged). del 40, insLen 100 gives n 100 (disabled channels get 60
        // frames of silence at pos + 40).
        const SampleCount n = std::max(del, insLen);
        for (int c = 0; c < nch; ++c) {
            auto& ch = s.channels[static_cast<std::size_t>(c)];
            if (Enabled(c)) {
                Sequence seg = insLen > 0 ? ins[static_cast<std::size_t>(c)] : Sequence();
                if (n > insLen) seg = seg.Append(Sequence::Silence(n - insLen));
                if (del > 0) ch = ch.Erase(pos, del);
                if (n > 0) ch = ch.Insert(pos, seg);
            } else if (n > del) {
                ch = ch.Insert(pos + del, Sequence::Silence(n - del));
            }
        }
        // Markers move only from the range's end on, by the growth n - del; markers inside the
        // range stay where they were.
        s.ShiftMarkers(pos + del, 0, n - del);
        return n;
    }
};

// Reports progress of one long operation and sends OnEndOperation when it
// ends, also by an exception.
class ProgressScope {
public:
    explicit ProgressScope(TAudioEditor2& e) : e_(e) {}
    // OnEndOperation is sent only if a progress event was sent. Its exceptions are swallowed
    // because this destructor may run during unwinding.
    ~ProgressScope() {
        if (started_ && e_.OnEndOperation) {
            try {
                e_.OnEndOperation();
            } catch (...) {
            }
        }
    }
    void operator()(int pct) {
        // Repeated percentages are dropped, so a caller may report as often as it likes.
        pct = std::clamp(pct, 0, 100);
        if (pct == last_) return;
        last_ = pct;
        started_ = true;
        if (e_.OnBlockOperation) e_.OnBlockOperation(pct);
    }
    ProgressFn Fn() {
        // The function captures this scope and must not be called after the scope ends.
        return [this](int p) { (*this)(p); };
    }

private:
    TAudioEditor2& e_;
    bool started_ = false;
    int last_ = -1;
};

// ---------------------------------------------------------------- position

SampleCount IAudioEditor2Position::SelStart() const { return e_.d_->cur.selStart; }
SampleCount IAudioEditor2Position::SelEnd() const { return e_.d_->cur.selEnd; }

// Does not set hasSel and is no undo step. selEnd is pushed up so the range stays ordered, and the
// cursor follows the start.
void IAudioEditor2Position::SetSelStart(SampleCount v) {
    auto& s = e_.d_->cur;
    v = std::clamp<SampleCount>(v, 0, s.Length());
    s.selStart = v;
    if (s.selEnd < v) s.selEnd = v;
    s.cursor = v;
    e_.NotifyPosition();
}

void IAudioEditor2Position::SetSelEnd(SampleCount v) {
    auto& s = e_.d_->cur;
    v = std::clamp<SampleCount>(v, 0, s.Length());
    s.selEnd = v;
    // An end before the start pulls the start and the cursor to it.
    if (s.selStart > v) s.selStart = s.cursor = v;
    e_.NotifyPosition();
}

bool IAudioEditor2Position::HasSelection() const { return e_.d_->cur.hasSel; }

void IAudioEditor2Position::SetHasSelection(bool v) {
    // No range check here; State::Selection still treats an empty range as none.
    e_.d_->cur.hasSel = v;
    e_.NotifyPosition();
}

SampleCount IAudioEditor2Position::CurrentPosition() const { return e_.d_->cur.cursor; }

void IAudioEditor2Position::SetCurrentPosition(SampleCount v) {
    auto& s = e_.d_->cur;
    v = std::clamp<SampleCount>(v, 0, s.Length());
    s.cursor = v;
    // Without a selection, the collapsed selection follows the cursor.
    if (!s.hasSel) s.selStart = s.selEnd = v;
    e_.NotifyPosition();
}

SampleCount IAudioEditor2Position::Length() const { return e_.d_->cur.Length(); }
SampleCount IAudioEditor2Position::ViewStart() const { return e_.d_->viewStart; }
SampleCount IAudioEditor2Position::ViewEnd() const { return e_.d_->viewEnd; }

void IAudioEditor2Position::SetViewStart(SampleCount v) {
    // View changes notify no one and are clamped to the document's length.
    e_.d_->viewStart = std::clamp<SampleCount>(v, 0, Length());
    if (e_.d_->viewEnd < e_.d_->viewStart) e_.d_->viewEnd = e_.d_->viewStart;
}

void IAudioEditor2Position::SetViewEnd(SampleCount v) {
    e_.d_->viewEnd = std::clamp<SampleCount>(v, 0, Length());
    if (e_.d_->viewStart > e_.d_->viewEnd) e_.d_->viewStart = e_.d_->viewEnd;
}

SampleCount IAudioEditor2Position::MsToSamples(double ms) const {
    // Example: at 44100 Hz, 10 ms gives 441 frames, rounded to the nearest frame.
    return SampleCount(std::llround(ms * e_.d_->cur.rate / 1000.0));
}

double IAudioEditor2Position::SamplesToMs(SampleCount samples) const {
    return double(samples) * 1000.0 / e_.d_->cur.rate;
}

// ---------------------------------------------------------------- file info

int IAudioEditor2FileInfo::SampleRate() const { return e_.d_->open ? e_.d_->cur.rate : 0; }
// A closed document reports 0 for rate and channels.
int IAudioEditor2FileInfo::Channels() const { return e_.d_->open ? e_.d_->cur.ChannelCount() : 0; }
std::string IAudioEditor2FileInfo::Title() const { return e_.d_->tags.Title; }
void IAudioEditor2FileInfo::SetTitle(const std::string& v) { e_.d_->tags.Title = v; }
std::string IAudioEditor2FileInfo::Artist() const { return e_.d_->tags.Artist; }
void IAudioEditor2FileInfo::SetArtist(const std::string& v) { e_.d_->tags.Artist = v; }
std::string IAudioEditor2FileInfo::Album() const { return e_.d_->tags.Album; }
void IAudioEditor2FileInfo::SetAlbum(const std::string& v) { e_.d_->tags.Album = v; }
int IAudioEditor2FileInfo::Genre() const { return e_.d_->tags.Genre; }
// Values outside 0..147 are stored as -1.
void IAudioEditor2FileInfo::SetGenre(int v) { e_.d_->tags.Genre = (v >= 0 && v <= 147) ? v : -1; }
int IAudioEditor2FileInfo::Year() const { return e_.d_->tags.Year; }
// Negative years are stored as 0.
void IAudioEditor2FileInfo::SetYear(int v) { e_.d_->tags.Year = std::max(0, v); }
std::string IAudioEditor2FileInfo::Comment() const { return e_.d_->tags.Comment; }
void IAudioEditor2FileInfo::SetComment(const std::string& v) { e_.d_->tags.Comment = v; }
std::string IAudioEditor2FileInfo::GenreName(int index) const { return sw::GenreName(index); }

std::string IAudioEditor2FileInfo::Description() const {
    if (!e_.d_->open) return "";
    const int ch = e_.d_->cur.ChannelCount();
    const std::string layout =
        ch == 1 ? "Mono" : ch == 2 ? "Stereo" : std::to_string(ch) + " channels";
    // Example: "48000 Hz, 32-bit float, Stereo".
    return std::to_string(e_.d_->cur.rate) + " Hz, 32-bit float, " + layout;
}

// ---------------------------------------------------------------- channels

void IAudioEditor2Channel::SelectChannel(int channel) {
    // Channel numbers are 1-based. The flag belongs to the slot, whether or not the document has
    // that many channels.
    if (channel < 1 || channel > kMaxChannels)
        throw EngineError("There is no channel " + std::to_string(channel) + ".");
    selected_ = channel;
}

bool IAudioEditor2Channel::ChannelEnabled() const {
    return e_.d_->enabled[static_cast<std::size_t>(selected_ - 1)];
}

void IAudioEditor2Channel::SetChannelEnabled(bool enabled) {
    e_.d_->enabled[static_cast<std::size_t>(selected_ - 1)] = enabled;
}

// ---------------------------------------------------------------- markers

void IAudioEditor2Markers::AddMarker(SampleCount position, SampleCount length, const std::string& name,
                                     const std::string& kind, int a, int b, int c, int d, int f) {
    auto& dd = *e_.d_;
    if (!dd.open) throw EngineError("No document is open.");
    // The marker goes into the current state and every undo and redo state, so undo and redo
    // neither remove nor bring it back. Its position is clamped to each state's own length. It is
    // no undo step and sends no notification.
    auto place = [&](TAudioEditor2::State& s) {
        Marker m;
        m.pos = std::clamp<SampleCount>(position, 0, s.Length());
        m.len = std::clamp<SampleCount>(length, 0, s.Length() - m.pos);
        m.name = name;
        m.kind = kind;
        m.a = a, m.b = b, m.c = c, m.d = d, m.f = f;
        s.markers.push_back(std::move(m));
    };
    place(dd.cur);
    for (auto& s : dd.undo) place(s);
    for (auto& s : dd.redo) place(s);
}

int IAudioEditor2Markers::MarkerCount() const { return int(e_.d_->cur.markers.size()); }

// Marker indices are 1-based.
void IAudioEditor2Markers::SelectMarker(int index) {
    if (index < 1 || index > MarkerCount())
        throw EngineError("There is no marker " + std::to_string(index) + ".");
    e_.d_->currentMarker = index;
}

namespace {
// Returns null for 0 or for an index that a marker change has left out of range.
const Marker* Current(const std::vector<Marker>& markers, int index) {
    return index >= 1 && index <= int(markers.size()) ? &markers[static_cast<std::size_t>(index - 1)] : nullptr;
}
}  // namespace

std::string IAudioEditor2Markers::MarkerName() const {
    auto* m = Current(e_.d_->cur.markers, e_.d_->currentMarker);
    return m ? m->name : "";
}
std::string IAudioEditor2Markers::MarkerKind() const {
    auto* m = Current(e_.d_->cur.markers, e_.d_->currentMarker);
    return m ? m->kind : "";
}
SampleCount IAudioEditor2Markers::MarkerPosition() const {
    auto* m = Current(e_.d_->cur.markers, e_.d_->currentMarker);
    return m ? m->pos : 0;
}
SampleCount IAudioEditor2Markers::MarkerLength() const {
    auto* m = Current(e_.d_->cur.markers, e_.d_->currentMarker);
    return m ? m->len : 0;
}
// Returns 0 when the stored index no longer names a marker.
int IAudioEditor2Markers::CurrentIndex() const {
    return Current(e_.d_->cur.markers, e_.d_->currentMarker) ? e_.d_->currentMarker : 0;
}

IAudioEditor2Markers::MarkerInfo IAudioEditor2Markers::MarkerAt(int index) const {
    const auto& markers = e_.d_->cur.markers;
    if (index < 1 || index > int(markers.size()))
        throw EngineError("There is no marker " + std::to_string(index) + ".");
    const Marker& m = markers[static_cast<std::size_t>(index - 1)];
    return MarkerInfo{m.pos, m.len, m.name, m.kind};
}

void IAudioEditor2Markers::DeleteMarker() {
    auto& dd = *e_.d_;
    const int index = CurrentIndex();
    if (index == 0) return;
    // The same index is removed from every state; a state with fewer markers is left alone.
    // Afterwards no marker is current.
    auto drop = [&](TAudioEditor2::State& s) {
        if (index <= int(s.markers.size())) s.markers.erase(s.markers.begin() + (index - 1));
    };
    drop(dd.cur);
    for (auto& s : dd.undo) drop(s);
    for (auto& s : dd.redo) drop(s);
    dd.currentMarker = 0;
}

void IAudioEditor2Markers::RenameMarker(const std::string& name) {
    auto& dd = *e_.d_;
    const int index = CurrentIndex();
    if (index == 0) return;
    // The rename reaches the same index in every undo and redo state.
    auto rename = [&](TAudioEditor2::State& s) {
        if (index <= int(s.markers.size())) s.markers[static_cast<std::size_t>(index - 1)].name = name;
    };
    rename(dd.cur);
    for (auto& s : dd.undo) rename(s);
    for (auto& s : dd.redo) rename(s);
}

// ---------------------------------------------------------------- transform

void IAudioEditor2Transform::InsertSilence(double ms) {
    auto& d = *e_.d_;
    e_.RequireOpen();
    // Rounded through MsToSamples, so a duration under half a frame inserts nothing.
    const SampleCount n = e_.Position().MsToSamples(ms);
    if (n <= 0) return;
    TAudioEditor2::State next = d.cur;
    const SampleCount pos = next.cursor;
    std::vector<Sequence> ins(static_cast<std::size_t>(next.ChannelCount()), Sequence::Silence(n));
    // Silence goes into every channel: the disabled ones get it by the scope
    // rule anyway.
    for (auto& ch : next.channels) ch = ch.Insert(pos, ins[0]);
    next.ShiftMarkers(pos, 0, n);
    // The cursor stays before the inserted silence and any selection is dropped.
    next.Collapse(pos);
    e_.Commit(std::move(next));
}

void IAudioEditor2Transform::SilenceSelection() {
    auto& d = *e_.d_;
    e_.RequireOpen();
    SampleCount a, b;
    if (!d.cur.Selection(a, b)) return;
    TAudioEditor2::State next = d.cur;
    // The length does not change, so markers and selection stay as they are.
    for (int c = 0; c < next.ChannelCount(); ++c)
        if (d.Enabled(c))
            next.channels[static_cast<std::size_t>(c)] =
                next.channels[static_cast<std::size_t>(c)].Replace(a, b - a, Sequence::Silence(b - a));
    e_.Commit(std::move(next));
}

// Streams the selection of every channel through `kernel` in blocks of
// kBlockFrames, frame-aligned, and replaces the selection of the enabled
// channels with the result as one undo step. The document is only touched
// by the final Commit, so a failure on the way leaves it as it was.
void IAudioEditor2Transform::RunKernel(fx::Kernel& kernel) {
    auto& d = *e_.d_;
    e_.RequireOpen();
    TAudioEditor2::Impl::EffectRange r;
    if (!d.EffectTarget(r)) return;
    const SampleCount a = r.a, len = r.len;
    const int nch = d.cur.ChannelCount();
    const std::vector<int>& which = r.channels;
    TAudioEditor2::State next = d.cur;
    fx::StreamInfo info;
    info.sampleRate = next.rate;
    info.channels = nch;
    info.totalFrames = len;
    // The kernel sees every channel and these flags. All channels are read and processed, but only
    // the enabled ones are stored.
    for (int c = 0; c < nch; ++c) info.enabled.push_back(d.Enabled(c));
    kernel.Start(info);

    ProgressScope progress(e_);
    progress(0);
    // Buffers are no larger than the range, so a short selection allocates little.
    const SampleCount block = std::min<SampleCount>(len, kBlockFrames);
    std::vector<std::vector<float>> buf(static_cast<std::size_t>(nch),
                                        std::vector<float>(static_cast<std::size_t>(block)));
    std::vector<float*> ptrs(static_cast<std::size_t>(nch));
    for (int c = 0; c < nch; ++c) ptrs[static_cast<std::size_t>(c)] = buf[static_cast<std::size_t>(c)].data();

    // The kernel first gets up to PrimeFrames() frames from the range's start, capped at the
    // range's length.
    if (const SampleCount p = std::min(kernel.PrimeFrames(), len); p > 0) {
        std::vector<std::vector<float>> head(static_cast<std::size_t>(nch), std::vector<float>(static_cast<std::size_t>(p)));
        std::vector<const float*> hp(static_cast<std::size_t>(nch));
        for (int c = 0; c < nch; ++c) {
            next.channels[static_cast<std::size_t>(c)].Read(a, p, head[static_cast<std::size_t>(c)].data());
            hp[static_cast<std::size_t>(c)] = head[static_cast<std::size_t>(c)].data();
        }
        kernel.Prime(hp.data(), p);
    }

    // Processed blocks of the enabled channels are stored by a worker
    // while the next block is read and processed.
    BackgroundBuilders out(int(which.size()));
    // The enabled channels' processed buffers are swapped into handover for the background store.
    // Whatever vectors handover holds afterwards are swapped back, resized to `block` and
    // re-pointed, so the next Read fills buffers of the right size.
    std::vector<std::vector<float>> handover(which.size());
    for (SampleCount off = 0; off < len;) {
        const SampleCount n = std::min(block, len - off);
        for (int c = 0; c < nch; ++c) next.channels[static_cast<std::size_t>(c)].Read(a + off, n, ptrs[static_cast<std::size_t>(c)]);
        kernel.Process(ptrs.data(), n);
        for (std::size_t i = 0; i < which.size(); ++i) {
            auto& b = buf[static_cast<std::size_t>(which[i])];
            // Only the stored channels are clamped to [-1, 1].
            for (SampleCount j = 0; j < n; ++j) b[static_cast<std::size_t>(j)] = std::clamp(b[static_cast<std::size_t>(j)], -1.0f, 1.0f);
            handover[i].swap(b);
        }
        out.Append(handover, n);
        for (std::size_t i = 0; i < which.size(); ++i) {
            auto& b = buf[static_cast<std::size_t>(which[i])];
            b.swap(handover[i]);
            b.resize(static_cast<std::size_t>(block));
            ptrs[static_cast<std::size_t>(which[i])] = b.data();
        }
        off += n;
        // Example: len 1000000 with 250000 frames done reports 25.
        progress(int(off * 100 / len));
    }
    // Finish gives one sequence per enabled channel, in `which` order, as ReplaceInPlace expects.
    TAudioEditor2::Impl::ReplaceInPlace(next, r, out.Finish());
    e_.Commit(std::move(next));
}

// Streams the selection of the enabled channels through a length-changing
// stretcher; the result replaces the selection under the channel-scope rule
// (disabled channels are padded with silence where the result is longer).
void IAudioEditor2Transform::RunStretcher(const std::function<std::unique_ptr<fx::Stretcher>()>& make) {
    auto& d = *e_.d_;
    e_.RequireOpen();
    make();   // refuses bad arguments before anything starts
    TAudioEditor2::Impl::EffectRange r;
    if (!d.EffectTarget(r)) return;
    const SampleCount a = r.a, len = r.len;
    const bool hadSel = r.hadSelection;
    const std::vector<int>& which = r.channels;
    TAudioEditor2::State next = d.cur;
    const int nch = int(which.size());

    ProgressScope progress(e_);
    progress(0);
    std::vector<Sequence> src;
    // Only the enabled channels go to the stretcher; StretchRange hands all of them over
    // frame-aligned.
    for (int c : which) src.push_back(next.channels[static_cast<std::size_t>(c)]);
    std::vector<Sequence> out = StretchRange(src, a, len, next.rate, make, progress.Fn());
    std::vector<Sequence> ins(static_cast<std::size_t>(next.ChannelCount()));
    // -1 until the first channel sets the length every other channel must match.
    SampleCount outLen = -1;
    for (int i = 0; i < nch; ++i) {
        ins[static_cast<std::size_t>(which[static_cast<std::size_t>(i)])] = out[static_cast<std::size_t>(i)];
        const SampleCount l = ins[static_cast<std::size_t>(which[static_cast<std::size_t>(i)])].Length();
        if (outLen >= 0 && l != outLen) throw EngineError("The effect gave channels of unequal length.");
        outLen = l;
    }
    // n can exceed outLen: with disabled channels and a shorter result, the range keeps its old
    // length.
    const SampleCount n = d.ReplaceRange(next, a, len, ins, outLen);
    // A selected range stays selected at its new length. Without one, only clamping adjusts
    // positions to the new length.
    if (hadSel) {
        next.selStart = next.cursor = a;
        next.selEnd = a + n;
    }
    next.ClampPositions();
    e_.Commit(std::move(next));
}

void IAudioEditor2Transform::Amplify(float gainPercent) { RunKernel(*fx::MakeAmplify(gainPercent)); }

void IAudioEditor2Transform::Normalize(float peakPercent, int /*mode*/) {
    auto& d = *e_.d_;
    e_.RequireOpen();
    SampleCount a = 0, b = d.cur.Length();
    // Without a selection, a and b keep the whole document.
    d.cur.Selection(a, b);
    // The peak comes from the block summaries: no pass over the samples.
    double peak = 0;
    for (int c = 0; c < d.cur.ChannelCount(); ++c) {
        if (!d.Enabled(c)) continue;
        // With no enabled channel the peak stays 0; RunKernel then finds no target and changes
        // nothing.
        const MinMax m = d.cur.channels[static_cast<std::size_t>(c)].Peak(a, b - a);
        peak = std::max({peak, std::fabs(double(m.min)), std::fabs(double(m.max))});
    }
    RunKernel(*fx::MakeGain(fx::NormalizeFactor(peakPercent, peak)));
}

void IAudioEditor2Transform::Compressor(float t, float r, float ms) { RunKernel(*fx::MakeCompressor(t, r, ms)); }
void IAudioEditor2Transform::HighPassFilter(float f, float s) { RunKernel(*fx::MakeHighPass(f, s)); }
void IAudioEditor2Transform::Equalizer(const std::vector<float>& g, const std::vector<float>& f) {
    RunKernel(*fx::MakeEqualizer(g, f));
}
void IAudioEditor2Transform::Echo(float d, float m, float f) { RunKernel(*fx::MakeEcho(d, m, f)); }
void IAudioEditor2Transform::Reverb(float d, float m, float f, float g, float freq, int taps) {
    RunKernel(*fx::MakeReverb(d, m, f, g, freq, taps));
}
void IAudioEditor2Transform::Fade(float a, float b) { RunKernel(*fx::MakeFade(a, b)); }
void IAudioEditor2Transform::Envelope(const std::vector<float>& k) { RunKernel(*fx::MakeEnvelope(k)); }
void IAudioEditor2Transform::MixStereo(float ll, float lr, float rl, float rr) {
    RunKernel(*fx::MakeMixStereo(ll, lr, rl, rr));
}
void IAudioEditor2Transform::NoiseReduction(float t, float r, float ms) {
    RunKernel(*fx::MakeNoiseReduction(t, r, ms));
}
void IAudioEditor2Transform::SpeedChange(float p) {
    RunStretcher([p] { return fx::MakeSpeedChange(p); });
}
void IAudioEditor2Transform::PitchChange(float p) {
    RunStretcher([p] { return fx::MakePitchChange(p); });
}
void IAudioEditor2Transform::Phaser(float d, float m, float f) { RunKernel(*fx::MakePhaser(d, m, f)); }
void IAudioEditor2Transform::Flanger(float r, float dp, float g, float sd, float sr, float ph) {
    RunKernel(*fx::MakeFlanger(r, dp, g, sd, sr, ph));
}
void IAudioEditor2Transform::Chorus(float r, float dp, float g, float sd, float sr, float ph) {
    RunKernel(*fx::MakeChorus(r, dp, g, sd, sr, ph));
}
void IAudioEditor2Transform::Vibrato(float dp, float f, float ph) { RunKernel(*fx::MakeVibrato(dp, f, ph)); }
void IAudioEditor2Transform::NotchFilter(float f, float s) { RunKernel(*fx::MakeNotch(f, s)); }
void IAudioEditor2Transform::BandPassFilter(float f, float s) { RunKernel(*fx::MakeBandPass(f, s)); }
void IAudioEditor2Transform::LowPassFilter(float f, float s) { RunKernel(*fx::MakeLowPass(f, s)); }
void IAudioEditor2Transform::LowShelfFilter(float f, float g, float s) { RunKernel(*fx::MakeLowShelf(f, g, s)); }
void IAudioEditor2Transform::HighShelfFilter(float f, float g, float s) { RunKernel(*fx::MakeHighShelf(f, g, s)); }
void IAudioEditor2Transform::PeakEQFilter(float g, float f, float s) { RunKernel(*fx::MakePeakEQ(g, f, s)); }
void IAudioEditor2Transform::Invert() { RunKernel(*fx::MakeInvert()); }

// Reads the selection's blocks from the end and writes each one backwards.
void IAudioEditor2Transform::Reverse() {
    auto& d = *e_.d_;
    e_.RequireOpen();
    TAudioEditor2::Impl::EffectRange r;
    if (!d.EffectTarget(r)) return;
    const SampleCount a = r.a, len = r.len;
    const std::vector<int>& which = r.channels;
    TAudioEditor2::State next = d.cur;
    ProgressScope progress(e_);
    progress(0);
    const SampleCount block = std::min<SampleCount>(len, kBlockFrames);
    BackgroundBuilders out(int(which.size()));
    std::vector<std::vector<float>> buf(which.size(), std::vector<float>(static_cast<std::size_t>(block)));
    // Blocks are taken from the end. Example: a 0, len 10, block 4 reads frames 6..9, then 2..5,
    // then 0..1, each reversed before storing.
    for (SampleCount done = 0; done < len;) {
        const SampleCount n = std::min(block, len - done);
        const SampleCount from = a + len - done - n;
        for (std::size_t i = 0; i < which.size(); ++i) {
            // Resized before each Read, in case Append left the vector another size.
            buf[i].resize(static_cast<std::size_t>(block));
            next.channels[static_cast<std::size_t>(which[i])].Read(from, n, buf[i].data());
            std::reverse(buf[i].begin(), buf[i].begin() + n);
        }
        out.Append(buf, n);
        done += n;
        progress(int(done * 100 / len));
    }
    TAudioEditor2::Impl::ReplaceInPlace(next, r, out.Finish());
    e_.Commit(std::move(next));
}

void IAudioEditor2Transform::ApplyInPlace(const BlockProcess& process) {
    auto& d = *e_.d_;
    e_.RequireOpen();
    SampleCount a = 0, b = d.cur.Length();
    d.cur.Selection(a, b);
    const SampleCount len = b - a;
    const int enabledCount = d.EnabledCount();
    if (len <= 0 || enabledCount == 0) return;
    ProgressScope progress(e_);
    // Progress is only reported for work of at least 16 blocks over all enabled channels (frames
    // times channels).
    const bool report = len * enabledCount >= kProgressThreshold;
    if (report) progress(0);
    TAudioEditor2::State next = d.cur;
    std::vector<float> buf(static_cast<std::size_t>(std::min(len, SampleCount(kBlockFrames))));
    SampleCount doneFrames = 0;
    // Channels are processed one after another, so progress counts frames over all enabled
    // channels.
    for (int c = 0; c < next.ChannelCount(); ++c) {
        if (!d.Enabled(c)) continue;
        auto& ch = next.channels[static_cast<std::size_t>(c)];
        SequenceBuilder builder;
        for (SampleCount off = 0; off < len;) {
            const SampleCount n = std::min<SampleCount>(kBlockFrames, len - off);
            ch.Read(a + off, n, buf.data());
            // The callback edits the buffer in place and gets the block's offset within the range.
            // Nothing clamps its output, and the range keeps its length.
            process(c, buf.data(), n, off);
            builder.Append(buf.data(), n);
            off += n;
            doneFrames += n;
            if (report) progress(int(doneFrames * 100 / (len * enabledCount)));
        }
        ch = ch.Replace(a, len, builder.Finish());
    }
    e_.Commit(std::move(next));
}

void IAudioEditor2Transform::ApplyWhole(const WholeProcess& fn) {
    auto& d = *e_.d_;
    e_.RequireOpen();
    SampleCount a = 0, b = d.cur.Length();
    const bool hadSel = d.cur.Selection(a, b);
    const SampleCount len = b - a;
    // An empty range is not refused: fn is then called with zero-length channels.
    if (d.EnabledCount() == 0) return;
    ProgressScope progress(e_);
    const bool report = len * d.EnabledCount() >= kProgressThreshold;
    if (report) progress(0);
    PlanarBuffer in;
    in.sampleRate = d.cur.rate;
    std::vector<int> which;
    for (int c = 0; c < d.cur.ChannelCount(); ++c) {
        if (!d.Enabled(c)) continue;
        which.push_back(c);
        // The whole range of each enabled channel is held in memory at once.
        in.channels.emplace_back(static_cast<std::size_t>(len));
        d.cur.channels[static_cast<std::size_t>(c)].Read(a, len, in.channels.back().data());
    }
    const PlanarBuffer out = fn(in);
    // The result must have one channel per enabled channel, all equally long, or nothing changes.
    if (out.channelCount() != int(which.size()))
        throw EngineError("The effect gave another number of channels.");
    const SampleCount outLen = out.frames();
    for (const auto& ch : out.channels)
        if (SampleCount(ch.size()) != outLen) throw EngineError("The effect gave channels of unequal length.");
    if (report) progress(50);
    std::vector<Sequence> ins(static_cast<std::size_t>(d.cur.ChannelCount()));
    for (std::size_t i = 0; i < which.size(); ++i) {
        SequenceBuilder builder;
        builder.Append(out.channels[i].data(), outLen);
        ins[static_cast<std::size_t>(which[i])] = builder.Finish();
    }
    // The state is copied only after fn and the checks succeed, so a throwing fn leaves the
    // document untouched.
    TAudioEditor2::State next = d.cur;
    const SampleCount n = d.ReplaceRange(next, a, len, ins, outLen);
    if (hadSel) {
        next.selStart = next.cursor = a;
        next.selEnd = a + n;
    }
    next.ClampPositions();
    if (report) progress(100);
    e_.Commit(std::move(next));
}

// ---------------------------------------------------------------- editor

TAudioEditor2::TAudioEditor2() : d_(std::make_unique<Impl>()) {}

// The callbacks are cleared before stopping, so the player calls nothing on an editor being
// destroyed.
TAudioEditor2::~TAudioEditor2() {
    if (d_->player) {
        d_->player->OnPosition = nullptr;
        d_->player->OnMeter = nullptr;
        d_->player->OnEnd = nullptr;
        d_->player->Stop();
        d_->player.reset();
    }
}

void TAudioEditor2::RequireOpen() const {
    if (!d_->open) throw EngineError("No document is open.");
}

void TAudioEditor2::NotifyPosition() {
    if (OnChangePosition) OnChangePosition();
}

void TAudioEditor2::Commit(State next) {
    auto& d = *d_;
    next.ClampPositions();
    next.serial = ++d.lastSerial;
    // Inside a BeginEdit group only the first commit pushes the old state, so undo takes the whole
    // group back at once. Redo is cleared on every commit.
    if (!(d.editDepth > 0 && d.groupSaved)) {
        d.undo.push_back(std::move(d.cur));
        if (d.editDepth > 0) d.groupSaved = true;
    }
    d.redo.clear();
    const SampleCount oldLen = d.cur.Length();
    const bool wholeView = d.viewStart == 0 && d.viewEnd == oldLen;
    d.cur = std::move(next);
    FitView(wholeView);
    NotifyPosition();
}

void TAudioEditor2::FitView(bool wholeView) {
    auto& d = *d_;
    const SampleCount len = d.cur.Length();
    // A view showing the whole document keeps showing all of it; otherwise the view end is only
    // clamped to the new length, and the start to the end.
    if (wholeView || d.viewEnd > len) d.viewEnd = len;
    if (wholeView) d.viewStart = 0;
    d.viewStart = std::clamp<SampleCount>(d.viewStart, 0, d.viewEnd);
}

// Not an undo step. History, grouping and the current marker are dropped, and the view shows the
// whole document.
void TAudioEditor2::ResetDocument(State s, bool open) {
    auto& d = *d_;
    d.cur = std::move(s);
    d.cur.ClampPositions();
    d.cur.serial = ++d.lastSerial;
    d.undo.clear();
    d.redo.clear();
    d.editDepth = 0;
    d.groupSaved = false;
    d.currentMarker = 0;
    d.open = open;
    d.viewStart = 0;
    d.viewEnd = d.cur.Length();
    NotifyPosition();
}

void TAudioEditor2::CreateNew(int sampleRate, int channels) {
    // Checked before stopping playback, so a refused format leaves the editor as it was.
    CheckDocFormat(sampleRate, channels);
    Stop();
    State s;
    s.rate = sampleRate;
    s.channels.assign(static_cast<std::size_t>(channels), Sequence());
    d_->tags = AudioTags{};
    ResetDocument(std::move(s), true);
}

void TAudioEditor2::OpenFile(const std::string& path, int /*mode*/) {
    Stop();
    ProgressScope progress(*this);
    progress(0);
    // The file's own rate and channels are kept (0, 0). If decoding throws, the old document
    // stays, though playback has stopped.
    AudioClip clip = DecodeFile(path, 0, 0, progress.Fn());
    AudioTags tags;
    try {
        tags = ReadTags(path);
    } catch (const EngineError&) {
        // A file whose tags cannot be read still opens, without tags.
    }
    State s;
    s.rate = clip.sampleRate;
    s.channels = std::move(clip.channels);
    d_->tags = std::move(tags);
    ResetDocument(std::move(s), true);
}

void TAudioEditor2::SaveFile(const std::string& path, bool selectionOnly, int formatCode) {
    RequireOpen();
    if (formatCode != FormatWav && formatCode != FormatMp3 && formatCode != FormatOgg &&
        formatCode != FormatWma)
        throw EngineError("Unsupported file format code " + std::to_string(formatCode) + ".");
    // The snapshot is taken before encoding starts. With selectionOnly but no selection, the whole
    // document is saved.
    const State snapshot = d_->cur;
    SampleCount a = 0, b = snapshot.Length();
    if (selectionOnly) snapshot.Selection(a, b);
    ProgressScope progress(*this);
    progress(0);
    const int nch = snapshot.ChannelCount();
    auto encoder = AudioEncoder::Create(formatCode, format_, path, snapshot.rate, nch, d_->tags);
    const SampleCount total = b - a;
    std::vector<std::vector<float>> buf(static_cast<std::size_t>(nch),
                                        std::vector<float>(static_cast<std::size_t>(std::min(total, kIoFrames))));
    std::vector<const float*> ptrs(static_cast<std::size_t>(nch));
    for (SampleCount off = 0; off < total;) {
        const SampleCount n = std::min(kIoFrames, total - off);
        for (int c = 0; c < nch; ++c) {
            snapshot.channels[static_cast<std::size_t>(c)].Read(a + off, n, buf[static_cast<std::size_t>(c)].data());
            ptrs[static_cast<std::size_t>(c)] = buf[static_cast<std::size_t>(c)].data();
        }
        encoder->Write(ptrs.data(), int(n));
        off += n;
        // Held at 99 until Finish has written the file. An empty range writes no frames but still
        // finishes the encoder.
        progress(int(std::min<SampleCount>(99, off * 100 / total)));
    }
    encoder->Finish();
    progress(100);
}

void TAudioEditor2::CloseFile() {
    Stop();
    d_->tags = AudioTags{};
    State s;
    s.rate = d_->cur.rate;
    // The rate is kept with no channels, and the editor reports itself closed.
    ResetDocument(std::move(s), false);
}

bool TAudioEditor2::IsOpen() const { return d_->open; }

void TAudioEditor2::FillJournal(JournalState& j) const {
    const auto& d = *d_;
    j.open = d.open;
    j.sampleRate = d.cur.rate;
    j.channels = d.cur.channels;
    j.selStart = d.cur.selStart;
    j.selEnd = d.cur.selEnd;
    j.cursor = d.cur.cursor;
    j.hasSelection = d.cur.hasSel;
    // Only the undo depth is recorded, not the states. Enabled flags, clipboard and view are not
    // part of the journal.
    j.undoPosition = std::int64_t(d.undo.size());
    j.markers.clear();
    for (const auto& m : d.cur.markers) j.markers.push_back({m.pos, m.len, m.name, m.kind, m.a, m.b, m.c, m.d, m.f});
    j.tags = {d.tags.Title, d.tags.Artist, d.tags.Album, d.tags.Comment, d.tags.Genre, d.tags.Year};
}

void TAudioEditor2::RestoreFromJournal(const JournalState& j) {
    // Validated before stopping playback. Restoring clears undo and redo.
    CheckDocFormat(j.sampleRate, int(j.channels.size()));
    Stop();
    State s;
    s.rate = j.sampleRate;
    s.channels = j.channels;
    for (const auto& m : j.markers) s.markers.push_back({m.position, m.length, m.name, m.kind, m.a, m.b, m.c, m.d, m.f});
    s.selStart = j.selStart;
    s.selEnd = j.selEnd;
    s.cursor = j.cursor;
    s.hasSel = j.hasSelection;
    d_->tags = AudioTags{j.tags.title, j.tags.artist, j.tags.album, j.tags.comment, j.tags.genre, j.tags.year};
    ResetDocument(std::move(s), true);
}

void TAudioEditor2::Cut() {
    RequireOpen();
    // Copy takes every channel. With some channels disabled, DeleteSelection only silences the
    // enabled ones.
    Copy();
    DeleteSelection();
}

void TAudioEditor2::Copy() {
    RequireOpen();
    SampleCount a, b;
    if (!d_->cur.Selection(a, b)) return;
    // CopyToArray starts at selStart because a selection exists here.
    d_->clipboard = CopyToArray(b - a);
}

void TAudioEditor2::DeleteSelection() {
    RequireOpen();
    auto& d = *d_;
    SampleCount a, b;
    if (!d.cur.Selection(a, b)) return;
    TAudioEditor2::State next = d.cur;
    const bool all = d.AllEnabled();
    // With insLen 0, `ins` is never indexed. Outside full scope, n equals del, so the enabled
    // channels get silence of the same length.
    d.ReplaceRange(next, a, b - a, {}, 0);
    // The range is gone with every channel in scope; otherwise it is now
    // silent in the enabled channels and stays selected.
    if (all) next.Collapse(a);
    Commit(std::move(next));
}

void TAudioEditor2::InsertClip(const AudioClip& clip, bool cursorAfter) {
    auto& d = *d_;
    TAudioEditor2::State next = d.cur;
    const SampleCount pos = next.cursor;
    // clip.channels needs one sequence per document channel, since ReplaceRange indexes it by
    // channel.
    const SampleCount n = d.ReplaceRange(next, pos, 0, clip.channels, clip.Length());
    if (next.hasSel && next.selEnd > next.selStart) {
        // Example: selection 100..200 with 50 frames inserted at 100 becomes 150..250. A start at
        // the cursor moves, while an end there would stay.
        next.selStart = MapStart(next.selStart, pos, 0, n);
        next.selEnd = MapEnd(next.selEnd, pos, 0, n);
        next.cursor = cursorAfter ? pos + n : pos;
    } else {
        next.Collapse(cursorAfter ? pos + n : pos);
    }
    Commit(std::move(next));
}

void TAudioEditor2::Paste() {
    RequireOpen();
    auto& d = *d_;
    if (d.clipboard.Empty()) return;
    // Progress is shown only when a rate conversion streams the clip; a channel-only change goes
    // without it.
    const bool convert = d.clipboard.sampleRate != d.cur.rate;
    ProgressScope progress(*this);
    if (convert) progress(0);
    const AudioClip clip = ConvertClip(d.clipboard, d.cur.rate, d.cur.ChannelCount(),
                                       convert ? progress.Fn() : ProgressFn{});
    TAudioEditor2::State next = d.cur;
    SampleCount a = next.cursor, b = next.cursor;
    // Without a selection a and b stay at the cursor, so this inserts; with one it replaces the
    // selection. The cursor ends after the pasted audio.
    next.Selection(a, b);
    const SampleCount n = d.ReplaceRange(next, a, b - a, clip.channels, clip.Length());
    next.Collapse(a + n);
    Commit(std::move(next));
}

void TAudioEditor2::Undo() {
    auto& d = *d_;
    if (d.undo.empty()) return;
    d.redo.push_back(std::move(d.cur));
    d.cur = std::move(d.undo.back());
    d.undo.pop_back();
    // A following commit inside a still-open group pushes its own undo state. The view is reset to
    // the whole document.
    d.groupSaved = false;
    FitView(true);
    NotifyPosition();
}

void TAudioEditor2::Redo() {
    auto& d = *d_;
    if (d.redo.empty()) return;
    d.undo.push_back(std::move(d.cur));
    d.cur = std::move(d.redo.back());
    d.redo.pop_back();
    d.groupSaved = false;
    FitView(true);
    NotifyPosition();
}

bool TAudioEditor2::CanUndo() const { return !d_->undo.empty(); }
bool TAudioEditor2::CanRedo() const { return !d_->redo.empty(); }
std::uint64_t TAudioEditor2::StateSerial() const { return d_->cur.serial; }

void TAudioEditor2::InsertFile(const std::string& path) {
    RequireOpen();
    ProgressScope progress(*this);
    progress(0);
    // Decoded straight to the document's rate and channels, then inserted at the cursor with the
    // cursor left before it.
    const AudioClip clip = DecodeFile(path, d_->cur.rate, d_->cur.ChannelCount(), progress.Fn());
    InsertClip(clip, false);
}

void TAudioEditor2::MixClip(const AudioClip& clip, int insertedPercent, int selectionPercent,
                            ProgressScope& progress) {
    auto& d = *d_;
    // The range runs from the selection (or the cursor) to the selection's end (or the document's
    // end), and no further than the clip.
    SampleCount start = d.cur.cursor, end = d.cur.Length();
    d.cur.Selection(start, end);
    const SampleCount n = std::min(end - start, clip.Length());
    // Returns without a commit, so the document and undo stay unchanged.
    if (n <= 0 || d.EnabledCount() == 0) return;
    // Percent to gain. Example: 80 inserted and 50 selection give v = mine × 0.5 + theirs × 0.8,
    // clamped to [-1, 1].
    const float gi = float(insertedPercent) / 100.0f, gs = float(selectionPercent) / 100.0f;
    TAudioEditor2::State next = d.cur;
    const SampleCount chunk = std::min(n, kIoFrames);
    std::vector<float> mine(static_cast<std::size_t>(chunk)), theirs(static_cast<std::size_t>(chunk));
    const SampleCount work = n * d.EnabledCount();
    SampleCount done = 0;
    for (int c = 0; c < next.ChannelCount(); ++c) {
        if (!d.Enabled(c)) continue;
        auto& ch = next.channels[static_cast<std::size_t>(c)];
        SequenceBuilder builder;
        for (SampleCount off = 0; off < n;) {
            const SampleCount k = std::min(chunk, n - off);
            ch.Read(start + off, k, mine.data());
            // The clip is indexed by document channel, so callers convert it to the document's
            // channel count.
            clip.channels[static_cast<std::size_t>(c)].Read(off, k, theirs.data());
            for (SampleCount i = 0; i < k; ++i) {
                const float v = mine[static_cast<std::size_t>(i)] * gs + theirs[static_cast<std::size_t>(i)] * gi;
                mine[static_cast<std::size_t>(i)] = std::clamp(v, -1.0f, 1.0f);
            }
            builder.Append(mine.data(), k);
            off += k;
            done += k;
            // Mixing fills 50..100 because decoding or conversion reported the first half.
            progress(50 + int(done * 50 / work));
        }
        ch = ch.Replace(start, n, builder.Finish());
    }
    Commit(std::move(next));
}

void TAudioEditor2::MixFile(const std::string& path, int insertedPercent, int selectionPercent) {
    RequireOpen();
    ProgressScope progress(*this);
    progress(0);
    // Decode progress is halved so that mixing can fill the upper half.
    const AudioClip clip = DecodeFile(path, d_->cur.rate, d_->cur.ChannelCount(),
                                      [&](int p) { progress(p / 2); });
    MixClip(clip, insertedPercent, selectionPercent, progress);
}

void TAudioEditor2::MixPaste(int insertedPercent, int selectionPercent) {
    RequireOpen();
    if (d_->clipboard.Empty()) return;
    ProgressScope progress(*this);
    progress(0);
    const AudioClip clip = ConvertClip(d_->clipboard, d_->cur.rate, d_->cur.ChannelCount(),
                                       [&](int p) { progress(p / 2); });
    MixClip(clip, insertedPercent, selectionPercent, progress);
}

void TAudioEditor2::Resample(int sampleRate, int channels) {
    RequireOpen();
    CheckDocFormat(sampleRate, channels);
    auto& d = *d_;
    // The format is checked first, so a refused format throws even when nothing would change. An
    // unchanged format does nothing.
    if (sampleRate == d.cur.rate && channels == d.cur.ChannelCount()) return;
    ProgressScope progress(*this);
    progress(0);
    AudioClip whole;
    whole.sampleRate = d.cur.rate;
    whole.channels = d.cur.channels;
    AudioClip converted = ConvertClip(whole, sampleRate, channels, progress.Fn());
    TAudioEditor2::State next = d.cur;
    const int from = d.cur.rate;
    // The same ConvertedLength that fixes the converted length, so positions land on the
    // corresponding converted frames.
    auto scale = [&](SampleCount x) { return ConvertedLength(x, from, sampleRate); };
    next.rate = sampleRate;
    next.channels = std::move(converted.channels);
    for (auto& m : next.markers) {
        // The end is scaled on its own and the length taken from it, so a marker ends where its
        // end frame lands.
        const SampleCount e = scale(m.pos + m.len);
        m.pos = scale(m.pos);
        m.len = e - m.pos;
    }
    next.selStart = scale(next.selStart);
    next.selEnd = scale(next.selEnd);
    next.cursor = scale(next.cursor);
    progress(100);
    Commit(std::move(next));
}

AudioClip TAudioEditor2::CopyToArray(SampleCount length) {
    RequireOpen();
    const auto& s = d_->cur;
    SampleCount start = s.cursor;
    // Any hasSel moves the start to selStart, even for an empty selection.
    if (s.hasSel) start = s.selStart;
    start = std::clamp<SampleCount>(start, 0, s.Length());
    // Example: length 1000, start 900, requested 500 gives 100 frames. Every channel is copied,
    // whatever its enabled flag.
    length = std::clamp<SampleCount>(length, 0, s.Length() - start);
    AudioClip clip;
    clip.sampleRate = s.rate;
    for (const auto& ch : s.channels) clip.channels.push_back(ch.Slice(start, length));
    return clip;
}

void TAudioEditor2::PasteArray(const AudioClip& clip) {
    RequireOpen();
    if (clip.Empty()) return;
    const bool convert = clip.sampleRate != d_->cur.rate;
    ProgressScope progress(*this);
    if (convert) progress(0);
    // Inserts at the cursor without replacing the selection; the cursor stays before the inserted
    // audio.
    InsertClip(ConvertClip(clip, d_->cur.rate, d_->cur.ChannelCount(),
                           convert ? progress.Fn() : ProgressFn{}),
               false);
}

void TAudioEditor2::BeginEdit() { ++d_->editDepth; }

void TAudioEditor2::EndEdit() {
    // An EndEdit without a matching BeginEdit is ignored. Closing the outermost group lets the
    // next commit push again.
    if (d_->editDepth > 0 && --d_->editDepth == 0) d_->groupSaved = false;
}

bool TAudioEditor2::ClipboardEmpty() const { return d_->clipboard.Empty(); }
SampleCount TAudioEditor2::ClipboardLength() const { return d_->clipboard.Length(); }

// ---------------------------------------------------------------- playback

void TAudioEditor2::Play(int mode) {
    // The mode is checked before anything stops, so a bad mode leaves playback running.
    if (mode < 1 || mode > 3) throw EngineError("Unknown play mode " + std::to_string(mode) + ".");
    Stop();
    auto& d = *d_;
    const SampleCount len = d.cur.Length();
    if (!d.open || len == 0) return;
    SampleCount a = 0, b = 0;
    const bool sel = d.cur.Selection(a, b);
    SampleCount start = 0, end = len;
    if (mode == 1) {
        start = sel ? a : d.cur.cursor;
        end = sel ? b : len;
    } else if (mode == 2) {
        start = sel ? a : d.cur.cursor;
    } else if (sel) {
        start = a;
        end = b;
    }
    // Example: no selection with the cursor at the end gives start == end, so play starts from 0.
    if (start >= end) start = 0;

    if (!d.player) d.player = std::make_unique<PlaybackEngine>();
    // The source reads a snapshot; later edits do not disturb the stream.
    const std::vector<Sequence> channels = d.cur.channels;
    // One scratch buffer per source, held by shared pointer so copies of the source share it.
    auto scratch = std::make_shared<std::vector<float>>();
    PlaybackEngine::Source source = [channels, scratch](SampleCount pos, SampleCount frames,
                                                         float* interleaved) -> SampleCount {
        const std::size_t nch = channels.size();
        scratch->resize(static_cast<std::size_t>(std::max<SampleCount>(frames, 0)));
        SampleCount got = frames;
        for (std::size_t c = 0; c < nch; ++c) {
            const SampleCount n = channels[c].Read(pos, frames, scratch->data());
            got = std::min(got, n);
            for (SampleCount i = 0; i < n; ++i) interleaved[static_cast<std::size_t>(i) * nch + c] = (*scratch)[static_cast<std::size_t>(i)];
        }
        // Returns the fewest frames any channel delivered, so the interleaved output is complete
        // up to that count.
        return std::max<SampleCount>(got, 0);
    };
    d.player->OnPosition = [this](SampleCount p) {
        // Moves the cursor directly, without OnChangePosition and without an undo step.
        d_->cur.cursor = std::clamp<SampleCount>(p, 0, d_->cur.Length());
        if (OnChangePlayPosition) OnChangePlayPosition(d_->cur.cursor);
    };
    d.player->OnMeter = [this](int l, int r) {
        if (OnMeter) OnMeter(l, r);
    };
    d.player->OnEnd = [this] {
        d_->cur.cursor = std::clamp<SampleCount>(d_->playReturn, 0, d_->cur.Length());
        if (OnEndPlay) OnEndPlay();
        NotifyPosition();
    };
    // Saved so that Stop and the end of play put the cursor back.
    d.playReturn = d.cur.cursor;
    // The last argument is true only for mode 3.
    if (!d.player->Start(d.cur.rate, d.cur.ChannelCount(), std::move(source), start, end, mode == 3))
        throw EngineError("Cannot open the audio output device.");
}

void TAudioEditor2::Pause() {
    if (d_->player && d_->player->Playing() && !d_->player->Paused()) d_->player->Pause();
}

void TAudioEditor2::Resume() {
    if (d_->player && d_->player->Paused()) d_->player->Resume();
}

void TAudioEditor2::Stop() {
    auto& d = *d_;
    // Does nothing unless the player is playing or paused, so the cursor is restored only after a
    // real playback.
    if (!d.player || !(d.player->Playing() || d.player->Paused())) return;
    d.player->Stop();
    d.cur.cursor = std::clamp<SampleCount>(d.playReturn, 0, d.cur.Length());
    NotifyPosition();
}

int TAudioEditor2::PlayState() const {
    if (!d_->player) return 0;
    // Paused is tested before Playing, so a paused player reports 5.
    if (d_->player->Paused()) return 5;
    if (d_->player->Playing()) return 1;
    return 0;
}

// ---------------------------------------------------------------- data

MinMax TAudioEditor2::Peak(int ch, SampleCount pos, SampleCount count) const {
    // An unknown channel gives an empty MinMax instead of throwing.
    if (ch < 0 || ch >= d_->cur.ChannelCount()) return MinMax{};
    return d_->cur.channels[static_cast<std::size_t>(ch)].Peak(pos, count);
}

void TAudioEditor2::PeakColumns(int ch, const SampleCount* bounds, int columns, MinMax* out) const {
    if (ch < 0 || ch >= d_->cur.ChannelCount()) {
        std::fill(out, out + std::max(columns, 0), MinMax{});
        return;
    }
    d_->cur.channels[static_cast<std::size_t>(ch)].PeakColumns(bounds, columns, out);
}

SampleCount TAudioEditor2::ReadChannel(int ch, SampleCount pos, SampleCount count, float* out) const {
    // Bad arguments read nothing and return 0; otherwise the result is the frames the sequence
    // delivered.
    if (ch < 0 || ch >= d_->cur.ChannelCount() || pos < 0 || count <= 0) return 0;
    return d_->cur.channels[static_cast<std::size_t>(ch)].Read(pos, count, out);
}

// The block store is one instance, so the directory applies to every editor.
void TAudioEditor2::SetTempDirectory(const std::string& dir) { BlockStore::Instance().SetDirectory(dir); }
std::string TAudioEditor2::TempDirectory() const { return BlockStore::Instance().Directory(); }

}  // namespace sw
