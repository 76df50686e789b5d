// Text list files: GBK or marked UTF-8/UTF-16, lines ended by CR LF.
#include "textlist.h"

#include "atomicfile.h"
#include "codepage.h"
#include "Exception.h"
#include "readfile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstdio>

namespace zuvi::os {
namespace {

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// The text after a byte-order mark: exactly one mark goes, so a U+FEFF that follows it is text.
QString afterMark(const QByteArray& bytes, qsizetype markSize, QStringDecoder::Encoding encoding, bool* whole)
{
    QStringDecoder dec(encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = dec(bytes.mid(markSize));
    *whole = !dec.hasError();
    return text;
}

// A copy of the bytes beside the file, for what a rewrite of the decoded list would lose.
void keepAside(const QString& path, const QByteArray& bytes)
{
    const QString base = path + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = base + u'-' + QString::number(n);
    try {
        writeFileAtomic(aside, bytes, kFileMode, true);
        std::fprintf(stderr, "zuvi: %s cannot be decoded whole; kept as %s\n", qPrintable(path), qPrintable(aside));
    } catch (const Exception&) {
        std::fprintf(stderr, "zuvi: %s cannot be decoded whole nor kept aside\n", qPrintable(path));
        throw;
    }
}

// The text of the bytes in the encoding of their mark, else GBK (replacements where they do not
// decode); the mark's size in *mark.
TextList decodeAs(const QByteArray& bytes, qsizetype* mark, QString* text)
{
    TextList list;
    *mark = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *mark = 3;
        list.encoding = TextEncoding::Utf8;
        *text = afterMark(bytes, *mark, QStringDecoder::Utf8, &list.whole);
    } else if (bytes.startsWith("\xFF\xFE")) {
        *mark = 2;
        list.encoding = TextEncoding::Utf16LE;
        *text = afterMark(bytes, *mark, QStringDecoder::Utf16LE, &list.whole);
    } else if (bytes.startsWith("\xFE\xFF")) {
        *mark = 2;
        list.encoding = TextEncoding::Utf16BE;
        *text = afterMark(bytes, *mark, QStringDecoder::Utf16BE, &list.whole);
    } else {
        *text = fromAnsi(bytes, &list.whole);
    }
    return list;
}

} // namespace

TextList TextList::decodeByMark(const QByteArray& bytes)
{
    qsizetype mark = 0;
    QString text;
    TextList list = decodeAs(bytes, &mark, &text);
    list.lines = splitLines(text);
    return list;
}

TextList TextList::decode(const QByteArray& bytes)
{
    qsizetype mark = 0;
    QString text;
    TextList list = decodeAs(bytes, &mark, &text);
    if (!list.whole) {
        // GBK that does not decode, or a mark that does not fit the bytes (another tool put a
        // UTF-8 mark before GBK): GBK, else UTF-8, when either decodes the bytes after the mark.
        // GBK that begins with the mark's bytes ("锘" and a character led by BF) is GBK as a whole.
        const QByteArray body = bytes.mid(mark);
        bool gbk = false; // unmarked bytes were already tried as GBK
        QString ansi = mark != 0 ? fromAnsi(body, &gbk) : QString();
        if (!gbk && mark == 3)
            ansi = fromAnsi(bytes, &gbk);
        bool utf8 = false;
        QString unicode = gbk ? QString() : fromUtf8(body, &utf8);
        if (gbk || utf8) {
            text = gbk ? std::move(ansi) : std::move(unicode);
            list.encoding = TextEncoding::Ansi;
            list.whole = true;
        }
    }
    list.lines = splitLines(text);
    return list;
}

QByteArray TextList::encode() const
{
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    switch (encoding) {
    case TextEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF") + toUtf8(text);
    case TextEncoding::Utf16LE: {
        QStringEncoder enc(QStringEncoder::Utf16LE, QStringEncoder::Flag::Stateless);
        return QByteArray("\xFF\xFE") + QByteArray(enc(text));
    }
    case TextEncoding::Utf16BE: {
        QStringEncoder enc(QStringEncoder::Utf16BE, QStringEncoder::Flag::Stateless);
        return QByteArray("\xFE\xFF") + QByteArray(enc(text));
    }
    case TextEncoding::Ansi:
        break;
    }
    // Text GBK cannot wholly hold goes out as marked UTF-8 rather than losing characters to "?";
    // so does GBK that would begin with the UTF-8 mark's bytes ("锘" and a character led by BF),
    // which would be read back as a mark.
    bool whole = true;
    QByteArray ansi = toAnsi(text, &whole);
    return whole && !ansi.startsWith("\xEF\xBB\xBF") ? ansi : QByteArray("\xEF\xBB\xBF") + toUtf8(text);
}

bool TextList::load(const QString& path, qint64 maxBytes, QString* reason)
{
    QByteArray bytes;
    if (!readRegularFile(path, bytes, maxBytes, reason))
        return false;
    *this = decode(bytes);
    return true;
}

bool TextList::loadForRewrite(const QString& path, qint64 maxBytes, QString* reason)
{
    QByteArray bytes;
    if (!readRegularFile(path, bytes, maxBytes, reason))
        return false;
    TextList list = decode(bytes);
    if (!list.whole)
        keepAside(path, bytes);
    *this = std::move(list);
    return true;
}

// Tightened to the user alone as it is rewritten, whatever mode the file had.
void TextList::save(const QString& path) const { writeFileAtomic(path, encode(), kFileMode, true); }

} // namespace zuvi::os
