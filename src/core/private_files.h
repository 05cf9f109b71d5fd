#pragma once
// Files that only the user may read or replace: a folder of the user's own that nobody else can
// write into, and files put there whole, so that no other account can plant or link a file that
// the application then reads, plays or overwrites.

#include <QByteArray>
#include <QString>

#include <optional>

// Makes the folder (with its parents) when missing and keeps it for the user alone. Throws
// PlatformFailure "unsafe_folder" when the path is a link, not a folder, or owned by someone else.
void ensurePrivateFolder(const QString& folder);

// Writes the bytes to a new file of the folder, created exclusively and readable by the user
// alone, then renames it onto the name, replacing what stood there (a link included, never
// followed). A reader sees the old file or the new one whole. Throws PlatformFailure
// "write_failed" on any failure, leaving no partial file behind.
void writePrivateFile(const QString& folder, const QString& name, const QByteArray& bytes);

// Keeps a file that an earlier version wrote readable by the user alone: when the name is a
// regular file of the user's (never a link), its mode becomes 0600. Nothing happens otherwise.
void keepFilePrivate(const QString& folder, const QString& name);

// The size of a regular file of the user's in the folder; none when the name is missing, a link,
// not a regular file or someone else's.
std::optional<qint64> privateFileSize(const QString& folder, const QString& name);
