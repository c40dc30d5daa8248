#pragma once
// The freedb/gnudb disc database over HTTP (libcddb). Each call opens its
// own connection and blocks until the server has answered; callers run
// them on a worker thread.
#include <string>
#include <vector>

#include "CDTracks.h"

namespace sw::cddb {

struct Server {
    std::string host = "gnudb.gnudb.org";
    int port = 80;
    std::string path = "/~cddb/cddb.cgi";
    std::string clientVersion;   // the program's version label
    // When set, nothing goes over the network: entries are read from this
    // folder in libcddb's cache layout (<dir>/<category>/<discid>).
    std::string cacheOnlyDir;
};

// The public server, or SW_CDDB_SERVER ("host:port") when set.
Server DefaultServer();

enum class Outcome {
    Ok,           // the call was answered (a query may still find no match)
    Unreachable,  // no connection: unknown host, refused, timed out
    Failed,       // anything else: HTTP or protocol error, refused access, unusable entry
};

// One match line of a query: category, disc id and disc title.
struct Match {
    std::string category;
    std::string discId;   // 8 hex digits
    std::string title;    // "Artist / Title" as the server wrote it
};

struct QueryResult {
    Outcome outcome = Outcome::Failed;
    std::string detail;            // libcddb's error text when not Ok
    std::vector<Match> matches;    // empty: no match (202)
};

struct Entry {
    std::string artist, title;
    int year = 0;
    // Titles by track number (first track of the disc at index 0); an empty
    // title where the entry has none for that track.
    std::vector<std::string> trackTitles;
};

struct ReadResult {
    Outcome outcome = Outcome::Failed;
    std::string detail;
    Entry entry;
};

QueryResult Query(const Server& server, const cd::Toc& toc);
// Reads the entry of a match. An entry without a disc title or without any
// track title is Failed (libcddb takes a garbled answer for an empty entry).
ReadResult Read(const Server& server, const cd::Toc& toc, const Match& match);

}  // namespace sw::cddb
