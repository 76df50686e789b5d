// Text list files: lists of lines saved and loaded whole.
#pragma once

#include "readfile.h"

#include <QString>
#include <QStringList>

namespace zuvi::os {

enum class TextEncoding {
    Ansi, // GBK, no byte-order mark; lines GBK cannot all hold are written as marked UTF-8
    Utf8, // with the mark EF BB BF
    Utf16LE, // with the mark FF FE
    Utf16BE, // with the mark FE FF
};

// A list of lines and the encoding of the file it came from (like a string list's encoding).
// File form: every line followed by CR LF. Reading splits at CR LF, LF or a lone CR; a last line
// without a line break is still a line; an empty file (or one holding only a mark) gives no lines.
// The bytes are read in the first encoding that decodes them whole: the mark's, else GBK, else
// UTF-8 (a list read from GBK bytes behind a mark, or from UTF-8 without one, is written back as
// an unmarked list is). Bytes no encoding decodes whole are read as the mark or GBK gives them,
// with U+FFFD or "?" in place of what cannot be decoded.
struct TextList {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Ansi;
    bool whole = true; // every byte was decoded

    // Replaces lines and encoding with the file's. False when the file cannot be read (missing,
    // a folder, no permission, larger than maxBytes); the list is then unchanged and reason, when
    // given, says why.
    bool load(const QString& path, qint64 maxBytes = kListFileLimit, QString* reason = nullptr);
    // load, for a list that is written back: a file no encoding decodes whole is first kept aside,
    // byte for byte, as "NAME.unreadable-YYYYMMDD-HHMMSS" beside it (one line on standard error
    // says so), so the rewrite never loses what could not be read. Throws zuvi::Exception (the
    // list unchanged) when the copy cannot be written.
    bool loadForRewrite(const QString& path, qint64 maxBytes = kListFileLimit, QString* reason = nullptr);

    // Writes the whole list in its encoding, atomically. Throws zuvi::Exception on failure.
    void save(const QString& path) const;

    // The bytes save() writes / the list a file's bytes give.
    QByteArray encode() const;
    static TextList decode(const QByteArray& bytes);
    // The mark's encoding, else GBK, whether or not they decode the bytes whole (INI files, whose
    // unchanged lines keep their bytes when written).
    static TextList decodeByMark(const QByteArray& bytes);
};

} // namespace zuvi::os
