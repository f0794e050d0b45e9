// Loading the settings at start: fills the interval table and list, selects the stored
// interval and loads the host name; also the start-up switch. The main window's load calls
// LoadSettings first and PingOnStartupRequested later in its start sequence.
#pragma once

#include "common/ChoiceList.h"
#include "common/ProfileAccess.h"
#include "common/TextField.h"
#include "monitor/MonitorState.h"

#include <QString>

// The interval lengths in seconds, in the order of the interval list's items.
inline constexpr char kIntervalTableText[] =
    "1 2 3 5 10 15 30 45 60 90 120 180 240 300 600 900 1800";
// The interval used when the stored index is missing or unusable (30 s).
inline constexpr int kDefaultIntervalIndex = 6;
// The host used when the settings file holds no "Server" key; a fictitious name.
inline constexpr char kPlaceholderHostName[] = "www.meine-homepage.example";

// The settings file's name; the file lies in FilePlaces' settings folder.
QString SettingsFileName();

// settingsPath is the full path of the settings file; it is the first settings access of the
// run and is remembered by the profile for every later access. Setting the list's selection
// and the field's text raises their notifications synchronously: the interval-selection
// handler sets IntervalSeconds and writes the index back, the host-change handler finds the
// text equal to HostName and writes nothing.
void LoadSettings(MonitorState& state, ChoiceList& intervalList, TextField& hostField,
                  ProfileAccess& profile, const QString& settingsPath);

// Whether "PingOnStartup" under "Options" asks for measuring at start: its number is not 0.
// Reads the remembered settings file, so it runs after LoadSettings.
bool PingOnStartupRequested(ProfileAccess& profile);
