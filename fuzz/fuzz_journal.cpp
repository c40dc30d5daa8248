// Fuzz target for the crash journal's reader: whatever the bytes, reading
// either fails with EngineError or gives references that stay in range. The
// input is read as it is and, so that the checksum does not stop the fuzzer
// at the door, also as the payload of a journal with a fitting checksum.
#include "storage/DocumentJournal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <zlib.h>

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_journal: invariant broken: %s\n", what);
    std::abort();
}

void Read(const std::string& bytes) {
    try {
        const sw::ParsedJournal j = sw::DecodeJournal(bytes, "/nonexistent/soundwright-blocks-1-0");
        Check(j.channels.size() <= 32, "at most 32 channels");
        for (const auto& list : j.channels)
            for (const auto& e : list) {
                if (e.kind == sw::ParsedJournal::Entry::Silence) {
                    Check(e.count > 0, "silence has frames");
                    continue;
                }
                Check(e.file < j.files.size(), "file index in range");
                Check(e.record >= 0, "record offset not negative");
                if (e.kind == sw::ParsedJournal::Entry::Part)
                    Check(e.length > 0 && e.count >= 0 && e.count + e.length <= sw::kBlockFrames,
                          "part inside a block");
            }
        for (const auto& f : j.files) Check(!f.empty() && f[0] == '/', "file names are full paths");
    } catch (const sw::EngineError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    Read(raw);
    // The same bytes as a payload with a valid head and checksum.
    std::string wrapped("SWJOURN1", 8);
    const std::uint32_t len = std::uint32_t(size);
    wrapped.append(reinterpret_cast<const char*>(&len), sizeof len);
    wrapped += raw;
    const std::uint32_t crc = std::uint32_t(crc32(crc32(0L, Z_NULL, 0), data, uInt(size)));
    wrapped.append(reinterpret_cast<const char*>(&crc), sizeof crc);
    Read(wrapped);
    return 0;
}
