// The program's number and text rules, one table per rule.
#include "core/numtext.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace tez;

namespace {

struct Row {
    const char* what;
    QString got;
    QString expected;
};

void check(const std::vector<Row>& rows) {
    for (const Row& r : rows)
        EXPECT_EQ(r.got.toStdString(), r.expected.toStdString()) << r.what;
}

QString n(std::int64_t v) {
    return QString::number(v);
}
QString d(double v) {
    return QString::number(v, 'g', 17);
}

// Sets a German default locale for the life of a test, so locale-bound formatting would show.
class GermanLocale {
public:
    GermanLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanLocale() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

TEST(NumText, WholeNumberRules) {
    std::int16_t i16 = 7;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    check({
        {"RoundEven 2.5", n(RoundEven(2.5)), "2"},
        {"RoundEven 3.5", n(RoundEven(3.5)), "4"},
        {"RoundEven 0.5", n(RoundEven(0.5)), "0"},
        {"RoundEven 1.5", n(RoundEven(1.5)), "2"},
        {"RoundEven -0.5", n(RoundEven(-0.5)), "0"},
        {"RoundEven -2.5", n(RoundEven(-2.5)), "-2"},
        {"RoundEven -3.5", n(RoundEven(-3.5)), "-4"},
        {"RoundEven 2.4999", n(RoundEven(2.4999)), "2"},
        {"RoundEven 2.5001", n(RoundEven(2.5001)), "3"},
        {"RoundEven -2.6", n(RoundEven(-2.6)), "-3"},
        {"RoundEven NaN", n(RoundEven(nan)), "0"},
        {"RoundToInt16 32767.4", RoundToInt16(32767.4, &i16) ? n(i16) : "fails", "32767"},
        {"RoundToInt16 32767.5", RoundToInt16(32767.5, &i16) ? n(i16) : "fails", "fails"},
        {"RoundToInt16 -32768.5", RoundToInt16(-32768.5, &i16) ? n(i16) : "fails", "-32768"},
        {"RoundToInt16 -32769.5", RoundToInt16(-32769.5, &i16) ? n(i16) : "fails", "fails"},
        {"RoundToInt16Clamped 1e9", n(RoundToInt16Clamped(1e9)), "32767"},
        {"Wrap16 40000", n(Wrap16(40000)), "-25536"},
        {"Wrap16 65536", n(Wrap16(65536)), "0"},
        {"Wrap16 -1", n(Wrap16(-1)), "-1"},
        {"Fix 2.7", d(Fix(2.7)), "2"},
        {"Fix -2.7", d(Fix(-2.7)), "-2"},
        {"Fix 53.6", d(Fix(3 * 36 / 5.0 + 32)), "53"},
        {"7 \\ 2", n(IntDiv(7, 2)), "3"},
        {"-7 \\ 2", n(IntDiv(-7, 2)), "-3"},
        {"7 \\ -2", n(IntDiv(7, -2)), "-3"},
        {"7 \\ 0", n(IntDiv(7, 0)), "0"},
        {"7 Mod 2", n(Mod(7, 2)), "1"},
        {"-7 Mod 2", n(Mod(-7, 2)), "-1"},
        {"7 Mod -2", n(Mod(7, -2)), "1"},
        {"7 Mod 0", n(Mod(7, 0)), "0"},
    });
}

TEST(NumText, NumberTexts) {
    GermanLocale german; // no decimal comma, no thousands dot
    check({
        {"PlainText 159", PlainText(159), "159"},
        {"PlainText -20", PlainText(-20), "-20"},
        {"PlainText 0", PlainText(0), "0"},
        {"PlainText -0", PlainText(-0.0), "0"},
        {"PlainText 1.5", PlainText(1.5), "1.5"},
        {"PlainText 1234567.25", PlainText(1234567.25), "1234567.25"},
        {"PlainText 1/3", PlainText(1.0 / 3), "0.333333333333333"},
        {"PlainText 1e15", PlainText(1e15), "1E+15"},
        {"PlainTextSingle 0.1f", PlainTextSingle(0.1f), "0.1"},
        {"PlainText of 0.1f widened", PlainText(double(0.1f)), "0.100000001490116"},
        {"SignText 159", SignText(159), " 159"},
        {"SignText 0", SignText(0), " 0"},
        {"SignText -20", SignText(-20), "-20"},
        {"SignTextSingle 2.5f", SignTextSingle(2.5f), " 2.5"},
        {"SignTextNoLeadingZero 0.5", SignTextNoLeadingZero(0.5), " .5"},
        {"SignTextNoLeadingZero -0.25", SignTextNoLeadingZero(-0.25), "-.25"},
        {"SignTextNoLeadingZero 0", SignTextNoLeadingZero(0), " 0"},
        {"SignTextNoLeadingZero 215.73", SignTextNoLeadingZero(215.73), " 215.73"},
        {"SignTextNoLeadingZero 10.05", SignTextNoLeadingZero(10.05), " 10.05"},

        {"####0 of 0", FormatNumber(0, "####0"), "0"},
        {"####0 of 1234.5", FormatNumber(1234.5, "####0"), "1235"},
        {"####0 of 123456", FormatNumber(123456, "####0"), "123456"},
        {"####0 of -3.6", FormatNumber(-3.6, "####0"), "-4"},
        {"####0.0 of 0", FormatNumber(0, "####0.0"), "0.0"},
        {"####0.0 of 3.14159", FormatNumber(3.14159, "####0.0"), "3.1"},
        {"####0.0 of -2.25", FormatNumber(-2.25, "####0.0"), "-2.3"},
        {"####0.00 of 1234.567", FormatNumber(1234.567, "####0.00"), "1234.57"},
        {"##0.00 of 1.005", FormatNumber(1.005, "##0.00"), "1.01"},
        {"##0.00 of 0.004", FormatNumber(0.004, "##0.00"), "0.00"},
        {"##0.00 of -0.004", FormatNumber(-0.004, "##0.00"), "0.00"},
        {"##0.00 of 1234.5", FormatNumber(1234.5, "##0.00"), "1234.50"},
        {"##0.00 of -12.5", FormatNumber(-12.5, "##0.00"), "-12.50"},
        {"#0.0 of 0.05", FormatNumber(0.05, "#0.0"), "0.1"},
        {"#0.0 of 9.96", FormatNumber(9.96, "#0.0"), "10.0"},
        {"#0.00 of 0.5", FormatNumber(0.5, "#0.00"), "0.50"},
        {"### of 0", FormatNumber(0, "###"), ""},
        {"### of 0.4", FormatNumber(0.4, "###"), ""},
        {"### of 2.5", FormatNumber(2.5, "###"), "3"},
        {"### of 1234", FormatNumber(1234, "###"), "1234"},
        {"##0.00 s\\ec", FormatNumber(12.345, "##0.00 s\\ec"), "12.35 sec"},
        {"####0.00 Ft/\\s\\ec", FormatNumber(3, "####0.00 Ft/\\s\\ec"), "3.00 Ft/sec"},
        {"##0.00 in", FormatNumber(1.25, "##0.00 in"), "1.25 in"},
        {"##00.00 in", FormatNumber(1.25, "##00.00 in"), "01.25 in"},
        {"##00.00 in negative", FormatNumber(-1.25, "##00.00 in"), "-01.25 in"},
        {"##0.00 Cu.In", FormatNumber(61.0237, "##0.00 Cu.In"), "61.02 Cu.In"},
        {"##0.0 :1", FormatNumber(11.5, "##0.0 :1"), "11.5 :1"},
        {"##0.00 trailing blank", FormatNumber(88.5, "##0.00 "), "88.50 "},
        {"00.00\\d of run 5", FormatNumber(0.05, "00.00\\d"), "00.05d"},
        {"00.00\\d of run 123", FormatNumber(1.23, "00.00\\d"), "01.23d"},
    });
}

TEST(NumText, PlainTextFittingRoundsOffDecimalsNeverLeadingDigits) {
    struct Case {
        double x;
        int room; // characters
        const char* shown;
    };
    const Case cases[] = {
        {200.0 + 1.0 / 3, 16, "200.333333333333"}, // fits as it is
        {200.0 + 1.0 / 3, 7, "200.333"},
        {200.0 + 2.0 / 3, 7, "200.667"}, // rounded, not cut
        {-200.0 - 2.0 / 3, 7, "-200.67"},
        {1.999999, 4, "2"}, // trailing zeros go with the point
        {200.0 + 1.0 / 3, 3, "200"},
        {-0.0004, 3, "0"},
        {12.25, 5, "12.25"},
        {123456789.5, 9, "123456790"},
        // Too wide even whole: fewer digits, as an exponent, never a smaller number.
        {123456789.5, 7, "1.2E+08"},
        {123456789.5, 5, "1E+08"},
        {-123456789013.0, 9, "-1.23E+11"},
        {1e16, 5, "1E+16"}, // an exponent text as it is
        // Rounded up to 1E-05, which is written out as 0.00001 where that fits.
        {9.5e-6, 5, "1E-05"},
        {9.6e-6, 6, "1E-05"},
        {9.99999e-6, 5, "1E-05"},
        {-9.99999e-6, 6, "-1E-05"},
        {9.99999e-6, 7, "0.00001"},
        {9.4999e-6, 5, "9E-06"},
        // Too wide for any digits: a mark that the value does not fit.
        {200.0 + 1.0 / 3, 2, "##"},
        {1e16, 2, "##"},
        {123456789.5, 1, "#"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlainTextFitting(c.x, [&c](const QString& t) { return t.size() <= c.room; }),
                  QString::fromLatin1(c.shown))
            << c.x << " in " << c.room;
}

TEST(NumText, ANumberTextIsFittedWholeOrMarkedNeverCut) {
    struct Case {
        const char* text;
        int room; // characters
        const char* shown;
    };
    const Case cases[] = {
        {"1.23456789012345E-07", 20, "1.23456789012345E-07"}, // fits as it is
        // An exponent form gives up digits of its mantissa, never of its exponent.
        {"1.23456789012345E-07", 8, "1.23E-07"},
        {"1.23456789012345E-07", 5, "1E-07"},
        {"-9.8765E-07", 8, "-9.9E-07"}, // rounded, not cut
        {"-9.8765E-07", 6, "-1E-06"},
        {"1.23456789012346E+15", 9, "1.235E+15"},
        {"-1.23456789012346E+15", 9, "-1.23E+15"},
        {"4.94065645841247E-324", 7, "5E-324"},
        {"9.6E+307", 6, "1E+308"},                // rounded up into the next power of ten
        {"-1.79769313486232E+308", 7, "-2E+308"}, // the largest number, rounded past it
        {"9.6E-06", 5, "1E-05"},
        // Below the smallest number: the nearest number, 0.
        {"4.9E-325", 7, "0"},
        {"-2.4E-324", 8, "0"},
        {"1E-400", 5, "0"},
        // Plain numbers as before: decimals first, then an exponent.
        {" 215.73", 5, "215.7"},
        {"123456789012.5", 9, "1.235E+11"},
        {"-0.0004", 3, "0"},
        // Nothing fits: marks, as many as the room takes.
        {"1.23456789012345E-07", 4, "####"},
        {"-9.8765E-07", 1, "#"},
        {"NaN", 3, "NaN"},
        {"-Inf", 4, "-Inf"},
        {"-Inf", 3, "###"},
        {"NaN", 2, "##"},
        {"Chan 1", 3, "###"}, // not a number: never cut either
        {"Chan 1", 6, "Chan 1"},
    };
    for (const Case& c : cases) {
        const auto fits = [&c](const QString& t) { return t.size() <= c.room; };
        EXPECT_EQ(FitNumberText(QString::fromLatin1(c.text), fits).toStdString(), c.shown)
            << c.text << " in " << c.room;
    }
    // Which texts are numbers as the program writes them, and their values.
    struct Reading {
        const char* text;
        bool number;
        double value;
    };
    const Reading readings[] = {
        {"1.5E-07", true, 1.5e-7},
        {" -2E+15 ", true, -2e15},
        {"12.5", true, 12.5},
        {"1E+308", true, 1e308},
        {"1.5E7", false, 0},
        {"1.5E", false, 0},
        {"E+07", false, 0},
        {"1.5E+0x", false, 0},
        {"1.5 E+07", false, 0},
        {"1.5E+07E+01", false, 0},
        {"nan", false, 0},
        {"Infinity", false, 0},
        {"1E+999", false, 0},  // past the largest number: not one
        {"4.9E-325", true, 0}, // below the smallest: 0
        {"-1E-400", true, 0},
        {"2.5E-324", true, std::numeric_limits<double>::denorm_min()},
        {"1.79769313486232E+308", true, std::numeric_limits<double>::max()},
    };
    for (const Reading& r : readings) {
        double v = 0;
        EXPECT_EQ(IsNumberText(QString::fromLatin1(r.text), &v), r.number) << r.text;
        if (r.number) {
            EXPECT_DOUBLE_EQ(v, r.value) << r.text;
        }
    }
    double v = 0;
    ASSERT_TRUE(IsNumberText(QStringLiteral("NaN"), &v));
    EXPECT_TRUE(std::isnan(v));
    ASSERT_TRUE(IsNumberText(QStringLiteral("-Inf"), &v));
    EXPECT_EQ(v, -std::numeric_limits<double>::infinity());
}

TEST(NumText, NumberValueOfAText) {
    check({
        {"Val 123", d(Val("123")), "123"},
        {"Val blanks among digits", d(Val(" 12 34")), "1234"},
        {"Val 1 2.5", d(Val("1 2.5")), "12.5"},
        {"Val run text", d(Val("5 T")), "5"},
        {"Val 12 blank", d(Val("12 ")), "12"},
        {"Val sign", d(Val("  -3.5x")), "-3.5"},
        {"Val stops at second sign", d(Val("12-3")), "12"},
        {"Val letters", d(Val("abc")), "0"},
        {"Val empty", d(Val("")), "0"},
        {"Val comma is no point", d(Val("1,5")), "1"},
        {"Val ampersand", d(Val("&H10")), "0"},
        {"Val after ampersand", d(Val("& 5")), "0"},
        // A letter ends the number: there is no exponent.
        {"Val no exponent", d(Val("1e3")), "1"},
        {"Val run title 1E2 Final", d(Val("1E2 Final")), "1"},
        {"Val decimals then e", d(Val("9.5e1")), "9.5"},
        {"Val D is no exponent", d(Val("2D3")), "2"},
        {"Val blanks then E", d(Val(" 4 E 5")), "4"},
        {"Val e without digits", d(Val("5 e")), "5"},
        {"Val year and letters", d(Val("2009Xyz10")), "2009"},
        {"Val joined date key", d(Val("20090710") * 100 + Val("5 T")), "2009071005"},

        {"LeadingNumber 12.5abc", d(LeadingNumber("12.5abc")), "12.5"},
        {"LeadingNumber plain integer text", d(LeadingNumber(" 12")), "12"},
        {"LeadingNumber -3", d(LeadingNumber("-3")), "-3"},
        {"LeadingNumber +4", d(LeadingNumber("+4")), "4"},
        {"LeadingNumber -.5", d(LeadingNumber("-.5")), "-0.5"},
        {"LeadingNumber 1.2.3", d(LeadingNumber("1.2.3")), "1.2"},
        {"LeadingNumber 1 2", d(LeadingNumber("1 2")), "1"},
        {"LeadingNumber 1e3", d(LeadingNumber("1e3")), "1"},
        {"LeadingNumber point", d(LeadingNumber(".")), "0"},
        {"LeadingNumber letters", d(LeadingNumber("x1")), "0"},
        {"LeadingNumber empty", d(LeadingNumber("")), "0"},
        // An exponent as the plain-number text writes one, so that every number text the
        // program shows reads as what it shows; a letter E without its sign ends the number.
        {"LeadingNumber large single", d(LeadingNumber("2.55E+07")), "25500000"},
        {"LeadingNumber small single", d(LeadingNumber("9.536743E-06")), "9.5367430000000007e-06"},
        {"LeadingNumber typed exponent", d(LeadingNumber("1.5E+3")), "1500"},
        {"LeadingNumber lower-case exponent", d(LeadingNumber("-1.5e-3 kg")), "-0.0015"},
        {"LeadingNumber denormal", d(LeadingNumber("4.94065645841247E-324")),
         "4.9406564584124654e-324"},
        {"LeadingNumber exponent beyond double", d(LeadingNumber("-1E+400")),
         "-1.7976931348623157e+308"},
        {"LeadingNumber exponent below double", d(LeadingNumber("1E-400")), "0"},
        {"LeadingNumber E without sign", d(LeadingNumber("1E2 Final")), "1"},
        {"LeadingNumber E and sign without digits", d(LeadingNumber("12E+x")), "12"},
        {"LeadingNumber word after number", d(LeadingNumber("2 Eliminator")), "2"},
        {"Val keeps stopping at E", d(Val("2.55E+07")), "2.5499999999999998"},

        {"IsStrictNumber 12.5", IsStrictNumber(" 12.5 ") ? "yes" : "no", "yes"},
        {"IsStrictNumber 12.", IsStrictNumber("12.") ? "yes" : "no", "yes"},
        {"IsStrictNumber -3", IsStrictNumber("-3") ? "yes" : "no", "yes"},
        {"IsStrictNumber 12a", IsStrictNumber("12a") ? "yes" : "no", "no"},
        {"IsStrictNumber 1 2", IsStrictNumber("1 2") ? "yes" : "no", "no"},
        {"IsStrictNumber point", IsStrictNumber(".") ? "yes" : "no", "no"},
        {"IsStrictNumber empty", IsStrictNumber("") ? "yes" : "no", "no"},
        {"IsStrictNumber exponent", IsStrictNumber(" 1.5E+3 ") ? "yes" : "no", "yes"},
        {"IsStrictNumber exponent then letter", IsStrictNumber("1.5E+3x") ? "yes" : "no", "no"},
        {"IsStrictNumber E without sign", IsStrictNumber("1.5E3") ? "yes" : "no", "no"},
    });
}

TEST(NumText, EnglishDatesWhateverTheLocale) {
    GermanLocale german;
    const QDateTime fri(QDate(2009, 7, 10), QTime(14, 5, 9));
    const QDateTime sun(QDate(2026, 3, 1), QTime(9, 45, 0));
    check({
        {"day name", EnglishDayShort(fri.date()), "Fri"},
        {"month name", EnglishMonthShort(fri.date()), "Jul"},
        {"run header date", FormatDate(fri, "ddd dd mmm yyyy"), "Fri 10 Jul 2009"},
        {"run file name", FormatDate(fri, "yymmddhh.mm"), "09071014.05"},
        {"run file name, morning", FormatDate(sun, "yymmddhh.mm"), "26030109.45"},
        {"long names", FormatDate(sun, "dddd d mmmm yy"), "Sunday 1 March 26"},
        {"time", FormatDate(fri, "hh:mm:ss"), "14:05:09"},
        {"minutes as n", FormatDate(fri, "h:nn"), "14:05"},
        {"month after day", FormatDate(fri, "dd/mm/yyyy"), "10/07/2009"},
        {"escaped letter", FormatDate(fri, "yy\\d"), "09d"},
    });
}

TEST(NumText, WindowsCodePageFixedTexts) {
    FixedText<8> f;
    EXPECT_EQ(f.bytes, (std::array<std::uint8_t, 8>{})); // code 0 until set

    const struct {
        const char* utf8;
        QByteArray bytes;
        const char* trimmed;
    } rows[] = {
        {"Oil", "Oil     ", "Oil"},
        {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9     ", "\xC3\xA9t\xC3\xA9"}, // é
        {"\xE2\x82\xAC"
         "5",
         "\x80"
         "5      ",
         "\xE2\x82\xAC"
         "5"},                                                                        // €
        {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94     ", "\xE2\x80\x9Cq\xE2\x80\x9D"}, // “q”
        {"123456789", "12345678", "12345678"},   // cut to the field
        {"\xCF\x89x", "?x      ", "?x"},         // ω has no code
        {"\xF0\x9F\x98\x80x", "?x      ", "?x"}, // one character, one '?'
        {"  lead", "  lead  ", "  lead"},
    };
    for (const auto& r : rows) {
        f.set(QString::fromUtf8(r.utf8));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f.bytes.data()), 8), r.bytes) << r.utf8;
        EXPECT_EQ(f.trimmed(), QString::fromUtf8(r.trimmed)) << r.utf8;
        EXPECT_EQ(f.text().size(), 8) << r.utf8;
    }

    // Every byte comes back unchanged through text and back, the five unassigned ones too.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(ToCp1252(FromCp1252(all)), all);
    EXPECT_EQ(FromCp1252("\x80\x8A\x9F"), QString::fromUtf8("\xE2\x82\xAC\xC5\xA0\xC5\xB8"));
    // A byte of its own anywhere in a longer text (texts are looked over many bytes at a time),
    // beside the bytes just outside 0x80..0x9F.
    for (qsizetype at = 0; at < 20; ++at) {
        for (const char b : {'\x80', '\x9F', '\x7F', '\xA0'}) {
            QByteArray text(20, 'a');
            text[at] = b;
            QString expected(20, QLatin1Char('a'));
            expected[at] = b == '\x80'   ? QChar(0x20AC)
                           : b == '\x9F' ? QChar(0x0178)
                                         : QChar(uchar(b));
            EXPECT_EQ(FromCp1252(text), expected) << at << " " << int(uchar(b));
        }
    }
    // A stray half of a surrogate pair has no code either.
    EXPECT_EQ(ToCp1252(QString(QChar(0xD800)) + "x" + QChar(0xDC00)), QByteArray("?x?"));
    EXPECT_EQ(RTrim("  a b  "), "  a b");
}

} // namespace

TEST(NumText, ABoxKeepsItsStoredValueOnlyWhileItsTextStandsForIt) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float stored;
        const char* typed; // nullptr: the box as it was filled
        bool kept;
    };
    const Case cases[] = {
        {"seven digits of a longer value", 8701.2783f, nullptr, true},
        {"a whole number", 375.0f, nullptr, true},
        {"a value below one", 0.1234567f, nullptr, true},
        {"zero", 0.0f, nullptr, true},
        {"a negative value", -2.5f, nullptr, true},
        {"edited", 8701.2783f, "8701.28", false},
        {"an exponent text", 9.536743e-06f, nullptr, true},
        {"a large exponent text", 1.234568e+20f, nullptr, true},
        {"shown as 2.55E+07", 25499998.0f, nullptr, true},
        {"the largest single", std::numeric_limits<float>::max(), nullptr, true},
        {"a negative exponent text", -12345678.0f, nullptr, true},
        {"a denormal", 1e-40f, nullptr, true},
        {"the smallest denormal", std::numeric_limits<float>::denorm_min(), nullptr, true},
        {"minus zero", -0.0f, nullptr, true},
        {"an exponent text typed", 25499998.0f, "2.55E+7", false},
        {"NaN", nan, nullptr, false},
        {"Inf", inf, nullptr, false},
        {"-Inf", -inf, nullptr, false},
    };
    for (const Case& c : cases) {
        const QString filled = PlainTextSingle(c.stored);
        const QString text = c.typed ? QString::fromLatin1(c.typed) : filled;
        const float value =
            BoxValue(text, filled, c.stored, [&] { return float(LeadingNumber(text)); });
        if (c.kept)
            EXPECT_EQ(std::memcmp(&value, &c.stored, sizeof value), 0) << c.what;
        else
            EXPECT_EQ(value, float(LeadingNumber(text))) << c.what << " " << text.toStdString();
    }

    // Within half a unit of the text's last digit, whatever the picture: two decimals shown.
    EXPECT_TRUE(BoxStandsFor("1.00", "1.00", 1.00499));
    EXPECT_TRUE(BoxStandsFor("2.86", "2.86", 2.857));
    EXPECT_FALSE(BoxStandsFor("1.00", "1.00", 1.006));
    // A box showing something other than the value it was filled from stands for nothing.
    EXPECT_FALSE(BoxStandsFor("65000", "65000", 65217));
    EXPECT_TRUE(BoxStandsFor("", "", 0)); // no number reads as 0
    EXPECT_FALSE(BoxStandsFor("", "", 1));
    // Past the fifteen digits a text holds, a picture pads with zeros.
    EXPECT_TRUE(BoxStandsFor("123456789012346000000.00", "123456789012346000000.00",
                             1.2345678901234567e20));
    // A value too large for its box's precision shows as "Inf" and keeps its stored value.
    EXPECT_TRUE(BoxStandsFor("Inf", "Inf", std::numeric_limits<double>::infinity()));
    EXPECT_EQ(BoxValue(QStringLiteral("Inf"), QStringLiteral("Inf"), 3.4e38f,
                       std::numeric_limits<double>::infinity(), [] { return 2.0f; }),
              3.4e38f);
    // A stored NaN is no value to keep, even where the box shows a sound number.
    EXPECT_EQ(BoxValue(QStringLiteral("-8"), QStringLiteral("-8"), nan, -8.0, [] { return 2.0f; }),
              2.0f);
    EXPECT_TRUE(IsOrdinaryNumber(0.0f));
    EXPECT_FALSE(IsOrdinaryNumber(1e-38f));
    EXPECT_TRUE(IsOrdinaryNumber(1e-38)); // a double holds it in full
}
