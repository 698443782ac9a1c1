#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace stowfold {

// The program's texts are bytes. Two encodings meet in them on this host:
// paths typed or chosen here are the file system's own bytes (UTF-8 under
// Qt 6), while package names come from the game's cache index in
// Windows-1252. These functions turn them into what a widget shows and back.

// For texts that mix both (log lines, messages, the folder text): every valid
// UTF-8 sequence as its character, every other byte as its Windows-1252 character.
QString MixedBytesToQString(const std::string& bytes);

// Package names: Windows-1252, one character per byte and back, so that every
// byte value survives the round trip. A character outside Windows-1252 becomes
// '?', as it does in the game's own single-byte controls.
QString Cp1252ToQString(std::string_view bytes);
std::string QStringToCp1252(const QString& text);

// Paths: the file system's bytes.
QString PathToQString(const std::string& bytes);
std::string QStringToPath(const QString& text);

}  // namespace stowfold
