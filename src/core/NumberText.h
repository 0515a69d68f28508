#pragma once
#include <QString>
#include <string>

// The one place where reals become text. Shortest text that reads back as the same double, always
// with a digit after the point, exponent form below 1e-4 and from 1e16 on ("40.0", "1e-05",
// "2.5e+16"), the form log files and the screen share.
class NumberText {
public:
    static std::string shortest(double value);
    // The same text, appended to `out`.
    static void appendShortest(std::string& out, double value);
    static QString text(double value) { return QString::fromStdString(shortest(value)); }

    // Rounds to `decimals` places from the exact binary value; exact ties go to even.
    // 2.675 is stored slightly below, so it rounds to 2.67.
    static double rounded(double value, int decimals);

    // Rounded, then written the shortest way: 12.3 with 3 decimals gives "12.3".
    static QString roundedText(double value, int decimals) { return text(rounded(value, decimals)); }
};
