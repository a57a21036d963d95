// Where an account's group file lives and how it is read and replaced.
//
// The file is "<account>-group.txt" in the configuration folder. The account
// name is the user's own text (an e-mail address or a phone number), so only
// what could leave the folder or break a file name is replaced; everything
// else, "@" and "." included, stays as typed.
#pragma once

#include <string>

// "<account>-group.txt" with "/", "\" and control characters of the account
// name replaced by "_".
std::string GroupFileName(const std::string& account);

// `dir` + "/" + GroupFileName(account).
std::string GroupFilePath(const std::string& dir, const std::string& account);

// The whole file as bytes; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* text);

// Replaces `path` with `text` through a new file in the same folder that is
// written, flushed to disk and renamed over it, so that the old file stays
// whole when anything fails (a full disk, a folder that cannot be written, a
// crash). False with the reason in *error (may be null).
bool ReplaceFile(const std::string& path, const std::string& text, std::string* error);
