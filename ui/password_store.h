// Where the saved sign-in lives. With a system keyring (Secret Service,
// through QtKeychain) the password is kept there under the account name and
// config.ini's [login] section holds only the user; without one, config.ini
// keeps both and is made readable by its owner alone (mode 0600).
// $ZORVIX_KEYRING=off never uses a keyring. UI thread (the keyring calls
// wait for their answer, at most a few seconds).
#pragma once

#include <string>

#include "app/config.h"

// Whether a keyring answers (asked once per process).
bool KeyringAvailable();

// The saved user and password (from the keyring when there is one; a
// password left in config.ini by an older version is still read).
SavedLogin LoadSavedLogin();

// Replaces [login] with the user and, when `save_password`, stores the
// password (keyring, else config.ini at mode 0600). Without `save_password`
// a stored password is removed.
bool StoreSavedLogin(const std::string& user, const std::string& password, bool save_password);

// Sign-out: the saved password is forgotten, the user kept.
void ForgetSavedPassword();
