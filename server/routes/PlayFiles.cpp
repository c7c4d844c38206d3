/*
 * Answers browser requests with build files kept in memory. Both routes lead to Handle, which
 * checks the name with SafeName and TypeOf before Load touches the disk. Load looks up size and
 * time on every request and reads the bytes again only when one of them differs from the cached
 * entry. The mutex guards the map alone: entries are shared and constant, so one thread can
 * replace a file while another is still answering from the old one. The routes capture this
 * object, so it must outlive the router's use of them.
 */
#include "routes/PlayFiles.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/ServiceLog.h"

namespace bv::service {
namespace {

constexpr const char* kTag = "PLAY";
// A build's files are a few megabytes; anything far larger is not one of them.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

// A slash or backslash is outside the permitted set, so the name stays a single component under
// root_. The test for a leading dot refuses "." and "..", whose characters would otherwise pass.
bool SafeName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::string Gzip(const std::string& data) {
    z_stream z{};
    // 15 + 16: a gzip wrapper rather than zlib's own.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives the worst-case size for these settings, so the one Z_FINISH call below
    // has room to complete. It needs the initialised stream, hence the order.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Empty stands for failure, and Handle sends the plain bytes when the gzip form is empty.
    return rc == Z_STREAM_END ? out : std::string();
}

std::string Fingerprint(const std::string& data) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : data) h = (h ^ c) * 1099511628211ull;
    char text[40];
    // The quotes belong to the ETag syntax. The length follows the hash in hex, so 255 bytes end
    // in "-ff".
    std::snprintf(text, sizeof text, "\"%016llx-%zx\"", static_cast<unsigned long long>(h), data.size());
    return text;
}

bool AcceptsGzip(const HttpRequest& req) {
    const auto accept = req.Header("accept-encoding");
    if (!accept) return false;
    // "gzip", "gzip;q=0.5", but not "gzip;q=0".
    std::string_view text = *accept;
    std::size_t at = text.find("gzip");
    if (at == std::string_view::npos) return false;
    std::string_view rest = text.substr(at + 4);
    // Cutting at the comma keeps another coding's weight out: in "gzip, br;q=0" nothing is left
    // after "gzip", so it is accepted.
    rest = rest.substr(0, rest.find(','));
    const std::size_t q = rest.find("q=");
    if (q == std::string_view::npos) return true;
    // The copy gives strtod the terminated string it needs. A weight that is not a number reads as
    // 0 and counts as a refusal.
    return std::strtod(std::string(rest.substr(q + 2)).c_str(), nullptr) > 0.0;
}

}  // namespace

PlayFiles::PlayFiles(std::filesystem::path root) : root_(std::move(root)) {}

std::string_view PlayFiles::TypeOf(std::string_view name) {
    // Only the last extension counts, and case matters: "a.js.map" and "a.PNG" both come back
    // empty.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view ext = name.substr(dot);
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".js") return "text/javascript; charset=utf-8";
    if (ext == ".wasm") return "application/wasm";
    if (ext == ".data") return "application/octet-stream";
    if (ext == ".png") return "image/png";
    if (ext == ".ico") return "image/x-icon";
    if (ext == ".json") return "application/json; charset=utf-8";
    return {};
}

void PlayFiles::Register(Router& router) {
    router.Get("/play", [this](const HttpRequest& req, HttpResponse& res) { Handle(req, res); });
    router.GetPrefix("/play/", [this](const HttpRequest& req, HttpResponse& res) { Handle(req, res); });
}

std::shared_ptr<const PlayFiles::File> PlayFiles::Load(const std::string& name) {
    const std::filesystem::path path = root_ / name;
    std::error_code ec;
    // symlink_status does not follow links, so a link in the folder is not a regular file and is
    // refused.
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status)) return nullptr;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return nullptr;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return nullptr;
    {
        // The lock is dropped before the file is read, so a slow read holds up nobody. Two threads
        // may then load the same file, and the later one's entry stays.
        std::lock_guard lock(mutex_);
        auto it = files_.find(name);
        if (it != files_.end() && it->second->size == size && it->second->time == time) return it->second;
    }
    if (size > kMaxFileBytes) {
        LogWarning(kTag, "'" + path.string() + "' is larger than a build's file; not served");
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof()) {
        LogWarning(kTag, "cannot read '" + path.string() + "'");
        return nullptr;
    }
    auto file = std::make_shared<File>();
    file->type = std::string(TypeOf(name));
    file->plain = bytes.str();
    file->gzip = Gzip(file->plain);
    // Already compressed data can grow: 100 bytes that become 118 are kept in plain form only.
    if (file->gzip.size() >= file->plain.size()) file->gzip.clear();
    file->etag = Fingerprint(file->plain);
    // These were taken before the read, so a file changed since then differs from its entry and is
    // read again next time.
    file->size = size;
    file->time = time;
    std::lock_guard lock(mutex_);
    files_[name] = file;
    return file;
}

void PlayFiles::Handle(const HttpRequest& req, HttpResponse& res) {
    auto notFound = [&] {
        res.status = 404;
        res.SetContent("not found\n", "text/plain; charset=utf-8");
    };
    if (req.path == "/play") {
        res.status = 301;
        // Relative addresses in the page resolve inside /play/ only with the final slash. The
        // query is carried over: "/play?a=1" goes to "/play/?a=1".
        res.SetHeader("Location", "/play/" + (req.rawQuery.empty() ? std::string() : "?" + req.rawQuery));
        res.SetContent("", "text/plain; charset=utf-8");
        return;
    }
    std::string name = req.path.substr(std::string_view("/play/").size());
    if (name.empty()) name = "index.html";
    if (!SafeName(name) || TypeOf(name).empty()) return notFound();
    const auto file = Load(name);
    if (!file) return notFound();

    const bool gzip = !file->gzip.empty() && AcceptsGzip(req);
    res.SetHeader("ETag", file->etag);
    res.SetHeader("Cache-Control", "no-cache");
    res.SetHeader("Vary", "Accept-Encoding");
    res.SetHeader("X-Content-Type-Options", "nosniff");
    // Searching inside the header also finds the tag in a list or behind a W/ prefix. The headers
    // above are set first so that a 304 carries them too.
    if (const auto match = req.Header("if-none-match"); match && match->find(file->etag) != std::string::npos) {
        res.status = 304;
        return;
    }
    if (gzip) res.SetHeader("Content-Encoding", "gzip");
    res.SetContent(gzip ? file->gzip : file->plain, file->type);
}

}  // namespace bv::service
