// Speech and CD track benchmarks against the command-line tools doing the
// same work.
//   sw_disc_bench tts WORDS.txt      1,000 words spoken into a WAV file:
//                                    tts_native      22050 Hz mono vs espeak-ng -w
//                                    tts_44k_stereo  44100 Hz stereo vs espeak-ng | sox
//   sw_disc_bench cd IMAGE.cue       track 1 opened as a document vs cd-paranoia -w 1
// Ours: speech from ConvertToFile to the end event (file closed); a track
// from OpenFile to its return (every sample in the editor's blocks). Medians
// of three interleaved runs.
#include <QCoreApplication>
#include <QEventLoop>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../BenchUtil.h"
#include "editor/TAudioEditor2.h"
#include "speech/TTextToAudio2.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 3;

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

double Speak(const std::string& text, const std::string& out, int rate, int channels) {
    sw::TTextToAudio2 tts;
    tts.SelectVoiceName("English (Great Britain)");
    tts.SetFormat(rate, channels);
    // Waits in an event loop as the modal dialog does.
    QEventLoop loop;
    std::string error;
    tts.OnEndConvert = [&](const std::string& e) {
        error = e;
        loop.quit();
    };
    const double s = bench::Seconds([&] {
        tts.ConvertToFile(text, out, 16);
        loop.exec();
    });
    if (!error.empty()) std::fprintf(stderr, "speech failed: %s\n", error.c_str());
    return s;
}

void Report(const char* name, double ours, double peer, double target, const std::string& peerCommand) {
    std::printf("BENCH %s ratio=%.3f target=%.2f ours=%.3fs peer=%.3fs\n  peer: %s\n", name, ours / peer, target, ours,
                peer, peerCommand.c_str());
}

int Tts(const std::string& words) {
    const std::string text = ReadText(words);
    const fs::path dir = fs::temp_directory_path() / "sw_disc_bench";
    fs::create_directories(dir);
    const std::string out = (dir / "ours.wav").string(), peer = (dir / "peer.wav").string();
    struct Case {
        const char* name;
        int rate, channels;
        std::string peer;
        double target;
    };
    const std::vector<Case> cases = {
        {"tts_native", 22050, 1, "espeak-ng -v en -w " + peer + " -f " + words, 1.05},
        {"tts_44k_stereo", 44100, 2,
         "espeak-ng -v en --stdout -f " + words + " | sox -t wav - -r 44100 -c 2 -b 16 " + peer, 1.0},
    };
    for (const Case& c : cases) {
        std::vector<double> ours, theirs;
        for (int i = 0; i < kRuns; ++i) {
            ours.push_back(Speak(text, out, c.rate, c.channels));
            theirs.push_back(bench::RunPeer(c.peer));
        }
        Report(c.name, bench::Median(ours), bench::Median(theirs), c.target, c.peer);
        std::printf("  output bytes: ours %lld peer %lld\n", static_cast<long long>(fs::file_size(out)),
                    static_cast<long long>(fs::file_size(peer)));
    }
    fs::remove_all(dir);
    return 0;
}

int Cd(const std::string& cue) {
    const fs::path dir = fs::temp_directory_path() / "sw_disc_bench";
    fs::create_directories(dir);
    const std::string peer = (dir / "peer.wav").string();
    std::vector<double> ours, theirs;
    for (int i = 0; i < kRuns; ++i) {
        {
            sw::TAudioEditor2 editor;
            editor.SetTempDirectory(dir.string());
            ours.push_back(bench::Seconds([&] { editor.OpenFile(cue + "/Track01.cda"); }));
        }
        theirs.push_back(bench::RunPeer("cd-paranoia -d " + cue + " -w 1 " + peer));
    }
    Report("cd_track_load", bench::Median(ours), bench::Median(theirs), 1.15,
           "cd-paranoia -d " + cue + " -w 1 " + peer);
    fs::remove_all(dir);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "tts") return Tts(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "cd") return Cd(argv[2]);
    std::fprintf(stderr, "usage: sw_disc_bench tts WORDS.txt | cd IMAGE.cue\n");
    return 2;
}
