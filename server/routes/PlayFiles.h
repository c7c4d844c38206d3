#pragma once
// The game for the browser, served at /play/ from the folder scripts/web.sh
// builds (build-web/): its page, script, WebAssembly and packed assets.
//
//     PlayFiles play("/srv/brickvolley/web");
//     play.Register(router);   // GET /play -> /play/, GET /play/<file>
//
// Only plain files directly in the folder, with a name of letters, digits,
// '.', '-' and '_' and one of the known kinds (.html .js .wasm .data .png
// .ico .json), are served; anything else is a 404, so nothing outside the
// build's output (and nothing of its object files or logs) can be asked for.
// A file is read once and kept with its gzip form, its type and a validator;
// it is read again when its size or time changes (a new build).
//
// Answers: the type the browser needs (application/wasm streams into the
// compiler), gzip when the request accepts it (Vary: Accept-Encoding),
// "Cache-Control: no-cache" with an ETag, so a phone keeps its copy and only
// asks whether it is still current (304 when it is: the names carry no
// version, so they may not be kept without asking), and nosniff. No threads
// run in the page, so no cross-origin isolation headers are needed.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "http/HttpTypes.h"

namespace bv::service {

class PlayFiles {
public:
    explicit PlayFiles(std::filesystem::path root);

    void Register(Router& router);
    // The handler itself, for GET /play and /play/<anything>.
    void Handle(const HttpRequest& req, HttpResponse& res);

    // The type for a file name, empty for a kind that is not served.
    static std::string_view TypeOf(std::string_view name);

private:
    struct File {
        std::string type;
        std::string plain;
        std::string gzip;  // empty when it would not be smaller
        std::string etag;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time;
    };
    std::shared_ptr<const File> Load(const std::string& name);

    std::filesystem::path root_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const File>> files_;
};

}  // namespace bv::service
