// English texts. Spelling kept as the program has always shown it.
#include "res/string_tables.h"

namespace res_tables {

// Looked up by a linear search on id, so order does not matter, but a repeated id would be hidden
// by its first entry. Ids 137 and 146 to 159 have no entry, and neither does any id from 163 up
// that strings.h names, so LoadText gives "" for those in English.
const std::vector<StringEntry> kStringsEn = {
    {102, "Connecting ..."},
    {103, "Connetion failed"},
    {104, "Connection is breaked"},
    {105, "ERROR !"},
    {106, "Waiting for the media stream ..."},
    {107, "Fetching playlist ..."},
    {108, "No data"},
    {109, "Disonnected due to be idle too long. Double click to connect again."},
    {110, "Device is offline"},
    {111, "Authentication failure !"},
    {112, "Device reaches the max connections!"},
    {113, "Connection timeouted, devcice may be offline. Please try it later."},
    {114, "Session timeouted. Double click to connect again."},
    {115, "No playlist."},
    {116, "Lumivale"},
    {117, "Zorvix"},
    {118, "Try %d seconds later."},
    {119, "Picture in Picture"},
    {120, "Exchange Picture"},
    {121, "Snapshot"},
    {122, "Record"},
    {123, "Audio"},
    {124, "Close Video"},
    {125, "Talkback"},
    {126, "Split 2x2"},
    {127, "Device List"},
    {128, "Live Media"},
    {129, "SD Playback"},
    {130, "Cloud Playback"},
    {131, "Logon"},
    {132, "Select Date"},
    {133, "Phone number or e-mail"},
    {134, "Password"},
    {135, "Invalid user name or password !"},
    {136, "Can not connect to server !"},
    {138, "Information"},
    {139, "Switch Eyes"},
    {140, "Add Group"},
    {141, "Change Group Name"},
    {142, "Name of group"},
    {143, "No playback list!"},
    {144, "Having problem when download from cloud"},
    {145, "The camera has no SD card."},
    {160, "Open in tiles"},
    {161, "Find a camera (name or uuid)"},
    {162, "The groups could not be saved.\n%s"},
};

// Each menu lists its items by command number, with {0, ""} as a separator. The settings menu has
// two separators and the group menu none.
const std::vector<MenuEntry> kMenusEn = {
    {IDR_SETTINGS_MENU,
     {{32776, "&Interval to auto-close for 4G camera ..."},
      {0, ""},
      {32786, "&Vertical List with Thumbnail"},
      {32787, "&Tree view"},
      {0, ""},
      {32772, "&About..."}}},
    {IDR_GROUP_MENU,
     {{32778, "&Add Group..."}, {32779, "&Delete Group"}, {32782, "&Rename group..."}}},
};

// Control 0 is each dialog's caption, and controls 1 and 2 carry the OK or Cancel texts (the login
// button uses 1). The idle dialog's labels without an id use the kIdleLabel numbers.
const std::vector<DialogEntry> kDialogsEn = {
    {IDD_LOGIN, {{0, "Login"}, {1018, "Save password"}, {1, "Login"}}},
    {IDD_SET_IDLE,
     {{0, "Set The Auto-Close Time"},
      {kIdleLabelIdleTime, "Idle time before disconnection"},
      {kIdleLabelMinutes, "Minutes"},
      {1, "OK"},
      {2, "Cancel"}}},
    {IDD_GET_TEXT, {{0, "Input"}, {1027, "What this:"}, {1, "OK"}, {2, "Cancel"}}},
    {IDD_ABOUT, {{0, "About Zorvix"}, {1, "OK"}}},
};

}  // namespace res_tables
