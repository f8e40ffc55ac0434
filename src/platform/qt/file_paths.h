// File paths between the program and Qt.
//
// The program keeps a path as a std::string of the bytes the kernel has,
// which may be any bytes but "/" and NUL: a folder named in a legacy
// encoding (Latin-1 "é" is the single byte 0xE9) is not UTF-8. Qt takes
// paths as QString; PathToQt and PathFromQt convert with the platform's
// file-name encoding (QFile::decodeName and QFile::encodeName), never with
// QString::fromStdString. Qt 6 decodes file names as UTF-8 on Linux
// whatever the locale, so a path that is not UTF-8 does not survive the
// trip: whatever the program reads or writes under such a path goes through
// descriptors that keep its bytes (ReadRegularFile of platform/file_reader.h
// for reads, OpenFile below for files Qt writes or streams), and Qt gets
// only the content or an open file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace ririr {

QString PathToQt(std::string_view path);
std::string PathFromQt(const QString& path);

// Whether anything exists at `path` (a link counts when its target does).
bool PathExists(const std::string& path);

// Opens the file at `path` for `file` (ReadOnly, or WriteOnly with Truncate
// for a new or replaced file with mode 0644) and lets `file` own the
// descriptor. False when it cannot be opened.
bool OpenFile(const std::string& path, QIODevice::OpenMode mode, QFile& file);

}  // namespace ririr
