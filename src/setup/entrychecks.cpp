/*
 * Each lost-focus check accepts a text by returning a default EntryCheck, or refuses it through
 * refuse, which always sends the focus back and may also beep and replace the text.
 * DiffRatioCaption builds the live ratio label from the two teeth boxes.
 */
#include "setup/entrychecks.h"

#include "core/numtext.h"

namespace tez::setupform {

namespace {
EntryCheck refuse(bool beep, const QString& text) {
    return EntryCheck{false, beep, text, true};
}
} // namespace

EntryCheck CheckCorrection(const QString& text) {
    double v = 0;
    if (IsStrictNumber(text, &v) && v >= 1.0 && v <= 5.0)
        return {};
    return refuse(true, QStringLiteral("1"));
}

EntryCheck CheckSerialNumber(const QString& text) {
    // A number that rounds to 0, or beyond the 16-bit field, would be stored as something the
    // user did not type.
    const std::int64_t n = RoundEven(LeadingNumber(text));
    // "0.4" has a leading number above 0 but rounds to 0, so it fails the range test; "-3" fails
    // the first test.
    if (LeadingNumber(text) > 0 && n >= 1 && n <= 32767)
        return {};
    return refuse(false, QString());
}

EntryCheck CheckMagnify(const QString& text) {
    double v = 0;
    if (IsStrictNumber(text, &v) && v >= 0.0 && v <= 50.0)
        return {};
    return refuse(true, QStringLiteral("0"));
}

QString DiffRatioCaption(const QString& crownText, const QString& pinionText,
                         const QString& previous) {
    const double crown = LeadingNumber(crownText);
    const double pinion = LeadingNumber(pinionText);
    if (crown > 0 && pinion > 0)
        return QStringLiteral("Ratio = ") + FormatNumber(crown / pinion, QStringLiteral("#0.00"));
    return previous;
}

} // namespace tez::setupform
