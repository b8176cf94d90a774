// The eight calculators: each formula's worked examples, its strict and lenient readings, and
// the steps that fail and leave the result as it was.
#include "calc/calcsheet.h"
#include "calc/formulas.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace tez::calc;

namespace {

// One calculator step: a label for failure messages, the three box texts in row order, and the
// expected result text, or none when the step must fail.
struct Case {
    const char* what;
    QString box1, box2, box3;
    std::optional<QString> result; // none: the step fails, the result stays as it was
};

// Runs each case twice, once through CalculatorResult and once through Calculate on a CalcSheet.
// Both paths must give the same text and fail on the same inputs.
void check(const char* caption, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // CalculatorResult chooses the formula by the caption text alone and returns an empty
        // optional when the step fails.
        const auto r = CalculatorResult(QString::fromLatin1(caption), {c.box1, c.box2, c.box3});
        EXPECT_EQ(r, c.result) << caption << ": " << c.what;
        // Through the window's sheet: a failed step keeps what the result display showed.
        CalcSheet s;
        s.caption = QString::fromLatin1(caption);
        s.boxes = {c.box1, c.box2, c.box3};
        // A sentinel result. When a step fails, Calculate must leave this text in place, so the
        // check below falls back to "previous" whenever a case expects no result.
        s.result = QStringLiteral("previous");
        Calculate(s);
        EXPECT_EQ(s.result, c.result.value_or(QStringLiteral("previous")))
            << caption << ": " << c.what;
    }
}

} // namespace

// Compression reads its boxes leniently: a trailing unit or blank is dropped. A volume that is
// empty, zero or not a number reads as 0 and fails as a zero divisor. With no bore and no stroke
// the ratio comes out 1.0.
TEST(Formulas, CompressionRatio) {
    check(CompressionCaption, {
                                  {"bore 4, stroke 3.48, 64 cc", "4", "3.48", "64", "12.2 :1"},
                                  {"lenient readings", "4in", "3.48 ", "64cc", "12.2 :1"},
                                  {"volume empty: zero divisor", "4", "3.48", "", std::nullopt},
                                  {"volume 0", "4", "3.48", "0", std::nullopt},
                                  {"volume abc reads 0", "4", "3.48", "abc", std::nullopt},
                                  {"no bore: ratio 1", "", "", "50", "1.0 :1"},
                              });
}

// Displacement takes 8, 6 and 4 cylinders, with "8.0" and " 8" read as 8, but refuses 5 or an
// empty count. An empty bore reads as 0 and gives 0.00 rather than failing.
TEST(Formulas, DisplacementWithItsSinglePrecisionFactors) {
    check(DisplacementCaption,
          {
              {"8 x 4 x 3.48", "8", "4", "3.48", "349.85 Cu.In"},
              // 191.4249952 with the float factor, 191.4250016 with a double 6.2832.
              {"float factor of 8 cylinders", "8", "3.14", "3.09", "191.42 Cu.In"},
              // 342.0749980 against 342.0750010.
              {"float factor of 6 cylinders", "6", "4.26", "4", "342.07 Cu.In"},
              {"4 cylinders", "4", "4", "3.48", "174.92 Cu.In"},
              {"8.0 counts as 8", "8.0", "4", "3.48", "349.85 Cu.In"},
              {"leading blank", " 8", "4", "3.48", "349.85 Cu.In"},
              {"5 cylinders: nothing", "5", "4", "3.48", std::nullopt},
              {"no cylinders: nothing", "", "4", "3.48", std::nullopt},
              {"zero bore", "8", "", "3.48", "0.00 Cu.In"},
          });
}

// The stroke must be wholly a number, though blanks around it are allowed, while the rpm is read
// leniently. So an empty rpm gives 0.00 Ft/sec, but an empty stroke fails.
TEST(Formulas, PistonSpeedReadsTheStrokeStrictly) {
    check(PistonSpeedCaption,
          {
              {"3.48 in at 7000", "", "3.48", "7000", "67.67 Ft/sec"},
              {"rpm empty reads 0", "", "3.48", "", "0.00 Ft/sec"},
              {"rpm read leniently", "", "3.48", "7000rpm", "67.67 Ft/sec"},
              {"stroke empty", "", "", "7000", std::nullopt},
              {"stroke not a number", "", "3.48in", "7000", std::nullopt},
              {"blanks around the stroke", "", " 3.48 ", "7000", "67.67 Ft/sec"},
          });
}

// Trailing text is dropped from the rpm, so "12abc" computes as 12 rpm and gives 0.27 Mph. A zero
// gear ratio fails, and a 500000 Mph result keeps every digit.
TEST(Formulas, RpmToMph) {
    check(RpmToMphCaption,
          {
              {"28 in, 3.73, 6000", "28", "3.73", "6000", "134.05 Mph"},
              {"12abc counts as 12", "28", "3.73", "12abc", "0.27 Mph"},
              {"gear ratio 0: zero divisor", "28", "0", "6000", std::nullopt},
              {"all empty: zero divisor", "", "", "", std::nullopt},
              {"large results keep their digits", "28", "0.01", "60000", "500000.00 Mph"},
          });
}

// Unlike displacement, head flow accepts 5 cylinders. 250 cfm gives 860.0 Hp at 8 cylinders and
// 537.5 at 5, which is 107.5 Hp per cylinder both times. A flow that is not a number reads as 0.
TEST(Formulas, HeadCfmToHp) {
    check(HeadCfmCaption, {
                              {"250 cfm, 8 cylinders", "", "250", "8", "860.0 Hp"},
                              {"5 cylinders accepted", "", "250", "5", "537.5 Hp"},
                              {"abc reads 0", "", "abc", "8", "0.0 Hp"},
                          });
}

// Weight and elapsed time must be wholly numbers, so "3000 lbs" fails. A zero time fails as a zero
// divisor.
TEST(Formulas, QuarterMileEtToHpReadsStrictly) {
    check(MileEtCaption, {
                             {"3000 lbs, 11.5 s", "", "3000", "11.5", "389.9 Hp"},
                             {"weight with letters", "", "3000 lbs", "11.5", std::nullopt},
                             {"elapsed time empty", "", "3000", "", std::nullopt},
                             {"elapsed time 0: zero divisor", "", "3000", "0", std::nullopt},
                         });
}

// Read as strictly as the elapsed-time formula, but a speed of 0 gives 0.0 Hp instead of failing.
// An empty speed still fails.
TEST(Formulas, QuarterMileSpeedToHpReadsStrictly) {
    check(MileMphCaption, {
                              {"3000 lbs, 120 mph", "", "3000", "120", "404.6 Hp"},
                              {"weight with letters", "", "3000 lbs", "120", std::nullopt},
                              {"speed empty", "", "3000", "", std::nullopt},
                              {"speed 0", "", "3000", "0", "0.0 Hp"},
                          });
}

// The circumference must be wholly a number: an empty box or "88in" both fail.
TEST(Formulas, TyreDiameterReadsStrictly) {
    check(TyreDiameterCaption, {
                                   {"circumference 88", "", "", "88", "28.01 In"},
                                   {"empty", "", "", "", std::nullopt},
                                   {"with letters", "", "", "88in", std::nullopt},
                               });
}

// Captions are matched exactly, case included. So the window's initial caption and a lower-case
// calculator name both compute nothing.
TEST(Formulas, ACaptionOfNoCalculatorComputesNothing) {
    check("Calc", {{"initial caption", "4", "3.48", "64", std::nullopt}});
    check("compression ratio calc", {{"compared exactly", "4", "3.48", "64", std::nullopt}});
}
