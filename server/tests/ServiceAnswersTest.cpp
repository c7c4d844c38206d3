// The service's answers and refusals, asked over loopback of the real process.
#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include "tests/ServiceFixture.h"

namespace bv::test {
namespace {

using Json = nlohmann::json;
// The id the default configuration answers for; the update check gives 404 for another well-formed
// package.
constexpr const char* kPackage = "com.brickvolley.game";
constexpr const char* kPromoPath = "/product/index.php/Global_advertise/get_android_ad";

// Never throws on a bad answer: a failed request gives a null value and a body that is not JSON
// gives a discarded one. Neither is an object, so the callers' is_object() checks catch both.
Json ParseBody(const httplib::Result& r) {
    return r ? Json::parse(r->body, nullptr, false) : Json();
}

using ServiceAnswersTest = ServiceFixture;

TEST_F(ServiceAnswersTest, UpdateCheckAnswersWithTheConfiguredVersionOverTls) {
    auto r = Https().Get(std::string("/index.php/info?id=") + kPackage + "&dev=0123abcd&ver=010");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
    const Json doc = ParseBody(r);
    ASSERT_TRUE(doc.is_object());
    ASSERT_TRUE(doc["d"].is_object());
    const Json& d = doc["d"];
    // Versions are compared as text here, so the dots and the digits must match exactly.
    EXPECT_EQ(d["upd_ver"], "1.0.6");
    ASSERT_TRUE(d["upd_logs"].is_array());
    EXPECT_FALSE(d["upd_logs"].empty());
    EXPECT_TRUE(d["upd_url"].is_string());
    // Every other field of the record is text, as the game maps it.
    for (const auto& [key, value] : d.items())
        if (key != "upd_logs") {
            EXPECT_TRUE(value.is_string()) << key;
        }
}

TEST_F(ServiceAnswersTest, UpdateVersionAndNotesComeFromTheServiceConfig) {
    ASSERT_TRUE(service.Stop());
    // service.json seeds the first settings version of a new store; after that
    // the console's versions serve. So this store starts anew.
    for (const char* file : {"service.sqlite", "service.sqlite-wal", "service.sqlite-shm"}) std::filesystem::remove(dir / file);
    // Only the package and the update part are given, which lets the end of the test check that
    // parts left out keep their defaults. The markup in the second note must come back unchanged,
    // since JSON text needs no HTML escaping.
    Json config = Json::parse(R"({"packageId": "com.example.other",
        "update": {"version": "2.0.1", "notes": ["One", "Two <b>"], "url": "https://example.invalid/get"}})");
    std::ofstream(dir / "service.json") << config.dump();
    ASSERT_TRUE(service.Start(dir.path()));

    const Json d = ParseBody(Https().Get("/index.php/info?id=com.example.other&dev=x&ver=1"))["d"];
    EXPECT_EQ(d["upd_ver"], "2.0.1");
    // The config names no code, so the service works it out from the version: 2.0.1 gives "201",
    // as text.
    EXPECT_EQ(d["upd_code"], "201");
    EXPECT_EQ(d["upd_logs"], Json::array({"One", "Two <b>"}));
    EXPECT_EQ(d["upd_url"], "https://example.invalid/get");
    // The promotion part of the file was absent: its defaults still serve.
    EXPECT_TRUE(ParseBody(Http().Post(kPromoPath, "appId=x", "application/x-www-form-urlencoded"))
                    .contains("smart_more_app"));
}

TEST_F(ServiceAnswersTest, RefusesRequestsItCannotAnswer) {
    struct Case {
        const char* name;
        std::string path;
        std::string form;  // empty: a GET
        int status;
    };
    // Missing or malformed input is 400, while a well-formed request for something the service
    // does not have is 404. Some rows hide their point in the encoding: AB%2F..%2F decodes to
    // AB/../, %5B%5D to [] and %7B%7D to {}, so the last row sends valid JSON of the wrong type.
    const std::vector<Case> cases = {
        {"update check without a package", "/index.php/info?dev=x&ver=1", "", 400},
        {"update check for another package", "/index.php/info?id=com.other.app&dev=x&ver=1", "", 404},
        {"update check with an overlong package", "/index.php/info?id=" + std::string(200, 'a'), "", 400},
        {"feedback page without a package", "/index.php/fb?dev=x&star=-1", "", 400},
        {"feedback message left empty", "/index.php/fb", "id=p&dev=x&ver=1&star=-1&message=", 400},
        {"feedback message too long", "/index.php/fb", "id=p&message=" + std::string(4001, 'm'), 400},
        // PostgreSQL keeps only UTF-8 text: junk bytes are refused before the store.
        {"feedback message that is not UTF-8", "/index.php/fb", "id=p&dev=x&ver=1&star=-1&message=ok%BA", 400},
        {"feedback page with a device id that is not UTF-8", "/index.php/fb?id=p&dev=%FF&ver=1&star=-1", "", 400},
        {"promotion without an appId", kPromoPath, "other=1", 400},
        {"unknown picture", "/pictures/nothing.png", "", 404},
        {"picture name outside the set", "/pictures/..%2Fservice.png", "", 404},
        {"unknown address", "/index.php/other", "", 404},
        {"analytics without a stream", "/analytics/batch", "events=%5B%5D", 400},
        {"analytics with a bad stream", "/analytics/batch", "stream=AB%2F..%2F&events=%5B%5D", 400},
        {"analytics events not an array", "/analytics/batch", "stream=0123456789abcdef&events=%7B%7D", 400},
    };
    auto client = Http();
    for (const auto& c : cases) {
        auto r = c.form.empty() ? client.Get(c.path) : client.Post(c.path, c.form, "application/x-www-form-urlencoded");
        // Stops the test when no answer came at all, because the next line dereferences the
        // result.
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->status, c.status) << c.name;
    }
    // Still serving after all of that.
    EXPECT_EQ(client.Get("/remote-settings")->status, 200);
}

TEST_F(ServiceAnswersTest, RemoteSettingsCarryTheRemoteKeysWithTheirTypes) {
    const Json doc = ParseBody(Https().Get("/remote-settings"));
    ASSERT_TRUE(doc.is_object());
    for (const char* key : {"display_home_ads", "display_banner_ads", "display_interstitial_ads", "display_video_ads"})
        EXPECT_TRUE(doc[key].is_boolean()) << key;
    // Stricter than the check on the delay below: a ratio sent as 50.0 is a floating-point value
    // in JSON and would fail here.
    for (const char* key : {"inters_ads_before_ratio", "inters_ads_after_ratio", "admob_ratio", "richadx_ratio"})
        EXPECT_TRUE(doc[key].is_number_integer()) << key;
    EXPECT_TRUE(doc["delay_interstital_time"].is_number());
}

TEST_F(ServiceAnswersTest, PromotionAnswerPointsAtPicturesTheServiceServes) {
    auto client = Http();
    const Json doc = ParseBody(client.Post(kPromoPath, std::string("appId=") + kPackage,
                                           "application/x-www-form-urlencoded"));
    ASSERT_TRUE(doc.is_object());
    // This count is text while the star further down is a number. The JSON comparison keeps the
    // types apart, so "10" and 10 are not equal.
    EXPECT_EQ(doc["number_level_passed_to_rate"]["rate_condition"], "10");
    const Json& smart = doc["smart_more_app"];
    ASSERT_TRUE(smart["small_ad"].is_array());
    EXPECT_EQ(smart["small_ad"].size(), 3u);
    ASSERT_TRUE(doc["more_app"].is_array());
    ASSERT_FALSE(doc["more_app"].empty());
    EXPECT_EQ(doc["more_app"][0]["star"], 4);

    // Gathers every picture address to be fetched below: the big one, the first more_app entry's
    // and the small ones. An entry that is not text throws on conversion, which fails the test.
    std::vector<std::string> pictures = {smart["big_ad"]["image"], doc["more_app"][0]["thumbnailUrl"]};
    for (const auto& entry : smart["small_ad"]) pictures.push_back(entry["image"]);
    for (const auto& url : pictures) {
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix check that does not scan the rest of the address.
        ASSERT_EQ(url.rfind(service.httpBase() + "/pictures/", 0), 0u) << url;
        auto r = client.Get(url.substr(service.httpBase().size()));
        ASSERT_TRUE(r) << url;
        EXPECT_EQ(r->status, 200) << url;
        EXPECT_EQ(r->get_header_value("Content-Type"), "image/png");
        // A real picture: an independent decoder reads it.
        SDL_RWops* rw = SDL_RWFromConstMem(r->body.data(), static_cast<int>(r->body.size()));
        // The decoder reads straight from the response body, which must stay alive until it
        // returns. It does not close the stream, so that is done next; the surface has its own
        // pixels and outlives both.
        SDL_Surface* surface = IMG_LoadPNG_RW(rw);
        SDL_RWclose(rw);
        ASSERT_NE(surface, nullptr) << url << ": " << IMG_GetError();
        EXPECT_GE(surface->w, 64);
        EXPECT_GE(surface->h, 64);
        SDL_FreeSurface(surface);
    }
    // Asked over TLS, the pictures are addressed over TLS too.
    const Json secure = ParseBody(Https().Post(kPromoPath, "appId=x", "application/x-www-form-urlencoded"));
    EXPECT_EQ(secure["smart_more_app"]["big_ad"]["image"].get<std::string>().rfind(service.httpsBase(), 0), 0u);
}

TEST_F(ServiceAnswersTest, FeedbackVisitAndMessageAreStoredAndListedEscaped) {
    auto https = Https();
    // Opening the page is itself recorded: it gives the visit row looked for in the admin list
    // below, and the POST gives the message row.
    auto page = https.Get(std::string("/index.php/fb?id=") + kPackage + "&dev=dev42&ver=010&star=-1");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<form method=\"post\" action=\"/index.php/fb\">"), std::string::npos);
    EXPECT_NE(page->body.find("name=\"star\" value=\"-1\""), std::string::npos);

    // What a player types comes back as text, never as markup.
    const std::string message = "Love it <script>alert(\"x\")</script> & more";
    // Passed as Params so the client does the form encoding; the quotes, brackets and ampersand in
    // the message then arrive as typed instead of splitting the form.
    httplib::Params form = {{"id", kPackage}, {"dev", "dev42"}, {"ver", "010"}, {"star", "-1"}, {"message", message}};
    auto sent = https.Post("/index.php/fb", form);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200);
    EXPECT_NE(sent->body.find("Thank you"), std::string::npos);
    // A hostile value in the query is escaped in the form it is echoed into.
    auto hostile = https.Get("/index.php/fb?id=%22%3E%3Cscript%3Ex%3C%2Fscript%3E&dev=d&star=2");
    ASSERT_TRUE(hostile);
    // The id decodes to a quote and a closing bracket followed by a script element. Echoed raw, it
    // would end the value attribute and start real markup.
    EXPECT_EQ(hostile->body.find("<script>x"), std::string::npos);
    EXPECT_NE(hostile->body.find("&quot;&gt;&lt;script&gt;x"), std::string::npos);

    auto admin = Http().Get("/admin");
    ASSERT_TRUE(admin);
    ASSERT_EQ(admin->status, 200);
    const std::string& html = admin->body;
    // Covers the whole page, so the admin page cannot carry a bare script tag of its own without
    // failing this test.
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("Love it &lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; more"), std::string::npos);
    // The cells are kind, package, device, version and star, in that order and with nothing
    // between them. The version stays text: as a number, 010 would lose its leading zero.
    EXPECT_NE(html.find("<td>visit</td><td>com.brickvolley.game</td><td>dev42</td><td>010</td><td>-1</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<td>message</td><td>com.brickvolley.game</td><td>dev42</td><td>010</td><td>-1</td>"),
              std::string::npos);
}

TEST_F(ServiceAnswersTest, FeedbackStarOutsideTheScaleIsStoredWithout) {
    auto r = Http().Get("/index.php/fb?id=p&dev=d&ver=1&star=99");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // A star of 99 neither refuses the visit nor is clamped to the nearest value: the form and the
    // stored row both show it blank. The -1 used in the test above is kept as it is.
    EXPECT_NE(r->body.find("name=\"star\" value=\"\""), std::string::npos);
    EXPECT_NE(Http().Get("/admin")->body.find("<td>visit</td><td>p</td><td>d</td><td>1</td><td></td>"),
              std::string::npos);
}

TEST_F(ServiceAnswersTest, HttpsIsRefusedByClientsThatDoNotTrustTheServiceAuthority) {
    // The system's authorities do not know ours.
    httplib::Client plain(service.httpsBase());
    // No authority file is set on this client, so verification falls back on the system's own
    // list.
    plain.enable_server_certificate_verification(true);
    plain.set_connection_timeout(5);
    auto refused = plain.Get("/remote-settings");
    EXPECT_FALSE(refused);
    // Names the reason, so that a refused connection or a timeout cannot pass for a rejected
    // certificate.
    EXPECT_EQ(refused.error(), httplib::Error::SSLServerVerification);

    // Nor does another service's authority vouch for this one.
    TempDataDir otherDir;
    // Started on its own data folder, so it makes its own authority. Declared after that folder,
    // it is destroyed first, before the folder it works in.
    ServiceProcess other;
    ASSERT_TRUE(other.Start(otherDir.path()));
    httplib::Client wrongCa(service.httpsBase());
    wrongCa.set_ca_cert_path(other.caFile().c_str());
    wrongCa.enable_server_certificate_verification(true);
    EXPECT_FALSE(wrongCa.Get("/remote-settings"));

    // The counterpart to the refusals: with the right authority the same address answers, so trust
    // is what made the difference.
    EXPECT_TRUE(Https().Get("/remote-settings"));
}

TEST_F(ServiceAnswersTest, CertificatesAreKeptPrivateAndReusedOnRestart) {
    const auto tls = dir / "tls";
    for (const char* key : {"ca.key", "server.key"}) {
        const auto perms = std::filesystem::status(tls / key).permissions();
        // An exact comparison: a single extra bit for the group or others fails, and so does a
        // missing owner bit.
        EXPECT_EQ(perms, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write) << key;
    }
    // A file that cannot be opened reads as an empty string, and two empty strings would compare
    // equal. The search for the certificate header below rules that out for the authority.
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string ca = read(tls / "ca.pem");
    const std::string server = read(tls / "server.pem");
    ASSERT_NE(ca.find("BEGIN CERTIFICATE"), std::string::npos);

    ASSERT_TRUE(service.Stop());
    ASSERT_TRUE(service.Start(dir.path()));
    EXPECT_EQ(read(tls / "ca.pem"), ca);
    EXPECT_EQ(read(tls / "server.pem"), server);

    // An authority key that others could read is replaced, and the new pair still verifies.
    std::filesystem::permissions(tls / "ca.key", std::filesystem::perms::others_read, std::filesystem::perm_options::add);
    // The permissions were changed while the service was running; the restart is what makes it
    // look at the key again.
    ASSERT_TRUE(service.Stop());
    ASSERT_TRUE(service.Start(dir.path()));
    EXPECT_NE(read(tls / "ca.pem"), ca);
    // Https() builds a new client on each call from the authority file's path, so this one trusts
    // the replaced authority and not the one read at the start of the test.
    EXPECT_TRUE(Https().Get("/remote-settings"));
}

TEST_F(ServiceAnswersTest, ABrokenConfigFileServesTheDefaultsAndIsLeftAlone) {
    ASSERT_TRUE(service.Stop());
    std::ofstream(dir / "service.json") << "{ not json";
    // A config file that does not parse is no start-up error, unlike the bad arguments tested
    // below.
    ASSERT_TRUE(service.Start(dir.path()));
    EXPECT_EQ(ParseBody(Https().Get(std::string("/index.php/info?id=") + kPackage))["d"]["upd_ver"], "1.0.6");
    std::ifstream in(dir / "service.json");
    // The operator's text must survive byte for byte, so that a typing mistake can still be
    // corrected by hand instead of being overwritten with defaults.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{ not json");
}

TEST(ServiceCommandLine, UsageErrorsExitWithTwo) {
    TempDataDir dir;
    // In order: no arguments, no data folder, an address without a port, a port above 65535, an
    // option without its value, and an unknown option after otherwise valid ones.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--listen", "127.0.0.1:0"},
        {"--listen", "127.0.0.1", "--data-dir", dir.path()},
        {"--listen", "127.0.0.1:70000", "--data-dir", dir.path()},
        {"--data-dir"},
        {"--data-dir", dir.path(), "--bogus"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        EXPECT_EQ(ServiceProcess::RunToExit(args), 2) << line;
    }
}

TEST(ServiceCommandLine, APortInUseIsRefusedNotShared) {
    TempDataDir first, second;
    ServiceProcess running;
    ASSERT_TRUE(running.Start(first.path()));
    // The two services have separate folders, so the port is all they compete for. The arguments
    // are well formed, hence exit code 1 for a failed start and not 2 for wrong usage.
    EXPECT_EQ(ServiceProcess::RunToExit({"--listen", "127.0.0.1:" + std::to_string(running.port()), "--data-dir",
                                         second.path()}),
              1);
    // The first service must have outlived the attempt and still stop in the normal way.
    EXPECT_TRUE(running.Stop());
}

}  // namespace
}  // namespace bv::test
