/*
 * Checks how PlayFiles answers GET requests under /play from a folder on disk. Each test starts
 * from a fresh temporary tree that mixes files to be served with files to be refused, registers
 * the routes on a Router and calls the matched handler directly, so no socket is involved. One
 * test walks a table of paths and expected statuses. The other follows a single file through
 * plain, gzip and conditional requests, then rewrites it and expects the old validator to stop
 * matching.
 */
#include "routes/PlayFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace bv::service {
namespace {

namespace fs = std::filesystem;

class PlayFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests apart when several processes run at once:
        // they would otherwise delete each other's folders.
        root_ = fs::temp_directory_path() / ("bv-play-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "obj");
        Write("index.html", "<!doctype html><title>x</title>" + std::string(2000, ' '));
        // The length 8 is needed because the literal starts with a NUL byte: built from the bare
        // pointer, the string would be empty. The 4000 equal bytes after it make sure gzip has
        // something to shrink.
        Write("brickvolley.wasm", std::string("\0asm\1\0\0\0", 8) + std::string(4000, 'w'));
        Write("make.log", "compiler output");
        Write("obj/a.js", "nested");
        fs::create_symlink("/etc/passwd", root_ / "link.js");
        play_ = std::make_unique<PlayFiles>(root_);
        play_->Register(router_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(root_ / name, std::ios::binary) << bytes;
    }
    // Runs the handler in this process. A path the router does not match and a file the handler
    // refuses both come back as 404, so callers cannot tell which of the two said no.
    HttpResponse Get(const std::string& path, std::multimap<std::string, std::string> headers = {}) {
        HttpRequest req;
        req.method = "GET";
        req.path = path;
        req.headers = std::move(headers);
        HttpResponse res;
        const HttpHandler* handler = nullptr;
        if (router_.Find("GET", path, &handler) != Router::Match::Found) {
            res.status = 404;
            return res;
        }
        (*handler)(req, res);
        return res;
    }
    // Compares names with exact case and takes the first match. A missing header and an empty one
    // both give "", which the tests use to check that a header is absent.
    static std::string Header(const HttpResponse& res, const std::string& name) {
        for (const auto& [n, v] : res.headers)
            if (n == name) return v;
        return "";
    }
    static std::string Gunzip(const std::string& data) {
        z_stream z{};
        // 15 is the largest window and the added 16 makes zlib accept only a gzip wrapper, so a
        // raw or zlib-wrapped deflate body fails here.
        inflateInit2(&z, 15 + 16);
        // The output must fit in these 64 KiB, as inflate is called once with Z_FINISH. The test's
        // file is 8 + 4000 = 4008 bytes; a body that did not fit would come back as "<broken>".
        std::string out(1 << 16, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&z, Z_FINISH);
        out.resize(z.total_out);
        inflateEnd(&z);
        return rc == Z_STREAM_END ? out : "<broken>";
    }

    fs::path root_;
    Router router_;
    std::unique_ptr<PlayFiles> play_;
};

TEST_F(PlayFilesTest, ServesOnlyTheBuildsOwnKindsOfFileFromItsFolder) {
    struct Case {
        const char* path;
        int status;
        const char* type;
    };
    const Case cases[] = {
        {"/play/", 200, "text/html; charset=utf-8"},
        {"/play/index.html", 200, "text/html; charset=utf-8"},
        {"/play/brickvolley.wasm", 200, "application/wasm"},
        {"/play/make.log", 404, nullptr},        // not a kind the page uses
        {"/play/obj/a.js", 404, nullptr},        // nothing below the folder
        {"/play/../CMakeLists.txt", 404, nullptr},
        {"/play/..", 404, nullptr},
        {"/play/link.js", 404, nullptr},         // a link could point anywhere
        {"/play/.hidden.js", 404, nullptr},
        {"/play/missing.js", 404, nullptr},
    };
    for (const Case& c : cases) {
        const HttpResponse res = Get(c.path);
        EXPECT_EQ(res.status, c.status) << c.path;
        if (c.type) {
            EXPECT_EQ(Header(res, "Content-Type"), c.type) << c.path;
        }
    }
    // Without the final slash a browser would resolve the page's relative addresses against /
    // instead of /play/.
    const HttpResponse redirect = Get("/play");
    EXPECT_EQ(redirect.status, 301);
    EXPECT_EQ(Header(redirect, "Location"), "/play/");
}

TEST_F(PlayFilesTest, GzipWhenAcceptedAndA304WhileTheCopyIsCurrent) {
    const HttpResponse plain = Get("/play/brickvolley.wasm");
    ASSERT_EQ(plain.status, 200);
    EXPECT_EQ(Header(plain, "Content-Encoding"), "");
    EXPECT_EQ(Header(plain, "Cache-Control"), "no-cache");
    // Expected on the uncompressed answer too, so that a shared cache keeps the two encodings
    // apart.
    EXPECT_EQ(Header(plain, "Vary"), "Accept-Encoding");

    const HttpResponse packed = Get("/play/brickvolley.wasm", {{"accept-encoding", "br, gzip, deflate"}});
    ASSERT_EQ(packed.status, 200);
    EXPECT_EQ(Header(packed, "Content-Encoding"), "gzip");
    EXPECT_LT(packed.body.size(), plain.body.size());
    EXPECT_EQ(Gunzip(packed.body), plain.body);
    // A weight of 0 means the client refuses gzip, so finding the word in the header is not
    // enough.
    EXPECT_EQ(Header(Get("/play/brickvolley.wasm", {{"accept-encoding", "gzip;q=0"}}), "Content-Encoding"), "");

    const std::string etag = Header(plain, "ETag");
    ASSERT_FALSE(etag.empty());
    const HttpResponse same = Get("/play/brickvolley.wasm", {{"if-none-match", etag}});
    EXPECT_EQ(same.status, 304);
    EXPECT_TRUE(same.body.empty());

    // A new build: the file changes, so does its validator and what is sent.
    Write("brickvolley.wasm", std::string("\0asm\1\0\0\0", 8) + "rebuilt");
    // The rewrite can fall within the same clock tick as the first write. Five seconds past
    // index.html, which SetUp wrote just before, gives the file a clearly different time.
    fs::last_write_time(root_ / "brickvolley.wasm", fs::last_write_time(root_ / "index.html") + std::chrono::seconds(5));
    const HttpResponse fresh = Get("/play/brickvolley.wasm", {{"if-none-match", etag}});
    EXPECT_EQ(fresh.status, 200);
    EXPECT_NE(Header(fresh, "ETag"), etag);
    EXPECT_EQ(fresh.body.substr(8), "rebuilt");
}

}  // namespace
}  // namespace bv::service
