// Client core: the contact list, lines "name=number" split at their first "=", and what is done to it.
#include "client/core/ContactList.h"

#include "client/core/AccountFiles.h"
#include "client/core/ContactSort.h"
#include "platform/os/Exception.h"
#include "platform/os/textlist.h"

namespace zuvi::client {

QString ContactList::nameOf(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq);
}

QString ContactList::numberOf(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.mid(eq + 1);
}

int ContactList::findByNumber(const QString& number) const
{
    if (number.isEmpty())
        return 0;
    for (int i = 0; i < count(); ++i)
        if (numberOf(m_lines.at(i)) == number)
            return i + 1;
    return 0;
}

int ContactList::findContaining(const QString& text) const
{
    if (text.isEmpty())
        return 0;
    for (int i = 0; i < count(); ++i)
        if (m_lines.at(i).contains(text))
            return i + 1;
    return 0;
}

int ContactList::findLine(const QString& line, int row) const
{
    if (row >= 1 && row <= count() && m_lines.at(row - 1) == line)
        return row;
    return int(m_lines.indexOf(line)) + 1;
}

void ContactList::sort()
{
    std::vector<QString> work(m_lines.begin(), m_lines.end());
    work = sortContactLines(std::move(work));
    m_lines.clear();
    for (const QString& line : work) {
        const QString name = nameOf(line);
        const QString number = line.contains(u'=') ? numberOf(line) : QString();
        if (!name.isEmpty() && !number.isEmpty())
            m_lines.append(lineOf(name, number));
    }
}

int ContactList::add(const QString& name, const QString& number)
{
    m_lines.append(lineOf(name, number));
    return count();
}

bool ContactList::replace(int row, const QString& name, const QString& number)
{
    if (row < 1 || row > count())
        return false;
    m_lines[row - 1] = lineOf(name, number);
    return true;
}

bool ContactList::remove(int row)
{
    if (row < 1 || row > count())
        return false;
    m_lines.removeAt(row - 1);
    return true;
}

QList<RestoredContact> ContactList::merge(const QList<RestoredContact>& restored)
{
    const QList<RestoredContact> added = contactsToAppend(m_lines, restored);
    for (const RestoredContact& c : added)
        add(c.name, c.number);
    return added;
}

// Far above an address book's size (48 000 contacts are under 3 MB): a larger file is unreadable.
constexpr qint64 kContactFileLimit = 16 << 20;

ContactList ContactList::load(const AccountFiles& files)
{
    const QString path = files.prepare(files.contacts());
    zuvi::os::TextList file;
    QString reason;
    if (!file.loadForRewrite(path, kContactFileLimit, &reason))
        throw zuvi::Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
    return ContactList(file.lines, file.encoding);
}

void ContactList::save(const AccountFiles& files) const
{
    zuvi::os::TextList file;
    file.lines = m_lines;
    file.encoding = m_encoding;
    file.save(files.prepare(files.contacts()));
}

} // namespace zuvi::client
