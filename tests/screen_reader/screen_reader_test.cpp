// The desktop program as a screen reader reads it: the real program, started
// with two files on a display and a session bus of their own, and its window
// read over AT-SPI's D-Bus interfaces from this process, as Orca reads it.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <optional>
#include <algorithm>
#include <string>
#include <vector>

#include "temporary_folder.h"
#include "test_media.h"

namespace {

// Every node's name, role, children and relations are read through this interface.
const QString accessible_interface = QStringLiteral("org.a11y.atspi.Accessible");
constexpr uint labelled_by_relation = 2;  // ATSPI_RELATION_LABELLED_BY

// One object of the accessibility tree: the bus name of its program and its path.
struct Node {
    // The bus name that calls to this node are addressed to.
    QString service;
    QDBusObjectPath path;
};

// What a screen reader says of one node.
struct ReadNode {
    // The role name as the program reports it, such as "push button".
    std::string role;
    std::string name;
    std::string labelled_by;  // the name of its label, where it has one
};

// Reads accessible objects with blocking calls on one connection to the AT-SPI bus. Failed or
// empty replies become empty strings, empty lists or nullopt, so an unreachable node reads as
// nameless rather than aborting the test.
class AtSpiReader {
public:
    explicit AtSpiReader(QDBusConnection bus) : bus_(std::move(bus)) {}

    // A method's reply, or an error reply.
    QDBusMessage call(const Node &node, const QString &interface, const QString &method,
                      const QList<QVariant> &arguments = {}) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path.path(), interface, method);
        message.setArguments(arguments);
        // Blocks for up to 5 seconds. A timeout or a failure comes back as an error message, which
        // callers tell apart by its type.
        return bus_.call(message, QDBus::Block, 5000);
    }

    QVariant property(const Node &node, const QString &interface, const QString &name) const
    {
        // Properties go through the standard Properties.Get, whose reply wraps the value in a
        // variant that is unwrapped below. A failure gives an invalid QVariant, which reads as an
        // empty string or 0.
        const QDBusMessage reply =
            call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    // Decodes an array of (bus name, object path) structures, AT-SPI's object reference, in order.
    // It starts at the argument's current position, so label_of can use it in the middle of a
    // relation structure.
    static std::vector<Node> nodes_in(const QDBusArgument &argument)
    {
        std::vector<Node> nodes;
        argument.beginArray();
        while (!argument.atEnd()) {
            Node node;
            argument.beginStructure();
            argument >> node.service >> node.path;
            argument.endStructure();
            nodes.push_back(node);
        }
        argument.endArray();
        return nodes;
    }

    std::vector<Node> children(const Node &node) const
    {
        const QDBusMessage reply = call(node, accessible_interface, QStringLiteral("GetChildren"));
        // An error reply gives no children, so walk goes no deeper there.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return nodes_in(reply.arguments().first().value<QDBusArgument>());
    }

    std::string name(const Node &node) const
    {
        return property(node, accessible_interface, QStringLiteral("Name")).toString().toStdString();
    }

    std::string role(const Node &node) const
    {
        const QDBusMessage reply = call(node, accessible_interface, QStringLiteral("GetRoleName"));
        // The role name is the reply's first argument. An empty reply gives an empty role.
        return reply.arguments().isEmpty() ? std::string() : reply.arguments().first().toString().toStdString();
    }

    std::optional<Node> label_of(const Node &node) const
    {
        const QDBusMessage reply = call(node, accessible_interface, QStringLiteral("GetRelationSet"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        // The relation set is an array of (type, array of targets) structures. Each one is read as
        // its type, then its targets through nodes_in, then closed.
        const QDBusArgument relations = reply.arguments().first().value<QDBusArgument>();
        std::optional<Node> label;
        relations.beginArray();
        while (!relations.atEnd()) {
            uint type = 0;
            relations.beginStructure();
            relations >> type;
            const std::vector<Node> targets = nodes_in(relations);
            relations.endStructure();
            // Only labelled-by relations count, and when there are several, the last one's first
            // target is kept.
            if (type == labelled_by_relation && !targets.empty())
                label = targets.front();
        }
        relations.endArray();
        return label;
    }

    ReadNode read(const Node &node) const
    {
        const std::optional<Node> label = label_of(node);
        // Without a label, labelled_by is empty, and said() then falls back to the node's own
        // name.
        return {role(node), name(node), label ? name(*label) : std::string()};
    }

    // Every node under root, as a screen reader walks it, but not into the
    // items of combo boxes' lists.
    std::vector<std::pair<Node, ReadNode>> walk(const Node &root) const
    {
        // Breadth first. nodes grows while it is scanned by index, so children join the end and
        // are read in their turn. An index is used because emplace_back may reallocate and
        // invalidate iterators.
        std::vector<std::pair<Node, ReadNode>> nodes{{root, read(root)}};
        for (size_t at = 0; at < nodes.size(); ++at) {
            // The combo box itself stays in the result; only its children are skipped.
            if (nodes[at].second.role == "combo box")
                continue;
            for (const Node &child : children(nodes[at].first))
                nodes.emplace_back(child, read(child));
        }
        return nodes;
    }

private:
    QDBusConnection bus_;
};

// The address of the AT-SPI bus, started on the session bus if need be.
std::optional<QString> accessibility_bus_address()
{
    // Needs the process's session bus and the org.a11y.Bus service on it. Without either, the test
    // skips.
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return std::nullopt;
    const QDBusMessage reply = session.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress")));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().toString();
}

TEST(ScreenReader, ReadsTheMainWindowWithItsControlsFieldsAndFileTable)
{
    const std::optional<QString> address = accessibility_bus_address();
    if (!address)
        GTEST_SKIP() << "no AT-SPI bus: install at-spi2-core and run under a session bus";
    // One named connection reaches both the AT-SPI registry and the program's accessible objects.
    QDBusConnection bus = QDBusConnection::connectToBus(*address, QStringLiteral("quorvane-a11y"));
    ASSERT_TRUE(bus.isConnected()) << "the AT-SPI bus at " << address->toStdString();
    const AtSpiReader reader(bus);

    const std::string song = clip_mp3();
    const std::string film = clip_mp4_h264_aac();
    TemporaryFolder working;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // xcb puts the program on the X display from this test's environment.
    // QT_LINUX_ACCESSIBILITY_ALWAYS_ON makes Qt expose its tree even when no screen reader has
    // announced itself.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // Its remembered choices go to the test's folder, not the user's.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(working.file("config")));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(working.path()));
    // Two files are given, so the table is expected to have two rows below.
    program.start(QStringLiteral(QUORVANE_BIN_DIR "/quorvane"),
                  {QString::fromStdString(song), QString::fromStdString(film)});
    ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();

    // The program registers with the AT-SPI registry once its window is up.
    const Node registry{QStringLiteral("org.a11y.atspi.Registry"),
                        QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
    std::optional<Node> window;
    QElapsedTimer waited;
    waited.start();
    // Polls the registry every 100 ms for up to 20 seconds. The program is found by its
    // application name, and its window as a frame of that name, so other applications and other
    // top-level objects are passed over.
    while (!window && waited.elapsed() < 20000) {
        for (const Node &application : reader.children(registry)) {
            if (reader.name(application) != "Quorvane")
                continue;
            for (const Node &top : reader.children(application))
                if (reader.role(top) == "frame" && reader.name(top) == "Quorvane")
                    window = top;
        }
        if (!window)
            QThread::msleep(100);
    }
    ASSERT_TRUE(window) << "the program's window never appeared on the AT-SPI bus";

    const auto nodes = reader.walk(*window);
    // A control as a screen reader says it: by its label where it has one.
    const auto said = [](const ReadNode &node) {
        // Example: a field labelled "Save to:" is said as text "Save to". A control with neither a
        // label nor a name is said with empty quotes, "".
        std::string name = node.labelled_by.empty() ? node.name : node.labelled_by;
        if (!name.empty() && name.back() == ':')
            name.pop_back();
        return node.role + " \"" + name + "\"";
    };
    std::vector<std::string> heard;
    for (const auto &[node, read] : nodes)
        heard.push_back(said(read));
    const std::vector<std::string> expected = {
        "push button \"Minimise\"",
        "push button \"Close\"",
        "push button \"Help\"",
        "push button \"About Quorvane\"",
        "table \"Files to convert\"",
        "push button \"Add File\"",
        "push button \"Remove\"",
        "combo box \"Mode\"",
        "combo box \"Format\"",
        "push button \"Advanced\"",
        "text \"Save to\"",
        "push button \"Choose the output folder\"",
        "push button \"Convert\"",
        "push button \"Options\"",
        "column header \"File Name\"",
        "column header \"Duration\"",
        "column header \"Progress\"",
    };
    // Each expected line must be heard at least once, in any order. Other nodes may be heard as
    // well.
    for (const std::string &control : expected)
        EXPECT_NE(std::find(heard.begin(), heard.end(), control), heard.end()) << "not heard: " << control;
    for (const auto &[node, read] : nodes) {
        // Any button, combo box or text field whose spoken name is empty fails the test.
        if (read.role == "push button" || read.role == "combo box" || read.role == "text") {
            EXPECT_FALSE(said(read).ends_with("\"\"")) << "a nameless " << read.role;
        }
    }

    // The list's rows read the file name, the duration and the status.
    std::optional<Node> table;
    // If the walk found several tables, the last one found is used.
    for (const auto &[node, read] : nodes)
        if (read.role == "table")
            table = node;
    ASSERT_TRUE(table);
    const QString table_interface = QStringLiteral("org.a11y.atspi.Table");
    // Two rows for the two files, and three columns for the three column headers heard above.
    EXPECT_EQ(reader.property(*table, table_interface, QStringLiteral("NRows")).toInt(), 2);
    EXPECT_EQ(reader.property(*table, table_interface, QStringLiteral("NColumns")).toInt(), 3);
    // GetAccessibleAt answers with a single (bus name, path) structure, decoded here directly. A
    // failed call reads as "(no cell)", which equals none of the expected values.
    const auto cell = [&](int row, int column) {
        const QDBusMessage reply =
            reader.call(*table, table_interface, QStringLiteral("GetAccessibleAt"), {row, column});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::string("(no cell)");
        Node found;
        const QDBusArgument argument = reply.arguments().first().value<QDBusArgument>();
        argument.beginStructure();
        argument >> found.service >> found.path;
        argument.endStructure();
        return reader.name(found);
    };
    // The name cell is expected to show the path exactly as it was passed on the command line, and
    // the duration cell to show hours:minutes:seconds.
    EXPECT_EQ(cell(0, 0), song);
    EXPECT_EQ(cell(0, 1), "00:00:01");
    // The first row's status cell is expected to read empty.
    EXPECT_EQ(cell(0, 2), "");
    EXPECT_EQ(cell(1, 0), film);
    EXPECT_EQ(cell(1, 1), "00:00:02");

    // The program is asked to end and waited on for up to 10 seconds. Its exit status is not
    // checked.
    program.terminate();
    program.waitForFinished(10000);
}

}  // namespace
