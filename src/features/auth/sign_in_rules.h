// The text rules of the sign-in screens: phone numbers, codes found on the clipboard, link codes and countdowns.
#pragma once

#include <QString>

namespace SignInRules {

// The national part of a typed phone number for a country's dial code ("+92"): digits only, an international
// prefix ("+" or "00") and the dial code dropped, leading zeros removed.
QString nationalNumber(const QString &typed, const QString &dial);
// The dial code followed directly by the national number: what the service is sent.
QString fullNumber(const QString &typed, const QString &dial);

// The first run of exactly six digits in a text (no digit right before or after it); empty when there is none.
QString clipboardCode(const QString &text);

// A typed link code as the field shows it: capitals and digits only, "ABCD-EFGH" from the fifth character on,
// at most eight characters.
QString formatLinkCode(const QString &typed);
// A link code's capitals and digits only.
QString normalLinkCode(const QString &typed);

// Minutes, a colon and two-digit seconds: 300 gives "5:00", 59 gives "0:59".
QString minutesSeconds(int seconds);

} // namespace SignInRules
