/*
 * Checks how the game hands addresses to the system, asks whether the network is reachable, and
 * reports its package id, version and platform. One fixture swaps the open handler for a recorder,
 * to see which addresses are let through; the other keeps the real launcher and puts a script
 * named xdg-open in front of it, to see what arrives there. Handler, probe, PATH and the Settings
 * instance are shared by the whole process, so each test that changes one has to put it back or
 * clear it.
 */
#include "platform/services/Device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/engine/Log.h"
#include "support/TempDataDir.h"
#include "platform/services/Settings.h"

namespace bv {
namespace {

using namespace std::chrono_literals;

// Records addresses instead of launching anything; restores the launcher after.
class DeviceOpen : public ::testing::Test {
protected:
    void SetUp() override {
        // SetOpenHandler hands back the handler it replaces. The new one captures this fixture, so
        // it must be gone before the fixture is destroyed; TearDown sees to that.
        previous_ = Device::SetOpenHandler([this](std::string_view address) {
            opened.emplace_back(address);
            return true;
        });
    }
    void TearDown() override { Device::SetOpenHandler(std::move(previous_)); }

    std::vector<std::string> opened;

private:
    Device::OpenHandler previous_;
};

TEST_F(DeviceOpen, WebAndStoreAddressesAreOpened) {
    const std::vector<std::string> allowed = {
        "https://api.brickvolley.example/index.php/fb?id=com.brickvolley.game&dev=abc&ver=010&star=-1",
        "http://promo.brickvolley.example/x",
        "HTTPS://EXAMPLE.COM/",
        "market://details?id=com.brickvolley.game",
        "itms-apps://itunes.apple.com/app/com.brickvolley.game",
    };
    for (const auto& address : allowed) EXPECT_TRUE(Device::OpenURL(address)) << address;
    EXPECT_EQ(opened, allowed);
}

TEST_F(DeviceOpen, EverythingElseIsRefusedWithALogLine) {
    const std::string_view refused[] = {
        "",
        "javascript:alert(1)",
        "file:///etc/passwd",
        "ftp://example.com/",
        "intent://scan/#Intent;scheme=zxing;end",
        "mailto:someone@example.com",
        "data:text/html,<script>alert(1)</script>",
        "https://",
        "market:/details?id=x",
        " https://example.com/",
        "https://example.com/a b",
        "https://example.com/\nrm -rf ~",
        "https://example.com/\t",
        "; xdg-open https://example.com",
        "$(reboot)https://example.com",
        "`id`://x",
        "http:evil.example.com",
    };
    // A new capture for each address, so the count of 1 belongs to that address alone. The
    // recorder would return true, so a false here comes from the check made before the handler.
    for (std::string_view address : refused) {
        LogCapture log;
        EXPECT_FALSE(Device::OpenURL(address)) << address;
        EXPECT_EQ(log.CountContaining("DEVICE: refused to open"), 1) << address;
    }
    // The part before the padding is 20 characters long, so the address is 20 over the limit.
    EXPECT_FALSE(Device::OpenURL("https://example.com/" + std::string(Device::kMaxAddressLength, 'a')));
    EXPECT_TRUE(opened.empty());
}

// Runs the real launcher against a stand-in xdg-open found first on PATH.
class DeviceLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        bin_ = dir / "bin";
        std::filesystem::create_directory(bin_);
        // The fixture's folder goes first because the PATH search takes the first match; the old
        // entries stay behind it so that the script can still find mv.
        setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

    void InstallFakeXdgOpen() {
        const auto script = bin_ / "xdg-open";
        // The script writes its argument count and first argument to args.tmp, then renames that
        // to args. WaitForArgs looks for args alone, so it cannot read a half-written file. The
        // stream is a temporary that closes at the end of this statement, before the mode is
        // changed and the script is run.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << (dir / "args.tmp").string()
                              << "\"\nmv \"" << (dir / "args.tmp").string() << "\" \"" << (dir / "args").string()
                              << "\"\n";
        chmod(script.c_str(), 0755);
    }

    // The launched script runs in its own process, so its result is polled for, up to 10 seconds.
    // On a timeout the file is absent and the list comes back empty, which the caller's size check
    // turns into a failure.
    std::vector<std::string> WaitForArgs() {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!std::filesystem::exists(dir / "args") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        std::ifstream in(dir / "args");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    test::TempDataDir dir;
    std::filesystem::path bin_;
    std::string oldPath_;
};

TEST_F(DeviceLaunch, AddressReachesXdgOpenAsOneArgumentWithoutAShell) {
    InstallFakeXdgOpen();
    const auto marker = dir / "pwned";
    // Blanks are refused, so the shell words are joined with ${IFS}, as an attacker would.
    const std::string sneaky = "https://example.com/?a=1&b=$(touch${IFS}" + marker.string() + ");`touch${IFS}" +
                               marker.string() + "`|x'\"&c=<d>";
    ASSERT_TRUE(Device::OpenURL(sneaky));
    // Wait first: the marker check below means something only once the script has run.
    const auto args = WaitForArgs();
    ASSERT_EQ(args.size(), 2u);
    // A count of 1 shows that the address was not split at &, ; or |, and the second line that
    // nothing in it was expanded.
    EXPECT_EQ(args[0], "1");
    EXPECT_EQ(args[1], sneaky);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(DeviceLaunch, MissingLauncherIsLoggedNotFatal) {
    setenv("PATH", bin_.string().c_str(), 1);  // an empty folder: no xdg-open anywhere
    LogCapture log;
    EXPECT_FALSE(Device::OpenURL("https://example.com/"));
    EXPECT_TRUE(log.Contains("DEVICE: cannot start xdg-open for 'https://example.com/'"));
}

TEST(DeviceNetwork, ProbeCanBeReplacedAndRestored) {
    const bool real = Device::IsNetworkReachable();
    // Only this first replaced probe is kept, since it is the real one; the second call's return
    // value is the stub set here.
    auto previous = Device::SetReachabilityProbe([] { return false; });
    EXPECT_FALSE(Device::IsNetworkReachable());
    Device::SetReachabilityProbe([] { return true; });
    EXPECT_TRUE(Device::IsNetworkReachable());
    Device::SetReachabilityProbe(std::move(previous));
    EXPECT_EQ(Device::IsNetworkReachable(), real);
}

TEST(DeviceIdentity, PackageIdComesFromSettingsAndVersionIsDotted) {
    Settings& settings = Settings::Instance();
    ASSERT_TRUE(settings.LoadText(R"({"app":{"packageId":"com.example.volley"}})", "test"));
    EXPECT_EQ(Device::PackageId(), "com.example.volley");
    // Besides bringing back the default id, this empties the shared instance, so the test id does
    // not reach later tests.
    settings.Clear();
    EXPECT_EQ(Device::PackageId(), Device::kDefaultPackageId);

    // The update check strips the dots and reads a number: the text must be digits and dots.
    const std::string_view version = Device::VersionText();
    // Each dot must stand between digits: "1.2.0" passes, while ".5", "1." and "1..2" do not. The
    // loop below then rules out other characters, such as the v in "v1.0".
    bool dotted = !version.empty() && version.front() != '.' && version.back() != '.' &&
                  version.find("..") == std::string_view::npos;
    for (char c : version) dotted = dotted && ((c >= '0' && c <= '9') || c == '.');
    EXPECT_TRUE(dotted) << version;
    EXPECT_EQ(Device::Platform(), "Linux");
}

}  // namespace
}  // namespace bv
