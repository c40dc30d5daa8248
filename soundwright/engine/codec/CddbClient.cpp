/*
 * Looks up and reads disc entries from a CDDB server with libcddb. Query and Read each build a
 * fresh connection with Connect and a libcddb disc from the Toc with DiscOf. They then turn
 * libcddb's status into an Outcome plus error text. Read takes a Match returned by Query, whose
 * category and hex disc id select the entry. When Server::cacheOnlyDir is set, Connect reads
 * entries from that folder instead of the network.
 */
#include "CddbClient.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <cddb/cddb.h>

namespace sw::cddb {

namespace {

struct ConnCloser {
    void operator()(cddb_conn_t* c) const { cddb_destroy(c); }
};
struct DiscCloser {
    void operator()(cddb_disc_t* d) const { cddb_disc_destroy(d); }
};
using ConnPtr = std::unique_ptr<cddb_conn_t, ConnCloser>;
using DiscPtr = std::unique_ptr<cddb_disc_t, DiscCloser>;

std::string Text(const char* s) { return s ? s : ""; }

// "login@hostname" for the hello of the protocol.
std::string HelloAddress() {
    std::string login = "user";
    // The login falls back to "user" when the lookup fails or gives an empty name.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name && *pw->pw_name) login = pw->pw_name;
    char host[256] = {};
    // The buffer is zeroed and gethostname gets one byte less, so a truncated name stays
    // terminated.
    if (::gethostname(host, sizeof host - 1) != 0 || !*host) std::snprintf(host, sizeof host, "localhost");
    return login + "@" + host;
}

ConnPtr Connect(const Server& server) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { cddb_log_set_handler([](cddb_log_level_t, const char*) {}); });
    ConnPtr c(cddb_new());
    if (!c) return c;
    // An empty clientVersion is sent as "1.0".
    cddb_set_client(c.get(), "soundwright", server.clientVersion.empty() ? "1.0" : server.clientVersion.c_str());
    cddb_set_email_address(c.get(), HelloAddress().c_str());
    cddb_set_charset(c.get(), "UTF-8");
    if (!server.cacheOnlyDir.empty()) {
        cddb_cache_set_dir(c.get(), server.cacheOnlyDir.c_str());
        cddb_cache_only(c.get());
        return c;
    }
    // The cache is disabled on the network path, so every call asks the server.
    cddb_cache_disable(c.get());
    cddb_http_enable(c.get());
    cddb_set_server_name(c.get(), server.host.c_str());
    cddb_set_server_port(c.get(), server.port);
    cddb_set_http_path_query(c.get(), server.path.c_str());
    cddb_set_timeout(c.get(), 20);
    return c;
}

DiscPtr DiscOf(const cd::Toc& toc) {
    DiscPtr d(cddb_disc_new());
    if (!d) return d;
    for (const cd::Track& t : toc.tracks) {
        cddb_track_t* track = cddb_track_new();
        // CDDB counts frames from the disc's start, 150 frames (2 s) before LSN 0, so a track at
        // LSN 0 gets offset 150.
        cddb_track_set_frame_offset(track, t.start + 150);
        cddb_disc_add_track(d.get(), track);
    }
    // The length is in whole seconds: lead-out 30000 gives 30150 / 75 = 402.
    cddb_disc_set_length(d.get(), unsigned((toc.leadOut + 150) / cd::kSectorsPerSecond));
    // The disc id is computed only after all tracks and the length are set, since it depends on
    // both.
    cddb_disc_calc_discid(d.get());
    return d;
}

Outcome OutcomeOf(cddb_error_t e) {
    switch (e) {
    case CDDB_ERR_OK: return Outcome::Ok;
    case CDDB_ERR_UNKNOWN_HOST_NAME:
    case CDDB_ERR_CONNECT:
    case CDDB_ERR_NOT_CONNECTED: return Outcome::Unreachable;
    default: return Outcome::Failed;
    }
}

std::string DiscTitle(cddb_disc_t* d) {
    const std::string artist = Text(cddb_disc_get_artist(d));
    const std::string title = Text(cddb_disc_get_title(d));
    return artist.empty() ? title : artist + " / " + title;
}

// The outcome and text of a failed call.
template <class Result> Result& Failed(Result& r, cddb_conn_t* c) {
    r.outcome = OutcomeOf(cddb_errno(c));
    // A failed call may leave libcddb's error as OK; it is still reported as Failed.
    if (r.outcome == Outcome::Ok) r.outcome = Outcome::Failed;
    r.detail = Text(cddb_error_str(cddb_errno(c)));
    return r;
}

Match MatchOf(cddb_disc_t* d) {
    char id[16];
    std::snprintf(id, sizeof id, "%08x", cddb_disc_get_discid(d));
    return {Text(cddb_disc_get_category_str(d)), id, DiscTitle(d)};
}

}  // namespace

Server DefaultServer() {
    Server s;
    // "host:8880" sets both fields. Without a colon the port stays 80. The last colon splits, and
    // atoi turns a non-numeric port into 0.
    if (const char* env = std::getenv("SW_CDDB_SERVER"); env && *env) {
        const std::string v = env;
        const std::size_t colon = v.rfind(':');
        if (colon == std::string::npos) {
            s.host = v;
        } else {
            s.host = v.substr(0, colon);
            s.port = std::atoi(v.c_str() + colon + 1);
        }
    }
    return s;
}

QueryResult Query(const Server& server, const cd::Toc& toc) {
    QueryResult r;
    ConnPtr c = Connect(server);
    DiscPtr d = DiscOf(toc);
    // If either allocation failed, the outcome stays Failed.
    if (!c || !d) {
        r.detail = "Out of memory";
        return r;
    }
    const int n = cddb_query(c.get(), d.get());
    if (n < 0) return Failed(r, c.get());
    r.outcome = Outcome::Ok;
    // After cddb_query the first match is already in d; each later one comes from cddb_query_next.
    // At most 100 are kept.
    for (int i = 0; i < n && i < 100; ++i) {
        if (i > 0 && !cddb_query_next(c.get(), d.get())) break;
        r.matches.push_back(MatchOf(d.get()));
    }
    return r;
}

ReadResult Read(const Server& server, const cd::Toc& toc, const Match& match) {
    ReadResult r;
    ConnPtr c = Connect(server);
    DiscPtr d = DiscOf(toc);
    if (!c || !d) {
        r.detail = "Out of memory";
        return r;
    }
    cddb_disc_set_category_str(d.get(), match.category.c_str());
    // The disc id is parsed as hex; together with the category it selects the entry to read.
    cddb_disc_set_discid(d.get(), unsigned(std::strtoul(match.discId.c_str(), nullptr, 16)));
    if (!cddb_read(c.get(), d.get())) return Failed(r, c.get());
    Entry& e = r.entry;
    e.artist = Text(cddb_disc_get_artist(d.get()));
    e.title = Text(cddb_disc_get_title(d.get()));
    e.year = int(cddb_disc_get_year(d.get()));
    // trackTitles is sized by the Toc, so any extra tracks in the entry are ignored and missing
    // ones stay empty.
    e.trackTitles.assign(toc.tracks.size(), std::string());
    bool anyTrack = false;
    const int count = cddb_disc_get_track_count(d.get());
    for (int i = 0; i < count && i < int(toc.tracks.size()); ++i) {
        const cddb_track_t* t = cddb_disc_get_track(d.get(), i);
        if (!t) continue;
        e.trackTitles[std::size_t(i)] = Text(cddb_track_get_title(t));
        anyTrack = anyTrack || !e.trackTitles[std::size_t(i)].empty();
    }
    if (e.title.empty() || !anyTrack) {
        r.detail = "The entry holds no disc or track titles.";
        return r;
    }
    r.outcome = Outcome::Ok;
    return r;
}

}  // namespace sw::cddb
