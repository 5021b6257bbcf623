/*
 * Turns a target string into a URL and opens it through a replaceable opener. target_url accepts
 * only http or https URLs that have a host, mailto with a non-empty address, or an existing local
 * path. Anything else yields an invalid URL, and shell_open then returns false without calling the
 * opener.
 */
#include "platform/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>

#include <utility>

namespace {

ShellOpener &replaced_opener()
{
    static ShellOpener opener;
    return opener;
}

bool starts_with_scheme(const QString &target, QLatin1StringView scheme)
{
    return target.startsWith(scheme, Qt::CaseInsensitive);
}

// The URL target stands for; an invalid URL when it stands for nothing.
QUrl target_url(const QString &target)
{
    if (starts_with_scheme(target, QLatin1StringView("http://")) ||
        starts_with_scheme(target, QLatin1StringView("https://"))) {
        const QUrl url(target, QUrl::StrictMode);
        return url.isValid() && !url.host().isEmpty() ? url : QUrl();
    }
    const QLatin1StringView mail("mailto:");
    if (starts_with_scheme(target, mail)) {
        // The address is trimmed, so "mailto:" followed only by spaces is refused.
        const QString address = target.mid(mail.size()).trimmed();
        if (address.isEmpty())
            return {};
        QUrl url;
        url.setScheme(QStringLiteral("mailto"));
        url.setPath(address);
        return url.isValid() ? url : QUrl();
    }
    const QFileInfo file(target);
    if (target.isEmpty() || !file.exists())
        return {};
    // A relative path is made absolute against the working directory.
    return QUrl::fromLocalFile(file.absoluteFilePath());
}

}  // namespace

bool shell_open(const QString &target)
{
    const QUrl url = target_url(target);
    if (!url.isValid())
        return false;
    const ShellOpener &opener = replaced_opener();
    // An installed opener replaces QDesktopServices entirely, and its result is returned.
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

void set_shell_opener(ShellOpener opener)
{
    replaced_opener() = std::move(opener);
}
