// The date stamp of the dated program copy and the backup file: today's date
// in the user's short date format, of which the characters at places 3-4,
// 6-7 and 9-10 (counting from 1) are kept. With a yyyy-MM-dd format that is
// YYMMDD. Other formats (dd/MM/yyyy, M/d/yy, ...) put separators or too few
// characters at those places, which would make file names with "/" in them
// or none at all: when the places do not hold six digits, the stamp is the
// date's own two-digit year, month and day (YYMMDD).
//
// Threading: any thread.
#pragma once

#include "platform/ShortDate.h"

#include <string>

namespace orvella {

// The characters at places 3-4, 6-7 and 9-10 of `dateText`; fewer when it
// is shorter.
std::string DateStampOf(const std::string& dateText);

// The stamp of `date` written in `shortFormat`: the characters at places
// 3-4, 6-7 and 9-10 when they are six digits, otherwise YYMMDD.
std::string DateStampFor(const TDate& date, const std::string& shortFormat);

// Today's stamp in the user's short date format.
std::string TodaysDateStamp();

// `date` in the user's short date format.
std::string ShortDateText(const TDate& date);

}  // namespace orvella
