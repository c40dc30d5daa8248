// The slice tree is an AVL tree built on "join" (Blelloch, Ferizovic, Sun:
// "Just Join for Parallel Ordered Sets"): split and concatenation copy only
// the O(log n) nodes along one path, and every node keeps the frame count,
// slice count and extremes of its subtree, so positioning and Peak are
// O(log n) too.
#include "Sequence.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace sw {

namespace {

// One slice: frames [offset, offset+length) of a block.
struct Piece {
    BlockPtr block;
    SampleCount offset = 0;
    SampleCount length = 0;
    // Cached so a slice lying wholly inside a queried range adds its extremes without reading
    // samples; MakeSlice and Merge set it.
    MinMax mm;   // extremes of the samples in the slice
};

// Extremes of a range that may be empty.
struct PeakAcc {
    // Starting empty lets the first Add take its value as is; merging with a default {0, 0} would
    // pull the minimum of an all-positive range down to 0.
    bool any = false;
    MinMax mm;
    void Add(MinMax v) {
        if (!any) {
            mm = v;
            any = true;
        } else {
            mm.min = std::min(mm.min, v.min);
            mm.max = std::max(mm.max, v.max);
        }
    }
    // An empty range reports MinMax{}, the {0, 0} the header promises for empty columns.
    MinMax Result() const { return any ? mm : MinMax{}; }
};

// A NaN fails both comparisons, so it never becomes the minimum or maximum of the scan.
void AddSamples(PeakAcc& acc, const float* s, SampleCount n) {
    float mn = std::numeric_limits<float>::infinity();
    float mx = -std::numeric_limits<float>::infinity();
    for (SampleCount i = 0; i < n; ++i) {
        if (s[i] < mn) mn = s[i];
        if (s[i] > mx) mx = s[i];
    }
    if (mn > mx) mn = mx = 0.0f;   // empty or nothing but NaN
    // Nothing is added when n is 0, so an empty read leaves the accumulator as it was.
    if (n > 0) acc.Add({mn, mx});
}

void AddBlockSamples(PeakAcc& acc, const Block& b, SampleCount off, SampleCount n) {
    // Reads in chunks of at most kSummaryFrames through a stack buffer, so any length needs
    // bounded memory.
    float buf[kSummaryFrames];
    while (n > 0) {
        const SampleCount c = std::min<SampleCount>(n, kSummaryFrames);
        b.Read(off, c, buf);
        AddSamples(acc, buf, c);
        off += c;
        n -= c;
    }
}

// Extremes of frames [off, off+n) of a block: summaries where an interval
// lies wholly inside, samples at the ragged ends.
void AddBlockPeak(PeakAcc& acc, const Block& b, SampleCount off, SampleCount n) {
    if (n <= 0) return;
    // Silence adds exactly {0, 0} without reading samples or summaries.
    if (b.IsSilence()) {
        acc.Add({0.0f, 0.0f});
        return;
    }
    if (off == 0 && n == b.Frames()) {
        // The whole block has a precomputed overall extreme.
        acc.Add(b.Overall());
        return;
    }
    const SampleCount end = off + n;
    // With S = kSummaryFrames, off = S+1 and n = 3S give end = 4S+1, first = 2, last = 4:
    // intervals 2 and 3 come from summaries, and frames [S+1, 2S) and [4S, 4S+1) are read.
    const SampleCount first = (off + kSummaryFrames - 1) / kSummaryFrames;   // first whole interval
    // Intervals [i*S, min((i+1)*S, frames)) wholly inside [off, end).
    SampleCount last = end / kSummaryFrames;   // one past the last whole interval
    // A block's last interval may be shorter than S; when the range reaches the block's end it
    // counts as whole, so last rounds up. With off = 1 and end = frames = 2S+5, last becomes 3
    // instead of 2.
    if (end == b.Frames()) last = (end + kSummaryFrames - 1) / kSummaryFrames;
    // No whole interval fits, e.g. off = 1, n = 10 within one interval: only samples are read.
    if (first >= last) {
        AddBlockSamples(acc, b, off, n);
        return;
    }
    const auto& sum = b.Summary();
    // The leading ragged part [off, first*S), zero frames when off lies on a boundary.
    AddBlockSamples(acc, b, off, first * kSummaryFrames - off);
    // Whole summary entries [first, last): single entries up to a coarse
    // boundary, coarse entries, single entries after the last one.
    const auto& coarse = b.CoarseSummary();
    // Coarse entry j covers summary entries [j*K, (j+1)*K), with K = kCoarseEntries. For first = 3
    // and last = 2K+1 (K > 3), entries 3..K-1 are single, then coarse entry 1, then entry 2K.
    SampleCount i = first;
    for (; i < last && i % kCoarseEntries != 0; ++i) acc.Add(sum[std::size_t(i)]);
    for (; i + kCoarseEntries <= last; i += kCoarseEntries) acc.Add(coarse[std::size_t(i / kCoarseEntries)]);
    for (; i < last; ++i) acc.Add(sum[std::size_t(i)]);
    // The min with end matters when last was rounded up: last*S can then pass the block's frames,
    // and the tail becomes empty.
    const SampleCount tail = std::min(last * kSummaryFrames, end);
    AddBlockSamples(acc, b, tail, end - tail);
}

Piece MakeSlice(BlockPtr block, SampleCount offset, SampleCount length) {
    // The extremes are computed up front from summaries and the ragged ends, so a cut slice
    // carries its own mm like every other.
    Piece s;
    PeakAcc acc;
    AddBlockPeak(acc, *block, offset, length);
    s.block = std::move(block);
    s.offset = offset;
    s.length = length;
    s.mm = acc.Result();
    return s;
}

}  // namespace

// Nodes are shared between Sequences and never changed after Make; every edit builds new nodes
// along one path.
struct Sequence::Node {
    Piece slice;
    std::shared_ptr<const Node> left, right;
    SampleCount total = 0;     // frames in the subtree
    std::size_t count = 0;     // slices in the subtree
    int height = 0;
    MinMax mm;                 // extremes of the subtree
};

namespace {

using Node = Sequence::Node;
using NodePtr = std::shared_ptr<const Node>;

// A null pointer is the empty tree: height, frames and slices are all 0.
int H(const NodePtr& n) { return n ? n->height : 0; }
SampleCount Total(const NodePtr& n) { return n ? n->total : 0; }
std::size_t Count(const NodePtr& n) { return n ? n->count : 0; }

NodePtr Make(NodePtr l, Piece s, NodePtr r) {
    // Every node is created here, so total, count, height and mm always agree with the children
    // and the slice. Make never rebalances; callers keep heights within 1 or rotate.
    auto n = std::make_shared<Node>();
    PeakAcc acc;
    if (l) acc.Add(l->mm);
    acc.Add(s.mm);
    if (r) acc.Add(r->mm);
    n->total = Total(l) + s.length + Total(r);
    n->count = Count(l) + 1 + Count(r);
    n->height = 1 + std::max(H(l), H(r));
    n->mm = acc.Result();
    n->slice = std::move(s);
    n->left = std::move(l);
    n->right = std::move(r);
    return n;
}

NodePtr RotateLeft(const NodePtr& n) {
    // Only the two nodes on the rotation path are rebuilt; the three other subtrees are shared. n
    // must have a right child.
    const NodePtr& r = n->right;
    return Make(Make(n->left, n->slice, r->left), r->slice, r->right);
}

NodePtr RotateRight(const NodePtr& n) {
    const NodePtr& l = n->left;
    return Make(l->left, l->slice, Make(l->right, n->slice, n->right));
}

// h(tl) > h(tr) + 1
NodePtr JoinRight(const NodePtr& tl, Piece s, const NodePtr& tr) {
    // Walks down tl's right spine to a subtree c at most one taller than tr and hangs (c, s, tr)
    // there. On the way back it rotates where the new subtree grew two taller than its sibling; a
    // double rotation is needed when t leans left.
    const NodePtr& l = tl->left;
    const NodePtr& c = tl->right;
    if (H(c) <= H(tr) + 1) {
        NodePtr t = Make(c, std::move(s), tr);
        if (H(t) <= H(l) + 1) return Make(l, tl->slice, t);
        return RotateLeft(Make(l, tl->slice, RotateRight(t)));
    }
    NodePtr t = JoinRight(c, std::move(s), tr);
    NodePtr t2 = Make(l, tl->slice, t);
    if (H(t) <= H(l) + 1) return t2;
    return RotateLeft(t2);
}

// h(tr) > h(tl) + 1
NodePtr JoinLeft(const NodePtr& tl, Piece s, const NodePtr& tr) {
    // Mirror of JoinRight, walking down tr's left spine.
    const NodePtr& r = tr->right;
    const NodePtr& c = tr->left;
    if (H(c) <= H(tl) + 1) {
        NodePtr t = Make(tl, std::move(s), c);
        if (H(t) <= H(r) + 1) return Make(t, tr->slice, r);
        return RotateRight(Make(RotateLeft(t), tr->slice, r));
    }
    NodePtr t = JoinLeft(tl, std::move(s), c);
    NodePtr t2 = Make(t, tr->slice, r);
    if (H(t) <= H(r) + 1) return t2;
    return RotateRight(t2);
}

NodePtr Join(const NodePtr& l, Piece s, const NodePtr& r) {
    // Keeps every frame of l before s before r. For example, H(l) = 5 and H(r) = 2 go to
    // JoinRight, while heights 3 and 4 just get a new root.
    if (H(l) > H(r) + 1) return JoinRight(l, std::move(s), r);
    if (H(r) > H(l) + 1) return JoinLeft(l, std::move(s), r);
    return Make(l, std::move(s), r);
}

// Splits frames [0, pos) from the rest; a slice straddling pos is cut in two.
std::pair<NodePtr, NodePtr> Split(const NodePtr& t, SampleCount pos) {
    // Out-of-range positions return the whole tree on one side without building nodes.
    if (!t) return {nullptr, nullptr};
    if (pos <= 0) return {nullptr, t};
    if (pos >= t->total) return {t, nullptr};
    const SampleCount lt = Total(t->left);
    const Piece& s = t->slice;
    if (pos < lt) {
        auto [a, b] = Split(t->left, pos);
        return {a, Join(b, s, t->right)};
    }
    if (pos == lt) return {t->left, Join(nullptr, s, t->right)};
    if (pos >= lt + s.length) {
        auto [a, b] = Split(t->right, pos - lt - s.length);
        return {Join(t->left, s, a), b};
    }
    // A slice covering frames [20, 50) of the tree, cut at pos 30, gives k = 10: the left part
    // keeps offset..offset+10, and the right part starts at offset+10 with length 20.
    const SampleCount k = pos - lt;
    return {Join(t->left, MakeSlice(s.block, s.offset, k), nullptr),
            Join(nullptr, MakeSlice(s.block, s.offset + k, s.length - k), t->right)};
}

std::pair<NodePtr, Piece> SplitLast(const NodePtr& t) {
    // t must not be null; the last slice is the rightmost node, and the rest is rejoined on the
    // way up.
    if (!t->right) return {t->left, t->slice};
    auto [rest, last] = SplitLast(t->right);
    return {Join(t->left, t->slice, rest), std::move(last)};
}

std::pair<NodePtr, Piece> SplitFirst(const NodePtr& t) {
    if (!t->left) return {t->right, t->slice};
    auto [rest, first] = SplitFirst(t->left);
    return {Join(rest, t->slice, t->right), std::move(first)};
}

const Piece& FirstSlice(const Node* t) {
    while (t->left) t = t->left.get();
    return t->slice;
}

// Two neighbouring slices that read as one: consecutive parts of one block,
// or two runs of silence.
bool CanMerge(const Piece& a, const Piece& b) {
    // The same block with adjacent ranges, e.g. [0, 100) followed by [100, 300).
    if (a.block == b.block && a.offset + a.length == b.offset) return true;
    return a.block->IsSilence() && b.block->IsSilence();
}

Piece Merge(const Piece& a, const Piece& b) {
    Piece s;
    if (a.block == b.block && a.offset + a.length == b.offset) {
        s.block = a.block;
        s.offset = a.offset;
    } else {
        // Two silences from different blocks become one new silence block of the summed length.
        s.block = Block::Silence(a.length + b.length);
        s.offset = 0;
    }
    s.length = a.length + b.length;
    s.mm = {std::min(a.mm.min, b.mm.min), std::max(a.mm.max, b.mm.max)};
    return s;
}

NodePtr Concat(const NodePtr& l, const NodePtr& r) {
    // When l's last slice and r's first slice read as one, they are fused into one slice, so
    // repeated edits at one seam do not keep adding slices.
    if (!l) return r;
    if (!r) return l;
    auto [rest, last] = SplitLast(l);
    if (CanMerge(last, FirstSlice(r.get()))) {
        auto [rrest, first] = SplitFirst(r);
        return Join(rest, Merge(last, first), rrest);
    }
    return Join(rest, std::move(last), r);
}

// Writes frames in order and advances out. Only the left subtree is recursed into and the right
// one is looped into, so stack depth stays within the tree height.
void ReadRange(const Node* n, SampleCount pos, SampleCount count, float*& out) {
    while (n && count > 0) {
        const SampleCount lt = Total(n->left);
        if (pos < lt) {
            const SampleCount c = std::min(count, lt - pos);
            ReadRange(n->left.get(), pos, c, out);
            pos += c;
            count -= c;
            if (count == 0) return;
        }
        const Piece& s = n->slice;
        // pos may already lie past this slice, e.g. when the read starts in the right subtree;
        // then nothing is read here.
        if (pos < lt + s.length) {
            const SampleCount off = pos - lt;
            const SampleCount c = std::min(count, s.length - off);
            s.block->Read(s.offset + off, c, out);
            out += c;
            pos += c;
            count -= c;
        }
        // Continue in the right subtree without recursing.
        pos -= lt + s.length;
        n = n->right.get();
    }
}

// Follows the same walk as ReadRange. A subtree wholly inside the remaining range adds its cached
// mm, and a whole slice adds its own, so only the two borders of the range are descended.
void PeakRange(const Node* n, SampleCount pos, SampleCount count, PeakAcc& acc) {
    while (n && count > 0) {
        if (pos <= 0 && count >= n->total) {
            acc.Add(n->mm);
            return;
        }
        const SampleCount lt = Total(n->left);
        if (pos < lt) {
            const SampleCount c = std::min(count, lt - pos);
            PeakRange(n->left.get(), pos, c, acc);
            pos += c;
            count -= c;
            if (count == 0) return;
        }
        const Piece& s = n->slice;
        if (pos < lt + s.length) {
            const SampleCount off = pos - lt;
            const SampleCount c = std::min(count, s.length - off);
            if (off == 0 && c == s.length)
                acc.Add(s.mm);
            else
                AddBlockPeak(acc, *s.block, s.offset + off, c);
            pos += c;
            count -= c;
        }
        pos -= lt + s.length;
        n = n->right.get();
    }
}

// Adds the extremes of the node's frames [base, base+total) to the columns
// they fall in; column c holds frames [b[c], b[c+1]) and only columns
// lo..hi-1 are looked at. A subtree or slice inside one column counts once,
// so the walk only goes down along the column borders.
void PeakColumnsRange(const Node* n, SampleCount base, const SampleCount* b, int lo, int hi, PeakAcc* acc) {
    while (n && lo < hi) {
        const SampleCount end = base + n->total;
        // Columns that meet [base, end).
        lo = int(std::upper_bound(b + lo + 1, b + hi + 1, base) - b) - 1;
        hi = int(std::lower_bound(b + lo, b + hi, end) - b);
        if (lo >= hi) return;
        // The whole subtree lies in one column and counts once.
        if (hi - lo == 1 && b[lo] <= base && end <= b[lo + 1]) {
            acc[lo].Add(n->mm);
            return;
        }
        const SampleCount lt = Total(n->left);
        PeakColumnsRange(n->left.get(), base, b, lo, hi, acc);
        const Piece& s = n->slice;
        const SampleCount sBegin = base + lt, sEnd = sBegin + s.length;
        // Starts from the column holding the slice's start. Columns the slice fills use its cached
        // mm, and partly covered ones read the block's peak for their part.
        int c = int(std::upper_bound(b + lo + 1, b + hi + 1, sBegin) - b) - 1;
        for (; c < hi && b[c] < sEnd; ++c) {
            const SampleCount from = std::max(b[c], sBegin), to = std::min(b[c + 1], sEnd);
            // Equal neighbouring bounds make empty columns, which are skipped.
            if (to <= from) continue;
            if (from == sBegin && to == sEnd)
                acc[c].Add(s.mm);
            else
                AddBlockPeak(acc[c], *s.block, s.offset + (from - sBegin), to - from);
        }
        // The right subtree's frames start where this slice ends.
        base = sEnd;
        n = n->right.get();
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Sequence

Sequence Sequence::FromBlock(BlockPtr block) {
    // A null or empty block gives the empty sequence; a silence block gets {0, 0} without asking
    // the block.
    if (!block || block->Frames() <= 0) return Sequence();
    Piece s;
    s.length = block->Frames();
    s.mm = block->IsSilence() ? MinMax{} : block->Overall();
    s.block = std::move(block);
    return Sequence(Make(nullptr, std::move(s), nullptr));
}

Sequence Sequence::Silence(SampleCount frames) {
    return FromBlock(Block::Silence(frames));
}

SampleCount Sequence::Length() const { return Total(root_); }

// These out-of-line accessors let the header's Walk template step through nodes without the Node
// definition.
const Sequence::Node* Sequence::Left(const Node* n) { return n->left.get(); }
const Sequence::Node* Sequence::Right(const Node* n) { return n->right.get(); }
Sequence::SliceView Sequence::SliceOf(const Node* n) {
    return {n->slice.block.get(), n->slice.offset, n->slice.length, n->slice.mm};
}

namespace {
NodePtr BuildBalanced(const std::vector<Sequence::SliceRef>& v, std::size_t lo, std::size_t hi) {
    // The middle slice becomes the root, so the halves differ by at most one slice and the heights
    // stay balanced. Each slice is visited once.
    if (lo >= hi) return nullptr;
    const std::size_t mid = lo + (hi - lo) / 2;
    Piece p;
    p.block = v[mid].block;
    p.offset = v[mid].offset;
    p.length = v[mid].length;
    p.mm = v[mid].extremes;
    return Make(BuildBalanced(v, lo, mid), std::move(p), BuildBalanced(v, mid + 1, hi));
}
}  // namespace

Sequence Sequence::FromSlices(const std::vector<SliceRef>& slices) {
    std::vector<SliceRef> kept;
    kept.reserve(slices.size());
    for (const auto& s : slices)
        if (s.block && s.length > 0) kept.push_back(s);
    return Sequence(BuildBalanced(kept, 0, kept.size()));
}

std::size_t Sequence::SliceCount() const { return Count(root_); }

int Sequence::Depth() const { return H(root_); }

Sequence Sequence::Slice(SampleCount pos, SampleCount len) const {
    const SampleCount total = Length();
    pos = std::clamp<SampleCount>(pos, 0, total);
    // With total 100, pos 90 and len 50, len becomes 10.
    len = std::clamp<SampleCount>(len, 0, total - pos);
    if (len == 0) return Sequence();
    // The whole sequence shares its root instead of splitting.
    if (pos == 0 && len == total) return *this;
    auto [head, rest] = Split(root_, pos);
    auto [mid, tail] = Split(rest, len);
    (void)head;
    (void)tail;
    return Sequence(mid);
}

Sequence Sequence::Erase(SampleCount pos, SampleCount len) const {
    return Replace(pos, len, Sequence());
}

Sequence Sequence::Insert(SampleCount pos, const Sequence& other) const {
    return Replace(pos, 0, other);
}

Sequence Sequence::Replace(SampleCount pos, SampleCount len, const Sequence& other) const {
    const SampleCount total = Length();
    pos = std::clamp<SampleCount>(pos, 0, total);
    len = std::clamp<SampleCount>(len, 0, total - pos);
    // With nothing to cut and nothing to put in, the result shares this tree.
    if (len == 0 && !other.root_) return *this;
    auto [head, rest] = Split(root_, pos);
    auto [mid, tail] = Split(rest, len);
    (void)mid;
    // Concat fuses the two seams where the parts read as one; Insert is len 0, and Erase passes an
    // empty sequence.
    return Sequence(Concat(Concat(head, other.root_), tail));
}

Sequence Sequence::Append(const Sequence& other) const {
    return Sequence(Concat(root_, other.root_));
}

SampleCount Sequence::Read(SampleCount pos, SampleCount count, float* out) const {
    const SampleCount total = Length();
    // With total 100, pos 95 and count 10, five frames are written and 5 is returned; pos outside
    // [0, total) returns 0.
    if (pos < 0 || pos >= total || count <= 0) return 0;
    count = std::min(count, total - pos);
    float* p = out;
    ReadRange(root_.get(), pos, count, p);
    return count;
}

MinMax Sequence::Peak(SampleCount pos, SampleCount count) const {
    const SampleCount total = Length();
    // With pos -5 and count 10, the range becomes pos 0, count 5; a pos at or past the end leaves
    // count <= 0 and gives {0, 0}.
    if (pos < 0) {
        count += pos;
        pos = 0;
    }
    count = std::min(count, total - pos);
    PeakAcc acc;
    if (count > 0) PeakRange(root_.get(), pos, count, acc);
    return acc.Result();
}

void Sequence::PeakColumns(const SampleCount* bounds, int columns, MinMax* out) const {
    if (columns <= 0) return;
    std::vector<PeakAcc> acc(std::size_t(columns), PeakAcc{});
    // bounds must hold columns+1 entries, since the walk reads b[columns] as the last column's
    // end.
    PeakColumnsRange(root_.get(), 0, bounds, 0, columns, acc.data());
    for (int c = 0; c < columns; ++c) out[c] = acc[std::size_t(c)].Result();
}

// ---------------------------------------------------------------------------
// SequenceBuilder

SequenceBuilder::SequenceBuilder(BlockStore& store) : store_(store) {}

void SequenceBuilder::Append(const float* samples, SampleCount frames) {
    while (frames > 0) {
        // With nothing pending, a full block is written straight from the caller's buffer without
        // a copy. So every block written before Finish holds exactly kBlockFrames; kBlockFrames +
        // 10 frames give one block and 10 pending.
        if (pending_.empty() && frames >= kBlockFrames) {
            seq_ = seq_.Append(Sequence::FromBlock(store_.Write(samples, kBlockFrames)));
            samples += kBlockFrames;
            frames -= kBlockFrames;
            continue;
        }
        // Reserving once keeps the inserts below from reallocating within a block.
        if (pending_.capacity() < std::size_t(kBlockFrames)) pending_.reserve(std::size_t(kBlockFrames));
        const SampleCount room = kBlockFrames - SampleCount(pending_.size());
        const SampleCount c = std::min(room, frames);
        pending_.insert(pending_.end(), samples, samples + c);
        samples += c;
        frames -= c;
        if (SampleCount(pending_.size()) == kBlockFrames) {
            seq_ = seq_.Append(Sequence::FromBlock(store_.Write(pending_.data(), kBlockFrames)));
            pending_.clear();
        }
    }
}

SampleCount SequenceBuilder::Length() const {
    return seq_.Length() + SampleCount(pending_.size());
}

Sequence SequenceBuilder::Finish() {
    // Only the last block may be shorter than kBlockFrames.
    if (!pending_.empty()) {
        seq_ = seq_.Append(Sequence::FromBlock(store_.Write(pending_.data(), SampleCount(pending_.size()))));
        pending_.clear();
    }
    Sequence out = std::move(seq_);
    // Resetting seq_ leaves the builder empty, so it can be used again.
    seq_ = Sequence();
    return out;
}

}  // namespace sw
