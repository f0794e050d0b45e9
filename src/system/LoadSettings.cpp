/*
 * Reads the stored options through ProfileAccess and pushes them into the MonitorState and the
 * interval and host widgets. The widgets' own change handlers then do the follow-up work, so the
 * table must be filled before an index is selected.
 */
#include "LoadSettings.h"

#include "common/NumberValue.h"
#include "monitor/HostText.h"

#include <QStringList>

namespace {

const QString kOptions = QStringLiteral("Options");

// "0:01" … "30:00": whole minutes, ":", the seconds with two digits.
QString IntervalItemText(qint32 seconds) {
    // For example, 90 seconds gives "1:30" and 5 gives "0:05"; the minutes are not padded.
    return QString::number(seconds / 60) + QLatin1Char(':') +
           QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString SettingsFileName() {
    return QStringLiteral("Echolotse") + QStringLiteral(".ini");
}

void LoadSettings(MonitorState& state, ChoiceList& intervalList, TextField& hostField,
                  ProfileAccess& profile, const QString& settingsPath) {
    const QStringList parts = QString::fromLatin1(kIntervalTableText).split(QLatin1Char(' '));
    // The loop stops at the smaller of kIntervalCount and the number of parts in the table text,
    // so neither can overrun the other.
    for (qsizetype i = 0; i < kIntervalCount && i < parts.size(); ++i) {
        state.IntervalTable[size_t(i)] = RoundHalfEvenToInt32(NumberValue(parts[i]));
        intervalList.AddItem(IntervalItemText(state.IntervalTable[size_t(i)]));
    }

    const QString storedIndex = profile.ReadProfileString(kOptions, QStringLiteral("Interval"),
                                                          QStringLiteral("-1"), settingsPath);
    // A missing key yields "-1", so it falls back to index 6 (30 s), as does any index past the
    // last item.
    qint32 index = RoundHalfEvenToInt32(NumberValue(storedIndex));
    if (index < 0 || index > kIntervalCount - 1)
        index = kDefaultIntervalIndex;
    // Raises the interval-selection handler, which sets IntervalSeconds and writes it back.
    intervalList.SetSelectedIndex(index);

    // No path is passed here; the profile uses the one remembered from the interval read above.
    const QString server = profile.ReadProfileString(kOptions, QStringLiteral("Server"),
                                                     QString::fromLatin1(kPlaceholderHostName));
    state.HostName = HostFromText(server);
    // Raises the host-change handler, which finds the text equal to HostName.
    hostField.SetText(state.HostName);
}

bool PingOnStartupRequested(ProfileAccess& profile) {
    return NumberValue(profile.ReadProfileString(kOptions, QStringLiteral("PingOnStartup"),
                                                 QStringLiteral("0"))) != 0.0;
}
