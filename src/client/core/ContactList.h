// Client core: the contact list, lines "name=number" split at their first "=", and what is done to it.
#pragma once

#include "client/core/ContactMerge.h"
#include "platform/os/textlist.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zuvi::client {

class AccountFiles;

// The lines of a contact list with the operations the windows and the restore apply to them.
// Rows count from 1, as the list editor's rows do; a row outside the lines names no contact.
class ContactList {
public:
    ContactList() = default;
    // The lines and the encoding of the file they came from (written back in it).
    explicit ContactList(QStringList lines, zuvi::os::TextEncoding encoding = zuvi::os::TextEncoding::Ansi)
        : m_lines(std::move(lines))
        , m_encoding(encoding)
    { }

    const QStringList& lines() const { return m_lines; }
    zuvi::os::TextEncoding encoding() const { return m_encoding; }
    int count() const { return int(m_lines.size()); }

    // The name of a line: before its first "=" (empty without "="). The number: after its first
    // "=", or the whole line without "=".
    static QString nameOf(const QString& line);
    static QString numberOf(const QString& line);
    static QString lineOf(const QString& name, const QString& number) { return name + u'=' + number; }

    // The first row whose number equals number (never for an empty number or number part); 0 when none.
    int findByNumber(const QString& number) const;
    // The first row whose line contains text (never for an empty text); 0 when none.
    int findContaining(const QString& text) const;
    // The row that holds exactly line: row when it still does, else the first such row; 0 when none.
    int findLine(const QString& line, int row) const;

    // The order of the list at login (see sortContactLines); lines without a name or a number go.
    void sort();
    // Appends the contact; returns its row.
    int add(const QString& name, const QString& number);
    // Replaces the line of row; every other line keeps its text and place. False for a row
    // outside the lines (nothing changes).
    bool replace(int row, const QString& name, const QString& number);
    // Removes the line of row; false for a row outside the lines.
    bool remove(int row);
    // The restore's merge: appends the restored contacts that contactsToAppend picks, in order,
    // and returns them.
    QList<RestoredContact> merge(const QList<RestoredContact>& restored);

    // The account's "contact" file (folder and an empty file made when missing). load throws
    // zuvi::Exception when the file cannot be read or written, save when it cannot be written.
    static ContactList load(const AccountFiles& files);
    void save(const AccountFiles& files) const;

private:
    QStringList m_lines;
    zuvi::os::TextEncoding m_encoding = zuvi::os::TextEncoding::Ansi;
};

} // namespace zuvi::client
