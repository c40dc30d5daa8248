// Sequence editing checked against a flat vector model, peaks against brute
// force, and the shape of the slice tree under many edits.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "storage/AudioClip.h"
#include "storage/Sequence.h"

using namespace sw;

namespace {

// Each test points the BlockStore singleton at its own temporary directory and shuts the store
// down afterwards; the ASSERT in SetUp stops the test if that directory could not be made.
class SequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        BlockStore::Instance().SetDirectory(dir_.path().toStdString());
    }
    void TearDown() override { BlockStore::Instance().Shutdown(); }

    QTemporaryDir dir_;
};

// Uniform floats in [-1, 1), drawn from a seeded generator so every run of a test sees the same
// samples.
std::vector<float> RandomSamples(std::mt19937& rng, std::size_t n) {
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v) x = d(rng);
    return v;
}

// One Append of the whole vector, then Finish, so the sequence's content is exactly v.
Sequence FromSamples(const std::vector<float>& v) {
    SequenceBuilder b;
    b.Append(v.data(), SampleCount(v.size()));
    return b.Finish();
}

// The EXPECT checks that Read reports every frame; an empty sequence gives an empty vector.
std::vector<float> ReadAll(const Sequence& s) {
    std::vector<float> out(std::size_t(s.Length()));
    EXPECT_EQ(s.Read(0, s.Length(), out.data()), s.Length());
    return out;
}

// Reference extremes by linear scan over v[pos, pos + count); it does no clamping, so callers keep
// the range inside v, and a count of zero or less gives a default MinMax, which is what empty
// windows are compared with.
MinMax BrutePeakOf(const std::vector<float>& v, SampleCount pos, SampleCount count) {
    if (count <= 0) return {};
    auto [mn, mx] = std::minmax_element(v.begin() + pos, v.begin() + pos + count);
    return {*mn, *mx};
}

// The clamping every editing call applies to (pos, len).
std::pair<SampleCount, SampleCount> Clamp(SampleCount total, SampleCount pos, SampleCount len) {
    // pos is clamped first so total - pos is never negative: with total 1000, (990, 100) becomes
    // (990, 10), (-10, 20) becomes (0, 20), (500, -1) becomes (500, 0) and (2000, 10) becomes
    // (1000, 0).
    pos = std::clamp<SampleCount>(pos, 0, total);
    len = std::clamp<SampleCount>(len, 0, total - pos);
    return {pos, len};
}

// Model operations on the flat vector.
std::vector<float> ModelReplace(const std::vector<float>& v, SampleCount pos, SampleCount len,
                                const std::vector<float>& with) {
    // Keeps v before p, then `with`, then v from p + l on; Erase is this with nothing inserted and
    // Insert is this with l = 0.
    auto [p, l] = Clamp(SampleCount(v.size()), pos, len);
    std::vector<float> out(v.begin(), v.begin() + p);
    out.insert(out.end(), with.begin(), with.end());
    out.insert(out.end(), v.begin() + p + l, v.end());
    return out;
}

// Same clamping as ModelReplace, so a slice running past the end is cut short rather than failing.
std::vector<float> ModelSlice(const std::vector<float>& v, SampleCount pos, SampleCount len) {
    auto [p, l] = Clamp(SampleCount(v.size()), pos, len);
    return std::vector<float>(v.begin() + p, v.begin() + p + l);
}

}  // namespace

// For each of three seeds, 500 random edits are applied both to a Sequence and to a plain vector,
// and the two must agree after every step.
TEST_F(SequenceTest, RandomEditsMatchFlatModel) {
    for (unsigned seed : {1u, 7u, 2024u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        // Both bounds are inclusive, and all draws share one rng, so a seed fixes the whole run.
        auto rnd = [&](SampleCount lo, SampleCount hi) {
            return std::uniform_int_distribution<SampleCount>(lo, hi)(rng);
        };

        // Material: short blocks (ragged summaries), one full block, silence.
        std::vector<std::pair<Sequence, std::vector<float>>> pool;
        // Each pool entry pairs a Sequence with the samples it was built from, so any slice of it
        // has a known model.
        for (int i = 0; i < 12; ++i) {
            auto v = RandomSamples(rng, std::size_t(rnd(1, 3000)));
            pool.emplace_back(FromSamples(v), v);
        }
        {
            auto v = RandomSamples(rng, kBlockFrames);
            pool.emplace_back(FromSamples(v), v);
        }
        pool.emplace_back(Sequence::Silence(777), std::vector<float>(777, 0.0f));

        // The document starts as a copy of the last pool entry, the 777 frames of silence.
        Sequence doc = pool.back().first;
        std::vector<float> model = pool.back().second;
        std::vector<std::pair<Sequence, std::vector<float>>> snapshots;

        for (int step = 0; step < 500; ++step) {
            // L is the length before this step's edit; for L = 777, pos is drawn from [-20, 797]
            // and len from [-5, 194].
            const SampleCount L = doc.Length();
            // Positions and lengths sometimes fall outside the document.
            const SampleCount pos = rnd(-20, L + 20);
            const SampleCount len = rnd(-5, std::max<SampleCount>(L / 4, 10));
            // Inserted material: from the pool or a piece of the document itself.
            Sequence with;
            std::vector<float> withModel;
            // In about one draw in three, and only when the document is not empty, the material is
            // cut from the document itself; l up to 5000 often runs past the end, and ModelSlice
            // clamps it the same way, which the ASSERT below checks.
            if (rnd(0, 2) == 0 && L > 0) {
                const SampleCount p = rnd(0, L - 1), l = rnd(1, 5000);
                with = doc.Slice(p, l);
                withModel = ModelSlice(model, p, l);
            } else {
                const auto& src = pool[std::size_t(rnd(0, SampleCount(pool.size()) - 1))];
                // p is at most Length - 1 and l at least 1, so every piece is non-empty; every
                // pool entry has at least one frame, so these ranges are valid.
                const SampleCount p = rnd(0, src.first.Length() - 1), l = rnd(1, src.first.Length());
                with = src.first.Slice(p, l);
                withModel = ModelSlice(src.second, p, l);
            }
            ASSERT_EQ(with.Length(), SampleCount(withModel.size()));

            // Keep the document around 20k..120k frames.
            int op = int(rnd(0, 4));
            // Over 120000 frames only erasing happens, and under 20000 a drawn erase turns into an
            // insert, so the length drifts back into range.
            if (L > 120000) op = 1;
            if (L < 20000 && op == 1) op = 2;
            switch (op) {
            case 0: {   // slice, checked but not kept
                // The slice is compared with the model and dropped; doc is not reassigned.
                Sequence s = doc.Slice(pos, len);
                ASSERT_EQ(ReadAll(s), ModelSlice(model, pos, len)) << "slice " << pos << "," << len;
                break;
            }
            case 1:
                doc = doc.Erase(pos, len);
                model = ModelReplace(model, pos, len, {});
                break;
            case 2:
                doc = doc.Insert(pos, with);
                // The model inserts at the clamped position, so pos -20 inserts at the front and a
                // pos past the end appends.
                model = ModelReplace(model, pos, 0, withModel);
                break;
            case 3:
                doc = doc.Replace(pos, len, with);
                model = ModelReplace(model, pos, len, withModel);
                break;
            case 4:
                doc = doc.Append(with);
                model.insert(model.end(), withModel.begin(), withModel.end());
                break;
            }
            // Length is compared before content so a length mismatch is reported on its own.
            ASSERT_EQ(doc.Length(), SampleCount(model.size())) << "step " << step << " op " << op;
            ASSERT_EQ(ReadAll(doc), model) << "step " << step << " op " << op;

            // Random windows for Read and Peak.
            const SampleCount n = doc.Length();
            // Four windows inside [0, n): the first is at most 40 frames, the others may run to
            // the end; c never passes n - p.
            for (int k = 0; k < 4 && n > 0; ++k) {
                const SampleCount p = rnd(0, n - 1);
                const SampleCount c = k == 0 ? std::min(rnd(1, 40), n - p) : rnd(1, n - p);
                std::vector<float> buf(static_cast<std::size_t>(c));
                ASSERT_EQ(doc.Read(p, c, buf.data()), c);
                ASSERT_TRUE(std::equal(buf.begin(), buf.end(), model.begin() + p));
                // Exact float equality: a peak must be the very sample values the brute-force scan
                // finds.
                const MinMax got = doc.Peak(p, c), want = BrutePeakOf(model, p, c);
                ASSERT_EQ(got.min, want.min) << "peak " << p << "," << c;
                ASSERT_EQ(got.max, want.max) << "peak " << p << "," << c;
            }
            // A row of columns (as a view draws them) in one walk gives what
            // each column's own Peak gives, also past the end.
            if (n > 0) {
                // bounds holds columns + 1 non-decreasing positions, column c covering [bounds[c],
                // bounds[c+1]); steps of 0 make empty columns and the running sum may pass n.
                const int columns = int(rnd(1, 40));
                std::vector<SampleCount> bounds{rnd(0, n - 1)};
                for (int c = 0; c < columns; ++c) bounds.push_back(bounds.back() + rnd(0, n / 8 + 3));
                // 7 lies outside every sample's range, so a column that PeakColumns leaves
                // unwritten fails the comparison.
                std::vector<MinMax> got(std::size_t(columns), MinMax{7, 7});
                doc.PeakColumns(bounds.data(), columns, got.data());
                for (int c = 0; c < columns; ++c) {
                    const SampleCount a = bounds[std::size_t(c)], b = bounds[std::size_t(c) + 1];
                    // A column starting at or past n is expected empty, one crossing n is cut at
                    // n, and a zero-width column gives count 0 and so MinMax{} from BrutePeakOf.
                    const MinMax want = a < n ? BrutePeakOf(model, a, std::min(b, n) - a) : MinMax{};
                    ASSERT_EQ(got[std::size_t(c)].min, want.min) << "column " << a << ".." << b;
                    ASSERT_EQ(got[std::size_t(c)].max, want.max) << "column " << a << ".." << b;
                }
            }
            // Steps 0, 50, ..., 450 keep ten pairs of document and model.
            if (step % 50 == 0) snapshots.emplace_back(doc, model);
        }
        // Earlier versions are untouched by later edits.
        for (const auto& [seq, m] : snapshots) ASSERT_EQ(ReadAll(seq), m);
    }
}

// Ten (pos, len) pairs at, before and past both ends of a 1000-frame sequence go through Slice,
// Erase, Replace and Insert, each checked against the model's clamping.
TEST_F(SequenceTest, ClampsPositionsAndLengths) {
    std::mt19937 rng(5);
    const auto v = RandomSamples(rng, 1000);
    const Sequence s = FromSamples(v);
    // Three frames of silence, modeled as {0, 0, 0}.
    const Sequence ins = Sequence::Silence(3);
    struct Case { SampleCount pos, len; };
    const Case cases[] = {{0, 0}, {0, 1000}, {0, 5000}, {-10, 20}, {-10, -5}, {990, 100},
                          {1000, 10}, {2000, 10}, {500, -1}, {999, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pos) + "," + std::to_string(c.len));
        EXPECT_EQ(ReadAll(s.Slice(c.pos, c.len)), ModelSlice(v, c.pos, c.len));
        EXPECT_EQ(ReadAll(s.Erase(c.pos, c.len)), ModelReplace(v, c.pos, c.len, {}));
        EXPECT_EQ(ReadAll(s.Replace(c.pos, c.len, ins)), ModelReplace(v, c.pos, c.len, {0, 0, 0}));
        EXPECT_EQ(ReadAll(s.Insert(c.pos, ins)), ModelReplace(v, c.pos, 0, {0, 0, 0}));
    }

    // Read clamps at the end and reads nothing outside.
    struct ReadCase { SampleCount pos, count, expect; };
    // Read does not move a negative start to 0 as the editing calls do: (-5, 10) reads nothing,
    // while (990, 100) reads the 10 frames left.
    const ReadCase reads[] = {{0, 0, 0}, {0, 1000, 1000}, {990, 100, 10}, {1000, 1, 0},
                              {-5, 10, 0}, {10, -1, 0}};
    for (const auto& r : reads) {
        std::vector<float> buf(200, 42.0f);
        std::vector<float> big(1000, 42.0f);
        // Reads of more than 200 frames go into the 1000-frame buffer.
        float* out = r.count > 200 ? big.data() : buf.data();
        EXPECT_EQ(s.Read(r.pos, r.count, out), r.expect) << r.pos << "," << r.count;
        if (r.expect > 0) {
            EXPECT_TRUE(std::equal(out, out + r.expect, v.begin() + r.pos));
        }
        // The slot just after the last frame read must still hold 42; for (990, 100) that is
        // buf[10], and the (0, 1000) case uses big and is skipped.
        if (r.count <= 200 && r.expect < 200) {   // nothing written past what was read
            EXPECT_EQ(buf[std::size_t(r.expect)], 42.0f);
        }
    }

    // Peaks outside the sequence are empty; a range hanging over an end is cut.
    EXPECT_EQ(s.Peak(1000, 10).min, 0.0f);
    EXPECT_EQ(s.Peak(1000, 10).max, 0.0f);
    // Unlike Read, Peak cuts a range hanging before the start to its overlap, here [0, 100).
    const MinMax over = s.Peak(-100, 200), want = BrutePeakOf(v, 0, 100);
    EXPECT_EQ(over.min, want.min);
    EXPECT_EQ(over.max, want.max);

    // A default sequence has no slices; inserting s into it at 5 clamps to 0 and gives s, and
    // appending it to s leaves s.
    const Sequence empty;
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_EQ(empty.SliceCount(), 0u);
    EXPECT_EQ(ReadAll(empty.Insert(5, s)), v);
    EXPECT_EQ(ReadAll(s.Append(empty)), v);
}

// Ranges starting and ending on and around summary interval borders, in a
// block whose last interval is short.
TEST_F(SequenceTest, PeakAroundSummaryBordersMatchesBruteForce) {
    std::mt19937 rng(11);
    // One short block and one full block.
    for (SampleCount frames : {SampleCount(1000), SampleCount(kBlockFrames)}) {
        auto v = RandomSamples(rng, std::size_t(frames));
        // Outstanding extremes in the short last interval and at the very ends.
        v[std::size_t(frames - 3)] = 5.0f;
        v[0] = -5.0f;
        const Sequence s = FromSamples(v);
        // One Append of at most one block gives a single slice, so every peak below comes from
        // that one block.
        ASSERT_EQ(s.SliceCount(), 1u);
        std::vector<SampleCount> marks = {0, 1, 2};
        // Only borders within four intervals of either end are marked, each with its neighbours on
        // both sides.
        for (SampleCount b = kSummaryFrames; b < frames; b += kSummaryFrames)
            if (b < 4 * kSummaryFrames || b > frames - 4 * kSummaryFrames)
                for (SampleCount d : {-1, 0, 1}) marks.push_back(b + d);
        for (SampleCount d : {4, 3, 2, 1, 0}) marks.push_back(frames - d);
        for (SampleCount a : marks)
            for (SampleCount b : marks) {
                if (b <= a) continue;
                const MinMax got = s.Peak(a, b - a), want = BrutePeakOf(v, a, b - a);
                ASSERT_EQ(got.min, want.min) << frames << ": " << a << ".." << b;
                ASSERT_EQ(got.max, want.max) << frames << ": " << a << ".." << b;
                // The same range as a slice of its own (peak kept in the tree).
                const MinMax sl = s.Slice(a, b - a).Peak(0, b - a);
                ASSERT_EQ(sl.min, want.min) << frames << ": slice " << a << ".." << b;
                ASSERT_EQ(sl.max, want.max) << frames << ": slice " << a << ".." << b;
            }
    }
}

// Cutting a piece out and putting it back gives one slice again, so cut,
// paste and undo do not fragment a document.
TEST_F(SequenceTest, NeighbouringPiecesOfOneBlockJoinUp) {
    std::mt19937 rng(3);
    const auto v = RandomSamples(rng, 5000);
    const Sequence s = FromSamples(v);
    // cut is [1000, 1700); rest holds the frames around it as two pieces of the same block.
    const Sequence cut = s.Slice(1000, 700);
    const Sequence rest = s.Erase(1000, 700);
    EXPECT_EQ(rest.SliceCount(), 2u);
    // Putting cut back at 1000 makes the three pieces neighbours again, which joins them into one
    // slice.
    const Sequence back = rest.Insert(1000, cut);
    EXPECT_EQ(back.SliceCount(), 1u);
    EXPECT_EQ(ReadAll(back), v);

    // Pieces that are not neighbours stay apart.
    const Sequence swapped = rest.Insert(0, cut);
    EXPECT_EQ(swapped.SliceCount(), 3u);

    // Runs of silence join whatever their origin.
    const Sequence sil = Sequence::Silence(10).Append(Sequence::Silence(20)).Insert(5, Sequence::Silence(7));
    EXPECT_EQ(sil.SliceCount(), 1u);
    EXPECT_EQ(sil.Length(), 37);
}

TEST_F(SequenceTest, SilenceReadsZerosAndNeedsNoFile) {
    // 4 × 3600 × 48000 = 691,200,000 frames.
    const SampleCount fourHours = SampleCount(4) * 3600 * 48000;
    const Sequence s = Sequence::Silence(fourHours);
    EXPECT_EQ(s.Length(), fourHours);
    std::vector<float> buf(1000, 1.0f);
    // Only the last 500 frames exist, so 500 are read and only buf[0..500) is checked.
    EXPECT_EQ(s.Read(fourHours - 500, 1000, buf.data()), 500);
    EXPECT_TRUE(std::all_of(buf.begin(), buf.begin() + 500, [](float x) { return x == 0.0f; }));
    EXPECT_EQ(s.Peak(0, fourHours).min, 0.0f);
    EXPECT_EQ(s.Peak(0, fourHours).max, 0.0f);

    // Streamed zeros are silence too.
    std::vector<float> zeros(3 * kBlockFrames + 17, 0.0f);
    SequenceBuilder b;
    b.Append(zeros.data(), SampleCount(zeros.size()));
    const Sequence z = b.Finish();
    EXPECT_EQ(z.Length(), SampleCount(zeros.size()));
    EXPECT_EQ(z.SliceCount(), 1u);
    EXPECT_EQ(BlockStore::Instance().PrivateFolder(), "");

    // Silence next to sound: the peak takes both in.
    const Sequence tone = FromSamples({0.5f, 0.25f});
    EXPECT_EQ(tone.Peak(0, 2).min, 0.25f);
    EXPECT_EQ(tone.Append(s.Slice(0, 5)).Peak(0, 7).min, 0.0f);
}

TEST_F(SequenceTest, BuilderCutsFullBlocksWhateverTheChunkSize) {
    std::mt19937 rng(9);
    // 3.5 blocks: three full blocks and a half block, which is why four slices are expected for
    // every chunk size.
    const SampleCount total = 3 * kBlockFrames + kBlockFrames / 2;
    const auto v = RandomSamples(rng, std::size_t(total));
    for (SampleCount chunk : {SampleCount(1), SampleCount(1000), SampleCount(kBlockFrames - 1),
                              SampleCount(kBlockFrames), SampleCount(kBlockFrames + 1), total}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        SequenceBuilder b;
        // The last chunk is cut to total - p, and after each Append Length counts every frame so
        // far.
        for (SampleCount p = 0; p < total; p += chunk) {
            b.Append(v.data() + p, std::min(chunk, total - p));
            ASSERT_EQ(b.Length(), std::min(total, p + chunk));
        }
        const Sequence s = b.Finish();
        EXPECT_EQ(s.Length(), total);
        EXPECT_EQ(s.SliceCount(), 4u);
        EXPECT_EQ(ReadAll(s), v);
        // Finish leaves the builder empty, so a second Finish gives an empty sequence.
        EXPECT_EQ(b.Length(), 0);
        EXPECT_EQ(b.Finish().Length(), 0);
    }
}

// AVL height bound: h < 1.4405 log2(n + 2).
TEST_F(SequenceTest, TreeStaysShallowAfterManyEdits) {
    std::mt19937 rng(77);
    auto rnd = [&](SampleCount lo, SampleCount hi) {
        return std::uniform_int_distribution<SampleCount>(lo, hi)(rng);
    };
    Sequence doc = FromSamples(RandomSamples(rng, 2 * kBlockFrames));
    const Sequence extra = FromSamples(RandomSamples(rng, kBlockFrames));
    // For n = 10000 slices: log2(10002) ≈ 13.29, × 1.4405 ≈ 19.14, truncated to 19, plus 1 gives
    // 20.
    auto bound = [](std::size_t n) { return int(1.4405 * std::log2(double(n) + 2.0)) + 1; };
    // Erase only above 50000 frames and insert a piece of the document only under 400000;
    // otherwise the fallthrough turns to replacing up to 64 frames with up to 64 frames of extra.
    for (int i = 0; i < 100000; ++i) {
        const SampleCount L = doc.Length();
        const SampleCount pos = rnd(0, L);
        switch (rnd(0, 2)) {
        case 0:
            if (L > 50000) {
                doc = doc.Erase(pos, rnd(1, 64));
                break;
            }
            [[fallthrough]];
        case 1:
            if (L < 400000) {
                doc = doc.Insert(pos, doc.Slice(rnd(0, L), rnd(1, 64)));
                break;
            }
            [[fallthrough]];
        default:
            doc = doc.Replace(pos, rnd(0, 64), extra.Slice(rnd(0, kBlockFrames), rnd(1, 64)));
        }
        // Depth is checked at i = 0, 10000, ..., 90000 and again after the loop.
        if (i % 10000 == 0) {
            ASSERT_LE(doc.Depth(), bound(doc.SliceCount())) << "after " << i;
        }
    }
    // More than 10000 slices, so the bound is tested on a large tree.
    EXPECT_GT(doc.SliceCount(), 10000u);
    EXPECT_LE(doc.Depth(), bound(doc.SliceCount()));

    // The extremes kept in the tree agree with the samples.
    const auto all = ReadAll(doc);
    // The whole-document peak must agree with a scan of everything the document reads.
    const MinMax got = doc.Peak(0, doc.Length()), want = BrutePeakOf(all, 0, SampleCount(all.size()));
    EXPECT_EQ(got.min, want.min);
    EXPECT_EQ(got.max, want.max);
}

TEST_F(SequenceTest, AudioClipRoundTripsPlanarBuffers) {
    std::mt19937 rng(4);
    PlanarBuffer buf;
    buf.sampleRate = 48000;
    // Two channels of one block plus 300 frames each, so each spans two blocks.
    buf.channels = {RandomSamples(rng, kBlockFrames + 300), RandomSamples(rng, kBlockFrames + 300)};
    const AudioClip clip = AudioClip::FromPlanar(buf, BlockStore::Instance());
    EXPECT_EQ(clip.sampleRate, 48000);
    EXPECT_EQ(clip.ChannelCount(), 2);
    EXPECT_EQ(clip.Length(), kBlockFrames + 300);
    const PlanarBuffer back = clip.ToPlanar();
    EXPECT_EQ(back.sampleRate, 48000);
    EXPECT_EQ(back.channels, buf.channels);

    // A clip taken as a slice shares the blocks and reads the same samples.
    AudioClip part{48000, {clip.channels[0].Slice(100, 50), clip.channels[1].Slice(100, 50)}};
    const PlanarBuffer p = part.ToPlanar();
    EXPECT_TRUE(std::equal(p.channels[1].begin(), p.channels[1].end(), buf.channels[1].begin() + 100));

    // An empty buffer gives a clip with no channels.
    const AudioClip none = AudioClip::FromPlanar(PlanarBuffer{}, BlockStore::Instance());
    EXPECT_TRUE(none.Empty());
    EXPECT_EQ(none.ToPlanar().channelCount(), 0);
}
