// The Debian package's configuration as CPack reads it from the build. The
// package itself is made on request (scripts/package, which checks its file
// list and Depends line with scripts/check-package): packing it here would
// run a build of the tree under test from inside its tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "convert_program.h"

#include <map>
#include <regex>
#include <string>

using ::testing::HasSubstr;

namespace {

// The set(NAME "VALUE") lines of a CMake file such as CPackConfig.cmake.
std::map<std::string, std::string> settings_in(const std::string &path)
{
    static const std::regex setting(R"re(^set\((\w+) "([^"]*)"\))re", std::regex::multiline);
    const std::string text = file_text(path);
    std::map<std::string, std::string> settings;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), setting); match != std::sregex_iterator();
         ++match)
        settings[(*match)[1]] = (*match)[2];
    return settings;
}

// A NAME:TYPE=VALUE entry of the build's CMakeCache.txt.
std::string cache_value(const std::string &name)
{
    const std::regex entry("(^|\n)" + name + ":[A-Z]+=([^\n]*)");
    std::smatch match;
    const std::string cache = file_text(std::string(QUORVANE_BUILD_DIR) + "/CMakeCache.txt");
    return std::regex_search(cache, match, entry) ? match[2].str() : "";
}

}  // namespace

TEST(DebianPackage, PacksEverythingTheInstallRulesInstallUnderUsr)
{
    const std::map<std::string, std::string> cpack =
        settings_in(std::string(QUORVANE_BUILD_DIR) + "/CPackConfig.cmake");
    const struct Case {
        const char *name;
        std::string value;
    } cases[] = {
        {"CPACK_GENERATOR", "DEB"},
        {"CPACK_PACKAGE_NAME", "quorvane"},
        // Every component of the whole project, so that what a new install
        // rule installs joins the package by itself.
        {"CPACK_INSTALL_CMAKE_PROJECTS", std::string(QUORVANE_BUILD_DIR) + ";Quorvane;ALL;/"},
        {"CPACK_PACKAGING_INSTALL_PREFIX", "/usr"},
        {"CPACK_STRIP_FILES", "ON"},
        {"CPACK_DEBIAN_PACKAGE_SHLIBDEPS", "ON"},
        {"CPACK_DEBIAN_PACKAGE_SECTION", "video"},
        {"CPACK_DEBIAN_PACKAGE_PRIORITY", "optional"},
        {"CPACK_PACKAGE_HOMEPAGE_URL", cache_value("QUORVANE_HOME_PAGE")},
        {"CPACK_DEBIAN_PACKAGE_MAINTAINER", cache_value("QUORVANE_PACKAGE_MAINTAINER")},
    };
    for (const Case &c : cases) {
        const auto setting = cpack.find(c.name);
        ASSERT_NE(setting, cpack.end()) << c.name << " is not set";
        EXPECT_EQ(setting->second, c.value) << c.name;
    }
    EXPECT_THAT(cpack.at("CPACK_DEBIAN_PACKAGE_MAINTAINER"), ::testing::MatchesRegex(".+ <.+@.+>"));
    for (const char *component_setting : {"CPACK_DEB_COMPONENT_INSTALL", "CPACK_COMPONENTS_ALL"})
        EXPECT_FALSE(cpack.contains(component_setting)) << component_setting << " would leave files out";
}

// The copyright file the installation and the package carry.
TEST(DebianPackage, CopyrightFileNamesWhoHoldsTheRights)
{
    const std::string copyright = file_text(std::string(QUORVANE_BUILD_DIR) + "/data/copyright");
    for (const char *setting : {"QUORVANE_RIGHTS_NOTICE", "QUORVANE_LEGAL_NOTICE", "QUORVANE_HOME_PAGE"}) {
        ASSERT_NE(cache_value(setting), "") << setting;
        EXPECT_THAT(copyright, HasSubstr(cache_value(setting))) << setting;
    }
}
