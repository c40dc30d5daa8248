// Fuzz target for the disc database's answer handling: the bytes are a disc
// entry as the server sends it, parsed by libcddb (from its cache folder, in
// cache-only mode: no socket) and checked as the CD dialog checks it.
// Whatever the bytes, nothing crashes, and an entry that passes has a disc
// title, at least one track title and one title slot per track.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "codec/CddbClient.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_cddb: invariant broken: %s\n", what);
    std::abort();
}

// Made once and removed at exit (kept on the heap so it outlives the
// static destructors that run before the exit handler).
const std::string& CacheFolder() {
    static const std::string* dir = [] {
        char pattern[] = "/tmp/fuzz_cddb.XXXXXX";
        const char* made = ::mkdtemp(pattern);
        Check(made != nullptr, "a cache folder can be made");
        const std::string d = made;
        Check(::mkdir((d + "/misc").c_str(), 0700) == 0, "the category folder can be made");
        std::atexit([] {
            std::remove((CacheFolder() + "/misc/0c000803").c_str());
            ::rmdir((CacheFolder() + "/misc").c_str());
            ::rmdir(CacheFolder().c_str());
        });
        return new std::string(d);
    }();
    return *dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = CacheFolder() + "/misc/0c000803";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    Check(f != nullptr, "the entry can be written");
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    sw::cd::Toc toc;
    toc.firstTrack = 1;
    toc.tracks = {{1, true, 0, 187}, {2, true, 187, 150}, {3, true, 337, 263}};
    toc.leadOut = 600;
    sw::cddb::Server server;
    server.cacheOnlyDir = CacheFolder();
    const sw::cddb::ReadResult r = sw::cddb::Read(server, toc, {"misc", "0c000803", "X / Y"});
    Check(r.outcome != sw::cddb::Outcome::Unreachable, "a cache read never goes to the network");
    if (r.outcome == sw::cddb::Outcome::Ok) {
        Check(!r.entry.title.empty(), "an accepted entry has a disc title");
        Check(r.entry.trackTitles.size() == toc.tracks.size(), "one title slot per track");
        bool any = false;
        for (const auto& t : r.entry.trackTitles) any = any || !t.empty();
        Check(any, "an accepted entry has a track title");
    }
    return 0;
}
