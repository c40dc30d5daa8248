// The favourite "Radio" (High Pass 2000 Hz, applied at once) on a whole
// 60-minute document, through the main window's favourite road as a key or
// a double click runs it, against sox doing the same filter file to file.
//   sw_favorite_bench HOUR.wav
// Ours: the document is open before timing; the time runs from the
// favourite's start to its return (check, select all, the filter over the
// document, undo state committed). Medians of three interleaved runs.
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../BenchUtil.h"
#include "Document.h"
#include "Favorites.h"
#include "../../tests/core/PrivateMainForm.h"
#include "ShortcutCommands.h"
#include "editor/TAudioEditor2.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sw_favorite_bench HOUR.wav\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string wav = argv[1];
    QTemporaryDir home;
    TMainForm form(PrivateMainFormOptions(home));
    form.Vars().OP_PlayAfterEdit = false;
    auto* favorites = form.findChild<TShortcutCommands*>();
    if (!favorites) return 1;
    form.Document().OpenDocument(QString::fromStdString(wav));
    TFavorite radio;
    for (const TFavorite& f : DefaultFavorites())
        if (f.Name == "Radio") radio = f;

    const std::string out = home.path().toStdString() + "/sox-out.wav";
    const std::string peer = "sox '" + wav + "' '" + out + "' highpass 2000";
    bench::RunPeer("cat '" + wav + "' > /dev/null");
    std::vector<double> mine, theirs, engine;
    for (int r = 0; r < 3; ++r) {
        form.Editor().Position().SetHasSelection(false);
        mine.push_back(bench::Seconds([&] { favorites->ApplyFavorite(radio); }));
        form.Editor().Undo();
        theirs.push_back(bench::RunPeer(peer));
        std::filesystem::remove(out);
        // The same filter called on the engine directly, for comparison.
        engine.push_back(bench::Seconds([&] { form.Editor().Transform().HighPassFilter(2000.0f, 100.0f); }));
        form.Editor().Undo();
    }
    const double a = bench::Median(mine), b = bench::Median(theirs);
    std::printf("BENCH favorite_radio ratio=%.3f target=1.0 ours=%.2fs sox=%.2fs engine alone=%.2fs\n", a / b, a, b,
                bench::Median(engine));
    std::printf("      peer: %s\n", peer.c_str());
    return 0;
}
