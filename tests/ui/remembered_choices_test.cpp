// The window's choices kept between starts: taken back by a new window as
// they were left, and a damaged or foreign file starting the window with
// its defaults.
#include "ui/remembered_choices.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>

#include <filesystem>
#include <fstream>
#include <memory>

#include "desktop_recorder.h"
#include "platform/dialog_units.h"
#include "platform/file_dialogs.h"
#include "qt_test_application.h"
#include "temporary_folder.h"
#include "ui/main_window.h"

namespace {

// The fixture brings up the application and a temporary folder. path() names the choices file
// under that folder, and every save and load here goes to that file.
class RememberedChoicesTest : public testing::Test, protected WithApplication {
protected:
    QString path() const { return QString::fromStdString(folder.file("config/Quorvane/quorvane.conf")); }

    void write_file(const std::string &contents) const
    {
        // The folder is made first, because std::ofstream fails on a folder that does not exist.
        std::filesystem::create_directories(folder.file("config/Quorvane"));
        // Binary mode writes each byte as given, including the NUL and high bytes of the garbage
        // case.
        std::ofstream(path().toStdString(), std::ios::binary) << contents;
    }

    TemporaryFolder folder;
};

TEST_F(RememberedChoicesTest, LiveInTheDesktopsConfigurationFolderOutOfReachOfTests)
{
    // In Qt's test mode the writable config location is moved under a test folder. Because
    // remembered_choices_path lies under it, tests never touch the user's own choices.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_TRUE(QStandardPaths::isTestModeEnabled());
    EXPECT_EQ(remembered_choices_path(), config + "/Quorvane/quorvane.conf");
}

TEST_F(RememberedChoicesTest, SurviveARestartOfTheWindow)
{
    const std::string out = folder.file("out");
    const std::string album = folder.file("music/Album");
    std::filesystem::create_directories(out);
    std::filesystem::create_directories(album);
    std::filesystem::create_directories(folder.file("films"));
    {
        const DesktopRecorder desktop;  // the notice after Add Folder
        MainWindow window;
        window.show();
        // Counting starts here, so the signals emitted while the window was built are not counted.
        QSignalSpy changes(&window, &MainWindow::choices_changed);
        find_control_as<QComboBox>(&window, MainWindow::category_list)->setCurrentIndex(1);
        find_control_as<QComboBox>(&window, MainWindow::format_list)->setCurrentIndex(3);
        // The folder browser is replaced so that Browse and Add Folder return the chosen folders
        // without opening a dialog. It is cleared once they have been used.
        set_folder_browser([&](QWidget *, const QString &) { return QString::fromStdString(out); });
        find_control_as<QPushButton>(&window, MainWindow::browse_button)->click();
        set_folder_browser([&](QWidget *, const QString &) { return QString::fromStdString(album); });
        find_control_as<QPushButton>(&window, MainWindow::add_folder_button)->click();
        set_folder_browser({});
        // Add File "chooses" a file that does not exist. Only the folder it sits in is expected to
        // be remembered.
        set_file_chooser([&](QWidget *, const QString &) { return QStringList{QString::fromStdString(folder.file("films/none.mp4"))}; });
        find_control_as<QPushButton>(&window, MainWindow::add_file_button)->click();
        set_file_chooser({});
        window.set_options({.conversions_at_once = 1, .keep_date = false});
        window.set_taken_name(TakenName::skip);
        window.setGeometry(40, 50, 700, 560);
        // Each change made above, from the lists to the geometry, emits choices_changed as it is
        // made, so at least six are counted before anything is saved.
        EXPECT_GE(changes.count(), 6) << "each change is kept as it is made";
        // Saving waits until the window has stopped probing the added sources.
        ASSERT_TRUE(process_events_until([&] { return !window.probing_sources(); }));
        ASSERT_TRUE(save_remembered_choices(window.remembered_choices(), path()));
        // The second save, made after clicking the beside-source box, replaces the first, so the
        // load must show beside_source as true.
        find_control_as<QAbstractButton>(&window, MainWindow::beside_source_box)->click();
        ASSERT_TRUE(save_remembered_choices(window.remembered_choices(), path()));
    }

    const LoadedChoices loaded = load_remembered_choices(path());
    // An empty problem means the file loaded as it was written.
    EXPECT_EQ(loaded.problem, "");
    MainWindow restarted;
    restarted.restore_choices(loaded.choices);
    restarted.show();
    EXPECT_EQ(find_control_as<QComboBox>(&restarted, MainWindow::category_list)->currentText(), "Audio");
    EXPECT_EQ(find_control_as<QComboBox>(&restarted, MainWindow::format_list)->currentIndex(), 3);
    EXPECT_EQ(find_control_as<QLineEdit>(&restarted, MainWindow::output_folder_field)->text(),
              QString::fromStdString(out));
    EXPECT_TRUE(restarted.output_choices().beside_source);
    EXPECT_EQ(restarted.output_choices().taken_name, TakenName::skip);
    EXPECT_EQ(restarted.options().conversions_at_once, 1);
    EXPECT_FALSE(restarted.options().keep_date);
    // Add Folder remembers the folder above the chosen one (music for music/Album). Add File
    // remembers the folder that holds the chosen file (films for films/none.mp4).
    EXPECT_EQ(loaded.choices.add_folder_folder, QString::fromStdString(folder.file("music")));
    EXPECT_EQ(loaded.choices.add_file_folder, QString::fromStdString(folder.file("films")));
    EXPECT_EQ(restarted.geometry(), QRect(40, 50, 700, 560));
    // The geometry is copied over from the loaded choices, which leaves it out of the comparison.
    // Every other field must come back exactly as it was loaded.
    RememberedChoices again = restarted.remembered_choices();
    again.window_geometry = loaded.choices.window_geometry;
    EXPECT_TRUE(again == loaded.choices) << "the restarted window gives back what it took";
}

TEST_F(RememberedChoicesTest, ADamagedUnreadableOrForeignFileStartsWithTheDefaults)
{
    const struct {
        const char *name;
        std::string contents;
        const char *problem;
    } cases[] = {
        {"binary garbage", std::string("\x00\xff\xfe[[\x01=\n\x80", 10), "is damaged or not Quorvane's"},
        {"another program's", "[General]\ntheme=dark\n", "is damaged or not Quorvane's"},
        {"empty", "", "is damaged or not Quorvane's"},
        {"cut short", "[Output]\ncategory=Audio\n", "is damaged or not Quorvane's"},
    };
    MainWindow fresh;
    // A window that has never been restored gives the defaults to compare against. Geometry is
    // left out by copying it over.
    const RememberedChoices defaults = fresh.remembered_choices();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(c.contents);
        const LoadedChoices loaded = load_remembered_choices(path());
        EXPECT_EQ(loaded.problem, c.problem);
        // Nothing from a bad file is kept, not even a category it did hold, as in the cut-short
        // case.
        EXPECT_TRUE(loaded.choices == RememberedChoices{});
        MainWindow window;
        window.restore_choices(loaded.choices);
        RememberedChoices started = window.remembered_choices();
        started.window_geometry = defaults.window_geometry;
        EXPECT_TRUE(started == defaults);
        // The next save replaces the file with a good one.
        ASSERT_TRUE(save_remembered_choices(started, path()));
        EXPECT_EQ(load_remembered_choices(path()).problem, "");
    }

    // A folder put in place of the file makes the path exist but fail to read, which gives "cannot
    // be read" rather than the damaged text.
    std::filesystem::remove(path().toStdString());
    std::filesystem::create_directories(path().toStdString());
    EXPECT_EQ(load_remembered_choices(path()).problem, "cannot be read");
    std::filesystem::remove(path().toStdString());
    // Once the folder is removed, no file is left, and a missing file gives no problem.
    EXPECT_EQ(load_remembered_choices(path()).problem, "") << "no file yet is no problem";
}

TEST_F(RememberedChoicesTest, AFolderThatIsGoneFallsBackToTheDefault)
{
    RememberedChoices choices;
    choices.category = QStringLiteral("Device");
    choices.format = QStringLiteral("No Such Format");
    // The output folder exists when the choices are saved and is removed before loading, so the
    // load must drop it. The Add File folder never existed at all.
    choices.output_folder = QString::fromStdString(folder.file("gone"));
    choices.add_file_folder = QString::fromStdString(folder.file("gone too"));
    std::filesystem::create_directories(folder.file("gone"));
    ASSERT_TRUE(save_remembered_choices(choices, path()));
    std::filesystem::remove(folder.file("gone"));

    const LoadedChoices loaded = load_remembered_choices(path());
    EXPECT_EQ(loaded.choices.output_folder, "");
    EXPECT_EQ(loaded.choices.add_file_folder, "");
    MainWindow fresh;
    MainWindow window;
    window.restore_choices(loaded.choices);
    // An emptied output folder makes the window use the same output folder as a fresh window.
    EXPECT_EQ(window.remembered_choices().output_folder, fresh.remembered_choices().output_folder);
    // The category is kept even though the format saved with it is unknown.
    EXPECT_EQ(window.remembered_choices().category, "Device");
    EXPECT_EQ(find_control_as<QComboBox>(&window, MainWindow::format_list)->currentIndex(), 0)
        << "an unknown format leaves the category's first";
}

}  // namespace
