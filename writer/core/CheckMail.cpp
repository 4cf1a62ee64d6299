/*
 * Builds the two messages of a send as plain OutgoingMail values, which a transport later codes
 * for the wire. ComposeCheckMail addresses the payee from the check record and puts a fixed body
 * around the sender's names, the send time and the amount. ComposeFeeMail addresses the fee
 * record's mailbox and carries only the sender lines and the fee amount. Both pass every header
 * text through HeaderSafe and take the time from the check's DateTimeSent, so the two mails of one
 * send name the same moment.
 */
#include "CheckMail.h"

#include "core/ServiceConfig.h"
#include "core/Text.h"

#include <QDateTime>

namespace {
// The first separator character of a regional format, or the fallback.
QChar separatorOf(const QString& format, QChar fallback) {
    // Returns the first non-letter, so "M/d/yy" gives '/' and "dd.MM.yyyy" gives '.'; a digit or a
    // space would count as a separator too.
    for (QChar c : format) {
        if (!c.isLetter())
            return c;
    }
    // A format of letters only, or an empty one, has no separator, so the caller's default stands.
    return fallback;
}

double money(std::int64_t raw) {
    // Raw amounts count ten-thousandths, so a stored 1234500 formats as 123.45.
    return static_cast<double>(raw) / 10000.0;
}

QString webSiteUrl() {
    return QStringLiteral("http://") + ServiceConfig::webSite();
}

QString installerAddress() {
    return webSiteUrl() + QStringLiteral("/files/DraftonSetup.exe");
}
} // namespace

QString HeaderSafe(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        // Each CR or LF becomes one space, so the length is kept and "A\r\nB" reads "A  B".
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return out;
}

QString SendTimeText(double dateTimeSent, const LocaleInfo& locale) {
    const QDateTime at = DelphiTime::toDateTime(dateTimeSent);
    // Only the separators follow the region; the order stays month, day, year in every locale.
    const QChar ds = separatorOf(locale.qlocale.dateFormat(QLocale::ShortFormat), u'/');
    const QChar ts = separatorOf(locale.qlocale.timeFormat(QLocale::ShortFormat), u':');
    const QDate d = at.date();
    const QTime t = at.time();
    // Hours 0 and 12 both show as 12, so 00:05 reads 12:05 AM and 12:30 reads 12:30 PM, while
    // 13:30 reads 01:30 PM.
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    // %2 is used twice, so one separator fills both date gaps: month 3 and day 7 give "03/07", and
    // the year is padded to four digits.
    return QStringLiteral("%1%2%3%2%4 at %5%6%7 %8")
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(ds)
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(hour12, 2, 10, QLatin1Char('0'))
        .arg(ts)
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

OutgoingMail ComposeCheckMail(const TCheckFileRecord& check, const QString& userAddress,
                              const QString& checkPath, const LocaleInfo& locale) {
    OutgoingMail m;
    m.fromAddress = HeaderSafe(userAddress);
    // The payee sees the account's first name line as the display name; the fee mail sets none.
    m.fromName = HeaderSafe(check.AccountName1.text());
    m.replyTo = HeaderSafe(userAddress);
    m.to = HeaderSafe(check.EmailAddress1.text());
    m.subject = QStringLiteral("You've received a Drafton (tm) electronic check!");
    m.attachmentPath = checkPath;

    QStringList& b = m.bodyLines;
    b << QStringLiteral("A Drafton (tm) Check is attached and ready to print on your printer!")
      << QStringLiteral(" ") << QStringLiteral("On ") + SendTimeText(check.DateTimeSent, locale)
      << check.AccountName1.text();
    // The second name line is added only when it holds more than whitespace, so a one-line account
    // leaves no empty line in the body.
    if (!Text::blankAfterTrim(check.AccountName2.text()))
        b << check.AccountName2.text();
    b << QStringLiteral("sent you an e-check in the amount of ") +
             locale.formatMoney(money(check.CheckAmount))
      << QStringLiteral(" ")
      << QStringLiteral("You can print this check on your own printer with plain paper")
      << QStringLiteral("and deposit or cash it at your bank like any other check.")
      << QStringLiteral(" ")
      << QStringLiteral("To do this, just double-click on the attachment. If you have previously")
      << QStringLiteral("installed the Cashel software it will run automatically.")
      << QStringLiteral(" ")
      << QStringLiteral("If this is your first Drafton check and you haven't already")
      << QStringLiteral("installed Cashel, you can download it for FREE from:") << webSiteUrl()
      << QStringLiteral(" ") << QStringLiteral("Or you can download it directly from here using")
      << QStringLiteral("The direct link for the Drafton-Cashel software: ") << installerAddress()
      << QStringLiteral(" ")
      << QStringLiteral("It is a small download and will install quickly. It is completely")
      << QStringLiteral("FREE to recipients of checks. There are no ads of any kind and you")
      << QStringLiteral("do NOT need to register with us or anyone else. This check is")
      << QStringLiteral("completely private between you and the sender.  You just need")
      << QStringLiteral("the software itself.  Go to ") + ServiceConfig::webSite() +
             QStringLiteral(" for")
      << QStringLiteral("more information and details on this amazing and EASY way to")
      << QStringLiteral("Drafton (tm) and Cashel (tm) from anyone instantly.");
    return m;
}

// The fee record supplies the recipient, the names and the amount; only the send time comes from
// the check.
OutgoingMail ComposeFeeMail(const TCheckFileRecord& check, const TCheckFileRecord& fee,
                            const QString& userAddress, const QString& feePath,
                            const LocaleInfo& locale) {
    OutgoingMail m;
    m.fromAddress = HeaderSafe(userAddress);
    m.replyTo = HeaderSafe(userAddress);
    m.to = HeaderSafe(fee.EmailAddress1.text());
    // The whole subject is made header safe because it carries the record's names; an empty second
    // name leaves a trailing space.
    m.subject = HeaderSafe(QStringLiteral("Drafton fee (%1) from %2 %3")
                               .arg(locale.formatMoney(money(fee.CheckAmount)),
                                    fee.AccountName1.text(), fee.AccountName2.text()));
    m.attachmentPath = feePath;

    m.bodyLines << QStringLiteral("On ") + SendTimeText(check.DateTimeSent, locale)
                << fee.AccountName1.text();
    if (!Text::blankAfterTrim(fee.AccountName2.text()))
        m.bodyLines << fee.AccountName2.text();
    m.bodyLines << QStringLiteral("sent an e-check in the amount of ") +
                       locale.formatMoney(money(fee.CheckAmount));
    return m;
}
