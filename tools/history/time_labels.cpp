// SPDX-License-Identifier: MIT
#include "tools/history/time_labels.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

// Turns UTC seconds into local date and time texts in the user's own conventions. fromWinIni reads
// those once from the [intl] section of win.ini in the configuration folder, and the date and
// clock methods then apply them without touching the file again. isoLocal stands apart: its form
// is fixed, whatever the conventions say.
QString configFolder()
{
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    // Only an absolute path counts; a relative one would depend on the working folder, so it falls
    // back to .config in the home folder.
    if (!xdg.isEmpty() && xdg.startsWith('/'))
        return QString::fromLocal8Bit(xdg) + QStringLiteral("/casa-lookout");
    return QDir::homePath() + QStringLiteral("/.config/casa-lookout");
}

QDateTime local(std::int64_t t)
{
    return QDateTime::fromSecsSinceEpoch(t);
}

}  // namespace

TimeConventions TimeConventions::fromWinIni()
{
    TimeConventions conventions;
    QFile file(configFolder() + QStringLiteral("/win.ini"));
    // A missing or unreadable file is no error: the defaults stay, as they do for any key not
    // found.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return conventions;
    bool inIntl = false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // For "[intl]" the bracket is at 5, so four characters from 1 are compared, without
            // regard to case.
            inIntl = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).trimmed().compare(QStringLiteral("intl"),
                                                                                        Qt::CaseInsensitive) == 0;
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // Skips lines without a key as well as those of other sections.
        if (!inIntl || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1);
        // As the date line takes them: one character of a separator, five of a suffix.
        if (key == QLatin1String("idate"))
            conventions.dateOrder = value.trimmed().toInt();
        else if (key == QLatin1String("itime"))
            conventions.clockMode = value.trimmed().toInt();
        else if (key == QLatin1String("sdate"))
            conventions.dateSeparator = value.left(1);
        else if (key == QLatin1String("stime"))
            conventions.timeSeparator = value.left(1);
        else if (key == QLatin1String("s1159"))
            conventions.amSuffix = value.left(4);
        else if (key == QLatin1String("s2359"))
            conventions.pmSuffix = value.left(4);
    }
    return conventions;
}

// Only the first field goes without a leading zero. With "/" as separator, 5 March 2024 is 5/03/24
// in order 1, 24/03/05 in order 2 and 3/05/24 in any other.
QString TimeConventions::date(std::int64_t t) const
{
    const QDate d = local(t).date();
    const QString month = QString::number(d.month()), day = QString::number(d.day());
    const QString year = QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'));
    const QString month2 = QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
    const QString day2 = QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
    const QString& s = dateSeparator;
    if (dateOrder == 1)
        return day + s + month2 + s + year;
    if (dateOrder == 2)
        return QString::number(d.year() % 100) + s + month2 + s + day2;
    return month + s + day2 + s + year;
}

QString TimeConventions::clock(std::int64_t t, bool seconds) const
{
    const QTime time = local(t).time();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const QString rest = two(time.minute()) + (seconds ? timeSeparator + two(time.second()) : QString());
    if (clockMode == 1)
        return two(time.hour()) + timeSeparator + rest;
    // Hours 0 and 12 both read 12, told apart by the suffix: 00:05 is 12:05 with amSuffix, 13:05
    // is 1:05 with pmSuffix.
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QString::number(hour) + timeSeparator + rest + QLatin1Char(' ') +
           (time.hour() < 12 ? amSuffix : pmSuffix);
}

QString TimeConventions::dateAndClock(std::int64_t t) const
{
    return date(t) + QStringLiteral("  ") + clock(t, true);
}

QString isoLocal(std::int64_t t)
{
    const QDateTime when = local(t);
    // The offset is that of the moment t, so times before and after a daylight saving change carry
    // different ones.
    const int offset = when.offsetFromUtc();
    // The sign is taken off before dividing, so it appears once: -12600 s is 210 minutes and gives
    // -03:30.
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}
