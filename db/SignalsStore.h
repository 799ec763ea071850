#pragma once
// The link signals of the install folder, shared by every database: one index per kind of
// published list (web graph domain ranks, host ranks, Tranco, Majestic Million) under
// signals/, and imports.json saying where each came from and when. A newer import of a kind
// replaces the older one only once it is complete.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/SignalRows.h"
#include "db/SignalsIndex.h"

struct SignalImportRecord {
    SignalKind kind = SignalKind::CcDomain;
    std::string source;       // the file path or URL it was read from
    std::string importedAt;   // when, ISO date-time in UTC
    std::string published;    // the server's Last-Modified, or the file's time, ISO
    std::string etag;         // for a conditional GET of the same URL
    std::uint64_t rows = 0;   // rows read
    std::uint64_t names = 0;  // names kept (rows sharing a name keep the best rank)
    std::uint64_t badLines = 0;
};

// What the store knows of one domain; empty where it is in no imported list.
struct SignalValues {
    std::optional<std::uint32_t> ccRank;  // harmonic centrality position, domain level
    std::optional<float> ccHarmonic;
    std::optional<std::uint32_t> pageRankPos;
    std::optional<std::uint32_t> ccHosts;     // hosts of the domain in the graph
    std::optional<std::uint32_t> ccHostRank;  // harmonic centrality position of the host
    std::optional<std::uint32_t> tranco;
    std::optional<std::uint32_t> majesticRank;
    std::optional<std::uint32_t> refSubNets;
};

class SignalsStore {
  public:
    // The store's folder in an install folder.
    static std::string FolderIn(const std::string& installPath);

    explicit SignalsStore(std::string folder);
    ~SignalsStore();

    // Reads imports.json and maps the indexes there; a folder that does not exist yet is an
    // empty store. False with a reason when a file is there but unreadable.
    bool Open(std::string& error);

    const std::string& Folder() const { return m_folder; }
    std::vector<SignalImportRecord> Imports() const;
    std::optional<SignalImportRecord> ImportOf(SignalKind kind) const;
    bool HasAny() const;

    // By registrable domain (the host file: by host, "www." dropped). Names are normalised
    // here (case, IDN, a URL's host).
    SignalValues Lookup(std::string_view name) const;

    struct ImportRequest {
        std::string path;                // the file to read (gzip, zip or text)
        std::string source;              // what to record as its source (path or URL)
        std::optional<SignalKind> kind;  // empty: told by the file's name or first line
        std::string published;           // empty: the file's modification time
        std::string etag;
        std::function<bool(std::uint64_t done, std::uint64_t total)> progress;  // false stops
    };
    // Reads the file into a new index and, when complete, puts it in place of the old one of
    // its kind. On failure or stop nothing of the store changes.
    bool ImportFile(const ImportRequest& request, SignalImportRecord& result, std::string& error);

  private:
    std::string IndexPath(SignalKind kind) const;
    bool SaveImports(std::string& error) const;
    // Puts a finished index in place of the old one of its kind and records it beside the
    // other kinds' records as imports.json holds them now (under the folder's lock).
    bool PutInPlace(const std::string& temporary, const SignalImportRecord& record,
                    std::string& error);

    std::string m_folder;
    std::array<std::optional<SignalImportRecord>, kSignalKindCount> m_imports;
    std::array<std::unique_ptr<SignalsIndex>, kSignalKindCount> m_indexes;
};
