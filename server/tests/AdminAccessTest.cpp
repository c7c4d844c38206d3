// The admin pages answer loopback peers only. A far peer cannot reach a test
// bound to 127.0.0.1, so the handlers are called with the peer a server would report.
#include <gtest/gtest.h>

#include "routes/ServiceRoutes.h"
#include "support/TempDataDir.h"

namespace bv::service {
namespace {

TEST(AdminAccess, LoopbackPeersOnly) {
    struct Case {
        const char* peer;
        bool loopback;
    };
    const Case cases[] = {
        {"127.0.0.1", true},       {"127.3.4.5", true},      {"::1", true},           {"::ffff:127.0.0.1", true},
        {"192.0.2.7", false},      {"10.0.0.1", false},      {"::ffff:10.0.0.1", false}, {"2001:db8::1", false},
        {"", false},               {"localhost", false},     {"128.0.0.1", false},    {"127.0.0.1 ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsLoopbackPeer(c.peer), c.loopback) << "'" << c.peer << "'";
}

TEST(AdminAccess, FarPeersAreRefusedBeforeAnythingIsRead) {
    test::TempDataDir dir;
    auto storage = OpenSqliteStorage(dir / "s.sqlite");
    ASSERT_TRUE(storage);
    FeedbackEntry secret;
    secret.kind = "message";
    secret.packageId = "p";
    secret.message = "a private note";
    ASSERT_TRUE(storage->AddFeedback(secret));
    ServiceContext context;
    // The context borrows the store through a plain pointer, so `storage` has to outlive the
    // handler calls.
    context.storage = storage.get();

    using Handler = void (*)(const ServiceContext&, const HttpRequest&, HttpResponse&);
    for (Handler handler : {Handler{&HandleAdminPage}, Handler{&HandleAdminAnalytics}}) {
        HttpRequest far;
        far.peer = "192.0.2.7";
        HttpResponse refused;
        handler(context, far, refused);
        EXPECT_EQ(refused.status, 403);
        // The word comes from the stored note, so a hit would mean the handler had put feedback
        // into its refusal.
        EXPECT_EQ(refused.body.find("private"), std::string::npos);

        HttpRequest near;
        near.peer = "127.0.0.1";
        HttpResponse answered;
        handler(context, near, answered);
        EXPECT_NE(answered.status, 403);
    }
    // Shows that the note does reach an admitted peer's page; without this, its absence from the
    // refusal would prove little.
    HttpRequest near;
    near.peer = "::1";
    HttpResponse page;
    HandleAdminPage(context, near, page);
    EXPECT_NE(page.body.find("a private note"), std::string::npos);
}

}  // namespace
}  // namespace bv::service
