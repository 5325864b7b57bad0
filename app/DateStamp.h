// The date stamp of the dated program copy and the backup file: today's date
// in the user's short date format, of which the characters at places 3-4,
// 6-7 and 9-10 (counting from 1) are kept. With a yyyy-MM-dd format that is
// YYMMDD; with another format it is whatever stands at those places.
//
// Threading: any thread.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <string>

// The characters at places 3-4, 6-7 and 9-10 of `dateText`; fewer when it
// is shorter.
std::string DateStampOf(const QString& dateText);

// The short date format of `locale`, with yyyy-MM-dd for the C locale.
QString ShortDateFormat(const QLocale& locale);

// The user's short date format: that of the locale for dates (LC_ALL,
// LC_TIME, LANG), yyyy-MM-dd when that is C or POSIX or unset.
QString UserShortDateFormat();

// `date` in the user's short date format.
QString ShortDateText(const QDate& date);
