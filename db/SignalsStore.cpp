/*
 * Keeps one memory-mapped index and one provenance record per signal kind, loaded from
 * imports.json in the folder. Lookup normalises a name once and probes each loaded index by hash.
 * ImportFile builds a new index in a per-process temporary file. Under an exclusive flock on the
 * folder, PutInPlace then re-reads the folder's current list, renames the file over the kind's
 * index, maps it and rewrites imports.json through a temporary file and a rename.
 */
#include "db/SignalsStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/DateText.h"
#include "db/SignalName.h"
#include "db/SignalsFileReader.h"
#include "db/SignalsImport.h"

namespace {

constexpr const char* kImportsFile = "imports.json";

}  // namespace

std::string SignalsStore::FolderIn(const std::string& installPath) {
    return installPath + "/signals";
}

SignalsStore::SignalsStore(std::string folder) : m_folder(std::move(folder)) {}

SignalsStore::~SignalsStore() = default;

// Each kind's index is <folder>/<kind name>.idx.
std::string SignalsStore::IndexPath(SignalKind kind) const {
    return m_folder + "/" + std::string(SignalKindName(kind)) + ".idx";
}

bool SignalsStore::Open(std::string& error) {
    // Every kind is cleared first, so a reopen drops kinds that are no longer listed.
    for (auto& import : m_imports)
        import.reset();
    for (auto& index : m_indexes)
        index.reset();
    const std::string listPath = m_folder + "/" + kImportsFile;
    std::ifstream in(listPath);
    if (!in)
        return true;  // nothing imported yet
    nlohmann::json list;
    try {
        in >> list;
    } catch (const nlohmann::json::exception& e) {
        error = listPath + " cannot be read: " + e.what();
        return false;
    }
    if (!list.is_array()) {
        error = listPath + " is not a list of imports";
        return false;
    }
    for (const auto& item : list) {
        // Entries that are not objects or that name an unknown kind are skipped; a later entry of
        // the same kind replaces an earlier one.
        if (!item.is_object())
            continue;
        const auto kind = SignalKindFromName(item.value("kind", std::string()));
        if (!kind)
            continue;
        SignalImportRecord record;
        record.kind = *kind;
        record.source = item.value("source", std::string());
        record.importedAt = item.value("importedAt", std::string());
        record.published = item.value("published", std::string());
        record.etag = item.value("etag", std::string());
        record.rows = item.value("rows", std::uint64_t{0});
        record.names = item.value("names", std::uint64_t{0});
        record.badLines = item.value("badLines", std::uint64_t{0});
        auto index = std::make_unique<SignalsIndex>();
        // An entry whose index cannot be mapped fails the whole Open with SignalsIndex's reason;
        // the entries before it stay loaded.
        if (!index->Open(IndexPath(*kind), error))
            return false;
        m_imports[static_cast<int>(*kind)] = record;
        m_indexes[static_cast<int>(*kind)] = std::move(index);
    }
    return true;
}

std::vector<SignalImportRecord> SignalsStore::Imports() const {
    std::vector<SignalImportRecord> out;
    for (const auto& import : m_imports)
        if (import)
            out.push_back(*import);
    return out;
}

std::optional<SignalImportRecord> SignalsStore::ImportOf(SignalKind kind) const {
    // Empty for a kind that was never imported.
    return m_imports[static_cast<int>(kind)];
}

// Lets Lookup skip name normalisation when nothing is loaded.
bool SignalsStore::HasAny() const {
    for (const auto& index : m_indexes)
        if (index)
            return true;
    return false;
}

SignalValues SignalsStore::Lookup(std::string_view name) const {
    SignalValues values;
    if (!HasAny())
        return values;
    const std::string domain = SignalDomainName(name);
    if (domain.empty())
        return values;
    // One hash serves all the domain-keyed kinds: CcDomain, Tranco and Majestic.
    const std::uint64_t domainHash = SignalNameHash(domain);
    const auto find = [&](SignalKind kind, std::uint64_t hash) -> const SignalRecord* {
        const auto& index = m_indexes[static_cast<int>(kind)];
        return index ? index->Find(hash) : nullptr;
    };
    if (const SignalRecord* r = find(SignalKind::CcDomain, domainHash)) {
        values.ccRank = r->values[SignalSlot::HarmonicPos];
        // The harmonic value is kept as the bits of a float in a 32-bit slot.
        values.ccHarmonic = FloatFromBits(r->values[SignalSlot::HarmonicVal]);
        values.pageRankPos = r->values[SignalSlot::PageRankPos];
        values.ccHosts = r->values[SignalSlot::HostCount];
    }
    // The host name is derived and hashed only when a host index is loaded.
    if (m_indexes[static_cast<int>(SignalKind::CcHost)]) {
        const std::string host = SignalHostName(name);
        if (const SignalRecord* r = find(SignalKind::CcHost, SignalNameHash(host)))
            values.ccHostRank = r->values[SignalSlot::HarmonicPos];
    }
    if (const SignalRecord* r = find(SignalKind::Tranco, domainHash))
        values.tranco = r->values[SignalSlot::TrancoRank];
    if (const SignalRecord* r = find(SignalKind::Majestic, domainHash)) {
        values.majesticRank = r->values[SignalSlot::MajesticRank];
        values.refSubNets = r->values[SignalSlot::RefSubNets];
    }
    return values;
}

bool SignalsStore::SaveImports(std::string& error) const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& import : m_imports) {
        if (!import)
            continue;
        list.push_back({{"kind", std::string(SignalKindName(import->kind))},
                        {"source", import->source},
                        {"importedAt", import->importedAt},
                        {"published", import->published},
                        {"etag", import->etag},
                        {"rows", import->rows},
                        {"names", import->names},
                        {"badLines", import->badLines}});
    }
    const std::string path = m_folder + "/" + kImportsFile;
    // The list is written beside the real one and renamed over it, so a reader sees either the old
    // list or the new one whole.
    const std::string temporary = path + ".tmp";
    {
        // The stream closes at the end of this block, before the rename.
        std::ofstream out(temporary, std::ios::trunc);
        out << list.dump(2) << '\n';
        out.flush();
        if (!out) {
            error = "cannot write " + temporary;
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool SignalsStore::ImportFile(const ImportRequest& request, SignalImportRecord& result,
                              std::string& error) {
    std::error_code made;
    std::filesystem::create_directories(m_folder, made);
    if (made) {
        error = "cannot create " + m_folder + ": " + made.message();
        return false;
    }
    std::optional<SignalKind> kind = request.kind;
    // An explicit kind wins; otherwise the kind is guessed from the recorded source, or from the
    // path when there is none. An empty guess is passed to SignalsImport as it is.
    if (!kind)
        kind = GuessSignalKind(request.source.empty() ? request.path : request.source);
    // The process id keeps two processes importing into the same folder from sharing a temporary
    // file.
    const std::string temporary =
        m_folder + "/import-" + std::to_string(static_cast<long>(getpid())) + ".tmp";
    SignalsImport import(temporary, kind);
    SignalsFileReader reader;
    const bool read = reader.Read(
        request.path, [&](std::string_view text) { return import.Feed(text); }, request.progress);
    if (!read || !import.Finish()) {
        import.Abort();
        // The import's own reason wins over the reader's.
        error = !import.Error().empty() ? import.Error() : reader.Error();
        return false;
    }
    SignalImportRecord record;
    record.kind = *import.Kind();
    record.source = request.source.empty() ? request.path : request.source;
    record.importedAt = IsoUtc(std::time(nullptr));
    record.published = request.published;
    // Falls back to the file's modification time; the field stays empty if stat fails.
    if (record.published.empty()) {
        struct stat info {};
        if (stat(request.path.c_str(), &info) == 0)
            record.published = IsoUtc(info.st_mtime);
    }
    record.etag = request.etag;
    record.rows = import.Rows();
    record.names = import.Written();
    record.badLines = import.BadLines();

    // Another store on the same folder (the window's, the command line's) may put a list in
    // place at the same time: the folder is locked while this one does.
    const int folder = open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder cannot be opened, the swap goes ahead without the lock.
    if (folder >= 0)
        flock(folder, LOCK_EX);
    const bool placed = PutInPlace(temporary, record, error);
    if (folder >= 0) {
        flock(folder, LOCK_UN);
        close(folder);
    }
    if (!placed)
        return false;
    result = record;
    return true;
}

bool SignalsStore::PutInPlace(const std::string& temporary, const SignalImportRecord& record,
                              std::string& error) {
    const int slot = static_cast<int>(record.kind);
    // The other kinds as the folder holds them now, not as they were when this store was
    // opened: an import of another kind since then keeps its record.
    SignalsStore current(m_folder);
    std::string unread;
    // If the folder's list cannot be read now, this store's own records of the other kinds are
    // kept.
    if (current.Open(unread)) {
        for (int other = 0; other < kSignalKindCount; ++other) {
            if (other != slot) {
                m_imports[other] = current.m_imports[other];
                // The freshly mapped indexes move over, so the other kinds' files are mapped as
                // they stand now.
                m_indexes[other] = std::move(current.m_indexes[other]);
            }
        }
    }
    const std::string finalPath = IndexPath(record.kind);
    // rename replaces the old index in one step. The old mapping in m_indexes[slot] stays valid
    // until it is replaced below.
    if (std::rename(temporary.c_str(), finalPath.c_str()) != 0) {
        error = "cannot put the index in place: " + std::string(std::strerror(errno));
        std::remove(temporary.c_str());
        return false;
    }
    auto index = std::make_unique<SignalsIndex>();
    // The file is mapped before imports.json is rewritten, so a file that does not open as an
    // index is never recorded.
    if (!index->Open(finalPath, error))
        return false;
    const auto previous = m_imports[slot];
    m_imports[slot] = record;
    // On a failed save the in-memory record goes back to the previous one, and m_indexes[slot]
    // keeps its old index.
    if (!SaveImports(error)) {
        m_imports[slot] = previous;
        return false;
    }
    m_indexes[slot] = std::move(index);
    return true;
}
