#pragma once
// The printed run listing: every sample of a run as a ruled table of numbers, page by page,
// written to a print document.

#include "graph/channelvalues.h"
#include "platform/printer.h"

#include <QString>

#include <array>

namespace tez::graph {

// The run a listing prints and the caption its pages carry.
struct ListingRun {
    const Run& run; // samples, data type, logger settings, analog calibration
    int sampleCount = 0;
    QString caption; // the graph window's caption
};

// The shown run, read where the program keeps it; the only place the listing learns of it.
ListingRun ShownRunListing(const QString& caption);

// Layout A lists two samples a row (data types 8 and 12), layout B one.
enum class ListingLayout { A, B };
ListingLayout LayoutOf(int dataType);

// The column headings, one line each.
extern const QString ListingHeadingA;
extern const QString ListingHeadingB;

inline constexpr int ListingRowsPerPage = 68;
// Row n (1..68) of a page is printed at this y.
constexpr double ListingRowY(int n) {
    return 4.0 * n + 7.0;
}

// Which analog (1..8) and exhaust (1..8) columns a data type lists: only fields its logger
// fills with readings of that channel.
bool ListsAnalog(int dataType, int k);
bool ListsExhaust(int dataType, int k);

// The texts of sample i's columns; a column the data type does not list stays empty, and an
// empty text prints nothing.
struct ListingTexts {
    QString Time, Eng, CRpm, PRpm, Ratio, Slip, RoCoS, Mph;
    std::array<QString, 9> Analog;  // 1..8
    std::array<QString, 9> Exhaust; // 1..8
};
ListingTexts ListingRowTexts(const ListingRun& run, int i);

// Prints the listing as one document and ends it. False at the first print operation that
// fails; the caller then discards the document.
bool PrintRunListing(const ListingRun& run, platform::PrintDevice& device);

} // namespace tez::graph
